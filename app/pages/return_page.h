#pragma once

#include "app/link/osc_path_segment.h"

class QScrollArea;

namespace velto {

class AdcAdjustmentsCard;
class ScrolledPage;
class ReturnOutputFormatCard;
class SendColor;
class SendTexture;
class Shape;

// The Return page: the output stage that the return path drives, shaped,
// coloured and textured with the send cards below the segment "output"
// ("/output/…"), then the output format beside the return input's ADC
// adjustments, which use absolute addresses of their own. The grid unit
// follows the page's width; the page scrolls vertically.
class ReturnPage : public OscPathSegment {
    Q_OBJECT
public:
    explicit ReturnPage(QWidget* parent = nullptr);

    QScrollArea* scrollArea() const;
    Shape* shape() const { return m_shape; }
    SendColor* color() const { return m_color; }
    SendTexture* texture() const { return m_texture; }
    ReturnOutputFormatCard* outputFormat() const { return m_format; }
    AdcAdjustmentsCard* adcAdjustments() const { return m_adc; }

private:
    ScrolledPage* m_body;
    Shape* m_shape;
    SendColor* m_color;
    SendTexture* m_texture;
    ReturnOutputFormatCard* m_format;
    AdcAdjustmentsCard* m_adc;
};

} // namespace velto

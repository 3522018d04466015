#pragma once

#include "app/controls/common/palette.h"
#include "app/controls/layout/placing_widget.h"
#include "app/system/mixer/mixer_model.h"

namespace velto {

class ABToggle;
class FlashCounter;
class NeumorphicInset;

// One cell of the mixer: a sunken face holding the cell's control above its
// A/B toggle. The diagonal cell (the send's own source) has a thin white
// outline, the others an amber wash; neither takes the pointer.
class MixerCell : public PlacingWidget {
    Q_OBJECT
public:
    static constexpr QRgb kFace = palette::kTrack;
    static constexpr QRgb kWash = palette::kSendsTint;

    MixerCell(int send, int layer, QWidget* control, FlashCounter* flash, QWidget* parent = nullptr);

    int send() const { return m_send; }
    int layer() const { return m_layer; }
    bool isDiagonal() const { return m_send == m_layer; }
    QWidget* control() const { return m_control; }
    ABToggle* toggle() const { return m_toggle; }
    void setGroup(ABGroup group);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void groupTapped(ABGroup group);

protected:
    bool event(QEvent* event) override;
    void place() override;

private:
    void applyTokens();
    int contentHeight() const;

    int m_send;
    int m_layer;
    QWidget* m_control;
    ABToggle* m_toggle;
    QWidget* m_content;
    NeumorphicInset* m_face;
    QWidget* m_marking;
};

} // namespace velto

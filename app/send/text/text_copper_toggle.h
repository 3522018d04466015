#pragma once

#include "app/controls/common/palette.h"

#include <QString>
#include <QWidget>

namespace velto {

class OscBinding;

// The rainbow button of a text region: a tap flips it and sends 1 or 0 to
// the region's address + "/copper". It never listens and never echoes, so
// it starts off whenever it is made.
class TextCopperToggle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 34;
    static constexpr QRgb kOnColor = palette::kCopper;
    static constexpr QRgb kOffFill = palette::kInset;
    static constexpr QRgb kOffBorder = palette::kIdleOutline;

    explicit TextCopperToggle(QWidget* parent = nullptr);
    ~TextCopperToggle() override;

    bool isOn() const { return m_on; }
    // The region's address; "" before binding and without segments.
    QString baseAddress() const;
    OscBinding* binding() const { return m_binding; }

    void toggle();

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
    OscBinding* m_binding;
};

} // namespace velto

#pragma once

#include "app/formats/osc_types.h"

#include <QString>
#include <QWidget>

namespace velto {

class OscBinding;

// The pixel bus's bit-swap register: the label "Bit Swap" over the chips
// "Y", "Cb" and "Cr" for bits 0, 1 and 2 (yellow when set). A tap on a chip
// flips its bit and sends the whole mask as int32; the device's whole
// numbers set it from their low three bits, and any other value is refused.
class GlitchBitMask : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBits = 3;

    explicit GlitchBitMask(QWidget* parent = nullptr);
    ~GlitchBitMask() override;

    int mask() const { return m_mask; }
    OscBinding* binding() const { return m_binding; }

    // The binding's hook.
    OscStatus onOscMessage(const OscArgs& args);
    // Flips bit `bit` (0 … 2) and sends the new mask.
    void toggleBit(int bit);

    // Chip `bit`, in the widget's own coordinates.
    QRectF chipRect(int bit) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int chipAt(QPointF pos) const;

    int m_mask = 0;
    OscBinding* m_binding;
};

} // namespace velto

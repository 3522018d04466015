#pragma once

#include "app/controls/layout/token_layout.h"

#include <QList>

namespace velto {

// The "Pixel scale" label, a gap of u and the scale chips 0.5u apart, as one
// centred line. Where the line does not fit, the label goes centred above
// the chips rather than being cut.
class SpriteScaleRow : public TokenLayout {
public:
    SpriteScaleRow(QWidget* owner, QWidget* label, const QList<QWidget*>& chips);

    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // The label's size, the chips' line, and both side by side.
    QSize labelSize() const;
    QSize chipsSize() const;
    int lineWidth() const;
    bool fitsOnOneLine(int width) const { return lineWidth() <= width; }
};

} // namespace velto

#pragma once

#include "app/controls/common/palette.h"
#include "app/controls/common/icons.h"

#include "app/controls/common/tap_button.h"

#include <QVariantAnimation>

namespace velto {

// One of the small icon buttons in a card's title line: a 15-pixel grey
// icon with 3 pixels around it, a ripple clipped to radius 4 on a tap, and
// its text as the tooltip. Disabled while the card's preset action runs.
class LabeledCardButton : public TapButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 15;
    static constexpr int kSpace = 3;
    static constexpr QRgb kIconColor = palette::kDimText;

    LabeledCardButton(Icon icon, const QString& tooltip, QWidget* parent = nullptr);

    Icon icon() const { return m_icon; }
    // A ripple is spreading now.
    bool isRippling() const { return m_ripple.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    QVariantAnimation m_ripple;
};

} // namespace velto

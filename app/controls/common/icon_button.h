/*
 * Declares a button that shows just an icon and runs a callback, either on a click or when press()
 * is called directly.
 */
#pragma once

#include "app/controls/common/icons.h"
#include "app/controls/common/tap_button.h"

#include <QColor>
#include <QString>

#include <functional>

namespace velto {

// A bare icon that acts on a tap, with a tooltip.
class IconButton : public TapButton {
    Q_OBJECT
public:
    IconButton(Icon icon, int size, QColor colour, QString tooltip, std::function<void()> onPressed,
               QWidget* parent = nullptr);

    void press();

    // Leaves 3 pixels round the icon; with the fixed size policy, layouts keep the button at this
    // size.
    QSize sizeHint() const override { return {m_size + 6, m_size + 6}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    int m_size;
    QColor m_colour;
    std::function<void()> m_onPressed;
};

} // namespace velto

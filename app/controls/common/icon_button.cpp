/*
 * Draws an icon centred in a button and runs a stored action when the base class reports a click;
 * an empty action makes the tap do nothing.
 */
#include "app/controls/common/icon_button.h"

#include <QPainter>

namespace velto {

IconButton::IconButton(Icon icon, int size, QColor colour, QString tooltip, std::function<void()> onPressed,
                       QWidget* parent)
    : TapButton(parent)
    , m_icon(icon)
    , m_size(size)
    , m_colour(std::move(colour))
    , m_onPressed(std::move(onPressed))
{
    connect(this, &TapButton::clicked, this, &IconButton::press);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::press()
{
    // A copy: the action may replace this button's action.
    const auto onPressed = m_onPressed;
    if (onPressed)
        onPressed();
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The icon keeps its size however large the widget gets: 20 in a width of 26 leaves 3 on each
    // side.
    const QRectF box((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    paintIcon(p, m_icon, box, m_colour);
}

} // namespace velto

/*
 * Paints the home screen by hand: a dark fill over the whole widget, then one light title centred
 * at 28 pixels.
 */
#include "app/link/home_page.h"

#include <QPainter>

namespace velto {

MyHomePage::MyHomePage(QWidget* parent)
    : QWidget(parent)
{
}

void MyHomePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x2C, 0x2C, 0x2E));
    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    QFont f = font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("VELTO Controller"));
}

} // namespace velto

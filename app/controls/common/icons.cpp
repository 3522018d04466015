/*
 * Draws icons from vector shapes on a 24-unit grid, so they suit different sizes and colours.
 * paintIcon is the way in for both the widget and the QIcon: it saves the painter, maps the grid
 * onto the box, sets a round pen of width 2 with no brush, and picks a drawing function by icon.
 * Those functions rely on that state and may change pen and brush freely, because paintIcon
 * restores the painter at the end. DrawnIcon wraps paintIcon as an icon engine, while IconWidget
 * paints in its own colour.
 */
#include "app/controls/common/icons.h"

#include "app/controls/common/icon_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace velto {

// Each run begins with moveTo, so several runs can share one path, and closing joins only the
// latest run back to its own first point.
void icon_glyphs::addRun(QPainterPath& path, std::initializer_list<QPointF> points, bool closed)
{
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    if (closed)
        path.closeSubpath();
}

void icon_glyphs::useFinePen(QPainter& p)
{
    // Changing a copy of the current pen keeps its colour, caps and joins; only the width differs.
    QPen pen = p.pen();
    pen.setWidthF(1.8);
    p.setPen(pen);
}

QPainterPath icon_glyphs::pathThrough(std::initializer_list<QPointF> points, bool closed)
{
    QPainterPath path;
    addRun(path, points, closed);
    return path;
}

namespace {

using icon_glyphs::pathThrough;

// --- the rail's destinations: line art of width 1.8 ---------------------

// A bracket with its back at x = `back` and its open ends at x = `open`,
// and an arrow pointing right from `from` to `to` at mid-height.
void drawBracketArrow(QPainter& p, qreal back, qreal open, qreal from, qreal to)
{
    // The direction from the back towards the open side, used to round the corners the right way.
    // With back 4 and open 10 it is 1, so the curve runs from (5, 4) to (4, 5); with back 20 and
    // open 14 it is -1, so it runs from (19, 4) to (20, 5).
    const qreal in = open > back ? 1 : -1;
    QPainterPath bracket;
    bracket.moveTo(open, 4);
    bracket.lineTo(back + in, 4);
    bracket.quadTo(back, 4, back, 5);
    bracket.lineTo(back, 19);
    bracket.quadTo(back, 20, back + in, 20);
    bracket.lineTo(open, 20);
    p.drawPath(bracket);
    p.drawLine(QPointF(from, 12), QPointF(to, 12));
    p.drawPolyline(QPolygonF({QPointF(to - 4, 8), QPointF(to, 12), QPointF(to - 4, 16)}));
}

void drawRail(QPainter& p, Icon icon, const QColor& colour)
{
    icon_glyphs::useFinePen(p);
    switch (icon) {
    case Icon::chip: {
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
        p.drawRect(QRectF(9.5, 9.5, 5, 5));
        for (int i = 0; i < 3; ++i) {
            // Gives 8.5, 12 and 15.5, centred on 12. The same value serves as x for the top and
            // bottom pins and as y for the side pins.
            const qreal c = 8.5 + i * 3.5;
            p.drawLine(QPointF(c, 2.5), QPointF(c, 6));
            p.drawLine(QPointF(c, 18), QPointF(c, 21.5));
            p.drawLine(QPointF(2.5, c), QPointF(6, c));
            p.drawLine(QPointF(18, c), QPointF(21.5, c));
        }
        break;
    }
    case Icon::outputArrow:
        drawBracketArrow(p, 4, 10, 9, 20);
        break;
    case Icon::inputArrow:
        drawBracketArrow(p, 20, 14, 3, 14);
        break;
    case Icon::tuningSliders: {
        const qreal knobs[3] = {9, 15, 7};
        for (int i = 0; i < 3; ++i) {
            const qreal y = 6 + i * 6;
            p.drawLine(QPointF(3, y), QPointF(21, y));
            // The filled knob goes over its line, and the brush is then cleared again so that
            // later shapes stay outlines.
            p.setBrush(colour);
            p.drawEllipse(QPointF(knobs[i], y), 2.2, 2.2);
            p.setBrush(Qt::NoBrush);
        }
        break;
    }
    case Icon::gear: {
        QPainterPath gear;
        const int teeth = 8;
        // Even steps are teeth at radius 9.5 and odd ones gaps at 7.2. Each step covers 0.7 of its
        // 22.5 degrees, about 15.8, and the line to the next step's first point forms the slanted
        // flank. Step 0 runs from about -7.9 to 7.9 degrees.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a0 = (i - 0.35) * std::numbers::pi / teeth, a1 = (i + 0.35) * std::numbers::pi / teeth;
            const qreal r = (i % 2 == 0) ? 9.5 : 7.2;
            const QPointF p0(12 + r * std::cos(a0), 12 + r * std::sin(a0));
            const QPointF p1(12 + r * std::cos(a1), 12 + r * std::sin(a1));
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case Icon::openFolder: {
        p.drawPath(pathThrough({{3, 18}, {3, 6}, {9, 6}, {11, 8}, {18, 8}, {18, 11}}));
        p.drawPath(pathThrough({{3, 18}, {6, 11}, {21, 11}, {18, 18}}, true));
        break;
    }
    case Icon::list: {
        for (int i = 0; i < 4; ++i) {
            const qreal y = 5.5 + i * 4.3;
            p.setBrush(colour);
            p.drawEllipse(QPointF(4.5, y), 1.1, 1.1);
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(8, y), QPointF(20.5, y));
        }
        break;
    }
    default:
        break;
    }
}

// --- discovery and the overlay: line art of width 2 ----------------------

void drawDiscovery(QPainter& p, Icon icon)
{
    switch (icon) {
    case Icon::refresh: {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // arc runs from 60 to 350 degrees and leaves a gap of 70 at the right, where the arrow
        // head sits.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
        p.drawPath(pathThrough({{20.5, 3.5}, {20.5, 9.5}, {14.5, 9.5}}));
        break;
    }
    case Icon::lan:
        p.drawRect(QRectF(9, 2.5, 6, 5));
        p.drawRect(QRectF(2, 16.5, 6, 5));
        p.drawRect(QRectF(9, 16.5, 6, 5));
        p.drawRect(QRectF(16, 16.5, 6, 5));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(5, 12), QPointF(5, 16.5));
        p.drawLine(QPointF(19, 12), QPointF(19, 16.5));
        break;
    case Icon::circuitBoard:
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.drawRect(QRectF(9, 9, 6, 6));
        for (double x : {9.5, 14.5}) {
            p.drawLine(QPointF(x, 3), QPointF(x, 9));
            p.drawLine(QPointF(x, 15), QPointF(x, 21));
        }
        p.drawLine(QPointF(3, 12), QPointF(9, 12));
        p.drawLine(QPointF(15, 12), QPointF(21, 12));
        break;
    case Icon::chevronRight: {
        p.drawPath(pathThrough({{9, 5}, {16, 12}, {9, 19}}));
        break;
    }
    case Icon::playCircle: {
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        p.drawPath(pathThrough({{10, 8}, {16, 12}, {10, 16}}, true));
        break;
    }
    case Icon::ethernet: {
        p.drawPath(pathThrough({{4, 9}, {8, 9}, {8, 6}, {16, 6}, {16, 9}, {20, 9}, {20, 19}, {4, 19}}, true));
        for (double x : {9.0, 12.0, 15.0})
            p.drawLine(QPointF(x, 13), QPointF(x, 16));
        break;
    }
    case Icon::hub:
        p.drawEllipse(QRectF(9, 9, 6, 6));
        for (int i = 0; i < 6; ++i) {
            const double a = i * M_PI / 3;
            const QPointF dir(std::cos(a), std::sin(a));
            // Each spoke starts on the rim of the middle circle, at radius 3, and stops at 7.5,
            // just where the outer circle of radius 1.5 centred at 9 begins. No line crosses into
            // a circle.
            p.drawLine(QPointF(12, 12) + dir * 3, QPointF(12, 12) + dir * 7.5);
            p.drawEllipse(QPointF(12, 12) + dir * 9, 1.5, 1.5);
        }
        break;
    case Icon::bolt:
        p.drawPath(pathThrough({{13.5, 2.5}, {5, 13.5}, {11.5, 13.5}, {10.5, 21.5}, {19, 10.5}, {12.5, 10.5}}, true));
        break;
    case Icon::window:
        // Four panes of 8 units at 3 and 13 leave a gap of 2 and fill the grid from 3 to 21.
        for (qreal y : {3, 13})
            for (qreal x : {3, 13})
                p.drawRect(QRectF(x, y, 8, 8));
        break;
    default:
        break;
    }
}

// --- the configuration card's buttons: line art of width 2 ---------------

void drawFileSave(QPainter& p)
{
    p.drawPath(pathThrough({{4, 4}, {16.5, 4}, {20, 7.5}, {20, 20}, {4, 20}}, true));
    p.drawRect(QRectF(8, 4, 7, 4.5));
    p.drawRect(QRectF(7.5, 13, 9, 7));
}

void drawFileOpen(QPainter& p)
{
    p.drawPath(pathThrough({{3, 18}, {3, 5}, {9, 5}, {11, 7.5}, {19, 7.5}, {19, 10}}));
    p.drawPath(pathThrough({{3, 19}, {6.5, 10.5}, {22, 10.5}, {18.5, 19}}, true));
}

void drawFileRestore(QPainter& p)
{
    // An open circle turning back, with its arrow head.
    p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 290 * 16);
    p.drawPath(pathThrough({{4.2, 5.5}, {4.8, 10.2}, {9.4, 9.2}}));
}

// --- the cards' title-line buttons: filled shapes and strokes of 2.1 ------

QPainterPath saveShape()
{
    QPainterPath body;
    body.moveTo(5, 3);
    body.lineTo(17, 3);
    body.lineTo(21, 7);
    body.lineTo(21, 19);
    body.quadTo(21, 21, 19, 21);
    body.lineTo(5, 21);
    body.quadTo(3, 21, 3, 19);
    body.lineTo(3, 5);
    body.quadTo(3, 3, 5, 3);
    body.closeSubpath();
    // The label and the hub are holes in the body.
    body.addRect(QRectF(6, 5.5, 9, 3.5));
    body.addEllipse(QPointF(12, 15.5), 2.8, 2.8);
    body.setFillRule(Qt::OddEvenFill);
    return body;
}

// An open circle of radius r round `centre` from `startDeg`, turning
// clockwise by `sweepDeg`.
QPainterPath arc(const QPointF& centre, qreal r, qreal startDeg, qreal sweepDeg)
{
    QPainterPath p;
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // arcMoveTo places the start on the circle; without it arcTo would first draw a line from the
    // path's origin. Qt's positive sweep is anticlockwise, hence the minus sign.
    p.arcMoveTo(box, startDeg);
    p.arcTo(box, startDeg, -sweepDeg);
    return p;
}

void drawCardButton(QPainter& p, Icon icon, const QColor& colour)
{
    // The flat caps keep the arcs from reaching past their ends, unlike the round caps paintIcon
    // sets.
    const QPen pen(colour, 2.1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    switch (icon) {
    case Icon::presetSave:
        // Without this, paintIcon's pen would also stroke the outline and make the filled shape
        // one unit fatter on every side.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(saveShape());
        break;
    case Icon::presetHistory:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Starts at (5, 12) and goes clockwise over the top, ending 60 degrees short of a full
        // circle at the lower left. The triangle below is centred on x = 5, so it covers the arc's
        // start as an arrow head pointing down.
        p.drawPath(arc(QPointF(13, 12), 8, 180, 300));
        p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QList<QPointF>{{13, 7.5}, {13, 12.5}, {16.5, 14.5}});
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(pathThrough({{1.5, 11}, {8.5, 11}, {5, 15.5}}, true));
        break;
    case Icon::presetRestart:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Starts at the top, (12, 6.5), and leaves its gap at the upper left, where the triangle
        // points left into it.
        p.drawPath(arc(QPointF(12, 13.5), 7, 90, 300));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(pathThrough({{12.5, 3}, {12.5, 10}, {8, 6.5}}, true));
        break;
    default:
        break;
    }
}

// Buttons take a QIcon and tint it themselves. Drawn anew at every size
// asked for (Qt asks for the device pixels), the same in every mode and
// state: the tint is the button's.
class DrawnIcon final : public QIconEngine {
public:
    explicit DrawnIcon(Icon icon) : m_icon(icon) {}
    void paint(QPainter* p, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        paintIcon(*p, m_icon, QRectF(rect), Qt::white);
    }
    // The caller owns the copy. The icon's identity is the only state, so nothing drawn needs to
    // be carried over.
    QIconEngine* clone() const override { return new DrawnIcon(m_icon); }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap's content is undefined, so it has to be cleared before the strokes are
        // drawn on it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    Icon m_icon;
};

} // namespace

void paintIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Line widths scale with the grid: in a box of 48 the pen of 2 comes out 4 wide. A box that is
    // not square stretches the icon.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // An icon drawn by one of the functions above needs a case both here and in that function.
    // With a case only here, the function's default branch draws nothing; with none here, the icon
    // goes to drawPageIcon.
    switch (icon) {
    case Icon::chip:
    case Icon::outputArrow:
    case Icon::tuningSliders:
    case Icon::inputArrow:
    case Icon::gear:
    case Icon::openFolder:
    case Icon::list:
        drawRail(p, icon, colour);
        break;
    case Icon::refresh:
    case Icon::lan:
    case Icon::circuitBoard:
    case Icon::chevronRight:
    case Icon::playCircle:
    case Icon::ethernet:
    case Icon::hub:
    case Icon::bolt:
    case Icon::window:
        drawDiscovery(p, icon);
        break;
    case Icon::fileSave:
        drawFileSave(p);
        break;
    case Icon::fileOpen:
        drawFileOpen(p);
        break;
    case Icon::fileRestore:
        drawFileRestore(p);
        break;
    case Icon::presetSave:
    case Icon::presetHistory:
    case Icon::presetRestart:
        drawCardButton(p, icon, colour);
        break;
    default:
        icon_glyphs::drawPageIcon(p, icon, colour);
        break;
    }
    p.restore();
}

QIcon drawnIcon(Icon icon)
{
    // QIcon takes ownership of the engine, so nobody else deletes it.
    return QIcon(new DrawnIcon(icon));
}

IconWidget::IconWidget(Icon icon, QColor colour, int size, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colour(colour)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so an icon placed on a clickable parent does
    // not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintIcon(p, m_icon, QRectF(rect()), m_colour);
}

} // namespace velto

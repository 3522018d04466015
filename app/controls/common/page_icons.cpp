/*
 * Draws a set of icons in 24-unit grid coordinates, stroking them with the pen the painter arrives
 * with; the colour argument only feeds the fills set here. Icons without a case in drawPageIcon
 * fall to its default, which takes the fine pen and strokes the single path assetPath builds. An
 * icon unknown to both switches gives an empty path and draws nothing. Pen and brush changes stay
 * on the painter afterwards.
 */
#include "app/controls/common/icon_glyphs.h"

#include <QLinearGradient>
#include <QPainter>

#include <optional>

namespace velto::icon_glyphs {
namespace {

// A padlock's body, and its shackle: the left leg at `left` rising from the
// body to `shoulder`, an arch 8 units wide, and the right leg down to
// `rightEnd` when it has one.
void drawPadlock(QPainter& p, qreal left, qreal shoulder, std::optional<qreal> rightEnd)
{
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(left, 11);
    shackle.lineTo(left, shoulder);
    // Qt counts angles anticlockwise from three o'clock, so sweeping -180 from 180 goes over the
    // top. With left 8 and shoulder 7 the arch runs from (8, 7) over (12, 3) to (16, 7).
    shackle.arcTo(QRectF(left, shoulder - 4, 8, 8), 180, -180);
    if (rightEnd)
        shackle.lineTo(left + 8, *rightEnd);
    p.drawPath(shackle);
    p.drawPoint(QPointF(12, 16));
}

// The Files page's icons are one path each, so that crossing strokes blend
// once.
QPainterPath assetPath(Icon icon)
{
    QPainterPath path;
    switch (icon) {
    case Icon::assetFont: // a T
        addRun(path, {{5, 6}, {19, 6}});
        addRun(path, {{12, 6}, {12, 19}});
        addRun(path, {{9, 19}, {15, 19}});
        break;
    case Icon::assetSprite: // a framed mountain and sun
        path.addRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
        addRun(path, {{6, 17}, {10, 11}, {13, 15}, {15, 13}, {18, 17}});
        path.addEllipse(QPointF(15.5, 8.5), 1.4, 1.4);
        break;
    case Icon::assetPreset: // a bookmark
        addRun(path, {{7, 4}, {17, 4}, {17, 20}, {12, 16}, {7, 20}}, true);
        break;
    case Icon::assetLoad: // play, in a circle
        path.addEllipse(QPointF(12, 12), 8, 8);
        addRun(path, {{10, 8.5}, {15.5, 12}, {10, 15.5}}, true);
        break;
    case Icon::assetRename: // a pencil
        addRun(path, {{5, 19}, {6, 15}, {15, 6}, {18, 9}, {9, 18}}, true);
        // The band's ends lie on the pencil's two long sides, where x + y is 21 and 27.
        addRun(path, {{13, 8}, {16, 11}});
        break;
    case Icon::assetDownload: // an arrow down to a line
        addRun(path, {{12, 4}, {12, 16}});
        addRun(path, {{7, 11}, {12, 16}, {17, 11}});
        addRun(path, {{5, 20}, {19, 20}});
        break;
    case Icon::assetRemove: // a bin
        addRun(path, {{5, 7}, {19, 7}});
        addRun(path, {{10, 7}, {10, 4.5}, {14, 4.5}, {14, 7}});
        addRun(path, {{7, 7}, {8, 20}, {16, 20}, {17, 7}});
        addRun(path, {{10.5, 10}, {10.5, 17}});
        addRun(path, {{13.5, 10}, {13.5, 17}});
        break;
    default:
        break;
    }
    return path;
}

} // namespace

void drawPageIcon(QPainter& p, Icon icon, const QColor& colour)
{
    // Closed shapes such as the front sheet and the eye are filled with whatever brush is set, so
    // the painter must arrive without one for them to stay outlines.
    switch (icon) {
    case Icon::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(4, 16), QPointF(4, 4), QPointF(16, 4), QPointF(16, 5)}));
        break;
    case Icon::lockClosed:
        drawPadlock(p, 8, 7, 11);
        break;
    case Icon::lockOpen: // open to the right
        drawPadlock(p, 12, 7, std::nullopt);
        break;
    case Icon::uploadFile:
        p.drawPath(pathThrough({{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}}, true));
        p.drawLine(QPointF(12, 18), QPointF(12, 11));
        p.drawPolyline(QPolygonF({QPointF(9, 13.5), QPointF(12, 10.5), QPointF(15, 13.5)}));
        break;
    case Icon::eye:
    case Icon::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // A quadratic curve reaches only halfway to its control point: from y = 12 towards 2, the
        // lid peaks at y = 7, clear of the pupil's top at 9.
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == Icon::eyeOff)
            p.drawLine(QPointF(4, 3), QPointF(20, 21));
        break;
    }
    case Icon::gradient: {
        // The gradient spans x = 4 to 20, the same as the frame below, so both end stops fall on
        // its edges. The left stop has alpha 40 whatever alpha the colour carries.
        QLinearGradient g(4, 0, 20, 0);
        g.setColorAt(0, QColor(colour.red(), colour.green(), colour.blue(), 40));
        g.setColorAt(1, colour);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
        break;
    }
    case Icon::curvesReset:
        // drawArc takes sixteenths of a degree: 300 degrees anticlockwise from 60 leaves the gap
        // between 0 and 60, at the upper right. The arrowhead sits at the arc's start, near
        // (15.75, 5.5), and must move with it.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 300 * 16);
        p.drawPath(pathThrough({{15.5, 3.5}, {16.3, 6.9}, {12.9, 7.8}}));
        break;
    case Icon::curvesLinked:
        drawPadlock(p, 8, 7.5, 11);
        break;
    case Icon::curvesUnlinked: // open to the left
        // The right leg stops at 8.5, above the body's top edge at 11; that gap shows the lock as
        // open.
        drawPadlock(p, 4, 7.5, 8.5);
        break;
    case Icon::columns:
        p.drawRect(QRectF(3.5, 5, 17, 14));
        p.drawLine(QPointF(9.2, 5), QPointF(9.2, 19));
        p.drawLine(QPointF(14.8, 5), QPointF(14.8, 19));
        break;
    case Icon::triangleUp:
        p.setBrush(colour);
        p.drawPath(pathThrough({{7, 15}, {12, 9}, {17, 15}}, true));
        break;
    case Icon::lutExport:
        // The links stop just outside the dots: (8.6, 10.7) is about 2.9 from the centre (6, 12),
        // whose dot has radius 2.6.
        p.drawLine(QPointF(8.6, 10.7), QPointF(15.4, 6.8));
        p.drawLine(QPointF(8.6, 13.3), QPointF(15.4, 17.2));
        p.setBrush(colour);
        p.drawEllipse(QPointF(18, 5.5), 2.6, 2.6);
        p.drawEllipse(QPointF(6, 12), 2.6, 2.6);
        p.drawEllipse(QPointF(18, 18.5), 2.6, 2.6);
        break;
    case Icon::lutImport: { // one path, so that the shaft and the head blend once
        QPainterPath path;
        addRun(path, {{12, 3.5}, {12, 15}});
        addRun(path, {{7, 10}, {12, 15}, {17, 10}});
        addRun(path, {{5, 20}, {19, 20}});
        p.drawPath(path);
        break;
    }
    case Icon::grain:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (const QPointF& c : {QPointF(6, 18), QPointF(10, 14), QPointF(14, 18), QPointF(6, 10), QPointF(10, 6),
                                 QPointF(14, 10), QPointF(18, 6), QPointF(18, 14)})
            p.drawEllipse(c, 2, 2);
        break;
    default: // the Files page's
        useFinePen(p);
        p.drawPath(assetPath(icon));
        break;
    }
}

} // namespace velto::icon_glyphs

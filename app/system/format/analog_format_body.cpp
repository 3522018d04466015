/*
 * Places four controls and the wheel group on a shape painted as one piece: a tab behind the
 * colour space control, joined to a panel behind the wheels. One function computes all rectangles
 * in fractional pixels from the grid unit, the children's size hints and the width. Placement,
 * painting and the height queries all go through it, so the children and the painted background
 * agree.
 */
#include "app/system/format/analog_format_body.h"

#include "app/controls/common/rounded_box.h"
#include "app/controls/layout/grid_provider.h"
#include "app/system/format/analog_matrix_wheels.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

QRect snapped(const QRectF& r)
{
    const int x0 = int(std::lround(r.left())), y0 = int(std::lround(r.top()));
    const int x1 = int(std::lround(r.right())), y1 = int(std::lround(r.bottom()));
    return QRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

} // namespace

AnalogFormatBody::AnalogFormatBody(QWidget* resolution, QWidget* framerate, QWidget* scan, QWidget* colorspace,
                                   MatrixWheelGroup* wheels, QWidget* parent)
    : PlacingWidget(parent)
    , m_resolution(resolution)
    , m_framerate(framerate)
    , m_scan(scan)
    , m_colorspace(colorspace)
    , m_wheels(wheels)
{
    for (QWidget* w : {resolution, framerate, scan, colorspace, static_cast<QWidget*>(wheels)})
        w->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag a layout would not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

AnalogFormatBody::Geometry AnalogFormatBody::arrange(double width) const
{
    const double u = GridProvider::of(this).u();
    Geometry g;
    const double wide = kWideUnits * u;
    const double hRes = m_resolution->sizeHint().height();
    g.resolution = QRectF(0, 0, wide, hRes);
    const double y1 = hRes + u;
    // Both controls in this row get the height of the taller one.
    const double hRow = std::max(m_framerate->sizeHint().height(), m_scan->sizeHint().height());
    g.framerate = QRectF(0, y1, kFramerateUnits * u, hRow);
    g.scan = QRectF((kFramerateUnits + 1) * u, y1, kScanUnits * u, hRow);
    const double y2 = y1 + hRow + u;
    const double hCs = m_colorspace->sizeHint().height();
    g.colorspace = QRectF(u, y2 + u, wide, hCs);
    const double tabWidth = wide + 2 * u;
    // The left column's height includes one unit of padding above and below the colour space
    // control.
    const double left = y2 + hCs + 2 * u;
    const double right = m_wheels->naturalSize().height() + 2 * u;
    // The taller column decides; rounding up here means heightForWidth loses nothing when it
    // converts to int.
    g.height = std::ceil(std::max(left, right));
    // The tab reaches the row's bottom, where it meets the panel's square corner.
    g.tab = QRectF(0, y2, tabWidth, g.height - y2);
    // One unit stays free at the right edge, and a width too small for the tab leaves an empty
    // panel, not a negative one.
    g.panel = QRectF(tabWidth, 0, std::max(0.0, width - u - tabWidth), g.height);
    g.wheels = g.panel.adjusted(u, u, -u, -u);
    // Padding can exceed a narrow panel; the wheels then collapse to an empty rectangle at its
    // corner.
    if (g.wheels.width() < 0 || g.wheels.height() < 0)
        g.wheels = QRectF(g.panel.topLeft(), QSizeF(0, 0));
    return g;
}

QRectF AnalogFormatBody::tabRect() const
{
    return arrange(width()).tab;
}

QRectF AnalogFormatBody::panelRect() const
{
    return arrange(width()).panel;
}

int AnalogFormatBody::heightForWidth(int width) const
{
    return int(arrange(width).height);
}

QSize AnalogFormatBody::sizeHint() const
{
    const double u = GridProvider::of(this).u();
    // The tab is the wide column plus two units; the last three units are the panel's padding on
    // both sides and the free right edge.
    const double w = (kWideUnits + 2) * u + m_wheels->naturalSize().width() + 3 * u;
    return {int(std::ceil(w)), heightForWidth(int(std::ceil(w)))};
}

QSize AnalogFormatBody::minimumSizeHint() const
{
    return {0, 0};
}

void AnalogFormatBody::place()
{
    const Geometry g = arrange(width());
    m_resolution->setGeometry(snapped(g.resolution));
    m_framerate->setGeometry(snapped(g.framerate));
    m_scan->setGeometry(snapped(g.scan));
    m_colorspace->setGeometry(snapped(g.colorspace));
    m_wheels->setGeometry(snapped(g.wheels));
}

void AnalogFormatBody::paintEvent(QPaintEvent*)
{
    const double r = 0.9 * GridProvider::of(this).u();
    const Geometry g = arrange(width());
    const QColor colour = QColor::fromRgba(kPanel);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Tab and panel overlap by a hair so no seam shows where they meet.
    p.drawPath(roundedBox(g.tab.adjusted(0, 0, 0.5, 0), r, 0, 0, r));
    p.drawPath(roundedBox(g.panel, r, r, r, 0));
    // With the origin at the tab's top left, the tab's width is where its top edge meets the
    // panel's left side, the inner corner to fill.
    p.translate(g.tab.topLeft());
    paintLCornerFillet(p, g.tab.width(), r, colour);
}

} // namespace velto

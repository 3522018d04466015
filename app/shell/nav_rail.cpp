/*
 * Paints the navigation rail and its parts by hand: the lit backdrop, the fading divider, the page
 * entries and the demo mode band. Entries and band hold no navigation logic: a tap only emits a
 * signal, and the owner answers, for an entry by calling setSelected back. An entry reads its
 * icon, label and colour from pageDestinations() by index on each paint and itself keeps just the
 * index and its selected, extended and hover flags. The backdrop's light depends on the rail's
 * global rectangle, so GlobalRectTracking triggers a repaint when that changes.
 */
#include "app/shell/nav_rail.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/shell/page_destinations.h"
#include "app/controls/common/palette.h"
#include "app/controls/common/tap_area.h"

#include <QLinearGradient>
#include <QPainter>

namespace velto {
namespace {

const QColor kRailBase(0x40, 0x40, 0x44);
const QColor kLabel(palette::kLabelText);
const QColor kLabelSelected(palette::kBrightText);
const QColor kRailAccent(palette::kAccent);

QColor alpha(const QColor& c, qreal a)
{
    QColor out = c;
    out.setAlphaF(float(a));
    return out;
}

QFont railFont(bool bold)
{
    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(17);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    f.setBold(bold);
    return f;
}

} // namespace

NeumorphicNavRail::NeumorphicNavRail(QWidget* parent)
    : QWidget(parent)
    , m_tracking(new GlobalRectTracking(this))
{
    connect(m_tracking, &GlobalRectTracking::globalRectChanged, this, qOverload<>(&QWidget::update));
}

LightingSettings* NeumorphicNavRail::lighting() const
{
    return LightingSettings::of(this);
}

// Layers go from bottom to top: lit surface, left shade and hairline, right sheen and shade, then
// grain. If no global rect is known yet, one is requested and this frame uses the empty value; the
// globalRectChanged connection made in the constructor brings the repaint.
void NeumorphicNavRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    const qreal w = r.width(), h = r.height();
    LightingSettings* light = lighting();
    if (!m_tracking->globalRect())
        m_tracking->scheduleGlobalRectUpdate();

    p.fillRect(r, light->createPhongSurfaceGradient(kRailBase, 0.04, m_tracking->globalRect()).brushFor(r));

    QLinearGradient leftShade(0, 0, 10, 0);
    leftShade.setColorAt(0, alpha(Qt::black, 0.16));
    leftShade.setColorAt(0.35, alpha(Qt::black, 0.08));
    leftShade.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(0, 0, 10, h), leftShade);

    QLinearGradient hairline(0, 0, 0, h);
    hairline.setColorAt(0, alpha(Qt::white, 0.035));
    hairline.setColorAt(0.45, alpha(Qt::white, 0.02));
    hairline.setColorAt(1, alpha(Qt::black, 0.05));
    p.setPen(QPen(QBrush(hairline), 1));
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, h));

    // The sheen and the shade after it overlap. In a rail 84 wide the sheen spans x 72 to 84 and
    // peaks at 72 + 0.85 * 12 = 82.2, while the dark shade is laid over it from 81 to 84.
    QLinearGradient sheen(w - 12, 0, w, 0);
    sheen.setColorAt(0, Qt::transparent);
    sheen.setColorAt(0.6, alpha(Qt::white, 0.05));
    sheen.setColorAt(0.85, alpha(Qt::white, 0.09));
    sheen.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(w - 12, 0, 12, h), sheen);

    QLinearGradient rightShade(w - 3, 0, w, 0);
    rightShade.setColorAt(0, Qt::transparent);
    rightShade.setColorAt(1, alpha(Qt::black, 0.28));
    p.fillRect(QRectF(w - 3, 0, 3, h), rightShade);

    // No grain while resizing: the texture costs too much to redraw per step.
    const QImage noise = light->noiseImage();
    if (!light->isResizing() && !noise.isNull()) {
        // Set last because the mode stays on the painter: a layer filled after this would be
        // blended with Overlay too.
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.fillRect(r, QBrush(noise));
    }
}

FadedRailDivider::FadedRailDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(20);
}

// The line has its full strength between 18% and 82% of the width, about x 15 to 69 in a rail 84
// wide, and fades to nothing at both ends.
void FadedRailDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, alpha(Qt::white, 0));
    g.setColorAt(0.18, alpha(Qt::white, 0.34));
    g.setColorAt(0.82, alpha(Qt::white, 0.34));
    g.setColorAt(1, alpha(Qt::white, 0));
    p.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), g);
}

// `index` must be a position in pageDestinations(): it is looked up here for the tooltip and again
// on each paint. The tooltip names the page while the rail is collapsed and no label is painted.
RailDestination::RailDestination(int index, QWidget* parent)
    : QWidget(parent)
    , m_index(index)
{
    new TapArea(this, [this] { emit activated(m_index); });
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(pageDestinations().at(size_t(index)).label);
}

void RailDestination::setSelected(bool selected)
{
    repaintOnChange(this, m_selected, selected);
}

void RailDestination::setExtended(bool extended)
{
    repaintOnChange(this, m_extended, extended);
}

void RailDestination::paintEvent(QPaintEvent*)
{
    const PageDestination& d = pageDestinations().at(size_t(m_index));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = d.colour.value_or(m_selected ? kLabelSelected : kLabel);

    const qreal iconSize = 24;
    // At the fixed height of 56, a rail 190 wide gives a 166 by 40 band from x 12; one 84 wide
    // gives a centred 56 by 32 pill at x 14, y 12, whose ends radius 16 rounds fully.
    QRectF indicator;
    if (m_extended)
        indicator = QRectF(12, 8, width() - 24, height() - 16);
    else
        indicator = QRectF((width() - 56) / 2.0, (height() - 32) / 2.0, 56, 32);
    if (m_selected)
        p.setBrush(alpha(Qt::white, 0.10));
    else if (m_hover)
        p.setBrush(alpha(Qt::white, 0.04));
    else
        p.setBrush(Qt::NoBrush);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(indicator, 16, 16);

    const qreal iconX = m_extended ? indicator.left() + 14 : (width() - iconSize) / 2.0;
    paintIcon(p, d.icon, QRectF(iconX, (height() - iconSize) / 2.0, iconSize, iconSize), colour);

    if (m_extended) {
        p.setFont(railFont(m_selected));
        p.setPen(colour);
        // The label stops at the indicator's right edge: at width 190 the icon starts at 26, the
        // text at 64, and 190 - 26 - 24 - 26 = 114 takes it to 178.
        const QRectF text(iconX + iconSize + 14, 0, width() - iconX - iconSize - 26, height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, d.label);
    }
}

void RailDestination::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void RailDestination::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

DemoModeBanner::DemoModeBanner(QWidget* parent)
    : QWidget(parent)
    , m_tap(new TapArea(this, [this] { emit tapped(); }))
{
    setFixedHeight(64);
    setCursor(Qt::PointingHandCursor);
}

void DemoModeBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kRailAccent);
    if (m_tap->isPressed())
        p.fillRect(rect(), alpha(Qt::black, 0.10));

    QFont title(QStringLiteral("DINPro"));
    title.setPixelSize(13);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    const QFontMetricsF fm(title);
    const QString text = QStringLiteral("DEMO MODE");
    const qreal iconSize = 16, gap = 6;
    // Icon, gap and text are centred as one line. At the fixed height of 64 it starts at y 18, the
    // icon ends at 34 and the small line below starts at 38.
    const qreal lineWidth = iconSize + gap + fm.horizontalAdvance(text);
    const qreal x0 = (width() - lineWidth) / 2.0;
    const qreal y0 = height() / 2.0 - 14;

    // Play-circle outline.
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    const QRectF circle(x0, y0, iconSize, iconSize);
    // Inset by half the 1.5 pen so that the stroke stays inside the 16 by 16 box.
    p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    const QPointF c = circle.center();
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({c + QPointF(-2.2, -3.5), c + QPointF(3.8, 0), c + QPointF(-2.2, 3.5)}));

    p.setPen(Qt::black);
    p.setFont(title);
    p.drawText(QRectF(x0 + iconSize + gap, y0, fm.horizontalAdvance(text) + 2, iconSize), Qt::AlignVCenter, text);

    QFont small(QStringLiteral("DINPro"));
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(alpha(Qt::black, 0.54));
    p.drawText(QRectF(0, y0 + iconSize + 4, width(), 16), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("tap to exit"));
}

} // namespace velto

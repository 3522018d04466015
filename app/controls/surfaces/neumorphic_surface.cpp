#include "app/controls/surfaces/neumorphic_surface.h"

#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/controls/surfaces/lighting_link.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "app/controls/layout/token_layout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velto {
namespace {

// The child fills the surface less its inner space, which is read at
// layout time (a panel's depends on u).
class SurfaceLayout : public TokenLayout {
public:
    explicit SurfaceLayout(NeumorphicSurface* surface)
        : TokenLayout(surface)
        , m_surface(surface)
    {
        setContentsMargins(0, 0, 0, 0);
    }

    QMargins space() const
    {
        const QMarginsF m = m_surface->innerSpace();
        auto px = [](qreal v) { return std::isfinite(v) ? int(std::lround(std::max(0.0, v))) : 0; };
        return {px(m.left()), px(m.top()), px(m.right()), px(m.bottom())};
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_items.isEmpty())
            place(m_items.front(), rect.marginsRemoved(space()));
    }

    bool hasHeightForWidth() const override { return !m_items.isEmpty() && m_items.front()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        const QMargins m = space();
        return m.top() + m.bottom() + m_items.front()->heightForWidth(std::max(0, width - m.left() - m.right()));
    }

    QSize sizeHint() const override
    {
        const QMargins m = space();
        const QSize s = m_items.isEmpty() ? QSize(0, 0) : m_items.front()->sizeHint();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

    QSize minimumSize() const override
    {
        const QMargins m = space();
        const QSize s = m_items.isEmpty() ? QSize(0, 0) : m_items.front()->minimumSize();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

    Qt::Orientations expandingDirections() const override
    {
        return m_items.isEmpty() ? Qt::Orientations() : m_items.front()->expandingDirections();
    }

private:
    NeumorphicSurface* m_surface;
};

} // namespace

NeumorphicSurface::NeumorphicSurface(SurfaceKind kind, QWidget* child, const QColor& color, qreal radius,
                                     qreal depth, const QMarginsF& innerSpace, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_color(color)
    , m_radius(radius)
    , m_depth(depth)
    , m_innerSpace(innerSpace)
    , m_tracking(new GlobalRectTracking(this))
    , m_shadow(new SurfaceShadow(this))
{
    new SurfaceLayout(this);
    connect(m_tracking, &GlobalRectTracking::globalRectChanged, this, qOverload<>(&QWidget::update));
    m_lighting = new LightingLink(this, [this] {
        refreshShadows();
        update();
    });
    refreshShadows();
    setChild(child);
}

NeumorphicSurface::~NeumorphicSurface() = default;

void NeumorphicSurface::setChild(QWidget* child)
{
    if (child == m_child)
        return;
    if (m_child) {
        layout()->removeWidget(m_child);
        delete m_child;
    }
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void NeumorphicSurface::setColor(const QColor& color)
{
    if (std::exchange(m_color, color) == color)
        return;
    refreshShadows();
    update();
}

void NeumorphicSurface::setRadius(qreal radius)
{
    if (std::exchange(m_radius, radius) == radius)
        return;
    refreshShadows();
    update();
}

void NeumorphicSurface::setDepth(qreal depth)
{
    if (std::exchange(m_depth, depth) != depth)
        refreshShadows();
}

void NeumorphicSurface::setInnerSpace(const QMarginsF& innerSpace)
{
    m_innerSpace = innerSpace;
    layout()->invalidate();
    updateGeometry();
}

std::optional<QRectF> NeumorphicSurface::globalRect() const
{
    return m_tracking->globalRect();
}

LightingSettings* NeumorphicSurface::lighting() const
{
    return m_lighting ? m_lighting->lighting() : nullptr;
}

QList<BoxShadow> NeumorphicSurface::shadows() const
{
    LightingSettings* l = lighting();
    return l ? l->createNeumorphicShadows(m_depth, m_kind == SurfaceKind::Sunken) : QList<BoxShadow>();
}

void NeumorphicSurface::refreshShadows()
{
    m_shadow->setShadows(shadows(), m_radius, m_color.alpha() == 255);
}

void NeumorphicSurface::paintEvent(QPaintEvent*)
{
    LightingSettings* l = lighting();
    if (!l)
        return;
    QPainter p(this);
    paintLitSurface(p, QRectF(rect()), m_radius, m_color, m_kind, *l, m_tracking->globalRect());
}

} // namespace velto

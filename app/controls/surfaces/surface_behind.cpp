#include "app/controls/surfaces/surface_behind.h"

#include "app/controls/surfaces/neumorphic_surface.h"

#include <QMetaObject>
#include <QPainter>
#include <QRegion>

#include <typeinfo>

namespace velto {

namespace {

// Neither masked nor drawn through an effect, both of which change what a
// paint leaves behind.
bool paintsPlainly(const QWidget* w)
{
    return !w->graphicsEffect() && w->mask().isEmpty() && !w->isWindow();
}

// Whether a sibling stacked below `child` in its parent meets `area`
// (the parent's coordinates).
bool coveredFromBelow(const QWidget* child, const QRect& area)
{
    for (const QObject* o : child->parentWidget()->children()) {
        if (o == child)
            return false;
        const auto* sibling = qobject_cast<const QWidget*>(o);
        if (sibling && !sibling->isHidden() && !sibling->isWindow() && sibling->geometry().intersects(area))
            return true;
    }
    return false;
}

} // namespace

bool paintsNothing(const QWidget* w)
{
    if (w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground) || !paintsPlainly(w))
        return false;
    if (typeid(*w) == typeid(QWidget))
        return true;
    const QMetaObject* meta = w->metaObject();
    return meta->indexOfClassInfo("paintsNothing") >= meta->classInfoOffset();
}

NeumorphicSurface* surfaceBehind(const QWidget* w)
{
    if (!paintsPlainly(w))
        return nullptr;
    QRect area = w->rect();
    for (const QWidget* child = w; QWidget* parent = child->parentWidget(); child = parent) {
        area.translate(child->pos());
        if (coveredFromBelow(child, area))
            return nullptr;
        if (auto* surface = qobject_cast<NeumorphicSurface*>(parent))
            return (QRegion(area) - surface->opaqueArea()).isEmpty() && paintsPlainly(surface) ? surface : nullptr;
        if (!paintsNothing(parent))
            return nullptr;
    }
    return nullptr;
}

void paintAloneNext(QWidget* w)
{
    // Already so: the flag is only ever cleared where the control moved, hid
    // or painted, so the surface is not looked for twice in one value.
    if (w->testAttribute(Qt::WA_OpaquePaintEvent))
        return;
    if (w->isVisible() && surfaceBehind(w))
        w->setAttribute(Qt::WA_OpaquePaintEvent);
}

AlonePaint takeAlonePaint(QWidget* w)
{
    if (!w->testAttribute(Qt::WA_OpaquePaintEvent))
        return {};
    NeumorphicSurface* behind = surfaceBehind(w);
    w->setAttribute(Qt::WA_OpaquePaintEvent, false);
    return {true, behind};
}

void paintSurfaceUnder(QPainter& p, const QWidget* w, NeumorphicSurface& behind, const QRegion& region)
{
    const QPoint at = w->mapTo(&behind, QPoint(0, 0));
    p.save();
    p.translate(-at);
    behind.paintArea(p, region.translated(at));
    p.restore();
}

} // namespace velto

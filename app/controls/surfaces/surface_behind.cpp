#include "app/controls/surfaces/surface_behind.h"

#include "app/controls/surfaces/neumorphic_surface.h"

#include <QHash>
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

// Whether `region` covers all of `area`, read off its rectangles, which Qt
// keeps in bands from the top down and, within a band, from the left: the
// bands that meet `area` must follow each other without a gap, and in each
// one rectangle must reach across it. Asked twice a frame, where making the
// difference of the two would allocate.
bool covers(const QRegion& region, const QRect& area)
{
    if (area.isEmpty())
        return true;
    int y = area.top();
    for (const QRect& r : region) {
        if (r.bottom() < y)
            continue;
        if (r.top() > y)
            return false;
        if (r.left() <= area.left() && r.right() >= area.right()) {
            y = r.bottom() + 1;
            if (y > area.bottom())
                return true;
        }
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
    // Asked for every widget on the way up, twice a frame: a class's mark is
    // looked up once.
    static QHash<const QMetaObject*, bool> marked;
    const QMetaObject* meta = w->metaObject();
    auto known = marked.constFind(meta);
    if (known == marked.constEnd())
        known = marked.insert(meta, meta->indexOfClassInfo("paintsNothing") >= meta->classInfoOffset());
    return *known;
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
            return covers(surface->opaqueArea(), area) && paintsPlainly(surface) ? surface : nullptr;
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

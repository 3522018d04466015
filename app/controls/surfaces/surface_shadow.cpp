/*
 * Keeps a separate widget under the caster and paints the caster's shadows on it. Events of the
 * caster and its ancestors lead to sync(), which picks the host, then places, stacks and shows the
 * backdrop; the backdrop's paint event calls back into paintShadows(). m_reach ties the two
 * together: sync() grows the backdrop by it and paintShadows() insets the box by it, so
 * setShadows() updates it before either runs.
 */
#include "app/controls/surfaces/surface_shadow.h"

#include "app/controls/surfaces/neumorphic_surface.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

// Painting stops at a scroll area's viewport by design.
bool clipsOnPurpose(const QWidget* w)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

} // namespace

class ShadowBackdropWidget : public QWidget {
public:
    ShadowBackdropWidget(SurfaceShadow* owner, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override { m_owner->paintShadows(this, event->region()); }

private:
    // Stays valid, since the owner's destructor deletes this widget.
    SurfaceShadow* m_owner;
};

SurfaceShadow::SurfaceShadow(QWidget* caster)
    : QObject(caster)
    , m_caster(caster)
{
    caster->installEventFilter(this);
    sync();
}

SurfaceShadow::~SurfaceShadow()
{
    // The backdrop is a child of the host, not of this object, so it has to be deleted by hand;
    // the QPointer is null if the host has already deleted it.
    watch({});
    delete m_backdrop.data();
}

QWidget* SurfaceShadow::backdrop() const
{
    return m_backdrop;
}

void SurfaceShadow::setShadows(const QList<BoxShadow>& shadows, qreal radius, bool boxIsOpaque, qreal scale)
{
    if (shadows == m_shadows && radius == m_radius && boxIsOpaque == m_opaque && scale == m_scale)
        return;
    m_shadows = shadows;
    m_radius = radius;
    m_opaque = boxIsOpaque;
    m_scale = scale;
    const QMarginsF reach = ShadowRenderer::extent(shadows);
    m_reach = QMargins(int(std::ceil(reach.left())), int(std::ceil(reach.top())), int(std::ceil(reach.right())),
                       int(std::ceil(reach.bottom())));
    sync();
    if (m_backdrop)
        m_backdrop->update();
}

bool SurfaceShadow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the caster and its watched ancestors carry this filter, and
    // every event of theirs passes through it: the type decides first.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        // The caster is not in m_watched, which starts at its parent. The backdrop carries no
        // filter, so what sync() does to it does not lead back here.
        if (watched == m_caster
            || std::any_of(m_watched.begin(), m_watched.end(),
                           [watched](const QPointer<QWidget>& w) { return w == watched; }))
            sync();
        break;
    default:
        break;
    }
    return false;
}

void SurfaceShadow::sync()
{
    QWidget* parent = m_caster->parentWidget();
    if (!parent || m_caster->isWindow()) {
        watch({});
        delete m_backdrop.data();
        return;
    }

    // Walk up with the reach in each ancestor's coordinates. The host is the
    // lowest ancestor that holds it, provided every one above holds it too.
    QList<QWidget*> chain;
    // For a 100 by 40 card at (0, 10) with a reach of 8, this starts at (-8, 2) and is 116 by 56.
    // A column 100 wide cuts it; with the column at (20, 20) in a 300 by 300 page it starts at
    // (12, 22) and fits, so the page becomes the host and the column the branch.
    QRect reach = m_caster->geometry().marginsAdded(m_reach);
    QWidget* child = m_caster;
    QWidget* host = nullptr;
    QWidget* branch = nullptr;
    for (QWidget* a = parent;; child = a, a = a->parentWidget()) {
        chain.append(a);
        if (!a->rect().contains(reach)) {
            // An ancestor that cuts the reach rules out a host found below it.
            host = nullptr;
        } else if (!host) {
            host = a;
            branch = child;
        }
        if (a->isWindow() || clipsOnPurpose(a) || !a->parentWidget()) {
            if (!host) {
                host = a;
                branch = child;
            }
            break;
        }
        reach.translate(a->pos());
    }
    watch(chain);

    if (!m_backdrop)
        m_backdrop = new ShadowBackdropWidget(this, host);
    else if (m_backdrop->parentWidget() != host)
        m_backdrop->setParent(host);
    const QPoint origin = m_caster->mapTo(host, QPoint(0, 0));
    m_backdrop->setGeometry(QRect(origin, m_caster->size()).marginsAdded(m_reach));
    // stackUnder() needs a sibling, and branch is the host's own child on the way to the caster.
    m_backdrop->stackUnder(branch);
    // setParent() hides a widget, so a backdrop that has changed its host is shown again here.
    const bool visible = m_caster->isVisibleTo(host) && !m_shadows.isEmpty();
    if (m_backdrop->isHidden() == visible)
        m_backdrop->setVisible(visible);
}

void SurfaceShadow::watch(const QList<QWidget*>& ancestors)
{
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w && !ancestors.contains(w.data()))
            w->removeEventFilter(this);
    }
    QList<QPointer<QWidget>> now;
    for (QWidget* w : ancestors) {
        const bool known = std::any_of(m_watched.begin(), m_watched.end(),
                                       [w](const QPointer<QWidget>& p) { return p == w; });
        if (!known)
            w->installEventFilter(this);
        now.append(w);
    }
    m_watched = std::move(now);
}

void SurfaceShadow::paintShadows(QWidget* backdrop, const QRegion& area)
{
    // A repaint inside the surface's opaque part (a control on it that
    // paints alone) is covered by the surface whatever the shadows are.
    if (const auto* surface = qobject_cast<const NeumorphicSurface*>(m_caster)) {
        // Where the caster lies in the backdrop, to bring its opaque area into the coordinates of
        // `area`.
        const QPoint origin = m_caster->mapTo(backdrop->parentWidget(), QPoint(0, 0)) - backdrop->pos();
        if ((area - surface->opaqueArea().translated(origin)).isEmpty())
            return;
    }
    QPainter p(backdrop);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(m_reach.left(), m_reach.top()), QSizeF(m_caster->size()));
    if (m_scale != 1.0) {
        // Scales about the centre: with the box from x = 8 to 108 and a scale of 0.96, the left
        // edge lands at 58 - 48 = 10.
        p.translate(box.center());
        p.scale(m_scale, m_scale);
        p.translate(-box.center());
    }
    ShadowRenderer::instance().drawBoxShadows(p, box, m_radius, m_shadows, m_opaque);
}

} // namespace velto

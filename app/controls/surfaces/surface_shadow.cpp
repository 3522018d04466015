#include "app/controls/surfaces/surface_shadow.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace velto {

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
    void paintEvent(QPaintEvent*) override { m_owner->paintShadows(this); }

private:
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
    if (watched == m_caster) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            sync();
            break;
        default:
            break;
        }
    }
    return false;
}

void SurfaceShadow::sync()
{
    QWidget* parent = m_caster->parentWidget();
    if (!parent || m_caster->isWindow()) {
        delete m_backdrop.data();
        return;
    }
    if (!m_backdrop)
        m_backdrop = new ShadowBackdropWidget(this, parent);
    else if (m_backdrop->parentWidget() != parent)
        m_backdrop->setParent(parent);
    m_backdrop->setGeometry(m_caster->geometry().marginsAdded(m_reach));
    m_backdrop->stackUnder(m_caster);
    const bool visible = !m_caster->isHidden() && !m_shadows.isEmpty();
    if (m_backdrop->isHidden() == visible)
        m_backdrop->setVisible(visible);
}

void SurfaceShadow::paintShadows(QWidget* backdrop)
{
    QPainter p(backdrop);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(m_reach.left(), m_reach.top()), QSizeF(m_caster->size()));
    if (m_scale != 1.0) {
        p.translate(box.center());
        p.scale(m_scale, m_scale);
        p.translate(-box.center());
    }
    ShadowRenderer::instance().drawBoxShadows(p, box, m_radius, m_shadows, m_opaque);
}

} // namespace velto

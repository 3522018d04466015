#pragma once

#include "app/controls/surfaces/shadow_renderer.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace velto {

// Box shadows reach outside the box, where a widget cannot paint. This
// helper keeps a mouse-transparent sibling just below the caster in its
// parent, sized to the shadows' reach, and paints them there, so they fall
// on whatever lies beneath as they should.
class SurfaceShadow : public QObject {
    Q_OBJECT
public:
    explicit SurfaceShadow(QWidget* caster);
    ~SurfaceShadow() override;

    // boxIsOpaque: the caster paints its box opaquely, so the middle of the
    // shadow is never seen. scale: the caster's drawing is scaled about its
    // centre (a pressed button).
    void setShadows(const QList<BoxShadow>& shadows, qreal radius, bool boxIsOpaque, qreal scale = 1.0);
    QList<BoxShadow> shadows() const { return m_shadows; }

    // The sibling that paints, or null while the caster has no parent.
    QWidget* backdrop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ShadowBackdropWidget;
    void sync();
    void paintShadows(QWidget* backdrop);

    QWidget* m_caster;
    QPointer<QWidget> m_backdrop;
    QList<BoxShadow> m_shadows;
    qreal m_radius = 0;
    bool m_opaque = false;
    qreal m_scale = 1.0;
    QMargins m_reach;
};

} // namespace velto

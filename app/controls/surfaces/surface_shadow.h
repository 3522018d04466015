#pragma once

#include "app/controls/surfaces/shadow_renderer.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QRegion;
class QWidget;

namespace velto {

// Box shadows reach outside the box, where a widget cannot paint. This
// helper keeps a mouse-transparent backdrop, sized to the shadows' reach,
// just below the caster and paints them there, so they fall on whatever
// lies beneath as they should. A parent that hugs the caster (a column of
// cards, a row of buttons) would cut them at its edges, so the backdrop
// goes into the lowest ancestor that holds the whole reach, stacked under
// the branch that leads to the caster; it never leaves a scroll area's
// viewport, which clips on purpose.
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

    // The widget that paints, or null while the caster has no parent.
    QWidget* backdrop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ShadowBackdropWidget;
    void sync();
    void watch(const QList<QWidget*>& ancestors);
    void paintShadows(QWidget* backdrop, const QRegion& area);

    QWidget* m_caster;
    QPointer<QWidget> m_backdrop;
    // The caster's ancestors up to where the backdrop may go: any of them
    // moving, resizing, showing or hiding moves the shadow or its host.
    QList<QPointer<QWidget>> m_watched;
    QList<BoxShadow> m_shadows;
    qreal m_radius = 0;
    bool m_opaque = false;
    qreal m_scale = 1.0;
    QMargins m_reach;
};

} // namespace velto

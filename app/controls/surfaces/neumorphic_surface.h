#pragma once

#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/surface_painter.h"
#include "app/controls/common/palette.h"

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <optional>

namespace velto {

class GlobalRectTracking;
class LightingLink;
class LightingSettings;
class SurfaceShadow;

// A soft, lit surface with one child: a rounded box of a colour, radius and
// depth, filled with the lighting's gradient for where it sits in the
// window, casting the raised or sunken shadow set of its depth. Repaints
// when the lighting notifies or its window rectangle changes.
class NeumorphicSurface : public QWidget {
    Q_OBJECT
public:
    NeumorphicSurface(SurfaceKind kind, QWidget* child, const QColor& color, qreal radius, qreal depth,
                      const QMarginsF& innerSpace = {}, QWidget* parent = nullptr);
    ~NeumorphicSurface() override;

    SurfaceKind kind() const { return m_kind; }
    QWidget* child() const { return m_child; }
    void setChild(QWidget* child);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal depth() const { return m_depth; }
    void setDepth(qreal depth);
    void setInnerSpace(const QMarginsF& innerSpace);

    // The space between the edge and the child now; panels derive it from u.
    virtual QMarginsF innerSpace() const { return m_innerSpace; }

    LightingSettings* lighting() const;
    std::optional<QRectF> globalRect() const;
    // The shadows the surface casts now.
    QList<BoxShadow> shadows() const;
    SurfaceShadow* shadow() const { return m_shadow; }

    // Where the surface's own pixels cover whatever lies below it: the box
    // less its rim; empty while it has no lighting or its colour lets the
    // page show through.
    QRegion opaqueArea() const;
    // Paints the surface's own pixels in `area` (the surface's coordinates)
    // through `painter`, which maps the surface's coordinates to the device:
    // what a paint event over `area` paints, so that a control on the
    // surface can draw what lies behind itself.
    void paintArea(QPainter& painter, const QRegion& area);
    // The picture that paintArea copies the opaque part from through
    // `painter`, made if due; null where it paints that part directly. What
    // is drawn from it holds while its cacheKey() stays.
    const QImage* keptPicture(const QPainter& painter);

    // How often the picture of the surface was made; for tests.
    int pictureRemakes() const { return m_pictureRemakes; }
    // Off: every surface paints directly, as a reference for the pictures.
    static void setKeepsPicturesForTesting(bool keep) { s_keepPictures = keep; }
    // The most that the pictures of all surfaces together may hold.
    static constexpr qsizetype kPictureBudget = 64 * 1024 * 1024;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SurfacePictures;
    // What the picture's inside depends on, in device pixels.
    struct PictureKey {
        QSize pixels;
        qreal dpr = 1;
        QRgb color = 0;
        qreal radius = 0;
        SurfaceKind kind = SurfaceKind::raised;
        SurfaceGradient gradient;
        bool operator==(const PictureKey&) const = default;
    };

    void refreshShadows();
    bool keepsPicture(const LightingSettings& lighting, int scale, QSize pixels) const;
    PictureKey pictureKey(const LightingSettings& lighting, int scale, QSize pixels) const;
    const QImage* picture(const PictureKey& key);
    void dropPicture();
    // boxInside() for the size and radius now, kept: a control painting
    // alone asks for it several times a frame.
    const QRegion& inside() const;

    SurfaceKind m_kind;
    QWidget* m_child = nullptr;
    QColor m_color;
    qreal m_radius;
    qreal m_depth;
    QMarginsF m_innerSpace;
    LightingLink* m_lighting = nullptr;
    GlobalRectTracking* m_tracking;
    SurfaceShadow* m_shadow;
    std::optional<PictureKey> m_pictureKey;
    // The gradient for the picture's key, kept: the light stands still, so
    // only a resize, another colour or another place in the window makes
    // another one, and a control painting alone asks for it every frame.
    struct Gradient {
        bool resizing = false;
        QColor color;
        std::optional<QRectF> global;
        SurfaceGradient gradient;
    };
    mutable std::optional<Gradient> m_gradient;
    struct Inside {
        QSize size;
        qreal radius = 0;
        QRegion region;
    };
    mutable std::optional<Inside> m_inside;
    QImage m_picture;
    quint64 m_pictureUse = 0;
    int m_pictureRemakes = 0;
    static inline bool s_keepPictures = true;
};

// The raised surface.
class NeumorphicContainer : public NeumorphicSurface {
    Q_OBJECT
public:
    NeumorphicContainer(QWidget* child, const QColor& color, qreal radius, qreal depth,
                        const QMarginsF& innerSpace = {}, QWidget* parent = nullptr)
        : NeumorphicSurface(SurfaceKind::raised, child, color, radius, depth, innerSpace, parent)
    {
    }
};

// The sunken surface.
class NeumorphicInset : public NeumorphicSurface {
    Q_OBJECT
public:
    NeumorphicInset(QWidget* child, const QColor& color, qreal radius, qreal depth, const QMarginsF& innerSpace = {},
                    QWidget* parent = nullptr)
        : NeumorphicSurface(SurfaceKind::sunken, child, color, radius, depth, innerSpace, parent)
    {
    }
};

// The raised surface of every card: radius 8, depth 4.
class NeumorphicCard : public NeumorphicSurface {
    Q_OBJECT
public:
    static constexpr QRgb kDefaultColor = palette::kCard;
    explicit NeumorphicCard(QWidget* child, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr)
        : NeumorphicSurface(SurfaceKind::raised, child, color.value_or(QColor::fromRgba(kDefaultColor)), 8, 4, {},
                            parent)
    {
    }
};

} // namespace velto

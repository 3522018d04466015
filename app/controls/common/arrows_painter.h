#pragma once

#include "app/controls/common/bounded_cache.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QTransform>
#include <QWidget>

#include <array>
#include <memory>

class QPainter;

namespace velto {

// A signal-flow arrow: a curve from start to a head at end. With lift above
// 0 it bows upwards by about lift; otherwise it is an S-curve that leaves
// the start and meets the head vertically.
struct Arrow {
    QPointF start;
    QPointF end;
    qreal lift = 0;
};

using ArrowList = std::shared_ptr<const QList<Arrow>>;

// Draws grey arrows over a soft shadow. A painter is made for one list
// object; a new object repaints, a list changed in place is not noticed.
class ArrowsPainter {
public:
    static constexpr qreal kHeadSide = 12;

    struct Geometry {
        qreal theta;       // direction of the head
        QPointF p1, p2;    // the head's back corners
        QPointF base;      // midpoint of p1 and p2, where the shaft ends
        QPointF c1, c2;    // the shaft's control points
    };

    explicit ArrowsPainter(ArrowList arrows);

    static Geometry geometry(const Arrow& arrow);

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const ArrowsPainter& old) const { return m_arrows != old.m_arrows; }
    const ArrowList& arrows() const { return m_arrows; }

private:
    // The device transform's nine entries and the size.
    struct ShadowKey {
        std::array<ExactReal, 11> reals;
        bool operator==(const ShadowKey&) const = default;
        friend size_t qHash(const ShadowKey& k, size_t seed = 0)
        {
            return qHashRange(k.reals.begin(), k.reals.end(), seed);
        }
    };
    struct Shadows {
        QImage image;
        QPoint origin; // in device pixels
    };

    ArrowList m_arrows;
    // The blurred shadows, drawn once per device transform and size.
    mutable BoundedCache<ShadowKey, Shadows> m_shadows{1};
};

// A mouse-transparent layer that paints a list of arrows.
class ArrowsView : public QWidget {
    Q_OBJECT
public:
    explicit ArrowsView(QWidget* parent = nullptr);
    void setArrows(ArrowList arrows);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<ArrowsPainter> m_painter;
};

} // namespace velto

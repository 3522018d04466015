#pragma once

#include "app/controls/common/bounded_cache.h"

#include <QColor>
#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

#include <cstdint>

class QPainter;
class QPainterPath;
class QPen;

namespace velto {

// One box shadow: the box's rounded outline moved by offset, grown by spread
// and blurred. A blur radius r blurs with sigma = 0.57735 r + 0.5.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spread = 0;

    qreal sigma() const { return blurRadius > 0 ? 0.57735 * blurRadius + 0.5 : 0; }
    bool operator==(const BoxShadow&) const = default;
};

// QPainter has no box shadow and no mask blur; this is both. Blurred
// rounded-rect masks are cached as nine-slice images keyed by corner radius,
// blur, spread and colour, so a shadow of any size costs nine image blits.
class ShadowRenderer {
public:
    static constexpr int kCapacity = 256;

    static ShadowRenderer& instance();

    // Paints `shadow` of the rounded rectangle `box`. When the caller paints
    // `box` opaquely over it afterwards, pass boxIsOpaque so that the hidden
    // middle of the shadow is skipped.
    void drawBoxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow,
                       bool boxIsOpaque = false);
    void drawBoxShadows(QPainter& painter, const QRectF& box, qreal radius, const QList<BoxShadow>& shadows,
                        bool boxIsOpaque = false);

    // How far the shadows reach outside their box on each side.
    static QMarginsF extent(const QList<BoxShadow>& shadows);

    // Fills `path` (or strokes it with `pen` when the pen is not NoPen) in
    // `color`, blurred with a Gaussian of `sigma` in the painter's own units.
    static void drawBlurredPath(QPainter& painter, const QPainterPath& path, const QPen& pen, const QColor& color,
                                qreal sigma);

    // drawBlurredPath of a filled path through a small cache of finished
    // pictures, for a shadow repainted where it was. The key is the path
    // relative to its mask's pixel grid, exactly: moved by a fraction of a
    // pixel it is another picture.
    void drawCachedBlurredPath(QPainter& painter, const QPainterPath& path, const QColor& color, qreal sigma);
    static constexpr int kBlurredPathCapacity = 16;
    int blurredPathCount() const { return m_blurred.size(); }

    // Draws `image` pixel for pixel onto the device, its top-left corner at
    // `devicePos` in device pixels, whatever the painter's transform.
    static void drawDeviceImage(QPainter& painter, const QImage& image, const QPointF& devicePos);

    // Gaussian blur (three box passes) of an 8-bit alpha image, in place.
    static void blurAlpha(QImage& alpha8, qreal sigmaPixels);

    int size() const { return m_slices.size(); }
    // Forget everything; for tests and benchmarks that need a cold cache.
    void clear();

private:
    struct Key {
        int radius = 0; // all lengths in 1/64 logical pixel
        int sigma = 0;
        int dpr = 0;
        int width = 0;  // 0 for a nine-slice mask, else the exact size
        int height = 0;
        QRgb color = 0;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.radius, k.sigma, k.dpr, k.width, k.height, k.color);
        }
    };
    struct Slices {
        QImage image;   // premultiplied, device pixels
        int margin = 0; // slice margin in device pixels (nine-slice masks)
        int pad = 0;    // blur reach around the shadow rectangle, device pixels
    };
    const Slices& slices(const Key& key);

    // A hit does not move a mask, so the first stored goes first.
    BoundedCache<Key, Slices, CacheEviction::firstStored> m_slices{kCapacity};

    struct BlurredPathKey {
        QList<ExactReal> shape; // fill rule, then element types and coordinates, mask pixels
        int width = 0;
        int height = 0;
        ExactReal sigma;        // device pixels
        QRgb color = 0;
        bool operator==(const BlurredPathKey&) const = default;
        friend size_t qHash(const BlurredPathKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.shape, k.width, k.height, k.sigma, k.color);
        }
    };
    BoundedCache<BlurredPathKey, QImage> m_blurred{kBlurredPathCapacity};
};

} // namespace velto

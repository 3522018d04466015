#pragma once

// Everything the shape canvas shows and edits, as plain values: the shape
// and warp values mirrored from the device, the device's warp table, the
// text and sprite overlays, the interaction and the fitted frame. The
// painter, the gestures and the device binding all work on one of these.
#include "app/send/shape/shape_geometry.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace velto {

enum class ShapeCanvasMode { transform, text, sprites, colorField };

inline constexpr int kTextRegions = 4;

// One sprite shown in a region of the canvas's send; x and y are its
// top-left in raster pixels.
struct SpriteBox {
    int entry = 0;
    double x = 0;
    double y = 0;
    friend bool operator==(const SpriteBox&, const SpriteBox&) = default;
};

struct CanvasSpriteInfo {
    int height = 0;
    QString name;
    int width = 0;
    friend bool operator==(const CanvasSpriteInfo&, const CanvasSpriteInfo&) = default;
};

// The boxes by region number, in the order they were shown.
class SpriteBoxes {
public:
    bool isEmpty() const { return m_boxes.isEmpty(); }
    qsizetype size() const { return m_boxes.size(); }
    bool contains(int region) const { return find(region) != nullptr; }
    SpriteBox* find(int region);
    const SpriteBox* find(int region) const;
    // Replaces a region's box in its place, or adds it at the end.
    void put(int region, const SpriteBox& box);
    void remove(int region);
    void clear() { m_boxes.clear(); }
    const QList<std::pair<int, SpriteBox>>& entries() const { return m_boxes; }
    friend bool operator==(const SpriteBoxes&, const SpriteBoxes&) = default;

private:
    QList<std::pair<int, SpriteBox>> m_boxes;
};

struct ShapeCanvasState {
    int send = 1;
    ShapeCanvasMode mode = ShapeCanvasMode::transform;

    ShapeParams shape;
    double barrel = 0;
    int meshSize = 0;
    MeshPoints meshPoints{};
    int field = 0;
    double fieldAmp = 0;
    double wobble = 0;
    double breathe = 0;
    double roam = 0;

    // The device's warp table: n × n points as fractions of the frame.
    int lutSize = 0;
    std::optional<QList<QPointF>> lutPoints;
    bool lutDirty = false;

    std::array<QString, kTextRegions> textStrings{};
    std::array<double, kTextRegions> textPosX{100, 100, 100, 100};
    std::array<double, kTextRegions> textPosY{100, 100, 100, 100};
    std::array<double, kTextRegions> textSizes{48, 48, 48, 48};
    SpriteBoxes spriteBoxes;
    QHash<int, CanvasSpriteInfo> spriteInfo;

    QString tool = QStringLiteral("move");
    QString activeHandle;  // empty: none
    QPointF dragStartPointer;
    double dragStartX = 0;
    double dragStartY = 0;
    std::optional<QPointF> hoverPos;

    // Written by the painter.
    QSizeF frameSize{0, 0};
    QPointF frameOrigin{0, 0};

    // Rotation, keystone, shear, lens, mesh and warp animation exist on send 1 only.
    bool full() const { return send == 1; }
    bool warpToolActive() const { return full() && tool == QLatin1String("warp"); }
    [[nodiscard]] ShapeGeo geo() const { return computeGeo(frameSize, meshPoints, meshSize, shape); }

    // Whether text region index i (0 to 3) holds more than blanks.
    bool hasText(int i) const;
    // The box of text region index i and of a sprite, in frame pixels.
    [[nodiscard]] QRectF textRect(int i) const;
    [[nodiscard]] QRectF spriteRect(const SpriteBox& box) const;
};

} // namespace velto

#pragma once

// Draws the shape canvas from a ShapeCanvasState: the fitted 16:9 frame
// with its guide grid, the uncropped outline, the picture area (the
// device's warp table when known, else the cropped shape), the handles and
// the text and sprite boxes, each group at the opacity of the mode. In
// colour-field mode the field's cells take the place of the overlays.
#include "app/controls/common/palette.h"
#include "app/send/shape/shape_canvas_state.h"
#include "app/send/colorfield/shape_color_field.h"
#include "app/send/shape/shape_selection.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVarLengthArray>

#include <optional>


class QPainter;

namespace velto {

class ShapeMovingTarget;
struct KeptBackLayout;
struct KeptCells;

// The selection as the painter reads it.
struct SelectionView {
    ShapeSel sel = ShapeSel::none;
    int index = 1;
};

class ShapePainter {
public:
    static constexpr QRgb kBackground = 0xFF08080A;
    static constexpr QRgb kFrame = 0xFF0A0A0C;
    static constexpr QRgb kAccent = palette::kAccent;
    static constexpr QRgb kCorner = 0xFF9AA6FF;
    static constexpr QRgb kMesh = 0xFF66E0C0;
    static constexpr QRgb kLens = 0xFF56C271;
    static constexpr QRgb kTextBox = 0xFF66E0C0;
    static constexpr QRgb kSpriteBox = 0xFF56C271;
    static constexpr double kDimmed = 0.26;

    // `hover` names the handle drawn highlighted ("" for none).
    ShapePainter(ShapeCanvasState& state, QString hover, SelectionView selection = {},
                 const ColorFieldPicture* colorField = nullptr);

    // The 16:9 frame fitted into a canvas of `size`: its origin and size.
    [[nodiscard]] static QRectF fitFrame(QSizeF size);

    // Draws everything and stores the frame's size and origin in the state.
    // The frame is fitted `margin` in from every edge of the canvas.
    void paint(QPainter& p, QSizeF size, double margin = 0);

    // Tests only: off, every paint draws everything from nothing, as a
    // reference for the pictures put together from kept layers.
    static void setKeepsLayersForTesting(bool keep);

private:
    // Everything behind the handles and the boxes: the still part, then the
    // moving one.
    void paintBack(QPainter& p, QSizeF size, const QRectF& frame, const ShapeGeo& geo) const;
    // What no device value moves: the bands, the frame with its grid and
    // outline; `within`, where only that strip of the canvas is shown.
    void paintStill(QPainter& p, QSizeF size, const QRectF& frame, const QRectF* within = nullptr) const;
    // The shape's uncropped outline and its picture area, or the colour
    // field's cells; `inside`, where the canvas holds those pixels as they
    // end, is left out of the area's fills.
    void paintMoving(const ShapeMovingTarget& target, const ShapeGeo& geo, const KeptCells* inside = nullptr) const;
    // The canvas device pixels the moving part can reach, where a copy of
    // them is drawn into with its large fills a few rows at a time; none
    // where the canvas must draw it itself.
    std::optional<QRect> movingArea(const ShapeGeo& geo, double dpr) const;
    QRect canvasPixels(double dpr) const;
    // The device pixels inside the picture area that the area's fills
    // cover whole and no line drawn before them reaches (nor the thirds,
    // where `clearOfThirds`), with a kept picture of them as the fills
    // leave them over `still` (kept under `stillKey`); none where the area
    // is not upright.
    KeptCells keptInside(const ShapeGeo& geo, const KeptBackLayout& layout, const QImage& still,
                         const QByteArray& stillKey, bool clearOfThirds) const;
    // The same from a picture of the still part kept between paints, keyed
    // by what it shows, with the moving part drawn over it.
    void paintCachedBack(QPainter& p, QSizeF size, const QRectF& frame, const ShapeGeo& geo) const;
    // The picture area, drawn after the uncropped outline `uncropped`, whose
    // edges on the canvas are `edges`.
    template <class Outline>
    void paintPictureArea(const ShapeMovingTarget& target, const ShapeGeo& geo,
                          const QVarLengthArray<QLineF, 16>& edges, const Outline& uncropped,
                          const KeptCells* inside) const;
    void paintHandles(QPainter& p, const ShapeGeo& geo) const;
    void paintText(QPainter& p) const;
    void paintSprites(QPainter& p) const;
    void paintUcCells(QPainter& p, QSizeF frame) const;
    void paintUcPoints(QPainter& p, QSizeF frame) const;
    bool textHot(int i) const;
    bool spriteHot(int region) const;
    QString spriteName(const SpriteBox& box) const;
    // Draws `draw` at `opacity` as one group; `bounds` (frame pixels) holds
    // all it draws. Dimmed, the group's image is kept under `key`, which
    // says everything it shows.
    template <class Draw>
    void inLayer(QPainter& p, const QRectF& bounds, double opacity, const QByteArray& key, Draw draw) const;

    ShapeCanvasState& m_state;
    QString m_hover;
    SelectionView m_selection;
    const ColorFieldPicture* m_colorField;
    QSizeF m_canvasSize;
    static bool s_keepLayers;
};

// A box's caption: bold 11 px, cut with "…" to the box less 4 px (at least
// 24), at the box's top-left moved by (3, 2).
void paintBoxLabel(QPainter& p, const QRectF& rect, const QString& text, const QColor& colour);

} // namespace velto

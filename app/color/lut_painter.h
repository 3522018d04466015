#pragma once

// Draws the curves editor's plot from the editor's current values: grid,
// grade bands with their flags, the four curves, the edited channel's
// points and, while posterize is on, the posterize column. The grid, the
// grade bands and the dimmed curves, which a drag of one point or handle
// leaves as they are, are kept between paints as images keyed by what they
// show.
#include "app/color/lut_curves.h"
#include "app/color/lut_grade.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;
class QPen;

namespace velto {

struct GradeBand {
    double level = 0;
    double blend = 0;
    QColor color;
};

// "R", "G" and "B" in their colours, Y white.
QColor lutChannelColor(LutChannel channel);

class LUTPainter {
public:
    static constexpr double kMargin = 20;
    // The plot's share of the width while the posterize column is shown.
    static constexpr double kPosterizePlotShare = 0.8999999999999999;
    static inline const QColor kBandColor{0xF0, 0xD8, 0x6A};

    explicit LUTPainter(const LutCurves& curves) : m_curves(curves) {}

    QList<GradeBand> bands;
    std::optional<GradeHandle> activeHandle;
    bool posterizeOn = false;
    QList<double> thresholds;
    QList<int> regionColors;  // 0xRRGGBB
    QList<int> regionTypes;
    std::optional<int> highlightedRegion;
    int zebraWidth = 2;
    int zebraRepeat = 10;

    void paint(QPainter& canvas, QSizeF size) const;

    // Tests only: off, every paint draws the back layer from nothing, as a
    // reference for the pictures put together from kept layers.
    static void setKeepsLayersForTesting(bool keep);

    // Plot width for a widget `width` wide.
    static double plotWidth(double width, bool posterizeOn);

    // Stripes of pattern `type` (1 to 4) over `rect`.
    static void drawZebra(QPainter& canvas, const QRectF& rect, int type, int width, int repeat);
    static void drawFlagHandle(QPainter& canvas, QPointF tip, QColor color, bool active, double level);

private:
    using CurveSamples = std::vector<QPointF>;  // empty: the channel has no curve

    [[nodiscard]] CurveSamples curveSamples(LutChannel channel, double pw, double ph) const;
    static void strokeCurve(QPainter& canvas, const CurveSamples& samples, double width, const QColor& color);
    void paintBackLayer(QPainter& canvas, double pw, double ph) const;
    void paintGrid(QPainter& canvas, double pw, double ph) const;
    void paintBands(QPainter& canvas, double pw, double ph) const;
    void paintCurves(QPainter& canvas, double pw, double ph) const;
    void paintPoints(QPainter& canvas, double pw, double ph) const;
    void paintPosterize(QPainter& canvas, double e, double pw, double ph) const;

    const LutCurves& m_curves;
    static bool s_keepLayers;
};

} // namespace velto

#pragma once

#include "app/controls/knob/knob_image_cache.h"

#include <QImage>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace velto {

// Draws a knob from a snapshot of its state: a lit, sunken 270° track with
// an amber value arc and notches at the snap points. Pictures come from the
// process-wide knob image cache; a miss rasterises synchronously, so a knob is
// never shown empty.
struct KnobPainter {
    // The fixed light and ring geometry every knob is painted with.
    static constexpr double kLightAzimuth = 1.5707963267948966;  // π/2
    static constexpr double kLightPolar = 5.585053606381854;     // 320°
    static constexpr double kRingWidth = 8.0;
    static constexpr double kTickLength = 5.0;
    static constexpr double kTickHalfAngle = 0.072;
    // The position enters the cache key in steps of 1/240.
    static constexpr int kKeySteps = 240;

    double position = 0.0;                // normalised position of the value
    bool bipolar = false;
    std::optional<double> zeroPosition;   // set for a bipolar knob only
    std::vector<double> ticks;            // snap points as normalised positions
    double lightAzimuth = kLightAzimuth;
    double lightPolar = kLightPolar;
    double ringWidth = kRingWidth;
    double tickLength = kTickLength;
    double tickHalfAngle = kTickHalfAngle;
    QImage noise;                         // null when there is none
    double devicePixelRatio = 1.0;

    // Draws the knob into (0, 0, w, h) of the painter's logical space.
    void paint(QPainter& painter, QSizeF size) const;

    // Everything that changes the picture.
    KnobPictureKey cacheKey(QSizeF size) const;
    // A fresh picture of ceil(w × dpr) × ceil(h × dpr) pixels; null when the
    // size is not positive.
    QImage rasterize(QSizeF size) const;
};

// The grey texture laid over value arcs, made once and shared by every knob.
QImage knobNoiseImage();

} // namespace velto

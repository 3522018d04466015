#pragma once

// The shadows and midtones levels and blends that the curves editor shows
// as flags under its plot, with the rules that keep the shadows below the
// midtones.
#include <QList>
#include <QString>

#include <utility>

namespace velto {

// The six flags, shadows band first.
enum class GradeHandle { shadowCenter, shadowBlendLeft, shadowBlendRight, midCenter, midBlendLeft, midBlendRight };

enum class GradeParam { shadowLevel, shadowBlend, midLevel, midBlend };

// "shadows/level", "shadows/blend", "midtones/level", "midtones/blend".
QString gradeKey(GradeParam param);

struct GradeLevels {
    // The shadows stay this far below the midtones.
    static constexpr double kGap = 0.01;

    double shadowLevel = 0.25;
    double shadowBlend = 0.1;
    double midLevel = 0.75;
    double midBlend = 0.1;

    // The handle nearest to `x` pixels along a plot `width` wide (x already
    // inside it); the earlier handle wins a tie.
    static GradeHandle nearest(const GradeLevels& levels, double x, double width);
    // Moves `handle` to the normalised position `x` and gives the values to
    // send, in order.
    QList<std::pair<GradeParam, double>> drag(GradeHandle handle, double x);
    // A value from the device or the own echo.
    void receive(GradeParam param, double value);
    double value(GradeParam param) const;
};

} // namespace velto

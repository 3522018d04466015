/*
 * Holds the posterize settings, builds the messages that send them and takes in received ones. The
 * number of regions is not stored: it follows from the Y curve's points, whose n usable heights
 * make n + 1 regions, lowest first. Types and colours live in a fixed set of slots indexed by
 * region without a check on the list's length, so threshold lists should come from thresholds(),
 * which caps them. applyPreset changes the curve first and then fills the slots from the
 * thresholds it now has.
 */
#include "app/color/lut_posterize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto {

namespace {

// Repeats the value in red, green and blue: 128 becomes 0x808080.
int grey(int g)
{
    return g * 0x010101;
}

// Counts the slots that thresholds() would take, before its cap.
int interiorCount(const LutSlots& y)
{
    return int(std::count_if(y.begin(), y.end(), [](const QPointF& s) { return s.x() >= 0 && s.y() > 0 && s.y() < 1; }));
}

} // namespace

const QList<PosterizePreset>& posterizePresets()
{
    static const QList<PosterizePreset> presets{
        {QStringLiteral("Gray 6"), 0, 6},
        {QStringLiteral("Hue 8"), 1, 8},
        {QStringLiteral("Contour 8"), 2, 8},
        {QStringLiteral("Gray 16"), 0, 16},
    };
    return presets;
}

QString PosterizeState::address(const QString& leaf)
{
    return QStringLiteral("/send/1/color/poster/") + leaf;
}

QList<double> PosterizeState::thresholds(const LutSlots& y)
{
    QList<double> values;
    for (const QPointF& s : y)
        if (s.x() >= 0 && s.y() > 0 && s.y() < 1)
            values.append(s.y());
    // Equal heights both stay, which leaves a region of no height between them.
    std::sort(values.begin(), values.end());
    // A 17th region would have no type or colour slot on the device.
    if (values.size() > kMaxThresholds)
        values.resize(kMaxThresholds);
    return values;
}

// Spreads the greys evenly from black to white: 3 thresholds give 0, 85, 170 and 255. The case
// without thresholds also avoids dividing by zero.
int PosterizeState::defaultGrey(int region, int thresholdCount)
{
    return thresholdCount == 0 ? grey(255) : grey(region * 255 / thresholdCount);
}

int PosterizeState::regionColor(int region, int thresholdCount) const
{
    const auto& stored = colors[std::size_t(region)];
    return stored ? *stored : defaultGrey(region, thresholdCount);
}

QList<int> PosterizeState::regionTypes(const QList<double>& th) const
{
    QList<int> out;
    for (qsizetype i = 0; i <= th.size(); ++i)
        out.append(types[std::size_t(i)]);
    return out;
}

QList<int> PosterizeState::regionColors(const QList<double>& th) const
{
    QList<int> out;
    for (qsizetype i = 0; i <= th.size(); ++i)
        out.append(regionColor(int(i), int(th.size())));
    return out;
}

// A threshold belongs to the region below it: with 0.3 and 0.6, the value 0.3 is in region 0 and
// 0.31 in region 1. Values above 1 fall into the last region.
int PosterizeState::regionAt(double v, const QList<double>& th)
{
    for (qsizetype i = 0; i <= th.size(); ++i) {
        const double upper = i < th.size() ? th[i] : 1.0;
        if (v <= upper)
            return int(i);
    }
    return int(th.size());
}

// Writes all slots, used or not, so that none keeps an earlier value: spare thresholds go out as
// 255 and spare bands repeat the last region. The enable switch comes last, after the settings it
// turns on.
QList<PosterizeMessage> PosterizeState::pushAll(const QList<double>& th) const
{
    const int count = int(th.size());
    QList<PosterizeMessage> out;
    out.append({address(QStringLiteral("domain")), {1}});
    out.append({address(QStringLiteral("comp")), {1}});
    for (int i = 0; i < kMaxThresholds; ++i) {
        // Thresholds lie inside (0, 1), so the rounded value is in range.
        const int v = i < count ? int(std::clamp(std::lround(th[i] * 255.0), 0L, 255L)) : 255;
        out.append({address(QStringLiteral("th")), {i, v}});
    }
    for (int i = 0; i < kRegionSlots; ++i) {
        const int region = std::min(i, count);
        out.append({address(QStringLiteral("band")), {i, types[std::size_t(region)], regionColor(region, count)}});
    }
    out.append(zebra());
    out.append({address(QStringLiteral("enable")), {on ? 1 : 0}});
    return out;
}

std::optional<PosterizeMessage> PosterizeState::band(int region, const QList<double>& th) const
{
    const int count = int(th.size());
    if (region < 0 || region > count)
        return std::nullopt;
    return PosterizeMessage{address(QStringLiteral("band")), {region, types[std::size_t(region)], regionColor(region, count)}};
}

PosterizeMessage PosterizeState::zebra() const
{
    return {address(QStringLiteral("zebra")), {zebraWidth, zebraRepeat}};
}

// Six runs of 255 steps around the colour wheel, with one channel rising or falling in each: q =
// 300 is run 1, step 45, which gives red 210, green 255 and blue 0.
int PosterizeState::hueColor(int q)
{
    q = std::clamp(q, 0, 1529);
    const int s = q / 255;
    const int r = q % 255;
    int red = 0, green = 0, blue = 0;
    switch (s) {
    case 0: red = 255; green = r; break;
    case 1: red = 255 - r; green = 255; break;
    case 2: green = 255; blue = r; break;
    case 3: green = 255 - r; blue = 255; break;
    case 4: red = r; blue = 255; break;
    default: red = 255; blue = 255 - r; break;
    }
    return (red << 16) | (green << 8) | blue;
}

void PosterizeState::applyPreset(LutCurves& curves, int n, int mode)
{
    const std::optional<MonotonicSpline>& spline = curves.spline(LutChannel::Y);
    QList<double> xs;
    for (const QPointF& s : curves.slotsOf(LutChannel::Y))
        if (s.x() >= 0)
            xs.append(s.x());
    for (int i = 1; i < n; ++i) {
        // Counted afresh on each turn because the points placed below raise it; n - 1 interior
        // points are enough for n regions.
        if (interiorCount(curves.slotsOf(LutChannel::Y)) >= n - 1)
            break;
        const double b = double(i) / n;
        // A point closer than 0.02 in x already serves this step, so no second one is squeezed in
        // beside it.
        if (std::any_of(xs.begin(), xs.end(), [b](double x) { return std::abs(x - b) < 0.02; }))
            continue;
        // The new point goes where the curve already passes, or on the diagonal if there is no
        // curve. Heights of 0 or 1 would make no threshold and are skipped.
        const double v = std::clamp(spline ? spline->evaluate(b) : b, 0.0, 1.0);
        if (v <= 0 || v >= 1)
            continue;
        const std::optional<int> slot = LutCurves::findUnused(curves.slotsOf(LutChannel::Y));
        if (!slot)
            break;
        // Y is written even while R, G or B is being edited unlinked.
        if (curves.linked())
            curves.place(*slot, QPointF(b, v), true);
        else
            curves.placeOn(LutChannel::Y, *slot, QPointF(b, v));
        xs.append(b);
    }

    const QList<double> th = thresholds(curves.slotsOf(LutChannel::Y));
    const int count = int(th.size());
    const int bands = count == 0 ? 2 : count + 1;
    for (int j = 0; j < kRegionSlots; ++j) {
        // Slots past the last region copy it, as pushAll does.
        const int e = std::min(j, count);
        switch (mode) {
        case 0:
            types[std::size_t(j)] = kSolid;
            colors[std::size_t(j)] = defaultGrey(e, count);
            break;
        case 1:
            types[std::size_t(j)] = kSolid;
            // Divides the wheel evenly: with 4 bands the hues start at 0, 382, 765 and 1147.
            colors[std::size_t(j)] = hueColor(e * 1530 / bands);
            break;
        case 2:
            types[std::size_t(j)] = e % 2 == 0 ? kOriginal : kSolid;
            colors[std::size_t(j)] = 0xFFFFFF;
            break;
        default:
            break;
        }
    }
}

bool PosterizeState::receiveEnable(const OscArgs& args)
{
    if (args.isEmpty() || !args[0].isInt())
        return false;
    on = args[0].toInt() != 0;
    return true;
}

// Everything is checked before the first write, so a refused message leaves the slot as it was.
bool PosterizeState::receiveBand(const OscArgs& args)
{
    if (args.size() < 3 || !args[0].isInt() || !args[1].isInt() || !args[2].isInt())
        return false;
    const qint64 index = args[0].toInt();
    if (index < 0 || index >= kRegionSlots)
        return false;
    const qint64 type = args[1].toInt();
    if (type < std::numeric_limits<int>::min() || type > std::numeric_limits<int>::max())
        return false;
    types[std::size_t(index)] = int(type);
    colors[std::size_t(index)] = int(args[2].toInt() & 0xFFFFFF);
    return true;
}

bool PosterizeState::receiveZebra(const OscArgs& args)
{
    if (args.size() < 2 || !args[0].isInt() || !args[1].isInt())
        return false;
    // Only the low 32 bits reach us on the wire; keep what an int holds.
    zebraWidth = int(std::clamp<qint64>(args[0].toInt(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    zebraRepeat = int(std::clamp<qint64>(args[1].toInt(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return true;
}

} // namespace velto

#pragma once

// The posterizer of send 1 as the curves editor drives it: thresholds from
// the interior points of the Y curve, the regions between them with their
// patterns and colours, the presets, and the messages that carry it all.
#include "app/color/lut_curves.h"
#include "app/formats/osc_types.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace velto {

struct PosterizeMessage {
    QString address;
    OscArgs args;
};

struct PosterizePreset {
    QString label;
    int mode;  // 0 grey, 1 hue, 2 contour
    int n;
};

// The menu's presets, in menu order.
const QList<PosterizePreset>& posterizePresets();

class PosterizeState {
public:
    static constexpr int kRegionSlots = 16;
    static constexpr int kMaxThresholds = kRegionSlots - 1;
    // The pattern of a region: 7 solid, 1 to 4 zebra, 0 the incoming picture.
    static constexpr int kSolid = 7;
    static constexpr int kOriginal = 0;

    static QString address(const QString& leaf);  // "/send/1/color/poster/<leaf>"

    bool on = false;
    std::array<int, kRegionSlots> types;
    std::array<std::optional<int>, kRegionSlots> colors;  // 0xRRGGBB
    std::optional<int> highlighted;
    int zebraWidth = 2;
    int zebraRepeat = 10;

    PosterizeState() { types.fill(kSolid); }

    // The y of the Y curve's interior points (x ≥ 0, 0 < y < 1), ascending.
    // Only the lowest kMaxThresholds count: the device has 16 regions.
    static QList<double> thresholds(const LutSlots& y);
    // One per region, thresholds.size() + 1 of them.
    QList<int> regionTypes(const QList<double>& thresholds) const;
    QList<int> regionColors(const QList<double>& thresholds) const;
    int regionColor(int region, int regionCount) const;
    // The region holding level v (0 at the bottom of the plot).
    static int regionAt(double v, const QList<double>& thresholds);

    // Everything: "domain", "comp", 15 "th", 16 "band", "zebra", "enable".
    QList<PosterizeMessage> pushAll(const QList<double>& thresholds) const;
    // One band, when the region exists.
    std::optional<PosterizeMessage> band(int region, const QList<double>& thresholds) const;
    PosterizeMessage zebra() const;

    // Puts up to n − 1 evenly spaced points on Y (on R, G and B too while
    // linked), then colours the regions by `mode`.
    void applyPreset(LutCurves& curves, int n, int mode);

    // The device's messages; false when the message has the wrong shape.
    bool receiveEnable(const OscArgs& args);
    bool receiveBand(const OscArgs& args);
    bool receiveZebra(const OscArgs& args);

    // The hue circle from red in 1530 steps (6 sectors of 255).
    static int hueColor(int q);
    static int defaultGrey(int region, int thresholdCount);
};

} // namespace velto

#pragma once

// The four tone curves of the curves editor as plain values: the slots of
// each channel, linked editing, the point being dragged and the splines.
// The editor widget maps pointer events onto this and sends what it says.
#include "app/color/monotonic_spline.h"
#include "app/formats/osc_types.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>

namespace velto {

enum class LutChannel { Y, R, G, B };

inline constexpr std::array<LutChannel, 4> kLutChannels{LutChannel::Y, LutChannel::R, LutChannel::G, LutChannel::B};

// "Y", "R", "G", "B".
QString lutChannelName(LutChannel channel);

// A slot is free when x < 0 and counts as a curve point when x ≥ 0 and y ≥ 0.
inline constexpr int kLutSlotCount = 16;
using LutSlots = std::array<QPointF, kLutSlotCount>;

inline bool isFreeSlot(const QPointF& slot) { return slot.x() < 0; }
inline bool isCurvePoint(const QPointF& slot) { return slot.x() >= 0 && slot.y() >= 0; }

class LutCurves {
public:
    // Picking distance in normalised units.
    static constexpr double kPickRadius = 0.05;
    static constexpr double kSameValue = 1e-6;

    // What a received curve did.
    enum class Received { applied, ignored, rejected };

    LutCurves();

    // (0, 0), (1, 1), then free slots.
    static LutSlots initialSlots();

    const LutSlots& slotsOf(LutChannel channel) const { return m_slots[index(channel)]; }
    const std::optional<MonotonicSpline>& spline(LutChannel channel) const { return m_splines[index(channel)]; }
    bool linked() const { return m_linked; }
    LutChannel channel() const { return m_channel; }
    std::optional<int> selected() const { return m_selected; }
    bool dragging() const { return m_dragging; }
    // The channels an edit of the current one writes: all four while
    // linked on Y, else the current one.
    bool editsAll() const { return m_linked && m_channel == LutChannel::Y; }

    // Picks the point near `n` or places a new one, clamped to the plot, in
    // the first free slot; a full channel selects nothing. Starts the drag.
    void begin(QPointF n);
    // Moves the selected slot to `n`, clamped. False when nothing moved.
    bool update(QPointF n);
    void end();
    // Frees the slot near `n` unless it is one of the first two. Gives
    // whether a point was deleted.
    bool deleteNear(QPointF n);

    // False when the press is refused: R, G or B while linked.
    bool pressChannel(LutChannel channel);
    // Linking copies Y into R, G and B and edits Y.
    void toggleLinked();
    void reset();

    // A curve from the device or a local echo: x0, y0, x1, y1, … Values
    // are taken only when every one is a finite number; otherwise nothing
    // changes. Ignored while dragging.
    Received receive(LutChannel channel, const OscArgs& args);

    // The curve points sorted by x (equal x in slot order), flattened.
    OscArgs flatList(LutChannel channel) const;

    // Writes `point` into `slot` of the current channel, or of all four
    // while linked on Y (used by the presets).
    void place(int slot, QPointF point, bool allChannels);
    void placeOn(LutChannel channel, int slot, QPointF point);

    void rebuildSplines();

    static std::optional<int> findNearby(QPointF n, const LutSlots& cells);
    static std::optional<int> findUnused(const LutSlots& cells);

private:
    static int index(LutChannel c) { return int(c); }
    void writeSelected(QPointF value);
    void mirrorRgbToY();

    std::array<LutSlots, 4> m_slots;
    std::array<std::optional<MonotonicSpline>, 4> m_splines;
    bool m_linked = true;
    LutChannel m_channel = LutChannel::Y;
    std::optional<int> m_selected;
    bool m_dragging = false;
};

} // namespace velto

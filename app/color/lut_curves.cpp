/*
 * Keeps the points of the Y, R, G and B curves in fixed slots and edits them by drags or received
 * lists. A drag runs from begin through update to end, and received lists are ignored meanwhile.
 * Splines are derived data: the editing steps write slots first and rebuild afterwards, while
 * place and placeOn only write. Sorting works on a copy, so a point keeps its slot number even
 * when dragged past another.
 */
#include "app/color/lut_curves.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velto {

namespace {

QPointF clampToPlot(QPointF n)
{
    return {std::clamp(n.x(), 0.0, 1.0), std::clamp(n.y(), 0.0, 1.0)};
}

// Slot order, stable by x, curve points only.
QList<QPointF> sortedPoints(const LutSlots& cells)
{
    QList<QPointF> points;
    for (const QPointF& s : cells)
        if (isCurvePoint(s))
            points.append(s);
    std::stable_sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return points;
}

// Compares slot by slot, so the same points held in different slots count as different.
bool sameSlots(const LutSlots& a, const LutSlots& b)
{
    for (int i = 0; i < kLutSlotCount; ++i)
        if (std::abs(a[i].x() - b[i].x()) > LutCurves::kSameValue || std::abs(a[i].y() - b[i].y()) > LutCurves::kSameValue)
            return false;
    return true;
}

} // namespace

QString lutChannelName(LutChannel channel)
{
    switch (channel) {
    case LutChannel::Y: return QStringLiteral("Y");
    case LutChannel::R: return QStringLiteral("R");
    case LutChannel::G: return QStringLiteral("G");
    case LutChannel::B: return QStringLiteral("B");
    }
    return {};
}

LutCurves::LutCurves()
{
    m_slots.fill(initialSlots());
    rebuildSplines();
}

LutSlots LutCurves::initialSlots()
{
    LutSlots cells;
    cells.fill(QPointF(-1, -1));
    cells[0] = QPointF(0, 0);
    cells[1] = QPointF(1, 1);
    return cells;
}

// Gives the first slot within the radius, not the closest one. Slots with a negative x are unused
// and cannot be picked.
std::optional<int> LutCurves::findNearby(QPointF n, const LutSlots& cells)
{
    for (int i = 0; i < kLutSlotCount; ++i) {
        const QPointF& s = cells[i];
        if (s.x() >= 0 && std::hypot(s.x() - n.x(), s.y() - n.y()) < kPickRadius)
            return i;
    }
    return std::nullopt;
}

std::optional<int> LutCurves::findUnused(const LutSlots& cells)
{
    for (int i = 0; i < kLutSlotCount; ++i)
        if (isFreeSlot(cells[i]))
            return i;
    return std::nullopt;
}

// Stores the point as given: callers clamp what the user places, and deletion passes (-1, -1) on
// purpose.
void LutCurves::place(int slot, QPointF point, bool allChannels)
{
    if (slot < 0 || slot >= kLutSlotCount)
        return;
    if (allChannels) {
        for (LutSlots& s : m_slots)
            s[slot] = point;
    } else {
        m_slots[index(m_channel)][slot] = point;
    }
}

void LutCurves::placeOn(LutChannel channel, int slot, QPointF point)
{
    if (slot >= 0 && slot < kLutSlotCount)
        m_slots[index(channel)][slot] = point;
}

void LutCurves::writeSelected(QPointF value)
{
    if (m_selected)
        place(*m_selected, value, editsAll());
}

void LutCurves::begin(QPointF n)
{
    const LutSlots& current = m_slots[index(m_channel)];
    // An existing point is only selected here and stays put until the first update.
    m_selected = findNearby(n, current);
    if (!m_selected) {
        // A point placed beyond the plot would go out as a curve the device
        // cannot draw; it is kept inside from the start, as a drag keeps it.
        m_selected = findUnused(current);
        writeSelected(clampToPlot(n));
    }
    // Set even when every slot is taken and nothing was selected: update then returns false, but
    // received lists are still ignored until end.
    m_dragging = true;
    rebuildSplines();
}

bool LutCurves::update(QPointF n)
{
    if (!m_dragging || !m_selected)
        return false;
    writeSelected(clampToPlot(n));
    rebuildSplines();
    return true;
}

void LutCurves::end()
{
    m_dragging = false;
    m_selected.reset();
}

bool LutCurves::deleteNear(QPointF n)
{
    const std::optional<int> slot = findNearby(n, m_slots[index(m_channel)]);
    // The two end points can move but never go.
    if (!slot || *slot <= 1)
        return false;
    // The slot is only marked unused; the others do not move up, so their numbers stay valid.
    place(*slot, QPointF(-1, -1), editsAll());
    rebuildSplines();
    return true;
}

bool LutCurves::pressChannel(LutChannel channel)
{
    if (m_linked && channel != LutChannel::Y)
        return false;
    m_channel = channel;
    rebuildSplines();
    return true;
}

void LutCurves::toggleLinked()
{
    // Linking overwrites R, G and B with Y's points, and unlinking does not bring the earlier
    // curves back.
    m_linked = !m_linked;
    if (m_linked) {
        const LutSlots y = m_slots[index(LutChannel::Y)];
        for (LutChannel c : {LutChannel::R, LutChannel::G, LutChannel::B})
            m_slots[index(c)] = y;
        m_channel = LutChannel::Y;
    }
    rebuildSplines();
}

// Only the points go back; the channel, the link and a running drag stay as they are.
void LutCurves::reset()
{
    m_slots.fill(initialSlots());
    rebuildSplines();
}

LutCurves::Received LutCurves::receive(LutChannel channel, const OscArgs& args)
{
    if (m_dragging)
        return Received::ignored;
    const qsizetype used = std::min<qsizetype>(args.size(), 2 * kLutSlotCount);
    // Checked in full before any slot is written, so a rejected list leaves the curve as it was.
    // Values beyond the last slot are neither checked nor used.
    for (qsizetype i = 0; i < used; ++i)
        if (!args[i].isNumber() || !std::isfinite(args[i].toReal()))
            return Received::rejected;
    LutSlots& cells = m_slots[index(channel)];
    for (int i = 0; i < kLutSlotCount; ++i) {
        // Five numbers fill slots 0 and 1; the fifth has no partner, so slot 2 and those after it
        // become unused. An empty list clears the whole curve.
        if (args.size() > 2 * i + 1)
            cells[i] = QPointF(args[2 * i].toReal(), args[2 * i + 1].toReal());
        else
            cells[i] = QPointF(-1, -1);
    }
    if (channel != LutChannel::Y)
        mirrorRgbToY();
    rebuildSplines();
    return Received::applied;
}

// Y follows only once all three agree: if the same new curve arrives for R, G and B in turn, Y
// changes with the last of them.
void LutCurves::mirrorRgbToY()
{
    const LutSlots& r = m_slots[index(LutChannel::R)];
    if (sameSlots(r, m_slots[index(LutChannel::G)]) && sameSlots(r, m_slots[index(LutChannel::B)]))
        m_slots[index(LutChannel::Y)] = r;
}

// Ordered by x, not by slot: (0, 0), (1, 1), (0.5, 0.6) goes out as 0, 0, 0.5, 0.6, 1, 1, with
// unused slots left out.
OscArgs LutCurves::flatList(LutChannel channel) const
{
    OscArgs flat;
    for (const QPointF& p : sortedPoints(m_slots[index(channel)])) {
        flat.append(p.x());
        flat.append(p.y());
    }
    return flat;
}

// Rebuilds all four channels, since one edit may have touched several. With fewer than two points
// a channel has no spline, so readers must check for one.
void LutCurves::rebuildSplines()
{
    for (LutChannel c : kLutChannels) {
        const QList<QPointF> points = sortedPoints(m_slots[index(c)]);
        if (points.size() >= 2)
            m_splines[index(c)].emplace(points);
        else
            m_splines[index(c)].reset();
    }
}

} // namespace velto

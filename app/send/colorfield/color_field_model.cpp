/*
 * Keeps the painted points and turns them into a table of gains. Each change to the points or the
 * mode ends in bake(), which asks gainAt() for the gain at each cell's centre, stores it as an
 * integer and marks the table dirty; cellsBlob() packs the table into bytes. fillTables() has to
 * come first, or bake() returns early. The selection is an index into the points, so it is reset
 * whenever a point is removed.
 */
#include "app/send/colorfield/color_field_model.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr double kMinFalloff = 0.001;
constexpr double kNoWeight = 1e-6;
constexpr double kFillSoftening = 0.0009;

int toCell(double gain)
{
    // Positive infinity counts as full gain; NaN fails the comparison and gives 0.
    if (!std::isfinite(gain))
        return gain > 0 ? ColorFieldModel::kUnity : 0;
    const long v = std::lround(gain * ColorFieldModel::kUnity);
    return int(std::clamp<long>(v, 0, ColorFieldModel::kUnity));
}

double clamp01(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

} // namespace

ColorFieldPoint::ColorFieldPoint(double hue, double x, double y)
    : x(x)
    , y(y)
{
    setHue(hue);
}

void ColorFieldPoint::setHue(double hue)
{
    m_hue = hue;
    m_rgb = hueRgb(hue);
}

FieldRgb ColorFieldPoint::hueRgb(double hue)
{
    const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    const double s = h / 60.0;
    // The channel that rises or falls between two pure hues. A hue of 90 gives s = 1.5 and c =
    // 0.5, so {0.5, 1, 0}.
    const double c = 1 - std::abs(std::fmod(s, 2.0) - 1);
    if (s < 1)
        return {1, c, 0};
    if (s < 2)
        return {c, 1, 0};
    if (s < 3)
        return {0, 1, c};
    if (s < 4)
        return {0, c, 1};
    if (s < 5)
        return {c, 0, 1};
    return {1, 0, c};
}

const ColorFieldPoint* ColorFieldModel::selectedPoint() const
{
    return m_selected ? &m_points[size_t(*m_selected)] : nullptr;
}

void ColorFieldModel::fillTables()
{
    // Leaves the dirty flag alone and doesn't look at the points, so points placed earlier show
    // only after the next bake.
    m_gainR.assign(kCells, kUnity);
    m_gainG.assign(kCells, kUnity);
    m_gainB.assign(kCells, kUnity);
}

FieldRgb ColorFieldModel::falloffGain(double u, double v) const
{
    double keep = 1;
    double weight = 0;
    FieldRgb sum{};
    for (const ColorFieldPoint& p : m_points) {
        const double r = p.falloff > 0 ? p.falloff : kMinFalloff;
        const double dx = (u - p.x) * kAspect;
        const double dy = v - p.y;
        const double t = std::clamp(std::sqrt(dx * dx + dy * dy) / r, 0.0, 1.0);
        const double s = 1 - t;
        // A smooth step from the full amount at the centre to 0 at the reach; halfway, 0.7 gives
        // 0.35.
        const double g = p.amount * s * s * (3 - 2 * s);
        if (!(g > 0))
            continue;
        keep *= 1 - g;
        weight += g;
        for (size_t c = 0; c < 3; ++c)
            sum[c] += p.rgb()[c] * g;
    }
    if (!(weight > kNoWeight))
        return {1, 1, 1};
    // The hue is the weighted mean, the strength the compounded cover. One red point of amount 0.7
    // gives {1, 0.3, 0.3} at its centre; a second on the same spot leaves keep at 0.09, so {1,
    // 0.09, 0.09}.
    const double cover = 1 - keep;
    FieldRgb gain{};
    for (size_t c = 0; c < 3; ++c)
        gain[c] = 1 - (1 - sum[c] / weight) * cover;
    return gain;
}

FieldRgb ColorFieldModel::fillGain(double u, double v) const
{
    double weights = 0;
    double amount = 0;
    FieldRgb sum{};
    for (const ColorFieldPoint& p : m_points) {
        const double dx = (u - p.x) * kAspect;
        const double dy = v - p.y;
        // The small term keeps the weight finite at the point itself, where the distance is 0.
        const double w = 1 / (dx * dx + dy * dy + kFillSoftening);
        weights += w;
        amount += p.amount * w;
        for (size_t c = 0; c < 3; ++c)
            sum[c] += p.rgb()[c] * w;
    }
    // Needs at least one point, or this divides zero by zero; gainAt() sees to that. With a single
    // point the weights cancel and the whole frame gets one colour.
    const double a = amount / weights;
    FieldRgb gain{};
    for (size_t c = 0; c < 3; ++c)
        gain[c] = 1 - a * (1 - sum[c] / weights);
    return gain;
}

FieldRgb ColorFieldModel::gainAt(double u, double v) const
{
    if (m_points.empty())
        return {1, 1, 1};
    return m_mode == ColorFieldMode::falloff ? falloffGain(u, v) : fillGain(u, v);
}

void ColorFieldModel::bake()
{
    if (!hasTables())
        return;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const FieldRgb g = gainAt((column + 0.5) / kColumns, (row + 0.5) / kRows);
            // Row by row, so row 1, column 2 is cell 22.
            const size_t k = size_t(row * kColumns + column);
            m_gainR[k] = toCell(g[0]);
            m_gainG[k] = toCell(g[1]);
            m_gainB[k] = toCell(g[2]);
        }
    }
    m_dirty = true;
    m_edited = true;
}

std::optional<int> ColorFieldModel::hitPoint(QPointF position, QSizeF frame) const
{
    for (int i = int(m_points.size()) - 1; i >= 0; --i) {
        const ColorFieldPoint& p = m_points[size_t(i)];
        const QPointF centre(p.x * frame.width(), p.y * frame.height());
        const QPointF d = position - centre;
        if (std::hypot(d.x(), d.y()) < kHitRadius)
            return i;
    }
    return std::nullopt;
}

bool ColorFieldModel::start(QPointF position, QSizeF frame)
{
    if (const std::optional<int> hit = hitPoint(position, frame)) {
        m_selected = hit;
        m_dragging = true;
        return false;
    }
    const bool first = m_points.empty();
    const double x = frame.width() > 0 ? clamp01(position.x() / frame.width()) : 0;
    const double y = frame.height() > 0 ? clamp01(position.y() / frame.height()) : 0;
    m_points.emplace_back(m_nextHue, x, y);
    // 47 and 360 share no factor, so hues repeat only after 360 points: 0, 47, 94 and on, with 16
    // after 329.
    m_nextHue = (m_nextHue + kHueStep) % 360;
    m_selected = int(m_points.size()) - 1;
    m_dragging = true;
    bake();
    return first;
}

void ColorFieldModel::update(QPointF position, QSizeF frame)
{
    if (!m_dragging || !m_selected)
        return;
    ColorFieldPoint& p = m_points[size_t(*m_selected)];
    p.x = frame.width() > 0 ? clamp01(position.x() / frame.width()) : 0;
    p.y = frame.height() > 0 ? clamp01(position.y() / frame.height()) : 0;
    bake();
}

void ColorFieldModel::setMode(ColorFieldMode mode)
{
    m_mode = mode;
    bake();
}

void ColorFieldModel::edit(const std::function<void(ColorFieldPoint&)>& change)
{
    if (!m_selected)
        return;
    change(m_points[size_t(*m_selected)]);
    bake();
}

void ColorFieldModel::deleteSelected()
{
    if (!m_selected)
        return;
    m_points.erase(m_points.begin() + *m_selected);
    // The old index would now name the next point, or lie past the end.
    m_selected.reset();
    m_dragging = false;
    bake();
}

void ColorFieldModel::clear()
{
    m_points.clear();
    m_selected.reset();
    m_dragging = false;
    // With no points this writes unity into each cell; the hue sequence goes on where it was.
    bake();
}

QByteArray ColorFieldModel::cellsBlob() const
{
    // Without tables the block keeps its full length, all zero.
    QByteArray bytes(kCells * kCellBytes, '\0');
    if (!hasTables())
        return bytes;
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    for (size_t k = 0; k < size_t(kCells); ++k) {
        qToLittleEndian<qint16>(qint16(m_gainR[k]), out + k * kCellBytes);
        qToLittleEndian<qint16>(qint16(m_gainG[k]), out + k * kCellBytes + 2);
        qToLittleEndian<qint16>(qint16(m_gainB[k]), out + k * kCellBytes + 4);
    }
    return bytes;
}

} // namespace velto

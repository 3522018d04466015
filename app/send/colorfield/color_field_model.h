#pragma once

// The colour field of send 1 as plain data: the painted points, the gain
// they give every place of the 16:9 frame, and the 20 x 11 table of gain
// cells that goes to the device. Positions are normalised to the frame
// (0..1, y down); distances count a horizontal step 16/9 times a vertical.
#include <QByteArray>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace velto {

using FieldRgb = std::array<double, 3>;

struct ColorFieldPoint {
    static constexpr double kAmount = 0.7;
    static constexpr double kFalloff = 0.34;

    ColorFieldPoint(double hue, double x, double y);

    // Also sets the fully saturated colour of the hue.
    void setHue(double hue);
    double hue() const { return m_hue; }
    const FieldRgb& rgb() const { return m_rgb; }

    // The fully saturated colour of a hue in degrees, any number of turns.
    [[nodiscard]] static FieldRgb hueRgb(double hue);

    double x;
    double y;
    double amount = kAmount;
    double falloff = kFalloff;  // reach in "Falloff" mode, in frame heights

private:
    double m_hue = 0;
    FieldRgb m_rgb{};
};

enum class ColorFieldMode {
    falloff,  // "A": each point tints a smooth disc, overlaps compound
    fill,     // "B": every point over the whole frame by inverse square distance
};

class ColorFieldModel {
public:
    static constexpr int kColumns = 20;
    static constexpr int kRows = 11;
    static constexpr int kCells = kColumns * kRows;
    static constexpr int kUnity = 1023;
    static constexpr double kHitRadius = 14;
    static constexpr int kHueStep = 47;
    static constexpr double kAspect = 16.0 / 9.0;
    // Bytes per cell on the wire: red, green, blue as int16 little-endian.
    static constexpr int kCellBytes = 6;

    const std::vector<ColorFieldPoint>& points() const { return m_points; }
    std::optional<int> selected() const { return m_selected; }
    const ColorFieldPoint* selectedPoint() const;
    ColorFieldMode mode() const { return m_mode; }
    int nextHue() const { return m_nextHue; }

    // The tables exist only once the field is in use (send 1's canvas is
    // bound); before that baking does nothing.
    bool hasTables() const { return int(m_gainG.size()) >= kCells; }
    void fillTables();
    const std::vector<int>& gainR() const { return m_gainR; }
    const std::vector<int>& gainG() const { return m_gainG; }
    const std::vector<int>& gainB() const { return m_gainB; }

    // Set by every bake; the owner clears it once the cells have gone out.
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    // Whether anything was ever baked.
    bool wasEdited() const { return m_edited; }

    // The gain at a frame position (1, 1, 1 with no points).
    [[nodiscard]] FieldRgb gainAt(double u, double v) const;
    // Every cell from its centre's gain, 1023 for unity.
    void bake();

    // The point nearest the top within 14 px of `position` (frame pixels),
    // the latest placed first.
    [[nodiscard]] std::optional<int> hitPoint(QPointF position, QSizeF frame) const;

    // A drag begins: picks the point under the pointer, or places a new one
    // there (and bakes). True when that new point is the first.
    bool start(QPointF position, QSizeF frame);
    // Moves the selected point while a point is being dragged, and bakes.
    void update(QPointF position, QSizeF frame);
    void endDrag() { m_dragging = false; }
    bool isDragging() const { return m_dragging; }

    void setMode(ColorFieldMode mode);
    // Changes the selected point and bakes; nothing without a selection.
    void edit(const std::function<void(ColorFieldPoint&)>& change);
    void deleteSelected();
    void clear();

    // The third argument of the cells message: 220 cells of red, green,
    // blue as int16 little-endian, 1320 bytes.
    [[nodiscard]] QByteArray cellsBlob() const;

private:
    FieldRgb falloffGain(double u, double v) const;
    FieldRgb fillGain(double u, double v) const;

    std::vector<ColorFieldPoint> m_points;
    std::vector<int> m_gainR;
    std::vector<int> m_gainG;
    std::vector<int> m_gainB;
    std::optional<int> m_selected;
    ColorFieldMode m_mode = ColorFieldMode::falloff;
    bool m_dirty = false;
    bool m_edited = false;
    bool m_dragging = false;
    int m_nextHue = 0;
};

} // namespace velto

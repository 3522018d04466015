#pragma once

#include <QObject>

#include <array>
#include <optional>

namespace velto {

// What is selected on a Shape card's canvas.
enum class ShapeSel { none, text, sprite };

// The selection and the overlay-region occupancy that the shape canvas, the
// text card and the sprite panel share. Regions are numbered 1 to 4.
class ShapeSelection : public QObject {
    Q_OBJECT
public:
    static constexpr int kRegions = 4;
    using Occupancy = std::array<bool, kRegions>;

    explicit ShapeSelection(QObject* parent = nullptr);

    ShapeSel sel() const { return m_sel; }
    // The region number of the selected text or sprite region.
    int index() const { return m_index; }
    // Element r - 1 is region r.
    const Occupancy& textOccupied() const { return m_textOccupied; }
    const Occupancy& spriteOccupied() const { return m_spriteOccupied; }

    // Notifies once when either value differs from the current one.
    void select(ShapeSel sel, int index);

    // For a panel of `sel` that shows `region`: the region to show instead,
    // when `sel` is selected at another one.
    std::optional<int> regionToFollow(ShapeSel sel, int region) const;
    // The panel's claim once it is shown: with another kind selected, `sel`
    // at `region` becomes the selection and there is nothing to follow;
    // else as regionToFollow.
    std::optional<int> claim(ShapeSel sel, int region);

    // The canvas's writes, one region at a time: each flag that changes
    // notifies once. A region outside 1 to 4 changes nothing and gives false.
    bool setTextOccupied(int region, bool occupied);
    bool setSpriteOccupied(int region, bool occupied);

signals:
    void changed();

private:
    bool setFlag(Occupancy& flags, int region, bool occupied);

    ShapeSel m_sel = ShapeSel::none;
    int m_index = 1;
    Occupancy m_textOccupied{};
    Occupancy m_spriteOccupied{};
};

} // namespace velto

/*
 * Holds one selection and two sets of region flags, and reports a change in either through the
 * same changed() signal. Values are stored before the signal goes out and equal writes stay
 * silent, so a listener that writes back what it has just read starts no loop.
 */
#include "app/send/shape/shape_selection.h"

namespace velto {

ShapeSelection::ShapeSelection(QObject* parent)
    : QObject(parent)
{
}

void ShapeSelection::select(ShapeSel sel, int index)
{
    if (sel == m_sel && index == m_index)
        return;
    m_sel = sel;
    m_index = index;
    emit changed();
}

std::optional<int> ShapeSelection::regionToFollow(ShapeSel sel, int region) const
{
    if (m_sel == sel && m_index != region)
        return m_index;
    return std::nullopt;
}

std::optional<int> ShapeSelection::claim(ShapeSel sel, int region)
{
    // With text 2 selected, a text panel on 1 gets 2 back, while a sprite panel on 3 takes the
    // selection.
    if (m_sel != sel) {
        select(sel, region);
        return std::nullopt;
    }
    return regionToFollow(sel, region);
}

bool ShapeSelection::setTextOccupied(int region, bool occupied)
{
    return setFlag(m_textOccupied, region, occupied);
}

bool ShapeSelection::setSpriteOccupied(int region, bool occupied)
{
    return setFlag(m_spriteOccupied, region, occupied);
}

bool ShapeSelection::setFlag(Occupancy& flags, int region, bool occupied)
{
    if (region < 1 || region > kRegions)
        return false;
    bool& flag = flags[std::size_t(region - 1)];
    if (flag != occupied) {
        flag = occupied;
        emit changed();
    }
    // True means the region exists, even when its flag already had this value.
    return true;
}

} // namespace velto

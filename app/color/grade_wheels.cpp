/*
 * Builds one panel each for shadows, midtones and highlights and lays them out as a row of equal
 * cells. The panels start without a parent; the row adopts them, and the path segment around the
 * row fills the widget. Height is worked out from the panels upwards: the row and the outer widget
 * each ask them for their height at the cell width and take the tallest.
 */
#include "app/color/grade_wheels.h"

#include "app/color/grade_zone.h"
#include "app/controls/layout/placing_widget.h"
#include "app/link/osc_path_segment.h"

#include <QVBoxLayout>

#include <algorithm>

namespace velto {
namespace {

// Three equal cells, kGap apart, each as tall as the row.
class ZoneRow : public PlacingWidget {
public:
    explicit ZoneRow(const std::array<GradeZone*, 3>& zones) : m_zones(zones)
    {
        for (GradeZone* z : zones)
            z->setParent(this);
    }

    // Both gaps come off before the division: 540 gives (540 - 16) / 3 = 174. A row narrower than
    // its gaps gives 0 instead of a negative width.
    int cellWidth(int width) const { return std::max(0, (width - 2 * GradeWheels::kGap) / 3); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        int h = 0;
        for (GradeZone* z : m_zones)
            h = std::max(h, z->heightForWidth(cellWidth(width)));
        return h;
    }
    QSize sizeHint() const override { return QSize(540, heightForWidth(540)); }

protected:
    void place() override
    {
        const int cell = cellWidth(width());
        // Equal cells: the one or two pixels that do not divide by three
        // stay free at the end of the row.
        for (int i = 0; i < 3; ++i)
            m_zones[size_t(i)]->setGeometry(i * (cell + GradeWheels::kGap), 0, cell, height());
    }

private:
    std::array<GradeZone*, 3> m_zones;
};

} // namespace

GradeWheels::GradeWheels(QString gradeBase, QWidget* parent)
    : QWidget(parent)
    , m_gradeBase(std::move(gradeBase))
{
    // Filled before the row is made, because the row copies the three pointers; index 0 is the
    // leftmost cell.
    m_zones = {new GradeZone(QStringLiteral("Shadows"), QStringLiteral("shadows"), m_gradeBase),
               new GradeZone(QStringLiteral("Midtones"), QStringLiteral("midtones"), m_gradeBase),
               new GradeZone(QStringLiteral("Highlights"), QStringLiteral("highlights"), m_gradeBase)};
    auto* segment = new OscPathSegment(QStringLiteral("color/grade"), new ZoneRow(m_zones));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(segment);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Repeats the row's cell arithmetic, so the two must change together or the height would be worked
// out for another cell width.
int GradeWheels::heightForWidth(int width) const
{
    int h = 0;
    for (GradeZone* z : m_zones)
        h = std::max(h, z->heightForWidth(std::max(0, (width - 2 * kGap) / 3)));
    return h;
}

QSize GradeWheels::sizeHint() const { return QSize(540, heightForWidth(540)); }

} // namespace velto

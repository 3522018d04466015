/*
 * Lays out the colour controls in two columns: four knobs with optional grade wheels below them on
 * the left, the curves editor on the right. The constructor builds the fixed parts, then
 * setGrading adds the wheels and hands the grade base to the editor. Height follows from width
 * through bodyHeight, and sizes measured in grid units are refreshed when the grid changes.
 */
#include "app/color/send_color.h"

#include "app/controls/common/palette.h"

#include "app/color/color_knobs.h"
#include "app/color/grade_wheels.h"
#include "app/color/lut_editor.h"
#include "app/color/oklch_color_picker.h"
#include "app/controls/knob/knob_spec.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_path_segment.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr QRgb kEditorColor = palette::kRowShade;
constexpr double kKnobUnits = 7;
constexpr double kRegionPickerSide = 150;

struct GlobalKnob {
    const char* key;
    KnobSpec spec;
};

// Shared by brightness, contrast and saturation, which rest on the middle snap point. Hue has its
// own settings, with 0 in the middle.
KnobSpec globalUnitKnob(const QString& label)
{
    return {.label = label,
            .value = 0.5,
            .defaultValue = 0.5,
            .format = QStringLiteral("%.3f"),
            .snapPoints = {0, 0.5, 1},
            .snapThreshold = 0.02};
}

// Each threshold is 2 % of its knob's range.
const std::array<GlobalKnob, 4>& globalKnobs()
{
    // Built on the first call and then shared by all instances, so it stays const. Hue spans 360
    // degrees, and 2 % of that is 7.2.
    static const std::array<GlobalKnob, 4> knobs{{
        {"brightness", globalUnitKnob(QStringLiteral("Brightness"))},
        {"contrast", globalUnitKnob(QStringLiteral("Contrast"))},
        {"saturation", globalUnitKnob(QStringLiteral("Saturation"))},
        {"hue",
         {.label = QStringLiteral("Hue"),
          .min = -180,
          .max = 180,
          .value = 0,
          .defaultValue = 0.0,
          .format = QStringLiteral("%.1f"),
          .bipolar = true,
          .snapPoints = {0},
          .snapThreshold = 7.2}},
    }};
    return knobs;
}

// The knobs side by side, each centred in an equal share of the width.
class KnobRow : public PlacingWidget {
public:
    explicit KnobRow(const std::array<QWidget*, 4>& cells) : m_cells(cells)
    {
        // Parenting gives the row ownership of the cells.
        for (QWidget* s : cells)
            s->setParent(this);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }
    QSize sizeHint() const override
    {
        int w = 0, h = 0;
        for (QWidget* s : m_cells) {
            w += s->sizeHint().width();
            h = std::max(h, s->sizeHint().height());
        }
        return {w, h};
    }

private:
    void place() override
    {
        const double cell = width() / 4.0;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const QSize s = m_cells[i]->sizeHint();
            // In a row 400 wide each share is 100, so a second cell 60 wide starts at 100 + 20 =
            // 120. A cell wider than its share sticks out equally on both sides.
            const int x = int(std::lround(cell * double(i) + (cell - s.width()) / 2));
            m_cells[i]->setGeometry(x, 0, s.width(), s.height());
        }
    }

    std::array<QWidget*, 4> m_cells;
};

// The "Global" panel at the top and the grade wheels in the rest, 1.5u below it.
class LeftColumn : public PlacingWidget {
public:
    explicit LeftColumn(Panel* global) : m_global(global) { global->setParent(this); }

    void setGradeWheels(GradeWheels* wheels)
    {
        // Null means no wheels. The old ones are not deleted here; the caller does that first.
        m_wheels = wheels;
        if (wheels) {
            wheels->setParent(this);
            // setParent() hides a widget, so it has to be shown again.
            wheels->show();
        }
        // Swapping the wheels does not resize the column, so the layout is run by hand.
        place();
    }

private:
    void place() override
    {
        const int w = width();
        // The panel gets the height it asks for, up to the whole column. With a column of 700, a
        // panel of 200 and u = 16, the wheels start at 224 and get 476; with no room left their
        // height is 0.
        const int panel = std::min(height(), m_global->heightForWidth(w));
        m_global->setGeometry(0, 0, w, panel);
        if (!m_wheels)
            return;
        const int top = panel + int(std::lround(1.5 * GridProvider::of(this).u()));
        m_wheels->setGeometry(0, top, w, std::max(0, height() - top));
    }

    Panel* m_global;
    GradeWheels* m_wheels = nullptr;
};

// The curves editor's sunken panel, u/2 inside on every side.
class EditorInset : public NeumorphicInset {
public:
    explicit EditorInset(QWidget* child) : NeumorphicInset(child, QColor::fromRgba(kEditorColor), 6, 3) {}

    QMarginsF innerSpace() const override
    {
        const double h = GridProvider::of(this).u() / 2;
        return {h, h, h, h};
    }
};

} // namespace

int SendColor::bodyHeight(double availableWidth)
{
    // NaN would pass through the clamp unchanged and cannot be rounded, so it is caught first.
    if (std::isnan(availableWidth))
        return kMinHeight;
    // A width of 1000 gives 450; 500 gives 225, raised to 400; 2000 gives 900, cut to 700.
    return int(std::lround(std::clamp(0.45 * availableWidth, double(kMinHeight), double(kMaxHeight))));
}

SendColor::SendColor(bool grading, std::optional<QString> gradeBase, QWidget* parent)
    : PlacingWidget(parent)
{
    // A first size only: applyTokens() sets the diameter again on polish and on each grid change.
    const double diameter = kKnobUnits * GridProvider::of(this).u();
    std::array<QWidget*, 4> cells{};
    for (size_t i = 0; i < m_knobs.size(); ++i) {
        const GlobalKnob& k = globalKnobs()[i];
        // A copy, because the table is shared and the diameter belongs to this instance.
        KnobSpec spec = k.spec;
        spec.diameter = diameter;
        m_knobs[i] = spec.make();
        cells[i] = new OscPathSegment(QStringLiteral("color/") + QLatin1String(k.key), m_knobs[i]);
    }
    m_global = new Panel(new KnobRow(cells), {.title = QStringLiteral("Global")});
    m_leftColumn = new LeftColumn(m_global);

    LUTEditorConfig editorConfig;
    editorConfig.colorPicker = oklchRgbPickerFactory(kRegionPickerSide);
    m_lutEditor = new LUTEditor(std::move(editorConfig));
    auto* editor = new EditorInset(new OscPathSegment(QStringLiteral("color/lut"), m_lutEditor));

    m_row = new GridRow({{m_leftColumn, 6}, {editor, 6}}, true, 0, this);
    // The height follows the width, so the policy must say so for box layouts.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Must come last, as it uses the left column and the editor when there are wheels to show.
    setGrading(grading, std::move(gradeBase));
}

void SendColor::setGrading(bool grading, std::optional<QString> gradeBase)
{
    // Grading without a base is remembered in m_grading but shows no wheels.
    const bool show = grading && gradeBase.has_value();
    // With nothing changed, the existing wheels are kept rather than rebuilt.
    if (show == (m_gradeWheels != nullptr) && gradeBase == m_gradeBase && grading == m_grading)
        return;
    m_grading = grading;
    m_gradeBase = std::move(gradeBase);
    // The left column still points to the deleted wheels until setGradeWheels() below, so nothing
    // may lay it out in between.
    delete m_gradeWheels;
    m_gradeWheels = show ? new GradeWheels(*m_gradeBase) : nullptr;
    // The member is a plain QWidget pointer because LeftColumn is local to this file. Only the
    // constructor sets it, so the cast holds.
    static_cast<LeftColumn*>(m_leftColumn)->setGradeWheels(m_gradeWheels);
    m_lutEditor->setGradeBase(show ? m_gradeBase : std::nullopt);
}

QSize SendColor::sizeHint() const { return QSize(1000, bodyHeight(1000)); }

QSize SendColor::minimumSizeHint() const { return QSize(0, kMinHeight); }

void SendColor::applyTokens()
{
    const double diameter = kKnobUnits * GridProvider::of(this).u();
    for (OscRotaryKnob* k : m_knobs)
        setColorKnobDiameter(k, diameter);
}

bool SendColor::event(QEvent* event)
{
    // Polish arrives before the first showing, when the widget normally sits in its final parent
    // and finds the right grid.
    if (event->type() == QEvent::Polish || event->type() == GridProvider::changeEventType())
        applyTokens();
    return PlacingWidget::event(event);
}

void SendColor::place() { m_row->setGeometry(rect()); }

} // namespace velto

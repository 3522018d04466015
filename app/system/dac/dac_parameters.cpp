/*
 * Builds the DAC page from tables: each table row becomes a toggle, knob or dropdown with its own
 * address key and tooltip, and flow rows, columns and panels arrange them. The cell classes near
 * the middle wrap a control in a path segment and resize it when the grid tokens above it change.
 * The long line-type table is kept out of the page until the expander is opened; it is then built,
 * placed in the tree and bound in that order, and deleted again on closing.
 */
#include "app/system/dac/dac_parameters.h"

#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/common/palette.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/knob/knob_spec.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/layout/placing_widget.h"
#include "app/controls/surfaces/panel.h"
#include "app/controls/text/text_elision.h"
#include "app/system/dac/csc_wheels.h"
#include "app/controls/layout/unit_layouts.h"
#include "app/system/dac/dac_tables.h"
#include "app/system/dac/hover_tip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velto {
namespace {

constexpr double kLabelLineHeight = 1.15;
constexpr double kLabelPxWithoutTokens = 11;
constexpr double kDacCheckboxSize = 22;
constexpr double kDropdownFontSize = 13;

// The space above a control: 0.5u.
QWidget* spacedAbove(QWidget* control, UnitLength above)
{
    auto* box = new QWidget;
    auto* column = new UnitColumnLayout(box);
    // The gap is given together with an item, so an empty item without a gap comes first and the
    // control's gap lies between the two.
    column->addSpaced(new QWidget, {});
    column->addSpaced(control, above);
    return box;
}

QWidget* dropdownFor(const QString& label, const QString& key)
{
    // `key` has to be one that the dropdown tables know, as the entry is read straight away.
    const dac::Dropdown* table = dac::dropdown(key);
    OscDropdownConfig<int> config;
    config.label = label;
    for (int i = 0; i < table->items.size(); ++i) {
        // The value of an item is its position, so the order of the table decides which number
        // stands for which name.
        config.items.append(i);
        config.labels.insert(i, table->items[i]);
    }
    config.value = table->initial;
    config.addressKey = key;
    config.enabled = true;
    config.width = table->width;
    config.fontSize = kDropdownFontSize;
    return new OscDropdown<int>(std::move(config));
}

// One row of a panel table as its control.
QWidget* controlFor(const dac::Control& c)
{
    const QString label = QString::fromUtf8(c.label);
    const QString key = QString::fromLatin1(c.key);
    QWidget* control = nullptr;
    switch (c.kind) {
    case dac::Kind::toggle:
        control = new DacToggle(label, key);
        break;
    case dac::Kind::reg:
        // A register of n bits takes whole numbers from 0 to 2^n - 1: 4 bits give a maximum of 15.
        // Precision 0 is what makes DacKnob treat it as an integer.
        control = new DacKnob({.label = label,
                               .key = key,
                               .min = 0,
                               .max = std::ldexp(1.0, c.bits) - 1,
                               .initial = 0,
                               .bipolar = false,
                               .precision = 0,
                               .readOnly = c.readOnly});
        break;
    case dac::Kind::knob:
        // A knob with its range from the table, shown with two decimals and therefore not limited
        // to whole numbers.
        control = new DacKnob({.label = label,
                               .key = key,
                               .min = c.min,
                               .max = c.max,
                               .initial = c.initial,
                               .bipolar = c.bipolar,
                               .precision = 2});
        break;
    case dac::Kind::dropdown:
        control = spacedAbove(dropdownFor(label, key), {0.5, 4});
        break;
    }
    // For a dropdown this is the box made by spacedAbove(), so the tooltip also covers the space
    // above it.
    return DacParameters::tip(key, control);
}

QWidget* flowOf(std::span<const dac::Control> rows, UnitLength gap, UnitLength runGap, bool centred)
{
    auto* box = new QWidget;
    auto* flow = new FlowRowLayout(box, gap, runGap, centred);
    for (const dac::Control& c : rows)
        flow->addWidget(controlFor(c));
    return box;
}

constexpr UnitLength kU{1, 8};

QWidget* csmColumnOf(const QString& channel)
{
    auto* box = new QWidget;
    auto* column = new UnitColumnLayout(box);
    for (const dac::Control& c : dac::csmColumn(channel))
        column->addSpaced(controlFor(c), {0.5, 4});
    return box;
}

// The outlined button of the line-type expander, with a chevron that
// points down while collapsed and up while expanded.
class ExpanderButton : public TapButton {
public:
    ExpanderButton()
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setExpanded(bool expanded)
    {
        // Changes the button's look alone; whether the table exists is decided by
        // LineTypeExpander, which calls this.
        m_expanded = expanded;
        setText(expanded ? QStringLiteral("Hide Line Types") : QStringLiteral("Line Types"));
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        QFont f = font();
        f.setPixelSize(13);
        // Measured with the longer of the two texts, so the button keeps its width when it is
        // switched.
        const int text = int(std::ceil(QFontMetricsF(f).horizontalAdvance(QStringLiteral("Hide Line Types"))));
        // From the left: 12 px of margin, the icon, a gap of 6, the text and 14 px of margin.
        // paintEvent() uses the same 12 and 6.
        return {12 + kIcon + 6 + text + 14, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isDown() ? QColor::fromRgba(palette::kAccent) : QColor::fromRgba(palette::kBodyText);
        p.setPen(QPen(QColor(0x8A, 0x8A, 0x90), 1));
        p.setBrush(Qt::NoBrush);
        // Inset by half a pixel so that the 1 px pen covers whole pixels and is not cut at the
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QRectF icon(12, (height() - kIcon) / 2.0, kIcon, kIcon);
        QPainterPath chevron;
        // Since y grows downward, 2.5 puts the tip below the two ends and the chevron points down;
        // -2.5 turns it over.
        const double dy = m_expanded ? -2.5 : 2.5;
        const QPointF c = icon.center();
        chevron.moveTo(c.x() - 5, c.y() - dy);
        chevron.lineTo(c.x(), c.y() + dy);
        chevron.lineTo(c.x() + 5, c.y() - dy);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chevron);
        QFont f = font();
        f.setPixelSize(13);
        p.setFont(f);
        p.drawText(QRectF(icon.right() + 6, 0, width() - icon.right() - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
    }

private:
    static constexpr int kIcon = 18;
    bool m_expanded = false;
};

// The breakpoint table: two fixed columns in thin grey rules.
class LineTypeTable : public PlacingWidget {
public:
    static constexpr int kFirstColumn = 110;
    static constexpr int kSecondColumn = 220;
    static constexpr int kPad = 4;

    LineTypeTable()
    {
        for (int i = 0; i < 16; ++i) {
            const QString bp = QStringLiteral("dtg2/bp/%1").arg(i);
            // No default value is given to these knobs: hasDefault false makes DacKnob pass none,
            // although the initial value is 0.
            auto* knob = new DacKnob({.label = QStringLiteral("BP %1").arg(i),
                                      .key = bp,
                                      .min = 0,
                                      .max = 2047,
                                      .initial = 0,
                                      .bipolar = false,
                                      .precision = 0,
                                      .hasDefault = false});
            // tip() returns the widget it was given, so this makes the knob itself a child of the
            // table. There is no layout; place() sets the geometry.
            DacParameters::tip(bp, knob)->setParent(this);
            const QString lt = QStringLiteral("dtg2/linetype/%1").arg(i);
            OscDropdownConfig<int> config;
            config.label = QStringLiteral("LineType");
            const QStringList& names = dac::lineTypeNames();
            for (int k = 0; k < names.size(); ++k) {
                config.items.append(k);
                config.labels.insert(k, names[k]);
            }
            config.value = 0;
            config.addressKey = lt;
            config.width = 180;
            config.fontSize = kDropdownFontSize;
            auto* dropdown = new OscDropdown<int>(std::move(config));
            DacParameters::tip(lt, dropdown)->setParent(this);
            // Both pointers are kept for measuring and placing; the widgets belong to the table as
            // its children.
            m_rows.push_back({knob, dropdown});
        }
        // The size comes from the hint alone, as the columns are fixed and the rows are as high as
        // their controls need.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The width adds three vertical rules of 1 px to the two columns: 110 + 220 + 3 = 333. The
    // height has one rule at the top and one under each of the 16 rows.
    QSize sizeHint() const override { return {kFirstColumn + kSecondColumn + 3, 1 + 16 * (rowHeight() + 1)}; }

protected:
    void place() override
    {
        const int h = rowHeight();
        for (size_t i = 0; i < m_rows.size(); ++i) {
            // Each row takes its height plus one rule, after the top rule: with h = 60, row 2
            // starts at 1 + 2 * 61 = 123. paintEvent() repeats this formula and must stay equal to
            // it.
            const int top = 1 + int(i) * (h + 1);
            placeInCell(m_rows[i].first, QRect(1, top, kFirstColumn, h));
            placeInCell(m_rows[i].second, QRect(2 + kFirstColumn, top, kSecondColumn, h));
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The columns keep their widths however wide the table is placed.
        p.fillRect(QRect(0, 0, std::min(width(), sizeHint().width()), height()), QColor(0x6A, 0x6A, 0x70));
        const int h = rowHeight();
        for (int i = 0; i < 16; ++i) {
            const int top = 1 + i * (h + 1);
            p.fillRect(QRect(1, top, kFirstColumn, h), QColor::fromRgba(palette::kSurface));
            p.fillRect(QRect(2 + kFirstColumn, top, kSecondColumn, h), QColor::fromRgba(palette::kSurface));
        }
    }

private:
    int rowHeight() const
    {
        // One height for every row, from the tallest control in the table. It is measured on each
        // call, so it follows controls that change size with the tokens.
        int h = 0;
        for (const auto& [a, b] : m_rows)
            h = std::max({h, a->sizeHint().height(), b->sizeHint().height()});
        return h + 2 * kPad;
    }
    // The cell's control, padded by 4 px and left-aligned.
    static void placeInCell(QWidget* w, const QRect& cell)
    {
        const QRect inner = cell.adjusted(kPad, kPad, -kPad, -kPad);
        const QSize s = w->sizeHint();
        // A control is never wider than its hint or its cell, but gets the full inner height.
        w->setGeometry(inner.left(), inner.top(), std::min(inner.width(), s.width()), inner.height());
    }

    std::vector<std::pair<QWidget*, QWidget*>> m_rows;
};

} // namespace

DacCell::DacCell(const QString& key, QWidget* control, QWidget* parent)
    : OscPathSegment(key, control, parent)
{
}

double DacCell::sideFor(const QWidget* context)
{
    // The side follows the grid's unit where tokens are found above `context`, and is a fixed size
    // otherwise.
    const std::optional<GridTokens> tokens = GridProvider::maybeOf(context);
    return tokens ? kUnits * tokens->u() : kWithoutTokens;
}

bool DacCell::event(QEvent* event)
{
    // These are the moments at which other tokens can apply: the first polish, a move to another
    // parent and a change announced by the provider. The event still goes on to the base class.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange
        || event->type() == GridProvider::changeEventType())
        followTokens();
    return OscPathSegment::event(event);
}

// The toggle's cell: it paints the label and places the checkbox under it,
// as large as the box, not stretched.
class DacToggle::Face : public PlacingWidget {
public:
    Face(const QString& label, OscCheckbox* box)
        : m_label(label)
        , m_box(box)
    {
        // The checkbox becomes a child of the face, which sets its geometry by hand in place().
        m_box->setParent(this);
    }

    // Tokens that came with a polish or a new parent.
    void follow()
    {
        // The parent layout hears of the new size hint first. The box is then placed directly,
        // because a changed unit or label height can move it even when the face keeps its size and
        // gets no resize.
        updateGeometry();
        place();
    }

    QSize sizeHint() const override
    {
        const int gap = int(std::lround(0.5 * GridProvider::of(this).u()));
        // A label that two lines of a knob's width do not hold ("ARST_FUNC_N",
        // "DLL Freq Sel") widens its cell to the narrowest two lines it breaks
        // into, rather than being cut.
        const QFontMetricsF fm(labelFont());
        const QStringList words = m_label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A single word cannot be broken, so it needs its full width; an empty label needs none.
        double need = words.size() == 1 ? fm.horizontalAdvance(words.first()) : 0;
        for (qsizetype k = 1; k < words.size(); ++k) {
            // Each break is as wide as its wider line, and the narrowest break wins. "DLL Freq
            // Sel" is tried as "DLL" over "Freq Sel" and as "DLL Freq" over "Sel".
            const double two = std::max(fm.horizontalAdvance(words.mid(0, k).join(QLatin1Char(' '))),
                                        fm.horizontalAdvance(words.mid(k).join(QLatin1Char(' '))));
            need = k == 1 ? two : std::min(need, two);
        }
        // At least a knob's side, so that toggles line up with knobs; the text gets 2 px beyond
        // its rounded-up width.
        const int width = std::max(int(std::lround(sideFor(this))), int(std::ceil(need)) + 2);
        return {width, labelBoxHeight() + gap + int(kDacCheckboxSize)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void place() override
    {
        // The gap, label height and box size must match those in sizeHint(), or the checkbox would
        // not fit the height asked for.
        const int gap = int(std::lround(0.5 * GridProvider::of(this).u()));
        const int s = int(kDacCheckboxSize);
        m_box->setGeometry((width() - s) / 2, labelBoxHeight() + gap, s, s);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const std::optional<GridTokens> tokens = GridProvider::maybeOf(this);
        p.setPen(tokens ? tokens->textLabel().color : QColor(0xC8, 0xC8, 0xCC));
        p.setFont(labelFont());
        // The box holds two lines, which the cell is wide enough for.
        const double size = tokens ? tokens->textLabel().fontSize() : kLabelPxWithoutTokens;
        // Aligned to the bottom, so a label of one line stands directly above the checkbox and the
        // free line is at the top.
        drawWrappedText(p, QRectF(0, 0, width(), labelBoxHeight()), Qt::AlignHCenter | Qt::AlignBottom, m_label,
                        size * kLabelLineHeight, this);
    }

private:
    QFont labelFont() const
    {
        const std::optional<GridTokens> tokens = GridProvider::maybeOf(this);
        if (tokens)
            return tokens->textLabel().font();
        QFont f(GridTokens::kFamily);
        f.setPixelSize(int(kLabelPxWithoutTokens));
        return f;
    }

    int labelBoxHeight() const
    {
        const std::optional<GridTokens> tokens = GridProvider::maybeOf(this);
        const double size = tokens ? tokens->textLabel().fontSize() : kLabelPxWithoutTokens;
        // Room for two lines whether or not the label needs them, which keeps the checkboxes of
        // neighbouring cells at one height. Without tokens this is 2 * 11 * 1.15 = 25.3, rounded
        // up to 26.
        return int(std::ceil(2 * size * kLabelLineHeight));
    }

    QString m_label;
    OscCheckbox* m_box;
};

// The base starts without a child because the face does not exist yet; setChild() hands it over in
// the body. Members are initialised in the order of their declaration, so m_label and m_box have
// to be declared before m_face, which is built from them.
DacToggle::DacToggle(const QString& label, const QString& key, QWidget* parent)
    : DacCell(key, nullptr, parent)
    , m_label(label)
    , m_box(new OscCheckbox({.value = false, .readOnly = false, .size = kDacCheckboxSize}))
    , m_face(new Face(m_label, m_box))
{
    setChild(m_face);
    setObjectName(QStringLiteral("dacToggle"));
}

void DacToggle::followTokens()
{
    m_face->follow();
}

DacKnob::DacKnob(const DacKnobSpec& spec, QWidget* parent)
    : DacCell(spec.key, nullptr, parent)
    , m_readOnly(spec.readOnly)
{
    // The number format and the integer flag both come from the precision: 0 gives "%.0f" and
    // whole steps, 2 gives "%.2f" and reals. The diameter is taken from the parent for now and
    // corrected by followTokens() once the cell sits in its final place.
    m_knob = KnobSpec{.label = spec.label,
                      .min = spec.min,
                      .max = spec.max,
                      .value = spec.initial,
                      .defaultValue = spec.hasDefault ? std::optional<double>(spec.initial) : std::nullopt,
                      .format = QStringLiteral("%.") + QString::number(spec.precision) + QLatin1Char('f'),
                      .integer = spec.precision == 0,
                      .bipolar = spec.bipolar,
                      .diameter = sideFor(parent)}
                 .make();
    setChild(m_knob);
    if (m_readOnly) {
        // The filter goes on the inner knob, the widget that receives the pointer. It stops input
        // events alone, so a value set by code can still be shown.
        m_knob->knob()->installEventFilter(this);
        m_knob->knob()->setCursor(Qt::ArrowCursor);
    }
}

bool DacKnob::eventFilter(QObject* watched, QEvent* event)
{
    if (m_readOnly && watched == m_knob->knob()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            // Returning true ends the event here, before the knob sees it; painting, resizing and
            // the rest go on as usual.
            return true;
        default:
            break;
        }
    }
    return DacCell::eventFilter(watched, event);
}

void DacKnob::followTokens()
{
    // The layout is asked again just when setDiameter() reports true, which avoids needless passes
    // on repeated token events.
    if (m_knob->setDiameter(sideFor(this)))
        updateGeometry();
}

LineTypeExpander::LineTypeExpander(std::function<QWidget*()> buildTable, QWidget* parent)
    : QWidget(parent)
    , m_build(std::move(buildTable))
{
    auto* button = new ExpanderButton;
    // Sets the first text and chevron; m_expanded is false as well, and no table is built until
    // the first click.
    button->setExpanded(false);
    m_button = button;
    m_layout = new UnitColumnLayout(this);
    auto* row = new QWidget;
    auto* flow = new FlowRowLayout(row, {}, {}, false);
    flow->addWidget(button);
    m_layout->addSpaced(row, {});
    connect(button, &TapButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

void LineTypeExpander::setExpanded(bool expanded)
{
    // Without this test a second call with true would build another table and lose the pointer to
    // the first.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    static_cast<ExpanderButton*>(m_button)->setExpanded(expanded);
    if (expanded) {
        // A new table is built on each opening, so nothing held by the old widgets is carried
        // over.
        m_table = m_build();
        m_layout->addSpaced(m_table, UnitLength::px(8));
        // A child added to a parent that is already on screen stays hidden until it is shown.
        m_table->show();
        // Comes after the table has joined the layout: addresses are found through the widgets
        // above, so the controls need their place in the tree before they bind.
        OscBinding::bindTree(m_table);
    } else {
        // Gone at once, so its controls unbind before anything else arrives.
        delete m_table;
        m_table = nullptr;
    }
    updateGeometry();
}

QWidget* DacParameters::tip(const QString& key, QWidget* control)
{
    // A key without a text leaves the control as it is. The same pointer is returned in both
    // cases, so the call can be wrapped around a new control.
    if (const std::optional<QString> text = dac::tooltipFor(key))
        HoverTip::attach(control, *text);
    return control;
}

QWidget* DacParameters::buildLineTypeTable()
{
    return new LineTypeTable;
}

DacParameters::DacParameters(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DacParameters"));
    auto* first = new GridRow(true);
    bool centred = true;  // only "System Control" centres its runs
    for (const dac::PanelTable& table : dac::firstRowPanels()) {
        first->addCell(new Panel(flowOf(table.rows, kU, kU, centred), {.title = QString::fromLatin1(table.title)}), 1);
        // The flag is true for the first table alone, so this relies on "System Control" coming
        // first in firstRowPanels().
        centred = false;
    }

    // The order matters: CscWheels puts the columns under its wheels by index, so "cr" stands
    // under "R/Pr", "gy" under "G/Y" and "cb" under "B/Pb".
    m_wheels = new CscWheels({csmColumnOf(QStringLiteral("cr")), csmColumnOf(QStringLiteral("gy")),
                              csmColumnOf(QStringLiteral("cb"))});
    auto* csc = new QWidget;
    auto* cscColumn = new UnitColumnLayout(csc);
    cscColumn->addSpaced(m_wheels, {});
    cscColumn->addSpaced(flowOf(dac::cscRow(), {1.5, 12}, kU, false), kU);

    // Passes the function rather than a table, so the 32 controls of the line types are not made
    // along with the page.
    m_lineTypes = new LineTypeExpander(&DacParameters::buildLineTypeTable);
    auto* dtg2Body = new QWidget;
    auto* dtg2Column = new UnitColumnLayout(dtg2Body);
    dtg2Column->addSpaced(flowOf(dac::dtg2(), kU, kU, false), {});
    // The expander comes last in the panel's body, so an opened table extends it below the other
    // DTG2 controls.
    dtg2Column->addSpaced(m_lineTypes, UnitLength::px(12));

    auto* dtg = new QWidget;
    auto* dtgColumn = new UnitColumnLayout(dtg, true);
    dtgColumn->addSpaced(new Panel(flowOf(dac::dtg1(), kU, kU, false), {.title = QStringLiteral("DTG1")}), {});
    dtgColumn->addSpaced(new Panel(dtg2Body, {.title = QStringLiteral("DTG2"), .expand = true}), {2, 16});

    auto* second = new GridRow(true);
    second->addCell(new Panel(csc, {.title = QStringLiteral("Color Space Conversion")}), 2);
    second->addCell(dtg, 3);

    auto* column = new CardColumn({first, second});
    auto* layout = new UnitColumnLayout(this);
    layout->addSpaced(column, {});
}

} // namespace velto

/*
 * Builds the editing page for one text region and swaps its controls when the region changes. The
 * header with the chips is made once, while the layer dropdown and the body are rebuilt by
 * buildRegion for each new m_region. A chip tap goes through selectRegion, which changes the page
 * and then tells the shared ShapeSelection; a change of that selection comes back through onSel,
 * which only changes the page. Controls are built unbound at first, and bind() binds them and
 * looks up the selection. After that, buildRegion binds new controls itself.
 */
#include "app/send/text/send_text.h"

#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/layout/placing_widget.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/send/text/font_controls.h"
#include "app/send/text/osc_color_control.h"
#include "app/send/text/osc_text_field.h"
#include "app/send/region_chip.h"
#include "app/send/send_builders.h"
#include "app/send/shape/shape_selection.h"
#include "app/send/text/text_copper_toggle.h"
#include "app/send/text/text_layer_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace velto {
namespace {

// The picker's size in grid units: 1.15 * 5.5 = 6.325, so a unit of 10 gives 63.25.
constexpr double kPickerUnits = 1.15 * 5.5;
constexpr qreal kInsetRadius = 6;
constexpr qreal kInsetDepth = 1.6;

// `initial` is both the starting value and the default one. The slot has no parent yet, so the
// caller must place it in a widget that takes it.
KnobSlot* textKnob(const QString& label, const QString& key, int min, int max, int initial, double units)
{
    const KnobSpec spec{.label = label,
                        .min = double(min),
                        .max = double(max),
                        .value = double(initial),
                        .defaultValue = double(initial),
                        .format = QStringLiteral("%.0f"),
                        .integer = true};
    return new KnobSlot(key, spec, units);
}

// The text field's slot: as tall as a panel that reserves one knob row,
// which it keeps hidden underneath for the measure.
class TextSlot : public PlacingWidget {
public:
    // The inset is reparented to the slot and fills it. The panel is a child too, but is only
    // asked for its height.
    explicit TextSlot(QWidget* inset)
        : m_measure(new Panel(new QWidget, PanelOptions{.reservedRows = 1}, this))
        , m_inset(inset)
    {
        m_measure->hide();
        inset->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_inset->sizeHint().width(), m_measure->sizeHint().height()}; }
    // A minimum width of 0 lets the slot shrink below the inset's hint, while the height stays
    // that of the measure.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void place() override { m_inset->setGeometry(rect()); }

private:
    Panel* m_measure;
    QWidget* m_inset;
};

// Each item comes with its stretch factor. gaps[i - 1] stands before item i, so three items with
// gaps {15, 10} get 15 before the second and 10 before the third. A missing or zero gap adds no
// space.
QWidget* row(const QList<std::pair<QWidget*, int>>& items, const QList<int>& gaps)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0 && i - 1 < gaps.size() && gaps[i - 1] > 0)
            h->addSpacing(gaps[i - 1]);
        h->addWidget(items[i].first, items[i].second);
    }
    return w;
}

// `w` centred in an equal share of its row.
QWidget* centred(QWidget* w)
{
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(w, 0, Qt::AlignCenter);
    return box;
}

} // namespace

SendText::SendText(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* segment = new OscPathSegment(QStringLiteral("text"));
    outer->addWidget(segment);
    m_column = new CardColumn;
    segment->setChild(m_column);

    m_header = new QWidget;
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    // Added before buildRegion adds a body, so the header is the column's first child.
    static_cast<CardColumn*>(m_column)->addChild(m_header);

    const GridTokens tokens = GridProvider::of(this);
    const int u = int(tokens.u());
    auto* label = new QLabel(QStringLiteral("Region"));
    const TextStyle s = tokens.textLabel();
    label->setFont(s.font());
    label->setStyleSheet(QStringLiteral("color: %1").arg(s.color.name()));
    header->addWidget(label);
    header->addSpacing(u);
    for (int r = 1; r <= kRegions; ++r) {
        auto* chip = new RegionChip(QString::number(r));
        connect(chip, &RegionChip::tapped, this, [this, r] { selectRegion(r); });
        m_tabs.append(chip);
        header->addWidget(chip);
        header->addSpacing(u / 2);
    }
    // The last chip has already left u / 2 behind it, so the rest makes the gap two units: with u
    // = 10, 5 + 15 = 20.
    header->addSpacing(2 * u - u / 2);
    m_layerHost = new QWidget;
    auto* host = new QHBoxLayout(m_layerHost);
    host->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_layerHost);
    header->addStretch(1);
    // Needs m_column and m_layerHost, and refreshTabs needs all the chips, so both calls come
    // after the header is complete.
    buildRegion();
    refreshTabs();
    m_bindOnce.arm(this);
}

SendText::~SendText()
{
    // QObject's own destructor would disconnect only after this class's members are gone, so a
    // late signal could reach onSel without its chips.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
}

// Regions count from 1 and the list from 0. A number outside 1 to kRegions gives null.
RegionChip* SendText::tab(int r) const
{
    return r >= 1 && r <= kRegions ? m_tabs[r - 1] : nullptr;
}

void SendText::bind()
{
    bindRegion();
    followSelection();
    // Bound before the page had its place, it takes the selection of the
    // card it ends up in.
    connect(new AncestryFollower(this), &AncestryFollower::moved, this, [this] {
        // A move that leaves the selection as it was, or finds none, makes no new claim.
        if (followSelection())
            afterFirstFrame();
    });
    refreshTabs();
    // Waits for a return to the event loop. With this object as context, the call is dropped if
    // the page is destroyed first.
    QTimer::singleShot(0, this, &SendText::afterFirstFrame);
}

// Returns true only when a different, non-null selection was found. Losing the selection also
// refreshes the chips, which then lose their block, but returns false.
bool SendText::followSelection()
{
    ShapeSelection* selection = SharedObjects::find<ShapeSelection>(this);
    if (selection == m_selection)
        return false;
    // Without this, a selection left behind would go on calling onSel.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (m_selection)
        connect(m_selection, &ShapeSelection::changed, this, &SendText::onSel);
    refreshTabs();
    return m_selection;
}

void SendText::afterFirstFrame()
{
    if (!m_selection)
        return;
    // setRegion rather than selectRegion: the region came from the selection and is not reported
    // back to it.
    if (const std::optional<int> r = m_selection->claim(ShapeSel::text, m_region))
        setRegion(*r);
}

void SendText::onSel()
{
    // Refreshed even when the region stays, as the sprite occupancy may be what changed.
    refreshTabs();
    if (!m_selection)
        return;
    if (const std::optional<int> r = m_selection->regionToFollow(ShapeSel::text, m_region))
        setRegion(*r);
}

void SendText::selectRegion(int r)
{
    setRegion(r);
    // Passes m_region, not r, because setRegion ignores numbers out of range: selectRegion(9) on
    // region 2 selects 2. A tap on the current chip still selects its region.
    if (m_selection)
        m_selection->select(ShapeSel::text, m_region);
}

void SendText::setRegion(int r)
{
    // The test for the same region also spares the current controls a rebuild, which would lose
    // their state, such as the copper toggle's.
    if (r < 1 || r > kRegions || r == m_region)
        return;
    m_region = r;
    buildRegion();
    refreshTabs();
}

void SendText::refreshTabs()
{
    for (int r = 1; r <= kRegions; ++r) {
        RegionChip* chip = m_tabs[r - 1];
        // Region 3 reads entry 2. Region 1 is never blocked, and without a selection no region is.
        const bool blocked = r > 1 && m_selection && m_selection->spriteOccupied()[std::size_t(r - 1)];
        chip->setBlocked(blocked, QStringLiteral("Region %1 has a sprite").arg(r));
        chip->setSelected(r == m_region);
    }
}

void SendText::buildRegion()
{
    // A new region gets new controls: the old ones drop their listeners.
    delete m_layerSlot;
    // Both pointers are null on the first call, where delete does nothing. They are QPointers, so
    // they also clear if the widgets are destroyed elsewhere.
    delete m_body;
    const QString segment = QStringLiteral("region/%1").arg(m_region);
    // The dropdown sits in the header, outside the body, so it needs its own segment with the same
    // region path.
    m_layerSlot = new OscPathSegment(segment, new TextLayerDropdown);
    m_layerSlot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layerHost->layout()->addWidget(m_layerSlot);
    m_body = new OscPathSegment(segment, buildBody());
    static_cast<CardColumn*>(m_column)->addChild(m_body);
    // During construction this is false and binding waits for bind(). On later calls the new
    // controls must be bound here, since bind() has already had its run.
    if (m_bindOnce.hasRun())
        bindRegion();
}

void SendText::bindRegion()
{
    // A new region's controls show their cached values at once.
    OscBinding::bindTree(m_layerSlot);
    OscBinding::bindTree(m_body);
    // These two types do their binding in their own bindOnce, so it is run here for each of them.
    for (auto* c : m_layerSlot->findChildren<TextLayerDropdown*>())
        c->bindOnce();
    for (auto* c : m_body->findChildren<FontControls*>())
        c->bindOnce();
}

// Makes an unparented body that buildRegion wraps in the region's segment. The text and the colour
// picker have segments of their own, and X and Y share "pos". The copper toggle has none, because
// it appends its own key to the region's address.
QWidget* SendText::buildBody()
{
    const GridTokens tokens = GridProvider::of(this);
    const qreal u = tokens.u();

    auto* field = new OscTextField(QString(), QStringLiteral("Enter overlay text..."), true);
    auto* inset = new NeumorphicInset(new OscPathSegment(QStringLiteral("string"), field),
                                      QColor::fromRgba(Panel::kDefaultColor), kInsetRadius, kInsetDepth,
                                      QMarginsF(2, 2, 2, 2));
    auto* textRow = new TextSlot(inset);

    auto* fontRow = new Panel(row({{new FontControls, 1},
                                   {textKnob(QStringLiteral("Tracking"), QStringLiteral("tracking"), -20, 40, 0, 4), 0},
                                   {textKnob(QStringLiteral("Leading"), QStringLiteral("leading"), -20, 60, 0, 4), 0}},
                                  {int(1.5 * u), int(u)}));

    auto* colour = new OscColorControl(255, 255, 255, kPickerUnits * u);
    // The colour and alpha shares have stretch 1 and the toggle 0, so the toggle keeps its fixed
    // width between them.
    auto* colourPanel = new Panel(row({{centred(new OscPathSegment(QStringLiteral("color"), colour)), 1},
                                       {new TextCopperToggle, 0},
                                       {centred(textKnob(QStringLiteral("Alpha"), QStringLiteral("alpha"), 0, 255,
                                                         255, KnobSlot::kDefaultUnits)),
                                        1}},
                                      {}),
                                  PanelOptions{.title = QStringLiteral("Color")});
    auto* position = new OscPathSegment(
        QStringLiteral("pos"),
        row({{textKnob(QStringLiteral("X"), QStringLiteral("x"), 0, 3840, 100, KnobSlot::kDefaultUnits), 0},
             {textKnob(QStringLiteral("Y"), QStringLiteral("y"), 0, 2160, 100, KnobSlot::kDefaultUnits), 0}},
            {int(1.5 * u)}));
    auto* positionPanel = new Panel(centred(position), PanelOptions{.title = QStringLiteral("Position")});
    auto* lower = new GridRow({{colourPanel, 1}, {positionPanel, 1}});

    return new CardColumn({textRow, fontRow, lower});
}

} // namespace velto

/*
 * Lays out the shape canvas beside a tabbed panel and keeps the two in step. A tap on a chip, or a
 * new text or sprite selection, ends in selectTab(), which replaces the body, sets the matching
 * canvas mode, binds the new controls and then emits tabChanged(). The canvas and the panels share
 * one ShapeSelection owned by the card. Tabs are told apart by label and not by index, because the
 * tab list depends on the send. The helpers at the top build the chips, the surface under them and
 * the Transform and Warp bodies.
 */
#include "app/send/shape/shape.h"

#include "app/controls/common/palette.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/control_grid.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/token_events.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/send/colorfield/color_field_panel.h"
#include "app/send/shape/linkable_knob_pair.h"
#include "app/send/shape/rotation_warning_icon.h"
#include "app/send/send_builders.h"
#include "app/send/text/send_text.h"
#include "app/send/shape/shape_canvas.h"
#include "app/send/sprites/sprite_panel.h"
#include "app/send/effects/warp_panels.h"
#include "app/controls/text/text_elision.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr QRgb kTabSurface = palette::kWell;
constexpr QRgb kDivider = 0xFF161618;
constexpr QRgb kFaintRule = 0xFF4A4A4E;
constexpr QRgb kGreyLabel = palette::kQuietText;
constexpr double kBodyInsetUnits = 2;
constexpr double kBodyMinHeightUnits = 36;
constexpr double kChipFontUnits = 1.15;

QString transformTab()
{
    return QStringLiteral("Transform");
}

// The row of equal tab chips; a tap selects a chip.
class TabChips : public QWidget {
public:
    // The chips keep no copy of the labels or the selected index but read both from the card, so
    // the card only has to call update() after a switch.
    TabChips(Shape* card)
        : QWidget(card)
        , m_card(card)
    {
        // The first callback turns a point into a chip index, with -1 for a point outside the
        // chips; the second receives the index that was tapped.
        new TapArea(
            this,
            [this](QPointF p) {
                for (int i = 0; i < m_card->tabLabels().size(); ++i) {
                    if (chipRect(i).contains(p))
                        return i;
                }
                return -1;
            },
            [card](int i) { card->selectTab(i); });
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    // Worked out afresh on each call, so the font follows the current grid unit without a cached
    // copy to renew.
    QFont chipFont() const
    {
        TextStyle style = GridProvider::of(this).textLabel();
        style.size = kChipFontUnits * GridProvider::of(this).u();
        style.weight = 700;
        return style.font();
    }

    QRectF chipRect(int i) const
    {
        // At least 1, so an empty label list cannot divide by zero. With five labels and a width
        // of 500, each chip is 100 wide and the third starts at 200.
        const int n = std::max<int>(1, int(m_card->tabLabels().size()));
        const qreal w = qreal(width()) / n;
        return {i * w, 0, w, qreal(height())};
    }

    QSize sizeHint() const override
    {
        const qreal u = GridProvider::of(this).u();
        return {int(std::ceil(10 * u)), int(std::ceil(QFontMetricsF(chipFont()).height() + 1.6 * u))};
    }
    // A minimum width of 0 lets the row shrink below its hint; paintEvent() then shortens the
    // labels to fit.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool event(QEvent* event) override
    {
        // The height hint depends on the grid unit and the vertical policy is fixed, so the layout
        // has to ask for the hint again.
        if (event->type() == GridProvider::changeEventType())
            updateGeometry();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(chipFont());
        const QStringList& labels = m_card->tabLabels();
        const QFontMetricsF metrics(chipFont());
        for (int i = 0; i < labels.size(); ++i) {
            const QRectF r = chipRect(i);
            const bool selected = i == m_card->selectedTab();
            if (selected)
                p.fillRect(QRectF(r.left(), 0, r.width(), 2), QColor::fromRgba(palette::kAccent));
            else
                p.fillRect(QRectF(r.left(), 0, r.width(), 1), QColor::fromRgba(kFaintRule));
            // Centred on the edge between two chips, half a pixel to either side. The last chip
            // has no neighbour and gets no divider.
            if (i + 1 < labels.size())
                p.fillRect(QRectF(r.right() - 0.5, 0, 1, r.height()), QColor::fromRgba(kDivider));
            p.setPen(selected ? QColor(Qt::white) : QColor::fromRgba(kGreyLabel));
            // The label is shortened to the same inset width it is drawn in, which keeps it 4
            // pixels clear of the dividers.
            const QRectF text = r.adjusted(4, 2, -4, 0);
            p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                       elideText(metrics, labels[i], text.width(), this));
        }
    }


private:
    Shape* m_card;
};

// The dark surface under the tab chips: the body 2u in from every side, at
// least 36u tall.
class TabSurface : public QWidget {
public:
    TabSurface()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(0);
        // The body goes in above this, at the top.
        layout->addStretch(1);
        // The surface has no parent yet at this point, so event() applies the tokens again
        // whenever they may have changed.
        applyTokens();
    }

protected:
    bool event(QEvent* event) override
    {
        if (mayChangeTokens(event))
            applyTokens();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(kTabSurface));
    }

private:
    // Both sizes scale with the grid unit: at a unit of 8 the inset is 16 and the minimum height
    // 288 pixels.
    void applyTokens()
    {
        const qreal u = GridProvider::of(this).u();
        const int inset = int(std::lround(kBodyInsetUnits * u));
        layout()->setContentsMargins(inset, inset, inset, inset);
        setMinimumHeight(int(std::lround(kBodyMinHeightUnits * u)));
    }
};

// Lets a box layout give `w` the height it has at its width. The kit's rows
// and columns are fixed at the height measured at their preferred width,
// which a box layout would not let them outgrow.
void followWidth(QWidget* w)
{
    // This replaces the widget's whole size policy, so it has to be called again for each newly
    // built body, as showSelectedTab() does.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    w->setSizePolicy(policy);
}

// `initial` serves as both the starting and the default value. The spec sets no minimum, so the
// lower end is whatever KnobSpec starts with. The knob comes back without a parent; the caller
// places it in a layout or grid.
KnobSlot* realKnob(const QString& label, const QString& key, double max, double initial, const QString& format,
                   std::vector<double> snapPoints, double threshold)
{
    const KnobSpec spec{.label = label,
                        .max = max,
                        .value = initial,
                        .defaultValue = initial,
                        .format = format,
                        .snapPoints = std::move(snapPoints),
                        .snapThreshold = threshold};
    return new KnobSlot(key, spec);
}

QWidget* transformColumn()
{
    // Scale is linkable and starts linked, so X and Y move together until the user unlinks them.
    // The position pair below has no link, leaving its axes independent.
    auto* scale = new Panel(new LinkableKnobPair({.xKey = QStringLiteral("shape/scale/x"),
                                                  .yKey = QStringLiteral("shape/scale/y"),
                                                  .initialX = 1,
                                                  .initialY = 1,
                                                  .min = 0,
                                                  .max = 4,
                                                  .snapPoints = {0, 0.5, 1, 2, 4},
                                                  .decimals = 3,
                                                  .linkable = true}),
                            {.title = QStringLiteral("Scale")});
    auto* position = new Panel(new LinkableKnobPair({.xKey = QStringLiteral("shape/pos/x"),
                                                     .yKey = QStringLiteral("shape/pos/y"),
                                                     .initialX = 0.5,
                                                     .initialY = 0.5,
                                                     .min = 0,
                                                     .max = 1,
                                                     .snapPoints = {0, 0.5, 1},
                                                     .decimals = 3,
                                                     .linkable = false}),
                               {.title = QStringLiteral("Position")});
    auto* first = new GridRow(true);
    first->addCell(scale, 1);
    first->addCell(position, 1);

    QList<QWidget*> crops;
    // The first string is the label shown, the second the last segment of the key: "Left" sends to
    // "shape/crop/left". Changing the second changes the address.
    const std::pair<const char*, const char*> sides[] = {
        {"Left", "left"}, {"Right", "right"}, {"Top", "top"}, {"Bottom", "bottom"}};
    for (const auto& [label, side] : sides) {
        // The range ends at 0.95, with a snap point there too, so no single side can be set to the
        // full 1.
        crops << realKnob(QString::fromLatin1(label), QStringLiteral("shape/crop/") + QLatin1String(side), 0.95, 0,
                          QStringLiteral("%.3f"), {0, 0.25, 0.5, 0.75, 0.95}, 0.01);
    }
    auto* second = new GridRow(true);
    second->addCell(new Panel(new ControlGrid(crops, 4), {.title = QStringLiteral("Crop")}), 1);
    return new CardColumn({first, second});
}

QWidget* warpColumn()
{
    // A plain widget with a centring layout goes between panel and knob, so the knob keeps its own
    // size in the middle while the panel expands.
    auto* centred = new QWidget;
    auto* centring = new QVBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addWidget(realKnob(QStringLiteral("φ"), QStringLiteral("shape/rotation"), 360, 180,
                                 QStringLiteral("%.1f"), {0, 90, 180, 270, 360}, 7.2),
                        0, Qt::AlignCenter);
    auto* rotation = new Panel(centred, {.title = QStringLiteral("Rotation"),
                                         .trailing = new RotationWarningIcon,
                                         .expand = true});
    auto* first = new GridRow(true);
    first->addCell(rotation, 1);
    first->addCell(new WarpAffinePanel, 1);
    first->addCell(new WarpLutPanel, 1);
    auto* second = new GridRow(true);
    second->addCell(new WarpAnimationPanel, 1);
    return new CardColumn({first, second});
}

} // namespace

// The canvas takes its first mode from m_tabLabels, so that member has to stay declared before
// m_canvas: members are initialised in the order of their declaration, not of this list.
Shape::Shape(int send, QWidget* parent)
    : QWidget(parent)
    , m_send(send)
    , m_selection(new ShapeSelection(this))
    , m_tabLabels(tabLabelsFor(send))
    , m_canvas(new ShapeCanvas(send, canvasModeOf(m_tabLabels.value(0))))
{
    // The canvas, the text panel and the sprite panel below find this
    // card's selection; everything else still comes from the root.
    (new SharedObjects(this))->provide<ShapeSelection>(m_selection);
    // Selections made on the canvas or in a panel come back to the card here and may bring another
    // tab forward.
    connect(m_selection, &ShapeSelection::changed, this, &Shape::onSelectionChanged);

    auto* tabs = new QWidget;
    auto* tabsLayout = new QVBoxLayout(tabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(0);
    m_tabBar = new TabChips(this);
    m_bodyHost = new TabSurface;
    tabsLayout->addWidget(m_tabBar);
    tabsLayout->addWidget(m_bodyHost, 1);

    m_row = new GridRow(true);
    // Equal spans of 6 give the canvas and the tabs half the row each.
    m_row->addCell(m_canvas, 6);
    m_row->addCell(tabs, 6);
    followWidth(m_row);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    // Comes last because it uses the canvas, the tab bar and the body host, all of which must
    // exist by then.
    showSelectedTab();
}

// Left to itself, QWidget would delete the children in the order they were added, and the
// selection was added before the row.
Shape::~Shape()
{
    // Everything below goes before the selection it may still hold on to.
    delete m_row;
}

// Send 1 gets Transform, Warp, Text, Sprites, Color Field; other sends get Transform, Text,
// Sprites. Index 1 is therefore Warp on send 1 but Text elsewhere.
QStringList Shape::tabLabelsFor(int send)
{
    QStringList labels{transformTab()};
    if (send == 1)
        labels << QStringLiteral("Warp");
    labels << QStringLiteral("Text") << QStringLiteral("Sprites");
    if (send == 1)
        labels << QStringLiteral("Color Field");
    return labels;
}

// "Warp", an empty label and an unknown one all give "transform". This has to be kept in step with
// canvasModeOf(), which makes the same choice as an enum.
QString Shape::canvasModeFor(const QString& tabLabel)
{
    if (tabLabel == QLatin1String("Text"))
        return QStringLiteral("text");
    if (tabLabel == QLatin1String("Sprites"))
        return QStringLiteral("sprites");
    if (tabLabel == QLatin1String("Color Field"))
        return QStringLiteral("colorField");
    return QStringLiteral("transform");
}

ShapeCanvasMode Shape::canvasModeOf(const QString& tabLabel)
{
    if (tabLabel == QLatin1String("Text"))
        return ShapeCanvasMode::text;
    if (tabLabel == QLatin1String("Sprites"))
        return ShapeCanvasMode::sprites;
    if (tabLabel == QLatin1String("Color Field"))
        return ShapeCanvasMode::colorField;
    return ShapeCanvasMode::transform;
}

void Shape::selectTab(int index)
{
    if (index < 0 || index >= m_tabLabels.size())
        index = 0;
    // Choosing the shown tab again neither rebuilds its body nor emits tabChanged(), so the
    // controls in it keep their state.
    if (index == m_selectedTab && m_body)
        return;
    // Set before the rebuild, which reads the new label through selectedLabel().
    m_selectedTab = index;
    showSelectedTab();
    // Built into a card that is already in place: bind now, not a turn later.
    OscBinding::bindTree(m_body);
    emit tabChanged(index);
}

// Compares against the exact texts from tabLabelsFor(); whatever matches none of them becomes the
// color field panel, so a new label needs its own branch here. The body is returned without a
// parent and gets one when it is put into the layout.
QWidget* Shape::buildBody(const QString& label)
{
    if (label == transformTab())
        return transformColumn();
    if (label == QLatin1String("Warp"))
        return warpColumn();
    if (label == QLatin1String("Text"))
        return new SendText;
    if (label == QLatin1String("Sprites"))
        return new SpritePanel;
    return new ColorFieldPanel;
}

void Shape::showSelectedTab()
{
    // Null on the first call, which delete accepts. The old body goes at once, so a pointer taken
    // from tabBody() does not outlive a switch.
    delete m_body;
    m_body = buildBody(selectedLabel());
    followWidth(m_body);
    // Index 0 puts the body above the stretch that the surface added in its constructor.
    static_cast<QVBoxLayout*>(m_bodyHost->layout())->insertWidget(0, m_body);
    // Going between Transform and Warp leaves the canvas as it is, since both labels map to the
    // same mode.
    m_canvas->setMode(canvasModeOf(selectedLabel()));
    m_tabBar->update();
    GridProvider::notifyDependants(m_bodyHost);
}

void Shape::onSelectionChanged()
{
    const ShapeSel sel = m_selection->sel();
    const int index = m_selection->index();
    // Without this test, a repeated signal would pull the user back. With sprite 2 selected and
    // Transform opened by hand, another signal for sprite 2 leaves Transform showing.
    if (sel == m_lastSeenSel && index == m_lastSeenIndex)
        return;
    m_lastSeenSel = sel;
    m_lastSeenIndex = index;
    // Tested after the values are stored: once the selection has been cleared, selecting the same
    // sprite again counts as new and brings its tab forward.
    if (sel == ShapeSel::none)
        return;
    const int tab = int(m_tabLabels.indexOf(sel == ShapeSel::text ? QStringLiteral("Text") : QStringLiteral("Sprites")));
    if (tab >= 0 && tab != m_selectedTab)
        selectTab(tab);
}

} // namespace velto

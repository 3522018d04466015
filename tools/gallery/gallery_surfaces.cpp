// The lit surfaces, panels, grid rows and optical text of the kit.
#include "tools/gallery/gallery.h"

#include "app/controls/layout/card_body.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/control_grid.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/text/optical_text.h"
#include "app/controls/surfaces/panel.h"
#include "app/controls/common/palette.h"

#include <QPainter>
#include <QVBoxLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_surfaces {

namespace {

using namespace velto;

// The page background under a provider of the given width.
class Page : public GridProvider {
public:
    // Puts the content at the top of the page with the margin around it. The stretch below takes
    // up the spare height, so that the content is not pulled down to fill the picture.
    Page(QWidget* content, int margin = 24)
    {
        // The same 1200 that label and cardWith use for their text styles. Keep them equal, or the
        // text would follow one set of tokens and the controls under this provider another.
        setTokens(GridTokens(1200));
        auto* inner = new QWidget;
        auto* l = new QVBoxLayout(inner);
        l->setContentsMargins(margin, margin, margin, margin);
        l->addWidget(content);
        l->addStretch(1);
        setChild(inner);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

// The text is created before it has a parent, so its style comes from the tokens passed in and not
// from the page that will hold it.
QWidget* label(const QString& text, const GridTokens& t = GridTokens(1200))
{
    return new OpticalCenterText(text, t.textLabel());
}

// Wraps a body in a raised card with a title row above it. The title is fixed to "Position", so in
// the card column all three cards carry it, and only the titles of the panels inside differ.
QWidget* cardWith(QWidget* body)
{
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 12, 0, 12);
    l->setSpacing(12);
    auto* title = new OpticalLeftText(QStringLiteral("Position"), GridTokens(1200).textTitle());
    // The title gets a row of its own so that the 36 px indent applies to it alone; the body below
    // starts from the full width of the column.
    auto* titleRow = new QWidget;
    auto* tl = new QHBoxLayout(titleRow);
    tl->setContentsMargins(36, 0, 0, 0);
    tl->addWidget(title);
    l->addWidget(titleRow);
    l->addWidget(new CardBody(body));
    return new NeumorphicCard(column);
}

// An empty inset has no content to take its size from, so the size is fixed at 52 by 52.
QWidget* knobStandIn()
{
    auto* w = new NeumorphicInset(nullptr, QColor(0x26, 0x26, 0x29), 26, 2);
    w->setFixedSize(52, 52);
    return w;
}

} // namespace

VELTO_GALLERY_ENTRY("surfaces_card", 720, 420, [] {
    auto* row = new GridRow(true);
    auto* grid = new ControlGrid({knobStandIn(), knobStandIn(), knobStandIn(), knobStandIn(), knobStandIn()}, 4);
    // The cells are given 7 and 5, 12 together, where the other rows in these pictures give each
    // cell 1. The two sides also differ in content, five knobs against a single line of text, and
    // only the second panel sets expand.
    row->addCell(new Panel(grid, {.title = QStringLiteral("Crop")}), 7);
    row->addCell(new Panel(label(QStringLiteral("Scale 1.00")), {.title = QStringLiteral("Scale"), .expand = true}), 5);
    return new Page(cardWith(row));
});

VELTO_GALLERY_ENTRY("surfaces_depths", 720, 300, [] {
    auto* row = new GridRow(false);
    const QColor face(0x34, 0x34, 0x3A);
    // Colour, margins and the 8 stay the same within the row, so depth is the only thing that
    // changes from cell to cell. The label prints it without decimals: 2.0 reads "raised 2".
    for (qreal depth : {2.0, 4.0, 6.0}) {
        auto* c = new NeumorphicContainer(label(QStringLiteral("raised %1").arg(depth)), face, 8, depth,
                                          QMarginsF(12, 24, 12, 24));
        row->addCell(c, 1);
    }
    auto* row2 = new GridRow(false);
    // The middle step is 3 here and 4 in the raised row, so the middle cells of the two rows do
    // not show the same depth.
    for (qreal depth : {2.0, 3.0, 6.0}) {
        auto* c = new NeumorphicInset(label(QStringLiteral("inset %1").arg(depth)), QColor(velto::palette::kInset), 8,
                                      depth, QMarginsF(12, 24, 12, 24));
        row2->addCell(c, 1);
    }
    return new Page(new CardColumn({row, row2}));
});

// Cards stacked the way every page stacks them: the column hugs the cards,
// and each card still shows its whole shadow.
VELTO_GALLERY_ENTRY("surfaces_card_column", 720, 560, [] {
    auto* first = cardWith(new Panel(label(QStringLiteral("first card")), {.title = QStringLiteral("Position")}));
    auto* second = cardWith(new Panel(label(QStringLiteral("second card")), {.title = QStringLiteral("Crop")}));
    auto* third = cardWith(new Panel(label(QStringLiteral("third card")), {.title = QStringLiteral("Scale")}));
    return new Page(new CardColumn({first, second, third}));
});

VELTO_GALLERY_ENTRY("surfaces_panels", 720, 360, [] {
    // A small mark without content, given a fixed size of 10 by 10 and passed to the second panel
    // as its trailing widget.
    auto* warn = new NeumorphicContainer(nullptr, QColor(0xF0, 0xB8, 0x30), 5, 1);
    warn->setFixedSize(10, 10);
    auto* row = new GridRow(false);
    row->addCell(new Panel(label(QStringLiteral("form A, no title"))), 1);
    row->addCell(new Panel(label(QStringLiteral("form B")), {.title = QStringLiteral("Titled"), .trailing = warn}), 1);
    // Designated initializers have to follow the order in which the fields are declared, so
    // reservedRows stands before title here and cannot be moved behind it.
    row->addCell(new Panel(label(QStringLiteral("form C")), {.reservedRows = 1, .title = QStringLiteral("Hidden")}), 1);
    // The only panel here that sets a colour; the other three show the default next to it.
    row->addCell(new Panel(label(QStringLiteral("colour")), {.title = QStringLiteral("Custom colour"),
                                                            .color = QColor(0x24, 0x2C, 0x34)}), 1);
    return new Page(cardWith(row));
});

VELTO_GALLERY_ENTRY("surfaces_text", 720, 300, [] {
    const GridTokens t(1200);
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    // Only the spacing is set, so the layout keeps the style's default margins, and they add to
    // the 24 px of the page.
    l->setSpacing(10);
    l->addWidget(new OpticalLeftText(QStringLiteral("Heading 0123456789"), t.textHeading()));
    l->addWidget(new OpticalLeftText(QStringLiteral("Label: 12.50 dB  88.88"), t.textLabel()));
    l->addWidget(new OpticalLeftText(QStringLiteral("Caption: input 1 of 4"), t.textCaption()));
    // Ones and zeros side by side make uneven digit widths easy to see.
    l->addWidget(new OpticalLeftText(QStringLiteral("VALUE 1111 / 0000"), t.textValue()));
    l->addWidget(new OpticalCenterText(QStringLiteral("PANEL TITLE CENTRED"), t.textPanelTitle()));
    auto* cap = new CapCenteredText(QStringLiteral("Cap centred Hg"), t.textLabel());
    auto* capRow = new NeumorphicContainer(cap, QColor(0x34, 0x34, 0x3A), 8, 4, QMarginsF(12, 6, 12, 6));
    // Maximum stops the container at the width its text asks for; without it the column would
    // stretch the surface across the page. Fixed does the same for the height.
    capRow->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    l->addWidget(capRow);
    return new Page(column);
});

} // namespace gallery_surfaces

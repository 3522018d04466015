// Labeled cards with and without presets, the value labels, the input
// names and the cards' message bar.
#include "tools/gallery/gallery.h"

#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/card/input_label_field.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/card/labeled_card_button.h"
#include "app/controls/card/labeled_card_dialogs.h"
#include "app/controls/card/labeled_card_message_bar.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/text/optical_text.h"
#include "app/controls/card/osc_value_label.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_registry.h"
#include "app/controls/common/palette.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_labeled_card {

namespace {

using namespace velto;

// Stands in for an app page: it supplies grid tokens to the cards within, paints the dark ground,
// and takes ownership of the content through its layout.
class Page : public GridProvider {
public:
    explicit Page(QWidget* content)
    {
        setTokens(GridTokens(1200));
        auto* inner = new QWidget;
        auto* l = new QVBoxLayout(inner);
        l->setContentsMargins(24, 24, 24, 24);
        l->addWidget(content);
        // The stretch takes the spare height, so the content stays at the top at its own height
        // instead of being spread over the picture.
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

// A fixed surface where a page would have a knob. It is bound to no address, so the card scenes
// don't depend on values, and its size can't change with the layout.
QWidget* knobStandIn()
{
    auto* w = new NeumorphicInset(nullptr, QColor(0x26, 0x26, 0x29), 26, 2);
    w->setFixedSize(52, 52);
    return w;
}

// Makes a titled panel with a row of these surfaces. The closing stretch keeps them together at
// the left; a count of 0 leaves an empty row.
QWidget* panelOf(const QString& title, int knobs)
{
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < knobs; ++i)
        l->addWidget(knobStandIn());
    l->addStretch(1);
    return new Panel(row, {.title = title});
}

// Shows labels with and without a value. Messages are handed straight to the labels, so neither
// the registry nor a device takes part.
QWidget* valueLabels()
{
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    auto* resolution = new OscValueLabel("Resolution", "?");
    resolution->onOscMessage({"1920x1080"});
    auto* framerate = new OscValueLabel("Framerate", "0.0", 120.0);
    framerate->onOscMessage({29.97});
    l->addWidget(resolution);
    l->addWidget(framerate);
    // This one gets no message and so shows its starting state, next to two that have received
    // values.
    l->addWidget(new OscValueLabel("Signal", "?"));
    l->addStretch(1);
    return row;
}

// Puts four input fields in a column, of which just input 2 is sent a name here.
QWidget* inputNames()
{
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto& registry = OscRegistry::instance();
    registry.registerAddress("/input/2/label");
    // Sent before the fields are made, so field 2 must take its name from the registry when it is
    // built. The name has 21 characters for a field 150 px wide. It stays in the registry for
    // later pictures in the same process.
    registry.dispatch("/input/2/label", {"Camera 2 - wide angle"});
    for (int n = 1; n <= 4; ++n) {
        auto* f = new InputLabelField(n);
        f->setFixedWidth(150);
        l->addWidget(f);
    }
    return column;
}

} // namespace

VELTO_GALLERY_ENTRY("labeled_card_presets", 760, 700, [] {
    auto* shape = new LabeledCard("Shape", new GridRow(true), {.snapshotPath = "shape"});
    // The cast is sound because the content is the GridRow passed in the line above. The row may
    // be filled after the card has taken it; both cells get the same span.
    static_cast<GridRow*>(shape->content())->addCell(panelOf("Position", 3), 6);
    static_cast<GridRow*>(shape->content())->addCell(panelOf("Crop", 2), 6);
    auto* dot = new NeumorphicContainer(nullptr, QColor(0xF0, 0xB8, 0x30), 5, 1);
    dot->setFixedSize(10, 10);
    auto* texture = new LabeledCard("Texture", panelOf("Noise", 4), {.trailing = dot, .snapshotPath = "texture"});
    // Only this card's reset is turned off, so the picture shows it disabled here and as built on
    // the Shape card.
    texture->resetButton()->setEnabled(false);
    // Without a snapshot path this card has no presets, in contrast to the two before it. Its
    // border is white at about half opacity, 128 of 255.
    auto* source = new LabeledCard("Input Source", panelOf("Source", 2), {.borderColor = QColor(255, 255, 255, 128)});
    return new Page(new CardColumn({shape, texture, source}));
});

VELTO_GALLERY_ENTRY("labeled_card_values", 760, 420, [] {
    // QColor ignores the top byte of a plain number like this and makes the colour opaque; a
    // translucent card would need QColor::fromRgba().
    auto* about = new LabeledCard("About", valueLabels(), {.cardColor = QColor(0xFF2B2B2F)});
    auto* inputs = new LabeledCard("Inputs", inputNames());
    return new Page(new CardColumn({about, inputs}));
});

VELTO_GALLERY_ENTRY("labeled_card_editing", 360, 170, [] {
    // Input 3 has no name from inputNames(), so the picture doesn't change with whether that scene
    // ran first.
    auto* f = new InputLabelField(3);
    f->setFixedWidth(150);
    auto* page = new Page(new LabeledCard("Input", f));
    // Editing starts once the field is in the page, and before the editor is used. The typed text
    // replaces whatever the field began with.
    f->startEdit();
    f->editor()->setText("Deck");
    // Must come after setText(), which clears any selection. It marks two characters from position
    // 0, the "De" of "Deck".
    f->editor()->setSelection(0, 2);
    return page;
});

VELTO_GALLERY_ENTRY("labeled_card_message", 760, 260, [] {
    auto* page = new Page(new LabeledCard("Color", panelOf("Lift", 3), {.snapshotPath = "color"}));
    // The preset name contains HTML-style tags, which must appear as typed and not turn into bold
    // text. The second message follows at once, while the first is still up, so the picture shows
    // how the bar deals with two.
    showCardMessage(page, "Color: saved \"Night <b>grade</b>\"");
    showCardMessage(page, "Color: save failed (-99)", AppAlertTone::error);
    return page;
});

VELTO_GALLERY_ENTRY("labeled_card_message_error", 760, 260, [] {
    auto* page = new Page(new LabeledCard("Texture", panelOf("Noise", 3), {.snapshotPath = "texture"}));
    // An error with no message before it, unlike the entry above.
    showCardMessage(page, "Texture: reset not sent", AppAlertTone::error);
    return page;
});

VELTO_GALLERY_ENTRY("labeled_card_icons", 240, 80, [] {
    class Icons : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            // Made from a plain number, the colour is opaque whatever its top byte, so the ground
            // is fully covered.
            p.fillRect(rect(), QColor(palette::kCard));
            int x = 16;
            for (Icon icon : {Icon::presetSave, Icon::presetHistory, Icon::presetRestart}) {
                paintIcon(p, icon, QRectF(x, 16, 48, 48), QColor(0xFF9E9E9E));
                // Icons of 48 px with gaps of 24: they start at 16, 88 and 160, and the last ends
                // at 208 of 240.
                x += 72;
            }
        }
    };
    return new Icons;
});

VELTO_GALLERY_ENTRY("labeled_card_load_dialog", 380, 220, [] {
    auto* d = new PresetListDialog("Color", {"Warm", "Cold", "Night"});
    // The dialog has no parent, so it is still a top-level widget, but no longer of the dialog
    // type. It is returned rather than run with exec(), which would block until someone closed it.
    d->setWindowFlags(Qt::Widget);
    return d;
});

VELTO_GALLERY_ENTRY("labeled_card_save_dialog", 380, 160, [] {
    auto* d = new PresetNameDialog("Shape");
    d->setWindowFlags(Qt::Widget);
    // Filled in as if typed, so the picture shows the dialog with a name ready to save.
    d->field()->setText("Close up");
    return d;
});

} // namespace gallery_labeled_card

// The sprite panel of send 2 with four stored sprites, region 3 blocked by
// text and the chosen sprite shown at scale 2 with its palette; and the same
// panel with the palette editor open on an entry that carries the copper
// mark.
#include "tools/gallery/gallery.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/send/shape/shape_selection.h"
#include "app/send/sprites/sprite_memory.h"
#include "app/send/sprites/palette_strip.h"
#include "app/send/sprites/palette_entry_dialog.h"
#include "app/send/sprites/sprite_panel.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_sprites {

namespace {

using namespace velto;

// Activates the layouts parent first, since a child's layout can only divide the size its parent
// has given it. Visiting direct children alone keeps this order and reaches every widget once per
// pass.
void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

// Keeps its child 24 px in from the left, top and right, at the height the child asks for at that
// width. The child has to answer heightForWidth: a plain QWidget without such a layout returns -1
// and would get no height.
class Margin : public QWidget {
public:
    explicit Margin(QWidget* child)
        : m_child(child)
    {
        child->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int w = std::max(0, width() - 2 * kMargin);
        m_child->setGeometry(kMargin, kMargin, w, m_child->heightForWidth(w));
    }

private:
    static constexpr int kMargin = 24;
    QWidget* m_child;
};

class Page : public GridProvider {
public:
    Page()
    {
        setTokens(GridTokens(1200));
        // The shared objects are set up in the constructor, so they are provided before
        // spritePanel builds the panel under this page. They are offered by type, one
        // ShapeSelection and one SpriteMemory.
        auto* shared = new SharedObjects(this);
        selection = new ShapeSelection(this);
        shared->provide<ShapeSelection>(selection);
        memory = new SpriteMemory(this);
        shared->provide<SpriteMemory>(memory);
    }

    // Public so that spritePanel can put the picture's state into the same objects that the page
    // provides.
    ShapeSelection* selection;
    SpriteMemory* memory;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

// A palette of warm to cool tones, the last entry half transparent.
QByteArray picturePalette()
{
    const QColor colours[] = {QColor(20, 20, 30), QColor(250, 240, 220), QColor(230, 60, 50), QColor(250, 150, 40),
                              QColor(250, 220, 60), QColor(90, 190, 80), QColor(40, 140, 200), QColor(110, 80, 200),
                              QColor(200, 90, 170), QColor(120, 120, 120), QColor(60, 60, 70), QColor(180, 200, 210),
                              QColor(140, 90, 50), QColor(255, 255, 255), QColor(80, 220, 220)};
    // 64 bytes for 16 entries, 4 bytes each. Entry 0 keeps its zeros; entry i takes colours[i -
    // 1], so entry 7 is QColor(40, 140, 200). The table has to hold 15 colours to match the loop.
    QByteArray p(64, '\0');
    for (int i = 1; i < 16; ++i)
        writePaletteEntry(p, i, colours[i - 1], i == 15 ? 128 : 255);
    return p;
}

// Builds the panel under the page in a fixed order: the edit and the blocked region first, then
// the panel with its palette, then the binding, and last the sprite list. The page owns the panel;
// the pointer is returned for the entry that needs its palette.
SpritePanel* spritePanel(Page* page)
{
    // Sprite 1 is also the number the palette is handed over for below, and copper 7 is the entry
    // that the palette editor opens on.
    page->memory->edit({2, 2}) = {.sprite = 1, .x = 640, .y = 360, .scale = 2, .live = true, .copper = 7};
    page->selection->setTextOccupied(3, true);

    auto* panel = new SpritePanel;
    auto* segment = new OscPathSegment(QStringLiteral("send/2"), panel);
    page->setChild(new Margin(new CardColumn({new LabeledCard(QStringLiteral("Shape"), segment)})));
    panel->paletteRead(1, picturePalette());
    panel->bindOnce();
    auto& registry = OscRegistry::instance();
    // Sent after bindOnce, so the panel is bound by the time the list arrives. The count, the
    // loop's limit and the number of names are all 4 and have to change together.
    registry.dispatch(QStringLiteral("/assets/sprites/count"), {4});
    const char* names[] = {"logo_white", "bug_corner", "arrow_left", "live_badge"};
    for (int i = 0; i < 4; ++i)
        registry.dispatch(QStringLiteral("/assets/sprites/info"), {i, QString::fromLatin1(names[i])});
    return panel;
}

// Lays the page out twice, first one pixel too narrow. A resize to the size a widget already has
// changes nothing, so the step from 999 to 1000 is what makes the second pass a real one.
Page* settled(Page* page, QSize size)
{
    page->ensurePolished();
    page->resize(size - QSize(1, 0));
    QCoreApplication::processEvents();
    settle(page);
    // Once more: the palette strip's height follows its width.
    page->resize(size);
    // Posted layout requests are delivered first, so that settle works on sizes that take them
    // into account.
    QCoreApplication::processEvents();
    settle(page);
    return page;
}

// The dialog as the window shows it: over the page, which is dimmed.
class Dimmed : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 120));
    }
};

} // namespace

VELTO_GALLERY_ENTRY("sprites_panel", 1000, 560, [] {
    auto* page = new Page;
    spritePanel(page);
    return settled(page, QSize(1000, 560));
});

VELTO_GALLERY_ENTRY("sprites_palette_editor", 1000, 620, [] {
    auto* page = new Page;
    SpritePanel* panel = spritePanel(page);
    // The page has to have its final size before the overlay is added, because the dimming and the
    // dialog are placed by hand from the page's measures and no layout moves them later.
    settled(page, QSize(1000, 620));
    auto* dim = new Dimmed(page);
    dim->setGeometry(page->rect());
    // spritePanel has already handed the palette over, so there is one to dereference here.
    const QByteArray palette = *panel->palette();
    PaletteEntryDialog::Hooks hooks;
    hooks.isCopper = [] { return true; };
    auto* dialog = new PaletteEntryDialog(7, swatchColor(palette, 7), 200, hooks, page);
    // A dialog is a window of its own by default, and rendering the page would leave it out. As a
    // plain child widget it is drawn with the page, but it then has to fill its own background.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setAutoFillBackground(true);
    dialog->adjustSize();
    // The dialog's width and height are those that adjustSize has just set: one 400 px wide would
    // start at x = 300 on this page.
    dialog->move((page->width() - dialog->width()) / 2, (page->height() - dialog->height()) / 2);
    dim->show();
    dialog->show();
    // The dialog has to lie above the dimming, or it would be darkened along with the page.
    dialog->raise();
    return page;
});

} // namespace gallery_sprites

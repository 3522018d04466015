// The text overlay card of send 1: region 1 in use with text, a font and a
// colour while a sprite blocks region 3; and the Return page's card while
// the font catalogue is still loading.
#include "tools/gallery/gallery.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/send/text/send_text.h"
#include "app/send/shape/shape_selection.h"
#include "app/storage/font_catalog.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_send_text {

namespace {

using namespace velto;

// Activates a widget's own layout before visiting its children, because that layout sets the size
// the children's layouts then divide up. In the other order, inner widgets would be arranged for a
// stale size.
void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

class Margin : public QWidget {
public:
    explicit Margin(QWidget* child)
        : m_child(child)
    {
        child->setParent(this);
    }

protected:
    // Margin has no layout, so the child is placed by hand on each resize. A width of 1000 leaves
    // 1000 - 2 * 24 = 952 for the child; below 48 the clamp holds it at 0. The child's height
    // comes from heightForWidth, not from this widget, so tall content may run past the bottom
    // edge.
    void resizeEvent(QResizeEvent*) override
    {
        const int w = std::max(0, width() - 2 * kMargin);
        m_child->setGeometry(kMargin, kMargin, w, m_child->heightForWidth(w));
    }

private:
    static constexpr int kMargin = 24;
    QWidget* m_child;
};

// The page with the shared objects the card looks for.
class Page : public GridProvider {
public:
    // Both shared objects are provided here, before with() adds any content, so a card can already
    // find them when it binds. The page is their parent and deletes them; the public pointers are
    // for the entries to set up state.
    Page()
    {
        setTokens(GridTokens(1200));
        auto* shared = new SharedObjects(this);
        selection = new ShapeSelection(this);
        fonts = new FontCatalog(this);
        shared->provide<ShapeSelection>(selection);
        shared->provide<FontCatalog>(fonts);
    }

    Page* with(QWidget* content, QSize size)
    {
        setChild(new Margin(content));
        // Binding comes after setChild, since it walks the tree under the page and the content has
        // to be in it.
        OscBinding::bindTree(this);
        ensurePolished();
        resize(size);
        // The cards bind and follow the selection on the next turns.
        QCoreApplication::processEvents();
        // The second turn lets work that was started during the first finish before the layouts
        // are activated.
        QCoreApplication::processEvents();
        settle(this);
        return this;
    }

    ShapeSelection* selection;
    FontCatalog* fonts;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

// Takes a whole argument list for each address, so one message can carry several values, as the
// three colour components do. Each address is registered before its value is dispatched.
void seed(std::initializer_list<std::pair<const char*, OscArgs>> values)
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : values) {
        registry.registerAddress(QString::fromLatin1(address));
        registry.dispatch(QString::fromLatin1(address), value);
    }
}

QWidget* textCard(const QString& path)
{
    auto* segment = new OscPathSegment(path, new SendText);
    return new CardColumn({new LabeledCard(QStringLiteral("Shape"), segment)});
}

} // namespace

VELTO_GALLERY_ENTRY("send_text_region_in_use", 1000, 600, [] {
    seed({{"/send/1/text/region/1/string", {QStringLiteral("LIVE FROM STUDIO B\nTonight 21:00")}},
          {"/send/1/text/region/1/color", {255, 176, 48}},
          {"/send/1/text/region/1/alpha", {220}},
          {"/send/1/text/region/1/tracking", {4}},
          {"/send/1/text/region/1/leading", {12}},
          {"/send/1/text/region/1/pos/x", {640}},
          {"/send/1/text/region/1/pos/y", {980}}});
    auto* page = new Page;
    const QChar us(0x1F);
    // The count is given before the entries. Each entry is an index and one string whose family,
    // style and comma-separated sizes are split by the 0x1F character.
    page->fonts->onCount({3});
    page->fonts->onInfo({0, QStringLiteral("DIN") + us + "Regular" + us + "32,48,64"});
    page->fonts->onInfo({1, QStringLiteral("DIN") + us + "Bold" + us + "32,48,64"});
    page->fonts->onInfo({2, QStringLiteral("Mono") + us + "Regular" + us + "24"});
    page->selection->setSpriteOccupied(3, true);
    page->with(textCard(QStringLiteral("send/1")), QSize(1000, 600));
    // Font and size go out once the card is bound, so they reach it as live changes. Index 1 was
    // announced above as DIN Bold, whose size list includes 48. The layouts are then activated
    // again, as the new values may change what the card shows.
    seed({{"/send/1/text/region/1/font", {1}}, {"/send/1/text/region/1/size", {48}},
          {"/send/1/text/region/1/osd", {2}}});
    settle(page);
    return page;
});

VELTO_GALLERY_ENTRY("send_text_output_loading", 1000, 600, [] {
    // The catalogue gets neither onCount nor onInfo here, which is what keeps the card in its
    // loading state.
    auto* page = new Page;
    page->selection->setSpriteOccupied(2, true);
    page->selection->setSpriteOccupied(4, true);
    page->selection->select(ShapeSel::text, 1);
    return page->with(textCard(QStringLiteral("output")), QSize(1000, 600));
});

} // namespace gallery_send_text

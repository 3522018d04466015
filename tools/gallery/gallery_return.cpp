// The Return page at the window's size, and whole (down to the output
// format beside the ADC adjustments), with some device values in.
#include "tools/gallery/gallery.h"

#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/pages/return_page.h"

#include <QApplication>
#include <QLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_return {

namespace {

using namespace velto;

void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

void seed(std::initializer_list<std::pair<const char*, OscArg>> values)
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : values) {
        registry.registerAddress(QString::fromLatin1(address));
        registry.dispatch(QString::fromLatin1(address), {value});
    }
}

ReturnPage* page(QSize size)
{
    seed({{"/output/shape/scale/x", 1.25}, {"/output/shape/scale/y", 1.25}, {"/output/texture/blur/h/amount", 0.4},
          {"/output/resolution", "1920x1080"}, {"/output/framerate", 59.94}, {"/output/colorspace", "RGB"},
          {"/output/bit_depth", 10}, {"/sync_mode", "component"}, {"/return/tbc/enabled", true}});
    auto* p = new ReturnPage;
    OscBinding::bindTree(p);
    p->ensurePolished();
    p->resize(size);
    settle(p);
    return p;
}

} // namespace

VELTO_GALLERY_ENTRY("return_page", 1200, 800, [] { return page(QSize(1200, 800)); });

// Tall enough for the whole page, so the last row shows without scrolling.
VELTO_GALLERY_ENTRY("return_page_whole", 1200, 2000, [] {
    ReturnPage* p = page(QSize(1200, 2000));
    // The ADC panels start from their own values and follow the device's
    // next messages; these arrive after the page is built.
    seed({{"/adv/phase", 21}, {"/adv/h_offset", -12}, {"/adv/aa/enable", 15}, {"/adv/aa/bandwidth", 8},
          {"/adv/agc/enable", 0}});
    OscRegistry::instance().dispatch(QStringLiteral("/adv/de"), {100, 600, -2, 3});
    OscRegistry::instance().dispatch(QStringLiteral("/adv/agc/gain"), {2.0, 2.6, 1.4});
    settle(p);
    return p;
});

} // namespace gallery_return

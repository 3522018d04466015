// The three send pages at the window's size, send 3 with its interlock
// showing.
#include "tools/gallery/gallery.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/pages/send_page.h"
#include "app/shell/app_root.h"

#include <QLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_send_page {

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

// A page as the shell holds it: under the root with the link, bound.
QWidget* pageOf(int send, QSize size)
{
    static Network network;
    auto* root = new AppRoot(&network);
    auto* page = new SendPage(send);
    root->setContent(page);
    OscBinding::bindTree(root);
    root->ensurePolished();
    root->resize(size);
    settle(root);
    return root;
}

} // namespace

VELTO_GALLERY_ENTRY("send_page_1", 1200, 800, [] {
    seed({{"/send/1/color/brightness", 0.2}, {"/send/1/texture/blur/h/amount", 0.4}});
    return pageOf(1, QSize(1200, 800));
});

VELTO_GALLERY_ENTRY("send_page_2", 1200, 800, [] { return pageOf(2, QSize(1200, 800)); });

VELTO_GALLERY_ENTRY("send_page_3_interlock", 1200, 800, [] {
    seed({{"/send/1/shape/rotation", 90.0}, {"/send/3/input", 2}, {"/input/2/connected", true}});
    return pageOf(3, QSize(1200, 800));
});

VELTO_GALLERY_ENTRY("send_page_1_tall", 1200, 4200, [] { return pageOf(1, QSize(1200, 4200)); });

} // namespace gallery_send_page

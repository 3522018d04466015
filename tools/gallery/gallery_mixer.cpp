// The Mixer page with groups set: send 1 fades between its own source (A)
// and send 3 (B) at 0.3, send 2 has only an A cell (its row refuses a
// crossfade), and send 3 has the return in B.
#include "tools/gallery/gallery.h"

#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/pages/mixer_page.h"
#include "app/system/mixer/mixer_matrix.h"
#include "app/system/format/video_format_selection_section.h"

#include <QLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_mixer {

namespace {

using namespace velto;

void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

void seed(std::initializer_list<std::pair<QString, OscArg>> values)
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : values) {
        registry.registerAddress(address);
        registry.dispatch(address, {value});
    }
}

QWidget* mixerPage(QSize size)
{
    seedAnalogFormatDefaults();
    for (int i = 1; i <= 3; ++i) {
        const QString base = QStringLiteral("/input/%1/").arg(i);
        seed({{base + QLatin1String("connected"), true},
              {base + QLatin1String("resolution"), QStringLiteral("1920x1080")},
              {base + QLatin1String("framerate"), 59.94},
              {base + QLatin1String("bit_depth"), 10},
              {base + QLatin1String("colorspace"), QStringLiteral("YUV")},
              {base + QLatin1String("chroma_subsampling"), QStringLiteral("4:2:2")},
              {base + QLatin1String("interlaced"), false}});
    }
    seed({{QStringLiteral("/send/1/input"), 2}, {QStringLiteral("/send/3/input"), 5},
          {QStringLiteral("/send/2/pip/1/opaque_thres_y"), 1200}, {QStringLiteral("/send/2/pip/1/alpha"), 0.8}});
    auto* page = new MixerPage;
    MixerMatrix* m = page->matrix();
    m->setGroup(0, 1, ABGroup::a);
    m->setGroup(0, 3, ABGroup::b);
    m->requestCrossfade(0, 0.3);
    m->setGroup(1, 4, ABGroup::a);
    m->setGroup(2, 4, ABGroup::b);
    m->setGroup(2, 1, ABGroup::a);
    m->requestCrossfade(2, 0.8);
    OscBinding::bindTree(page);
    page->ensurePolished();
    page->resize(size);
    settle(page);
    return page;
}

} // namespace

VELTO_GALLERY_ENTRY("mixer_page", 1200, 1500, [] { return mixerPage(QSize(1200, 1500)); });
VELTO_GALLERY_ENTRY("mixer_page_narrow", 800, 1200, [] { return mixerPage(QSize(800, 1200)); });

} // namespace gallery_mixer

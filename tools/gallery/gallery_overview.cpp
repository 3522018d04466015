// The signal-flow overview with every kind of arrow and live tiles, and the
// "Return Sync" card locked and unlocked with the genlock lit.
#include "tools/gallery/gallery.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_registry.h"
#include "app/system/sync/sync_settings_section.h"
#include "app/system/overview/system_overview.h"
#include "app/system/format/video_format_selection_section.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QVBoxLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_overview {

namespace {

using namespace velto;

// A dark page behind a card, with the page's grid unit.
class Backdrop : public GridProvider {
public:
    explicit Backdrop(QWidget* card, qreal u = 12)
    {
        setTokens(GridTokens(u * 100));
        auto* holder = new QWidget;
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(24, 24, 24, 24);
        l->addWidget(card);
        l->addStretch(1);
        setChild(holder);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x2C, 0x2C, 0x2E));
    }
};

void seedStatus()
{
    auto& r = OscRegistry::instance();
    auto set = [&r](const char* address, OscArg value) {
        r.registerAddress(QString::fromLatin1(address));
        r.dispatchLocal(QString::fromLatin1(address), {std::move(value)});
    };
    seedAnalogFormatDefaults();
    set("/send/1/input", 4);
    set("/send/2/input", 5);
    set("/send/3/input", 1);
    set("/output/resolution", "3840x2160");
    set("/output/framerate", 59.94);
    set("/output/bit_depth", 10);
    set("/output/colorspace", "BT.2020");
    set("/output/chroma_subsampling", "4:2:2");
    set("/output/connected", true);
    set("/send/1/hdmi_connected", true);
    set("/send/3/hdmi_connected", true);
    set("/return/tbc/source_valid", true);
}

// Settles the queued layout and arrow work before the picture is taken.
QWidget* settled(QWidget* w, QSize size)
{
    w->resize(size);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    // Long enough for the value flashes to come to rest.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return w;
}

QWidget* overview(QSize size, qreal u)
{
    seedStatus();
    auto* card = new SystemOverview;
    auto* page = new Backdrop(card, u);
    settled(page, size);
    // Inputs report after the tiles exist: they do not read the cache.
    auto& r = OscRegistry::instance();
    for (int n : {1, 2, 4}) {
        const QString base = QStringLiteral("/input/%1/").arg(n);
        r.dispatch(base + QStringLiteral("connected"), {true});
        r.dispatch(base + QStringLiteral("resolution"), {QStringLiteral("1920x1080")});
        r.dispatch(base + QStringLiteral("framerate"), {n == 4 ? 50.0 : 60.0});
        r.dispatch(base + QStringLiteral("bit_depth"), {n == 2 ? 10 : 8});
        r.dispatch(base + QStringLiteral("colorspace"), {QStringLiteral("YCbCr")});
        r.dispatch(base + QStringLiteral("chroma_subsampling"), {QStringLiteral("4:2:2")});
        r.dispatch(base + QStringLiteral("interlaced"), {n == 4});
    }
    return settled(page, size);
}

QWidget* syncCard(bool unlocked)
{
    auto* card = new SyncSettingsSection;
    if (unlocked) {
        card->selectSyncMode(SyncSettingsSection::kExternal);
        card->toggleGenlock();
    }
    return settled(new Backdrop(card), {520, 400});
}

} // namespace

VELTO_GALLERY_ENTRY("overview_all_arrows_1200", 1200, 520, [] { return overview({1200, 520}, 12); });
VELTO_GALLERY_ENTRY("overview_scaled_800", 800, 440, [] { return overview({800, 440}, 8); });
VELTO_GALLERY_ENTRY("sync_card_locked", 520, 400, [] { return syncCard(false); });
VELTO_GALLERY_ENTRY("sync_card_external_genlocked", 520, 400, [] { return syncCard(true); });

} // namespace gallery_overview

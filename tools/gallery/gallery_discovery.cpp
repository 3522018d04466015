// The disconnected overlay in its three views, and the connection field.
#include "tools/gallery/gallery.h"

#include "app/shell/network_connection_section.h"
#include "app/shell/disconnected_overlay.h"
#include "app/link/discovery_stand_ins.h"
#include "app/link/network.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_discovery {

namespace {

using namespace velto;
using namespace std::chrono_literals;

// Pages behind the layer, so the dimming shows; the discovery and link the
// layer follows live as long as the picture.
class Backdrop : public QWidget {
public:
    explicit Backdrop(const QList<DiscoveredService>& services, bool timedOut)
    {
        NetworkServices ns;
        // The network and the discovery get the same manual clock, so one advance() moves time for
        // both and no picture waits on real time.
        ns.clock = m_clock;
        m_network = new Network(ns, this);
        auto browser = std::make_unique<StandInServiceBrowser>();
        // The services go in before the browser is moved into the options; after the move this
        // pointer is empty and can't be used to add any.
        browser->setServices(services);
        VeltoDiscovery::Options options;
        options.browser = std::move(browser);
        options.clock = m_clock;
        options.tryDefaultHost = false;
        m_discovery = new VeltoDiscovery(m_network, std::move(options), this);
        // This has to follow the creation of the discovery: only then do the 8.1 s count as time
        // spent searching. They pass at once, before the scrim is bound.
        if (timedOut)
            m_clock->advance(8100ms);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        auto* scrim = new DisconnectedScrim;
        scrim->bindTo(m_discovery);
        l->addWidget(scrim);
    }
    // Discovery goes before the link it drives.
    ~Backdrop() override { delete m_discovery; }

    VeltoDiscovery* discovery() const { return m_discovery; }
    Network* network() const { return m_network; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x2A, 0x2A, 0x2E));
        // The opacity holds for what is drawn after it, so the ground stays opaque and just the
        // tiles are faint. Tile i sits in column i % 3 and row i / 3: i = 4 gives column 1, row 1,
        // at x 330, y 360. In a window 420 high, 60 px of that row show.
        p.setOpacity(0.4);
        for (int i = 0; i < 6; ++i)
            p.fillRect(QRect(30 + (i % 3) * 300, 30 + (i / 3) * 330, 270, 300), QColor(0x3A, 0x3A, 0x40));
    }

private:
    // Set here rather than in the constructor body, so the clock exists before the first use
    // there.
    std::shared_ptr<DiscoveryManualClock> m_clock = std::make_shared<DiscoveryManualClock>();
    Network* m_network;
    // Both objects are children of this widget, and Qt deletes children in the order they were
    // added, which would take the network first. Hence the delete in the destructor; it also
    // removes the discovery from the child list, so it isn't deleted twice.
    VeltoDiscovery* m_discovery;
};

DiscoveredService device(const QString& name, const QString& ip, int port)
{
    // The ending, with its closing dot, is the fully qualified form of a local name: "velto-stage"
    // becomes "velto-stage.local.". The address list holds a single entry.
    return DiscoveredService{name, name + QStringLiteral(".local."), port, {{false, ip}}};
}

} // namespace

VELTO_GALLERY_ENTRY("overlay_searching", 960, 640, [] { return new Backdrop({}, false); });

VELTO_GALLERY_ENTRY("overlay_picker", 960, 640, [] {
    return new Backdrop({device(QStringLiteral("velto-stage"), QStringLiteral("192.168.1.20"), 9000),
                         device(QStringLiteral("velto-booth"), QStringLiteral("192.168.1.21"), 9010)},
                        false);
});

VELTO_GALLERY_ENTRY("overlay_guide", 960, 760, [] { return new Backdrop({}, true); });

// The same scene as the entry above in a window 340 px lower, to compare how the guide fits.
VELTO_GALLERY_ENTRY("overlay_guide_short", 960, 420, [] { return new Backdrop({}, true); });

VELTO_GALLERY_ENTRY("connection_field", 220, 70, [] {
    auto* box = new QWidget;
    // Without this a plain child widget leaves its background unpainted; with it Qt fills the box
    // from the Window colour set below.
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x44));
    box->setPalette(pal);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(12, 10, 12, 10);
    auto* field = new NetworkConnectionSection;
    // QLineEdit::setText() emits textChanged but neither textEdited nor returnPressed, so nothing
    // tied to typing or Enter runs.
    field->lineEdit()->setText(QStringLiteral("192.168.2.75"));
    l->addWidget(field);
    return box;
});

} // namespace gallery_discovery

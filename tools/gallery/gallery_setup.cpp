// The Setup page with every card, the diagnostics text in its colours, and
// the Network Setup card showing its errors after an Apply.
#include "tools/gallery/gallery.h"

#include "app/link/osc_registry.h"
#include "app/pages/setup_page.h"
#include "app/system/setup/about_section.h"
#include "app/system/setup/device_diagnostics_section.h"
#include "app/system/setup/diagnostics_text_view.h"
#include "app/system/setup/licences_page.h"
#include "app/system/setup/network_field.h"
#include "app/system/setup/network_setup_section.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_setup {

namespace {

using namespace velto;

// All characters are ASCII, so the Latin-1 conversion below is exact and the text can be cut at
// any byte without splitting a character. Code 22 ends only the dim attribute, while code 0 resets
// everything.
const char* const kDiagnostics =
    "\x1B[1;36mVELTO\x1B[0m shell  uptime 3 d 04:12:55\r\n"
    "\x1B[32m[ ok ]\x1B[0m video pipeline   1920x1080 60.00p  locked\r\n"
    "\x1B[32m[ ok ]\x1B[0m genlock          component, Y/G sync present\r\n"
    "\x1B[33m[warn]\x1B[0m fan              2310 rpm \x1B[2m(target 1800)\x1B[22m\r\n"
    "\x1B[31m[fail]\x1B[0m hdmi out         no sink detected\r\n"
    "\x1B[90mtemp: core 61.5 C  board 44.0 C   flash: 3.1 / 16 MiB used\x1B[0m\r\n";

// Shows the widget for real but off screen, then runs the event loop for at least 300 ms so that
// timers and queued work can act. The attribute must be set before show(), or a window would
// appear. Each call adds that wait, so a builder that settles twice takes at least 600 ms.
void settle(QWidget* w, QSize size)
{
    w->resize(size);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWidget* setupPage(QSize size)
{
    auto* page = new SetupPage;
    // The page is shown and given event loop turns before the answer is dispatched, so its
    // diagnostics section is in place to receive it.
    settle(page, size);
    // The device's answer, in two chunks that arrive out of order.
    auto& r = OscRegistry::instance();
    const QByteArray text(kDiagnostics);
    // left(half) and mid(half) together cover each byte once, also for an odd length: 7 bytes give
    // 3 and 4. The cut ignores line ends and escape sequences, so the text has to be joined before
    // it is parsed.
    const qsizetype half = text.size() / 2;
    // The second argument is the chunk's index and the third the number of chunks; the first is
    // the same in both. Index 1, the tail, goes first.
    r.dispatch(DeviceDiagnosticsSection::kAddress, {1, 1, 2, QString::fromLatin1(text.mid(half))});
    r.dispatch(DeviceDiagnosticsSection::kAddress, {1, 0, 2, QString::fromLatin1(text.left(half))});
    settle(page, size);
    return page;
}

class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* card)
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(24, 24, 24, 24);
        l->addWidget(card);
        // The stretch takes the spare height, so the card stays at the top at its own height.
        l->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x2C, 0x2C, 0x2E));
    }
};

QWidget* networkErrors()
{
    auto* card = new NetworkSetupSection;
    // The fields hold one mistake each: a host name that starts with a hyphen, a netmask whose one
    // bits are not contiguous, and a router address with a leading zero in one part. apply() runs
    // before the card is first shown, so settling lays it out with the errors already present.
    card->setDhcp(false);
    card->hostname()->setText(QStringLiteral("-stage"));
    card->netmask()->setText(QStringLiteral("255.0.255.0"));
    card->router()->setText(QStringLiteral("192.168.02.1"));
    (void)card->apply();
    auto* w = new Backdrop(card);
    settle(w, {560, 620});
    return w;
}

// The licences page over a window, showing the licence of `package`.
QWidget* licencesPage(QSize size, const QString& package)
{
    auto* window = new QWidget;
    // The window gets its final size before the licences page opens over it.
    settle(window, size);
    LicencesPage* page = LicencesPage::open(window, AboutSection::kAppName, versionLabelFrom(QStringLiteral("1.2.3+45")),
                                            AboutSection::legalText());
    const QList<ShippedLicence>& licences = shippedLicences();
    // The index in shippedLicences() is what showEntry takes. If no package matches, the page
    // stays as it opened.
    for (int i = 0; i < licences.size(); ++i)
        if (licences[i].package == package)
            page->showEntry(i);
    settle(window, size);
    return window;
}

// A text of thousands of coloured runs on one line and many short lines
// below, scrolled into its middle, part of it selected.
QWidget* diagnosticsLongLine()
{
    auto* card = new DeviceDiagnosticsSection(false);
    auto* w = new Backdrop(card);
    settle(w, {900, 560});
    QByteArray text = "\x1B[1;36mVELTO\x1B[0m shell\r\n";
    // Colour codes cycle through 31 to 37, and each fifth run also asks for bold: k = 10 gives
    // code 34 with ";1" and the text "run10". No run resets its attributes; the reset after the
    // loop ends them and the line.
    for (int k = 0; k < 2000; ++k)
        text += "\x1B[" + QByteArray::number(31 + k % 7) + (k % 5 ? "m" : ";1m") + "run" + QByteArray::number(k) + ' ';
    text += "\x1B[0m\r\n";
    for (int k = 0; k < 40; ++k)
        text += "\x1B[90mline " + QByteArray::number(k) + "\x1B[0m \x1B[32m[ ok ]\x1B[0m\r\n";
    OscRegistry::instance().dispatch(DeviceDiagnosticsSection::kAddress, {1, 0, 1, QString::fromLatin1(text)});
    settle(w, {900, 560});
    DiagnosticsTextView* view = card->view();
    // The scroll range depends on the laid-out text, so this has to follow the settle after the
    // dispatch.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    // One and a half line heights is the middle of the second line, the long one; the move below
    // ends a line further down, so the selection crosses a line end. Both events go to the
    // viewport, where a scroll area takes its mouse input. No release follows, so the drag is
    // still held in the picture.
    const qreal y = view->lineHeight() * 1.5;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, y), QPointF(40, y), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(300, y + view->lineHeight()), QPointF(300, y), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
    settle(w, {900, 560});
    return w;
}

} // namespace

VELTO_GALLERY_ENTRY("setup_diagnostics_long_line", 900, 560, [] { return diagnosticsLongLine(); });
// The size is written twice, for the entry and for the builder, and the two must be kept equal.
VELTO_GALLERY_ENTRY("setup_page_1200x1100", 1200, 1100, [] { return setupPage({1200, 1100}); });
VELTO_GALLERY_ENTRY("setup_network_errors", 560, 620, [] { return networkErrors(); });
VELTO_GALLERY_ENTRY("licences_page_1200x800", 1200, 800, [] { return licencesPage({1200, 800}, "libqt6core6"); });
VELTO_GALLERY_ENTRY("licences_page_1400x1000_zlib", 1400, 1000,
                    [] { return licencesPage({1400, 1000}, "zlib1g"); });

} // namespace gallery_setup

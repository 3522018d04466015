// The "Diagnostics" card against the simulator: when it asks (only while
// its page is selected and the link is up: on connecting, every 10 s, on
// selecting the page), how chunks are put together (order, repeats, stale
// and new batches, blobs), the ANSI colours, and Copy.
#include "app/controls/common/app_button.h"
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/link/osc_registry.h"
#include "app/pages/setup_page.h"
#include "app/shell/my_home_page.h"
#include "app/system/setup/device_diagnostics_section.h"
#include "app/formats/diagnostics_text.h"
#include "app/system/setup/diagnostics_text_view.h"
#include "tests/support/fake_clock.h"
#include "tests/support/manual_bar_timer.h"
#include "tests/support/pointer_input.h"
#include "tests/support/registry_push.h"
#include "tests/support/sim_diagnostics.h"
#include "tests/support/simulated_device.h"
#include "tests/support/stall_watch.h"
#include "tests/support/socket_wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;
using namespace velto;
using velto::sim::SimDiagnostics;
using Fault = velto::sim::SimDiagnostics::Fault;

// Lets OscArgs travel in a QVariant, as the QList<OscArgs> column of the reassembly test needs.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(velto::OscArgs)

namespace {

// A QString, so that "a" + kEsc + "[0m" joins strings; with a plain literal in its place the +
// would not compile.
const QString kEsc = QStringLiteral("\x1B");

// The card alone in a window, with the simulator answering its requests. The device has to be
// declared first, because the handlers are installed on its simulator while the members are
// initialised.
struct Bench {
    test::SimulatedDevice device{{.time = test::SimulatedDevice::FakeTime::Kept}};
    SimDiagnostics* diagnostics = sim::installDiagnosticsHandlers(device.sim);
    DeviceDiagnosticsSection* card = nullptr;

    // The link comes up before the card is made, so an active card finds it ready and asks without
    // being told. What the simulator shall answer therefore has to be set before this call. Gives
    // false when the link or the window fails.
    bool start(bool active, bool connected = true)
    {
        if (connected && !device.connect())
            return false;
        QVBoxLayout* column = device.showColumn({800, 600});
        card = new DeviceDiagnosticsSection(active);
        // Set before the card goes into the window, so that the ten-second poll follows the fake
        // clock and not real time.
        card->setClock(device.clock);
        column->addWidget(card);
        QCoreApplication::processEvents();
        return QTest::qWaitForWindowExposed(&device.root);
    }
    // Counts what has arrived at the simulator since the start, not what the card has sent, so a
    // test must wait or settle before it reads the number.
    int requests() const { return int(device.sim.receivedOn(DeviceDiagnosticsSection::kAddress).size()); }
    // Lets everything queued so far reach the simulator and its answers
    // come back.
    void settle()
    {
        QCoreApplication::processEvents();
        // Without a link a round trip could not finish, so only the queued events are run then. A
        // failing QVERIFY leaves just this helper: the test is marked as failed but goes on.
        if (device.network.isConnected())
            QVERIFY(test::roundTrip(device.sim, device.network));
    }
    // Compares with the raw text, colour sequences and line ends included; what the user sees is
    // in view()->plainText().
    bool waitForText(const QString& text)
    {
        return test::waitOnSocket([&] { return card->text() == text; });
    }
};

// The Setup page as the shell shows it, selected, with its diagnostics card.
struct ShellBench {
    // Unlike Bench this installs no diagnostics handlers. The tests push the chunks themselves,
    // with sequence numbers of their own choice.
    test::SimulatedDevice device;
    DeviceDiagnosticsSection* card = nullptr;

    // The other way round from Bench: the page is on screen and selected before the link comes up.
    bool start()
    {
        device.root.resize(1200, 800);
        auto* home = new MyHomePage(&device.root);
        device.root.setContent(home);
        device.root.show();
        if (!QTest::qWaitForWindowExposed(&device.root))
            return false;
        // Page 6 has to be the Setup page, since the cast below depends on it. A change in the
        // order of the pages must be followed here.
        home->select(6);
        card = qobject_cast<SetupPage*>(home->page(6))->diagnostics();
        return device.connect();
    }
    // Sends a text in chunks of `chunk` characters, a few datagrams at a
    // time so that loopback loses none.
    bool send(int sequence, const QByteArray& text, int chunk)
    {
        // Rounds up: 15000 bytes in chunks of 1024 make 15, the last one with the remaining 664
        // bytes. An empty text gives 0 chunks and sends nothing.
        const int count = int((text.size() + chunk - 1) / chunk);
        for (int i = 0; i < count; ++i) {
            device.sim.push(DeviceDiagnosticsSection::kAddress,
                            {sequence, i, count, QString::fromLatin1(text.mid(qsizetype(i) * chunk, chunk))});
            // Waits after every eighth chunk. Those behind the last full eight are not waited for,
            // so the caller must still wait for the text itself to appear.
            if ((i + 1) % 8 == 0 && !test::roundTrip(device.sim, device.network))
                return false;
        }
        return true;
    }
};

// Runs of one coloured word each, in exactly `lines` lines and `size` bytes.
QByteArray colouredRuns(qsizetype size, int lines)
{
    QByteArray text;
    text.reserve(size);
    // The budget of one line in bytes, for instance 64 when 4 MiB are spread over 65,536 lines.
    const qsizetype perLine = size / lines;
    // A run is at most 9 bytes; a line ends in a reset and a line break.
    constexpr qsizetype kRun = 9;
    constexpr qsizetype kEnd = 6;
    for (int line = 0; line < lines; ++line) {
        // Room for one more run and the line's end is held back. The loop stops at the first size
        // at or past this mark, so a last run of 9 bytes and the 6 of the ending still stay within
        // the line's budget. With 64 a line the first mark is 49.
        const qsizetype end = (line + 1) * perLine - kEnd - kRun;
        // Colours go round 31 to 37 and every fifth run also sets bold: run 0 is ESC[31;1mw0 and
        // run 1 is ESC[32mw1. The bold form is the longest, at 9 bytes.
        for (int k = 0; text.size() < end; ++k)
            text += "\x1B[" + QByteArray::number(31 + k % 7) + (k % 5 ? "m" : ";1m") + "w" + QByteArray::number(k % 10);
        text += "\x1B[0m";
        if (line + 1 < lines)
            text += "\r\n";
    }
    // Fills up to the exact size. The marks above keep the text from growing past it, so this
    // count cannot be negative.
    text += QByteArray(size - text.size(), 'w');
    return text;
}

// Whether anything but the background shows in the view's cells.
bool paintsText(DiagnosticsTextView* view)
{
    // The view is drawn onto black without its window background. Green above 80 counts as text, a
    // limit that even the red passes (#e06c75 has a green of 108). A new text colour with less
    // green would go unseen here.
    QImage image(view->viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    view->viewport()->render(&image, {}, {}, QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(image.pixel(x, y)) > 80)
                return true;
    return false;
}

// One string to compare per text: runs as "text|#aarrggbb|weight", joined by " / ", and an empty
// string for no runs. The colour is read with its alpha, because that is where dimming shows.
QString runsText(const QList<diag::AnsiRun>& runs)
{
    QStringList out;
    for (const auto& r : runs)
        out << QStringLiteral("%1|%2|%3").arg(r.text, QColor::fromRgba(r.color).name(QColor::HexArgb)).arg(r.weight);
    return out.join(QStringLiteral(" / "));
}

} // namespace

class DeviceDiagnosticsTest : public QObject {
    Q_OBJECT
private slots:
    // Empties the process-wide registry before each test and data row, so that no address or value
    // is carried over.
    void init() { OscRegistry::instance().resetForTesting(); }

    void ansiRuns_data();
    void ansiRuns();
    void copyStripsEscapes_data();
    void copyStripsEscapes();
    void reassembly_data();
    void reassembly();
    void chunksFromTheDevice_data();
    void chunksFromTheDevice();
    void asksOnlyWhileSelected();
    void pollsEveryTenSeconds();
    void lateAndMissingAnswers();
    void reconnectionStartsCountingAgain();
    void copyPutsPlainTextOnTheClipboard();
    void largeTextsKeepTheWindowTurning_data();
    void largeTextsKeepTheWindowTurning();
    void repeatedChunksShowTheNewestText();
    void dragSelectsAndCopies();
};

void DeviceDiagnosticsTest::ansiRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("runs");
    const QString base = QStringLiteral("#ffcbcdd3");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain") << "ok" << "ok|" + base + "|400";
    // Adjacent text in one style forms one run. The reset brings back both the base colour and
    // weight 400.
    QTest::newRow("bold red between plain") << "a" + kEsc + "[1;31mb" + kEsc + "[0mc"
                                            << "a|" + base + "|400 / b|#ffe06c75|700 / c|" + base + "|400";
    // Dim touches just the alpha: 60 % of 255 is 153, or 99 in hex. The colour itself stays, so 22
    // can bring back the full green.
    QTest::newRow("dim keeps colour at 60 %") << kEsc + "[32mg" + kEsc + "[2md" + kEsc + "[22me"
                                              << "g|#ff98c379|400 / d|#9998c379|400 / e|#ff98c379|400";
    QTest::newRow("22 ends bold and dim") << kEsc + "[1;2mx" + kEsc + "[22my"
                                          << "x|#99cbcdd3|700 / y|" + base + "|400";
    QTest::newRow("ESC[m resets") << kEsc + "[1;33mx" + kEsc + "[my" << "x|#ffe5c07b|700 / y|" + base + "|400";
    // The parts are worked through from left to right and an empty one counts as a reset. The bold
    // from the 1 is gone by the time 31 sets the red, hence weight 400.
    QTest::newRow("empty part resets between") << kEsc + "[1;;31mx" << "x|#ffe06c75|400";
    QTest::newRow("bright") << kEsc + "[94mx" + kEsc + "[39my" << "x|#ff7cc2ff|400 / y|" + base + "|400";
    // The parts are not read as one 256-colour sequence but one by one. None of 38, 5 and 196
    // means anything here, while the 31 in the next row is taken for plain red.
    QTest::newRow("256-colour index ignored") << kEsc + "[38;5;196mx" << "x|" + base + "|400";
    QTest::newRow("256-colour part in range") << kEsc + "[38;5;31mx" << "x|#ffe06c75|400";
    QTest::newRow("carriage returns dropped") << "a\r\nb" << "a\nb|" + base + "|400";
    // The parser takes out just the sequences ending in m, so this one stays in the text shown.
    // stripAnsi() does remove it, as the copy test below expects.
    QTest::newRow("other escapes stay") << kEsc + "[2Kx" << kEsc + "[2Kx|" + base + "|400";
}

void DeviceDiagnosticsTest::ansiRuns()
{
    QFETCH(QString, text);
    QFETCH(QString, runs);
    QCOMPARE(runsText(diag::parseAnsi(text)), runs);
}

void DeviceDiagnosticsTest::copyStripsEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("copied");
    // Copying is stricter than showing: sequences with other final letters (K, A, H) go as well,
    // and so does the carriage return, while the line feed stays.
    QTest::newRow("colours") << "a" + kEsc + "[1;31mb" + kEsc + "[0m" << "ab";
    QTest::newRow("erase line") << kEsc + "[2Kline\r\n" << "line\n";
    QTest::newRow("cursor moves") << kEsc + "[10Ax" + kEsc + "[H" << "x";
}

void DeviceDiagnosticsTest::copyStripsEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, copied);
    QCOMPARE(diag::stripAnsi(text), copied);
}

void DeviceDiagnosticsTest::reassembly_data()
{
    QTest::addColumn<QList<OscArgs>>("replies");
    QTest::addColumn<QStringList>("texts");  // each complete text, in order
    // The arguments in wire order: sequence, index, count, data. They are OscArg and not int so
    // that rows can put reals and strings in the places of numbers.
    auto r = [](OscArg s, OscArg i, OscArg n, OscArg d) { return OscArgs{s, i, n, d}; };
    QTest::newRow("1 then 0 of seq 7") << QList<OscArgs>{r(7, 1, 2, "b"), r(7, 0, 2, "a")} << QStringList{"ab"};
    QTest::newRow("stale 6 after 7") << QList<OscArgs>{r(7, 0, 1, "new"), r(6, 0, 1, "old")} << QStringList{"new"};
    // How far back a sequence lies decides: 5 is 15 below 20 and counts as late, 4 is 16 below and
    // counts as a device that started again.
    QTest::newRow("5 stale at 20, 4 starts anew")
        << QList<OscArgs>{r(20, 0, 1, "x"), r(5, 0, 1, "y"), r(4, 0, 1, "z")} << QStringList{"x", "z"};
    // The first chunk of 8 throws away the half of 7. The missing half of 7 then arrives too late,
    // and 8 is completed in reverse order.
    QTest::newRow("8 drops incomplete 7")
        << QList<OscArgs>{r(7, 0, 2, "a"), r(8, 1, 2, "d"), r(7, 1, 2, "b"), r(8, 0, 2, "c")} << QStringList{"cd"};
    // A batch stays open after it is complete, so a repeated chunk gives a second complete text,
    // with only that slot changed.
    QTest::newRow("a repeat replaces its slot")
        << QList<OscArgs>{r(3, 0, 2, "a"), r(3, 1, 2, "b"), r(3, 1, 2, "B")} << QStringList{"ab", "aB"};
    QTest::newRow("three arguments ignored") << QList<OscArgs>{OscArgs{1, 0, 1}} << QStringList{};
    QTest::newRow("count 0 ignored") << QList<OscArgs>{r(1, 0, 0, "a")} << QStringList{};
    QTest::newRow("index = count ignored") << QList<OscArgs>{r(1, 1, 1, "a")} << QStringList{};
    QTest::newRow("negative index ignored") << QList<OscArgs>{r(1, -1, 1, "a")} << QStringList{};
    // The count comes from the wire and has an upper limit; without one, a single message could
    // ask for two billion slots.
    QTest::newRow("huge count ignored") << QList<OscArgs>{r(1, 0, 2000000000, "a")} << QStringList{};
    // 2.9, 1.5 and 2.2 become 2, 1 and 2, so this chunk belongs to the same batch as the whole
    // numbers that follow it.
    QTest::newRow("reals count by their integer part")
        << QList<OscArgs>{r(2.9, 1.5, 2.2, "b"), r(2, 0, 2, "a")} << QStringList{"ab"};
    QTest::newRow("string index counts as -1") << QList<OscArgs>{r(1, "0", 1, "a")} << QStringList{};
    QTest::newRow("other data as text") << QList<OscArgs>{r(1, 0, 1, 42)} << QStringList{"42"};
    QTest::newRow("NUL dropped from a string") << QList<OscArgs>{r(1, 0, 1, QString(QStringLiteral("a") + QChar(0) + u'b'))}
                                               << QStringList{"ab"};
}

void DeviceDiagnosticsTest::reassembly()
{
    QFETCH(QList<OscArgs>, replies);
    QFETCH(QStringList, texts);
    diag::ChunkAssembler chunks;
    QStringList got;
    for (const OscArgs& args : replies)
        if (chunks.accept(args))
            got << chunks.joined();
    QCOMPARE(got, texts);
}

void DeviceDiagnosticsTest::chunksFromTheDevice_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("blobs");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("shown");
    // Cut into pieces of 5, the second piece is "OK" with ESC[0 and the closing m falls into the
    // third. Sequences may therefore be split, and the chunks have to be joined before colours are
    // read.
    const QByteArray text = QByteArrayLiteral("\x1B[32mOK\x1B[0m temp 41 C\r\nfan 1200 rpm\n");
    const QString plain = QString::fromLatin1(text);
    QTest::newRow("one chunk") << text << 200 << false << int(Fault::none) << plain;
    QTest::newRow("small chunks reversed") << text << 5 << false << int(Fault::reversed) << plain;
    QTest::newRow("every chunk twice") << text << 7 << false << int(Fault::duplicated) << plain;
    // The length is given because the NUL would otherwise end the array after the "a".
    QTest::newRow("blob: NUL dropped, high bytes as Latin-1")
        << QByteArray("a\0b\xE9\xFF", 5) << 2 << true << int(Fault::none) << QStringLiteral("ab\u00E9\u00FF");
    QTest::newRow("short replies ignored") << text << 8 << false << int(Fault::shortReply) << QString();
}

void DeviceDiagnosticsTest::chunksFromTheDevice()
{
    QFETCH(QByteArray, text);
    QFETCH(int, chunk);
    QFETCH(bool, blobs);
    QFETCH(int, fault);
    QFETCH(QString, shown);
    Bench b;
    // The answers are set up before start(), because the active card sends its first request while
    // it is being shown.
    b.diagnostics->setText(text);
    b.diagnostics->setChunkSize(chunk);
    b.diagnostics->setAsBlobs(blobs);
    b.diagnostics->setFault(Fault(fault));
    QVERIFY(b.start(true));
    QVERIFY(test::waitOnSocket([&] { return b.requests() == 1; }));
    // An empty text here means that the replies must be ignored. settle() lets them arrive first,
    // or the check would pass before there was anything to ignore.
    if (shown.isEmpty()) {
        b.settle();
        QCOMPARE(b.card->text(), QString());
        QVERIFY(b.card->waitingLabel()->isVisible());
        QVERIFY(!b.card->copyButton()->hasAction());
        return;
    }
    QVERIFY(b.waitForText(shown));
    QVERIFY(b.card->view()->isVisible());
    QVERIFY(b.card->copyButton()->hasAction());
    // Shown without "\r" and without the colour sequences, as plain text.
    QCOMPARE(b.card->view()->plainText(), diag::stripAnsi(shown));
}

void DeviceDiagnosticsTest::asksOnlyWhileSelected()
{
    Bench b;
    QVERIFY(b.start(false));
    b.settle();
    // A full poll period while not selected, so that a poll which failed to look at the selection
    // would be counted.
    b.device.clock->advance(10s);
    b.settle();
    QCOMPARE(b.requests(), 0);
    // Selecting the page asks at once; selecting it again while selected does not.
    b.card->setActive(true);
    QVERIFY(test::waitOnSocket([&] { return b.requests() == 1; }));
    b.card->setActive(true);
    b.settle();
    QCOMPARE(b.requests(), 1);
    // Without a link nothing goes out, selected or not.
    b.device.network.disconnect();
    // Off and on again is what asks at once while the link is up, so the unchanged count is due to
    // the missing link alone.
    b.card->setActive(false);
    b.card->setActive(true);
    b.settle();
    QCOMPARE(b.requests(), 1);
}

void DeviceDiagnosticsTest::pollsEveryTenSeconds()
{
    Bench b;
    QVERIFY(b.start(true));
    QVERIFY(test::waitOnSocket([&] { return b.requests() == 1; }));
    // One millisecond short of the period, then the rest: the poll may come neither early nor
    // late.
    b.device.clock->advance(9999ms);
    b.settle();
    QCOMPARE(b.requests(), 1);
    b.device.clock->advance(1ms);
    QVERIFY(test::waitOnSocket([&] { return b.requests() == 2; }));
    b.device.clock->advance(10s);
    QVERIFY(test::waitOnSocket([&] { return b.requests() == 3; }));
    // The timer runs on while the page is away, but asks nothing.
    b.card->setActive(false);
    // Long enough for two polls, which would make the count 5 if the card still asked.
    b.device.clock->advance(20s);
    b.settle();
    QCOMPARE(b.requests(), 3);
}

void DeviceDiagnosticsTest::lateAndMissingAnswers()
{
    Bench b;
    b.diagnostics->setText("first");
    // The first request gets no answer at all, so the card must go on showing its waiting text.
    b.diagnostics->setFault(Fault::never);
    QVERIFY(b.start(true));
    QVERIFY(test::waitOnSocket([&] { return b.requests() == 1; }));
    b.settle();
    QCOMPARE(b.card->waitingLabel()->text(), DeviceDiagnosticsSection::kWaiting);
    QVERIFY(b.card->waitingLabel()->isVisible());
    // The next poll's answer comes late, after the one after it.
    b.diagnostics->setFault(Fault::late);
    b.device.clock->advance(10s);
    // The answer has to be in the simulator's hands before the fault is lifted; otherwise it could
    // be sent at once and would no longer be late.
    QVERIFY(test::waitOnSocket([&] { return b.diagnostics->held() == 1; }));
    b.diagnostics->setFault(Fault::none);
    b.diagnostics->setText("second");
    b.device.clock->advance(10s);
    QVERIFY(b.waitForText(QStringLiteral("second")));
    // The late answer (sequence 1, below 2) is stale.
    b.diagnostics->releaseHeld();
    // Lets the released answer reach the card before the text is compared, since an unchanged text
    // would prove nothing while it is still under way.
    b.settle();
    QCOMPARE(b.card->text(), QStringLiteral("second"));
}

void DeviceDiagnosticsTest::reconnectionStartsCountingAgain()
{
    Bench b;
    // Starting at 9 matters: after that, 0 is close enough behind to count as late (a restart is
    // recognised from 16 below). "after" can appear only if the new connection makes the card
    // forget the old sequence.
    b.diagnostics->setNextSequence(9);
    b.diagnostics->setText("before");
    QVERIFY(b.start(true));
    QVERIFY(b.waitForText(QStringLiteral("before")));
    b.device.network.disconnect();
    QVERIFY(test::waitOnSocket([&] { return !b.device.network.isConnected(); }));
    // A device that rebooted counts from 0 again.
    b.diagnostics->setNextSequence(0);
    b.diagnostics->setText("after");
    QVERIFY(QCoro::waitFor(b.device.network.connect(QStringLiteral("127.0.0.1"), b.device.sim.port())).ok());
    QVERIFY(test::waitOnSocket([&] { return b.device.network.isConnected(); }));
    QVERIFY(b.waitForText(QStringLiteral("after")));
    // One request for each connection. The clock has not been moved, so no poll is among them.
    QCOMPARE(b.requests(), 2);
}

void DeviceDiagnosticsTest::copyPutsPlainTextOnTheClipboard()
{
    Bench b;
    // Holds a sequence that is not a colour, so the clipboard shows that copying uses the strict
    // stripping and not the text as displayed.
    b.diagnostics->setText("\x1B[1;31mhot\x1B[0m\r\n\x1B[2Kline");
    QVERIFY(b.start(true));
    // Put in place before the click, so that the bar's timer is recorded and does not run. The
    // test can then look at the bar without racing its end.
    auto bars = test::ManualBarTimer::install(BottomBarHost::of(b.card));
    QVERIFY(test::waitOnSocket([&] { return !b.card->text().isEmpty(); }));
    QTest::mouseClick(b.card->copyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hot\nline"));
    AppAlertBar* bar = BottomBarHost::of(b.card)->currentBar();
    QVERIFY(bar);
    QCOMPARE(bar->message(), QStringLiteral("Diagnostics copied to clipboard"));
    // Exactly one bar was started, for 2000 ms.
    QCOMPARE(bars->starts, QList<int>{2000});
}

void DeviceDiagnosticsTest::largeTextsKeepTheWindowTurning_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("chunk");
    QTest::newRow("1,000 runs on one line, 15 KB") << qsizetype(15000) << 1 << 1024;
    QTest::newRow("2,000 runs in one datagram, 30 KB") << qsizetype(30000) << 1 << 30000;
    // 4 MiB in chunks of 16384 are 256 datagrams, so send() ends on a round trip. A single line is
    // the hard case for the width, the 65,536 lines below for the height.
    QTest::newRow("4 MiB on one line") << diag::kMaxTextChars << 1 << 16384;
    QTest::newRow("4 MiB in 65,536 lines") << diag::kMaxTextChars << 65536 << 16384;
}

void DeviceDiagnosticsTest::largeTextsKeepTheWindowTurning()
{
    QFETCH(qsizetype, size);
    QFETCH(int, lines);
    QFETCH(int, chunk);
    ShellBench b;
    QVERIFY(b.start());
    const QByteArray text = colouredRuns(size, lines);
    QCOMPARE(text.size(), size);
    // Watching starts before the first chunk, so receiving and joining are measured as well as
    // layout and painting.
    test::StallWatch stalls;
    QVERIFY(b.send(50, text, chunk));
    const QString shown = QString::fromLatin1(text);
    // Waits on the size alone, because comparing 4 MiB at every turn would itself load the loop.
    // The full comparison follows once.
    QVERIFY(QTest::qWaitFor([&] { return b.card->text().size() == shown.size(); }, 20000));
    QCOMPARE(b.card->text(), shown);
    QCOMPARE(b.card->view()->plainText(), diag::stripAnsi(shown));
    // The view reads a long text over several turns.
    QTRY_COMPARE_WITH_TIMEOUT(b.card->view()->styled().lineCount(), lines, 20000);
    // Seen at its start and at its far end.
    DiagnosticsTextView* view = b.card->view();
    // Checked at both ends because a view that draws just the part in sight could be right at the
    // start and blank after scrolling.
    QVERIFY(paintsText(view));
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    // One long line scrolls across, many short ones down.
    QVERIFY(lines == 1 ? view->horizontalScrollBar()->maximum() > 0 : view->verticalScrollBar()->maximum() > 0);
    QVERIFY(paintsText(view));
    // A text laid out run by run held the loop for seconds (20 s for 2,000
    // runs); here no turn may come near that, sanitizers and all.
    QVERIFY2(stalls.longestMs() < 5000, qPrintable(QString::number(stalls.longestMs())));
}

void DeviceDiagnosticsTest::repeatedChunksShowTheNewestText()
{
    // A device that repeats one chunk of a complete batch as fast as it can:
    // each repeat replaces the slot, and what shows at the end is the batch
    // with the last repeat in it.
    ShellBench b;
    QVERIFY(b.start());
    const QByteArray head = colouredRuns(180000, 1);
    // 180000 bytes in chunks of 60000 fill three datagrams exactly, which leaves "tail" alone in
    // the fourth. The loop below can therefore replace it as index 3 of 4.
    QVERIFY(b.send(60, head + "tail", 60000));
    QVERIFY(QTest::qWaitFor([&] { return b.card->text().endsWith(QStringLiteral("tail")); }, test::kSocketWaitMs));
    test::StallWatch stalls;
    for (int k = 0; k < 400; ++k) {
        b.device.sim.push(DeviceDiagnosticsSection::kAddress, {60, 3, 4, QStringLiteral("tail %1").arg(k)});
        // The last push, number 399, falls on a round trip too (399 % 16 is 15), so none is left
        // unconfirmed.
        if (k % 16 == 15)
            QVERIFY(test::roundTrip(b.device.sim, b.device.network));
    }
    QVERIFY(QTest::qWaitFor([&] { return b.card->text().endsWith(QStringLiteral("tail 399")); }, test::kSocketWaitMs));
    // The three chunks that were not repeated must still be there unchanged.
    QVERIFY(b.card->text().startsWith(QString::fromLatin1(head)));
    QVERIFY2(stalls.longestMs() < 5000, qPrintable(QString::number(stalls.longestMs())));
}

void DeviceDiagnosticsTest::dragSelectsAndCopies()
{
    Bench b;
    b.diagnostics->setText("\x1B[31mfirst line\x1B[0m\r\nsecond line\n");
    QVERIFY(b.start(true));
    QVERIFY(test::waitOnSocket([&] { return !b.card->text().isEmpty(); }));
    DiagnosticsTextView* view = b.card->view();
    // Positions are counted in the view's own cells and lines, so the test does not depend on the
    // font. Columns count visible characters, without the colour sequences.
    const qreal cell = view->cellWidth();
    const qreal line = view->lineHeight();
    // From "line" on the first line to after "second".
    test::sendMouse(view->viewport(), QEvent::MouseButtonPress, {6 * cell + 1, line / 2});
    // A stop on the way, at column 3 of the second line. The selection has to follow the pointer
    // to its last position and not stay at the first move.
    test::sendMouse(view->viewport(), QEvent::MouseMove, {3 * cell, line * 1.5});
    test::sendMouse(view->viewport(), QEvent::MouseMove, {6 * cell + 1, line * 1.5});
    test::sendMouse(view->viewport(), QEvent::MouseButtonRelease, {6 * cell + 1, line * 1.5});
    QCOMPARE(view->selectedText(), QStringLiteral("line\nsecond"));
    // The key sequences below go to the view itself, so it needs the focus first.
    view->setFocus();
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line\nsecond"));
    QTest::keySequence(view, QKeySequence::SelectAll);
    // The final line break belongs to the text, and the "\r\n" from the device has become a plain
    // "\n".
    QCOMPARE(view->selectedText(), QStringLiteral("first line\nsecond line\n"));
}

QTEST_MAIN(DeviceDiagnosticsTest)
#include "tst_device_diagnostics.moc"

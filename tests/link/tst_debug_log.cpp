// The console under a flood from the device, over real UDP against the
// simulator: of each kind of line the first few are printed, the rest are
// counted and the count is printed once the window closes; a new window
// prints again.
#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_device.h"

#include <QCoreApplication>
#include <QTest>

using namespace std::chrono_literals;
using namespace velto;
using velto::test::ConsoleCapture;

namespace {

void pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A link on a fake clock with real sockets; the console's windows run on
// the same clock.
struct Connected : velto::test::SimulatedLink {
    Connected()
        : SimulatedLink({.time = FakeTime::Link, .autoReconnect = false})
    {
    }

    int markers = 0;
    OscListener marker{[this](const OscArgs&) { ++markers; }};

    ~Connected() { OscRegistry::instance().unregisterListener(QStringLiteral("/marker"), marker); }

    bool start()
    {
        if (!connect())
            return false;
        clock->advance(1s);
        pump();
        setDebugLogClock(clock);
        auto& registry = OscRegistry::instance();
        registry.registerAddress(QStringLiteral("/marker"));
        registry.registerListener(QStringLiteral("/marker"), marker);
        return network.isConnected();
    }

    // Sends `datagrams` and then a marker, and runs the link until the
    // marker is heard: loopback keeps the order, so all before it is read.
    // Sent in small runs, so that none is lost to a full receive buffer.
    bool deliver(const QList<QByteArray>& datagrams)
    {
        constexpr qsizetype kRun = 50;
        for (qsizetype from = 0; from < datagrams.size(); from += kRun) {
            if (!deliverRun(datagrams.mid(from, kRun)))
                return false;
        }
        return datagrams.isEmpty() ? deliverRun({}) : true;
    }

    bool deliverRun(const QList<QByteArray>& datagrams)
    {
        for (const QByteArray& d : datagrams)
            sim.sendRaw(QHostAddress::LocalHost, network.localPort(), d);
        const int before = markers;
        sim.sendTo(QHostAddress::LocalHost, network.localPort(), QStringLiteral("/marker"), {1});
        for (int i = 0; i < 2000 && markers == before; ++i) {
            clock->advance(1ms);
            pump();
            if (QTest::qWaitFor([&] { return markers > before; }, 1))
                break;
        }
        return markers > before;
    }
};

QByteArray unknownAddress(int i)
{
    return sim::encodeWithLiblo(QStringLiteral("/nobody/%1").arg(i), {i});
}

QByteArray unparseable(int i)
{
    // An address with a "*" does not decode.
    return sim::encodeWithLiblo(QStringLiteral("/bad*%1").arg(i), {i});
}

QByteArray badBundleElement(int)
{
    // "nope" has no leading "/".
    return sim::bundleOf({QByteArray("nope\0\0\0\0", 8)});
}

enum Flood { unknownAddresses, unparseablePackets, badBundleElements };

QByteArray floodDatagram(int flood, int i)
{
    switch (flood) {
    case unknownAddresses: return unknownAddress(i);
    case unparseablePackets: return unparseable(i);
    default: return badBundleElement(i);
    }
}

} // namespace

class DebugLogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }
    void cleanup() { resetDebugLogForTesting(); }

    void floodIsCutAndCounted_data();
    void floodIsCutAndCounted();
    void otherLinesStillPrint();
};

void DebugLogTest::floodIsCutAndCounted_data()
{
    QTest::addColumn<int>("flood");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("sent");
    const QString unhandled = QStringLiteral("OSC dispatch key:\"/nobody/");
    QTest::newRow("5 unknown addresses: all printed") << int(unknownAddresses) << unhandled << 5;
    QTest::newRow("20 unknown addresses: all printed") << int(unknownAddresses) << unhandled << kRepeatBurst;
    QTest::newRow("21 unknown addresses: one counted") << int(unknownAddresses) << unhandled << kRepeatBurst + 1;
    QTest::newRow("600 unknown addresses") << int(unknownAddresses) << unhandled << 600;
    QTest::newRow("300 packets that do not parse")
        << int(unparseablePackets) << QStringLiteral("Error parsing packet (") << 300;
    QTest::newRow("300 bad bundle elements")
        << int(badBundleElements) << QStringLiteral("Bundle element parse error: ") << 300;
}

void DebugLogTest::floodIsCutAndCounted()
{
    QFETCH(int, flood);
    QFETCH(QString, prefix);
    QFETCH(int, sent);

    Connected link;
    QVERIFY(link.start());
    ConsoleCapture console;
    QList<QByteArray> datagrams;
    for (int i = 0; i < sent; ++i)
        datagrams << floodDatagram(flood, i);
    QVERIFY(link.deliver(datagrams));

    const int shown = std::min(sent, kRepeatBurst);
    QCOMPARE(console.count(prefix), shown);
    // The first lines are the first messages, as they came.
    QVERIFY2(console.lines.first().startsWith(prefix), qPrintable(console.lines.first()));
    QCOMPARE(console.count(QString()), shown);

    // The window closes on its own: the count follows, once.
    link.clock->advance(kRepeatWindow);
    pump();
    const QString summary = QStringLiteral(" more lines like it in the last 10 s");
    const auto summaries = console.lines.filter(summary);
    if (sent > kRepeatBurst) {
        QCOMPARE(summaries.size(), 1);
        QVERIFY2(summaries.first().endsWith(QStringLiteral(": %1").arg(sent - kRepeatBurst) + summary),
                 qPrintable(summaries.first()));
    } else {
        QCOMPARE(summaries.size(), 0);
    }
    link.clock->advance(kRepeatWindow);
    pump();
    QCOMPARE(console.lines.filter(summary).size(), summaries.size());

    // A new window prints again.
    QVERIFY(link.deliver({floodDatagram(flood, sent)}));
    // The count line may start as its kind's lines do.
    const int countLines = int(console.lines.filter(summary).filter(prefix).size());
    QCOMPARE(console.count(prefix), shown + 1 + countLines);
    QVERIFY(link.network.isConnected());
}

void DebugLogTest::otherLinesStillPrint()
{
    Connected link;
    QVERIFY(link.start());
    ConsoleCapture console;
    QList<QByteArray> flood;
    for (int i = 0; i < 200; ++i)
        flood << unknownAddress(i);
    QVERIFY(link.deliver(flood));
    // One kind's flood leaves the others their own lines.
    QVERIFY(link.deliver({unparseable(0)}));
    QCOMPARE(console.count(QStringLiteral("Error parsing packet (")), 1);
    debugPrint(QStringLiteral("Not connected"));
    QCOMPARE(console.lines.last(), QStringLiteral("Not connected"));
}

QTEST_MAIN(DebugLogTest)
#include "tst_debug_log.moc"

// The connection watch over real UDP to the simulator: a call on each
// connection of the link found above its widget, one for a link met
// already up, and none once it is gone.
#include "app/link/connection_watch.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velto;

namespace {

// A watch on a widget under the fixture's root, writing down each call.
struct Watched {
    test::SimulatedDevice device;
    QWidget* owner = nullptr;
    QStringList calls;
    std::unique_ptr<ConnectionWatch> watch;

    bool start(bool connectFirst)
    {
        if (connectFirst && !device.connect())
            return false;
        QVBoxLayout* column = device.showColumn({300, 200});
        owner = new QWidget;
        column->addWidget(owner);
        watch = std::make_unique<ConnectionWatch>(
            owner, ConnectionWatch::Handlers{
                       .connected = [this] { calls << QStringLiteral("connected"); },
                       .changed = [this] { calls << QString::fromLatin1(device.network.isConnected() ? "up" : "down"); },
                       .attached = [this](Network* n) { calls << QString::fromLatin1(n ? "attached" : "none"); },
                   });
        watch->attach();
        return QTest::qWaitForWindowExposed(&device.root);
    }
};

} // namespace

class ConnectionWatchTest : public QObject {
    Q_OBJECT
private slots:
    void callsOnEachConnection_data();
    void callsOnEachConnection();
    void nothingAfterItWent();
    void findsNothingOutsideARoot();
};

void ConnectionWatchTest::callsOnEachConnection_data()
{
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<int>("connections");
    QTest::newRow("link down when found: both connections") << false << 2;
    QTest::newRow("link up when found: that meeting, then the next one") << true << 2;
}

void ConnectionWatchTest::callsOnEachConnection()
{
    QFETCH(bool, connectFirst);
    QFETCH(int, connections);
    Watched b;
    QVERIFY(b.start(connectFirst));
    QCOMPARE(b.watch->get(), &b.device.network);
    QCOMPARE(b.calls.value(0), QStringLiteral("attached"));
    if (!connectFirst)
        QVERIFY(b.device.connect());
    QVERIFY(b.device.reconnect());
    QCOMPARE(b.calls.count(QStringLiteral("connected")), connections);
    // A link met up is told right after it is attached; each later
    // connection before the change that brought it.
    for (qsizetype i = 0; i < b.calls.size(); ++i) {
        if (b.calls[i] != QStringLiteral("connected"))
            continue;
        if (b.calls.value(i - 1) == QStringLiteral("attached"))
            QCOMPARE(i, qsizetype(1));
        else
            QCOMPARE(b.calls.value(i + 1), QStringLiteral("up"));
    }
    // Looking again at the same link changes nothing.
    const QStringList before = b.calls;
    b.watch->attach();
    QCOMPARE(b.calls, before);
}

void ConnectionWatchTest::nothingAfterItWent()
{
    Watched b;
    QVERIFY(b.start(false));
    b.watch.reset();
    b.calls.clear();
    QVERIFY(b.device.connect());
    QVERIFY(b.device.reconnect());
    QVERIFY(b.calls.isEmpty());
}

void ConnectionWatchTest::findsNothingOutsideARoot()
{
    QWidget alone;
    int calls = 0;
    ConnectionWatch watch(&alone, {.attached = [&](Network*) { ++calls; }});
    watch.attach();
    QVERIFY(!watch.get());
    QVERIFY(!watch);
    QCOMPARE(calls, 0);  // still none, so nothing changed
}

QTEST_MAIN(ConnectionWatchTest)
#include "tst_connection_watch.moc"

/*
 * Checks how a control in a widget tree gets its OSC address from the path segments above it, and
 * how values then pass between it and the registry. Probe records what its binding's callback is
 * handed, and probeUnder() places it below a chain of OscPathSegment widgets. Most tests then call
 * bindTree() on the root, which binds at once instead of at the event loop's next turn, and look
 * at the probe, the registry or the captured log rows. The registry is shared by the whole
 * process, so init() resets it before each test.
 */
#include "app/shell/app_root.h"
#include "app/link/network.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_widget_binding.h"
#include "tests/support/log_capture.h"

#include <QTest>

#include <memory>

using namespace velto;
using velto::test::LogCapture;

namespace {

// A control that shows the last value it was handed.
class Probe : public QWidget {
public:
    explicit Probe(QWidget* parent = nullptr, bool bindEnabled = true)
        : QWidget(parent)
        , binding(new OscAddressMixin(this, [this](const OscArgs& a) {
            seen << a;
            return status;
        }, bindEnabled))
    {
    }
    // Declared, and therefore initialised, before `seen` and `status`. The callback uses both, so
    // it must not run until the constructor is done.
    OscAddressMixin* binding;
    QList<OscArgs> seen;
    // What the callback answers for each value; a test changes it to tell this control's log row
    // from another's.
    OscStatus status = OscStatus::ok;
};

// Segments outermost first; the probe sits under the innermost one.
Probe* probeUnder(QWidget* root, const QStringList& segments)
{
    // Each segment becomes the parent of the next, so {"send/1", "gain"} gives root > send/1 >
    // gain > probe. Everything belongs to the root and is deleted with it; without segments the
    // probe sits directly in the root.
    QWidget* parent = root;
    for (const QString& s : segments)
        parent = new OscPathSegment(s, nullptr, parent);
    return new Probe(parent);
}

} // namespace

class OscWidgetBindingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void addressFromSegments_data();
    void addressFromSegments();
    void bindsOnNextTurnAndOnce();
    void changedSegmentDoesNotRebind();
    void cachedValueShowsAtOnceWithoutLog();
    void emptyValueDoesNotHydrate();
    void sendWhileDisconnectedEchoesToAll();
    void subAddresses_data();
    void subAddresses();
    void deviceValueLogsOneRowPerControl();
    void disposedControlStopsListening();
    void unboundControlIsInert();
};

void OscWidgetBindingTest::addressFromSegments_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("address");
    QTest::newRow("send/2 > shape > pos > x") << QStringList{"send/2", "shape", "pos", "x"} << "/send/2/shape/pos/x";
    QTest::newRow("send/2 > shape/pos/x") << QStringList{"send/2", "shape/pos/x"} << "/send/2/shape/pos/x";
    QTest::newRow("no segment") << QStringList{} << "";
    QTest::newRow("segments joined as they are") << QStringList{"output", "tbc"} << "/output/tbc";
}

void OscWidgetBindingTest::addressFromSegments()
{
    QFETCH(QStringList, segments);
    QFETCH(QString, address);
    QWidget root;
    Probe* p = probeUnder(&root, segments);
    OscAddressMixin::bindTree(&root);
    QCOMPARE(p->binding->oscAddress(), address);
    // A control without segments has an empty address, and that must not be registered as if it
    // were a real one.
    QCOMPARE(OscRegistry::instance().allParams().contains(address), !address.isEmpty());
}

void OscWidgetBindingTest::bindsOnNextTurnAndOnce()
{
    // A control made first and placed afterwards still binds to where it ends up.
    QWidget root;
    auto* seg = new OscPathSegment("mixer", nullptr, &root);
    auto* p = new Probe;
    p->setParent(seg);
    // The probe was made without a parent, where it would have found no segment at all. Binding
    // waits for the event loop, which leaves time for setParent().
    QVERIFY(!p->binding->isBound());
    QTRY_VERIFY(p->binding->isBound());
    QCOMPARE(p->binding->oscAddress(), QStringLiteral("/mixer"));
    // Binding again must not add a second listener, or each value would reach the control twice.
    p->binding->bind();
    QCOMPARE(OscRegistry::instance().allParams().find("/mixer")->listeners().size(), 1);
}

void OscWidgetBindingTest::changedSegmentDoesNotRebind()
{
    QWidget root;
    auto* seg = new OscPathSegment("send/1", nullptr, &root);
    auto* p = new Probe(seg);
    OscAddressMixin::bindTree(&root);
    // The address was taken when the control was first bound. Neither the new segment nor the
    // second bindTree() moves it to /send/3.
    seg->setSegment("send/3");
    OscAddressMixin::bindTree(&root);
    QCOMPARE(p->binding->oscAddress(), QStringLiteral("/send/1"));
}

void OscWidgetBindingTest::cachedValueShowsAtOnceWithoutLog()
{
    LogCapture log;
    auto& registry = OscRegistry::instance();
    registry.registerAddress("/send/1/gain");
    // The value is cached before any control exists, so the probe can only get it from the cache
    // while it binds.
    registry.dispatchLocal("/send/1/gain", {0.75});
    QWidget root;
    Probe* p = probeUnder(&root, {"send/1", "gain"});
    OscAddressMixin::bindTree(&root);
    QCOMPARE(p->seen.size(), 1);
    QCOMPARE(p->seen[0], (OscArgs{0.75}));
    // Log rows arrive after a delay, so checking at once would prove nothing; the wait gives an
    // unwanted row time to show up.
    QTest::qWait(20);
    QVERIFY(log.rows.isEmpty());
}

void OscWidgetBindingTest::emptyValueDoesNotHydrate()
{
    // The address is known but has no value yet. The callback must not be called with an empty
    // list in that case.
    OscRegistry::instance().registerAddress("/send/1/gain");
    QWidget root;
    Probe* p = probeUnder(&root, {"send/1", "gain"});
    OscAddressMixin::bindTree(&root);
    QVERIFY(p->seen.isEmpty());
}

void OscWidgetBindingTest::sendWhileDisconnectedEchoesToAll()
{
    LogCapture log;
    Network network;
    AppRoot root(&network);
    Probe* a = probeUnder(&root, {"send/2", "x"});
    Probe* b = probeUnder(&root, {"send/2", "x"});
    Probe* c = probeUnder(&root, {"send/2", "x"});
    OscAddressMixin::bindTree(&root);

    // Has to be set before each send, since it covers one message only; the test also fails if the
    // message doesn't come.
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    a->binding->sendOsc(0.5);
    // The sender is included: `a` gets its own value back just as `b` and `c` do, and each gets it
    // once.
    for (Probe* p : {a, b, c}) {
        QCOMPARE(p->seen.size(), 1);
        QCOMPARE(p->seen[0], (OscArgs{0.5}));
    }
    // A list goes out as one message and comes back as the same list.
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    b->binding->sendOsc(OscArgs{1, 2, 3});
    QCOMPARE(c->seen.last(), (OscArgs{1, 2, 3}));
    QTest::qWait(20);
    QVERIFY(log.rows.isEmpty());
}

void OscWidgetBindingTest::subAddresses_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("target");
    QTest::newRow("own address") << "" << "/a/b";
    QTest::newRow("relative mode") << "mode" << "/a/b/mode";
    // A leading "/" makes the sub-address replace the control's own address instead of being
    // appended to it.
    QTest::newRow("absolute /abs") << "/abs" << "/abs";
}

void OscWidgetBindingTest::subAddresses()
{
    QFETCH(QString, sub);
    QFETCH(QString, target);
    QWidget root;
    Probe* p = probeUnder(&root, {"a", "b"});
    OscAddressMixin::bindTree(&root);
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    p->binding->sendOsc(7, sub);
    // No control is bound to /a/b/mode or /abs, so it is the send that made the address known and
    // stored 7 under it.
    const OscParam* param = OscRegistry::instance().allParams().find(target);
    QVERIFY(param);
    QCOMPARE(param->value(), (OscArgs{7}));
}

void OscWidgetBindingTest::deviceValueLogsOneRowPerControl()
{
    LogCapture log;
    QWidget root;
    Probe* a = probeUnder(&root, {"send/1", "mode"});
    Probe* b = probeUnder(&root, {"send/1", "mode"});
    // Different answers show which row belongs to which control: rows follow the order of binding,
    // `a` with ok, then `b` with error.
    b->status = OscStatus::error;
    OscAddressMixin::bindTree(&root);
    OscRegistry::instance().dispatch("/send/1/mode", {2});
    QCOMPARE(a->seen.size(), 1);
    QTRY_COMPARE(log.rows.size(), 2);
    QCOMPARE(log.rows[0].direction, Direction::received);
    QCOMPARE(log.rows[0].status, OscStatus::ok);
    QCOMPARE(log.rows[1].status, OscStatus::error);
}

void OscWidgetBindingTest::disposedControlStopsListening()
{
    QWidget root;
    Probe* p = probeUnder(&root, {"send/1", "mode"});
    OscAddressMixin::bindTree(&root);
    // Deleting a child takes it out of its parent, so the root won't delete it a second time.
    delete p;
    const OscParam* param = OscRegistry::instance().allParams().find("/send/1/mode");
    QVERIFY(param);
    QVERIFY(param->listeners().isEmpty());
    OscRegistry::instance().dispatch("/send/1/mode", {4});
    // The registry keeps the address and goes on caching its value with no listener left.
    QCOMPARE(param->value(), (OscArgs{4}));
}

void OscWidgetBindingTest::unboundControlIsInert()
{
    QWidget root;
    auto* seg = new OscPathSegment("send/1", nullptr, &root);
    // With binding turned off the control still counts as bound, but its address stays empty and
    // nothing is registered, although it has a segment above it.
    auto* p = new Probe(seg, false);
    OscAddressMixin::bindTree(&root);
    QVERIFY(p->binding->isBound());
    QCOMPARE(p->binding->oscAddress(), QString());
    QVERIFY(OscRegistry::instance().allParams().isEmpty());
}

// The tests create widgets, so they need the full QApplication that this macro sets up.
QTEST_MAIN(OscWidgetBindingTest)
#include "tst_osc_widget_binding.moc"

/*
 * Checks how a widget bound to an OSC address receives, sends, echoes and holds back values, using
 * a probe widget that records what its handler gets. Most tests build a tree of path segments with
 * probes at its end, bind it with bindTree(), then push values through the registry, send through
 * the binding or move a fake clock, and compare the recorded lists. The registry is a single
 * shared instance, so it has to be reset before each test and data row. In most tests no device is
 * connected: a send is then refused but can still be echoed locally, and that echo shows what
 * would have gone out. Where a test expects a debug message, it announces it before the call that
 * causes it, because Qt Test fails a test whose announced message does not come.
 */
#include "app/shell/app_root.h"
#include "app/link/frame_gate.h"
#include "app/link/frame_tick.h"
#include "app/link/network.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/osc_subscription.h"
#include "app/link/shared_objects.h"
#include "engine/error_guard.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"

#include <QCoro/QCoroTask>
#include "tests/support/log_capture.h"
#include "tests/support/registry_push.h"
#include "tests/support/simulated_device.h"

#include <QTest>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

using namespace velto;
using velto::test::LogCapture;

namespace {

// A control that shows the last value it was handed.
class Probe : public QWidget {
public:
    explicit Probe(QWidget* parent = nullptr, bool bindEnabled = true)
        : Probe(parent, enabled(bindEnabled))
    {
    }
    // The binding is the first member, so it is built before seen, onSeen and status. That works
    // because handler() only captures this; the handler itself must not run until the constructor
    // has finished, or it would touch members that do not exist yet.
    Probe(QWidget* parent, OscBindingOptions options)
        : QWidget(parent)
        , binding(new OscBinding(this, handler(), std::move(options)))
    {
    }
    static OscBindingOptions enabled(bool on)
    {
        OscBindingOptions options;
        options.bindEnabled = on;
        return options;
    }
    // The value is recorded before onSeen runs, so a value that onSeen dispatches in turn lands
    // after it in the list. The status is read on each call, which lets a test change it after the
    // probe is built.
    OscBinding::Handler handler()
    {
        return [this](const OscArgs& a) {
            seen << a;
            if (onSeen)
                onSeen(a);
            return status;
        };
    }
    OscBinding* binding;
    // One entry per handler call, in order of arrival. An entry is a whole argument list, so a
    // message with three arguments counts as one.
    QList<OscArgs> seen;
    // Runs inside the handler, as a listener's own work would.
    std::function<void(const OscArgs&)> onSeen;
    OscStatus status = OscStatus::ok;
};

// Segments outermost first; the probe sits under the innermost one.
Probe* probeUnder(QWidget* root, const QStringList& segments)
{
    // Each segment becomes the parent of the next. With an empty list the loop does nothing and
    // the probe sits directly on the root, which is how a control without an address is made. The
    // root owns the whole chain, so the returned pointer is valid only as long as the root.
    QWidget* parent = root;
    for (const QString& s : segments)
        parent = new OscPathSegment(s, nullptr, parent);
    return new Probe(parent);
}

} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row. Every
// test builds its own root, so only the registry carries over between them.
class OscBindingTest : public QObject {
    Q_OBJECT
private slots:
    // A value left over from an earlier row would be handed to the next probe at bind time. For
    // example, a cached 0.75 on /send/1/gain would break the check that an empty address hands
    // over nothing.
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
    void flows_data();
    void flows();
    void fixedAddressBindsAtOnce();
    void echoPolicyWhenRefused_data();
    void echoPolicyWhenRefused();
    void unboundRelativeSendGoesNowhere();
    void echoErrorGoesToTheGuard();
    void buildFailureIsLoggedAndNotEchoed();
    void bundleGoesOutAtOnceInOneDatagram();
    void bundleRefusedOrUnbuildableSendsNothing();
    void quietTimeRunsFromTheLatestChange();
    void quietTimeRunsOnTheRootsClock();
    void valuePath_data();
    void valuePath();
    void gestureHold_data();
    void gestureHold();
    void gestureDropsWhatWaitsForTheFrame_data();
    void gestureDropsWhatWaitsForTheFrame();
    void valueComingDuringTheHandOverWaitsForTheNextFrame();
};

void OscBindingTest::addressFromSegments_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("address");
    QTest::newRow("send/2 > shape > pos > x") << QStringList{"send/2", "shape", "pos", "x"} << "/send/2/shape/pos/x";
    QTest::newRow("send/2 > shape/pos/x") << QStringList{"send/2", "shape/pos/x"} << "/send/2/shape/pos/x";
    QTest::newRow("no segment") << QStringList{} << "";
    // A segment is not translated or looked up on the way: "output" and "tbc" give exactly
    // /output/tbc.
    QTest::newRow("segments joined as they are") << QStringList{"output", "tbc"} << "/output/tbc";
}

// bindTree() binds at once, so the address can be read without running the event loop. In the row
// without segments the address is empty, and the last check makes sure that no empty key was
// registered.
void OscBindingTest::addressFromSegments()
{
    QFETCH(QStringList, segments);
    QFETCH(QString, address);
    QWidget root;
    Probe* p = probeUnder(&root, segments);
    OscBinding::bindTree(&root);
    QCOMPARE(p->binding->oscAddress(), address);
    QCOMPARE(OscRegistry::instance().allParams().contains(address), !address.isEmpty());
}

void OscBindingTest::bindsOnNextTurnAndOnce()
{
    // A control made first and placed afterwards still binds to where it ends up.
    QWidget root;
    auto* seg = new OscPathSegment("mixer", nullptr, &root);
    auto* p = new Probe;
    p->setParent(seg);
    // Not bound yet, because the binding waits for the event loop to turn, and that gives the
    // caller time to place the widget. QTRY_VERIFY below runs the loop.
    QVERIFY(!p->binding->isBound());
    QTRY_VERIFY(p->binding->isBound());
    QCOMPARE(p->binding->oscAddress(), QStringLiteral("/mixer"));
    // Binding again must change nothing. A second listener for the same control would hand it each
    // value twice.
    p->binding->bind();
    QCOMPARE(OscRegistry::instance().allParams().find("/mixer")->listeners().size(), 1);
}

// The address is settled at the first bind. Renaming the segment to send/3 and binding the tree
// again leaves the control on /send/1, so a page that needs another address has to create new
// controls.
void OscBindingTest::changedSegmentDoesNotRebind()
{
    QWidget root;
    auto* seg = new OscPathSegment("send/1", nullptr, &root);
    auto* p = new Probe(seg);
    OscBinding::bindTree(&root);
    seg->setSegment("send/3");
    OscBinding::bindTree(&root);
    QCOMPARE(p->binding->oscAddress(), QStringLiteral("/send/1"));
}

void OscBindingTest::cachedValueShowsAtOnceWithoutLog()
{
    LogCapture log;
    auto& registry = OscRegistry::instance();
    registry.registerAddress("/send/1/gain");
    // The value is stored before any control exists, so the probe can only get it from the cache
    // while it binds. That hand-over is not a message from the device and must not produce a log
    // row.
    registry.dispatchLocal("/send/1/gain", {0.75});
    QWidget root;
    Probe* p = probeUnder(&root, {"send/1", "gain"});
    OscBinding::bindTree(&root);
    QCOMPARE(p->seen.size(), 1);
    QCOMPARE(p->seen[0], (OscArgs{0.75}));
    // Nor after the frame, where the rows of device values arrive.
    QVERIFY(log.caughtUp());
    QVERIFY(log.rows.isEmpty());
}

// A registered address without a value holds an empty list. The bind must tell this apart from a
// cached value, or handlers would be called with no arguments to read.
void OscBindingTest::emptyValueDoesNotHydrate()
{
    OscRegistry::instance().registerAddress("/send/1/gain");
    QWidget root;
    Probe* p = probeUnder(&root, {"send/1", "gain"});
    OscBinding::bindTree(&root);
    QVERIFY(p->seen.isEmpty());
}

void OscBindingTest::sendWhileDisconnectedEchoesToAll()
{
    LogCapture log;
    Network network;
    // The network is handed to the root and never connected, so each send below is refused. The
    // echo still runs, because by default it does not depend on whether the send was accepted.
    AppRoot root(&network);
    Probe* a = probeUnder(&root, {"send/2", "x"});
    Probe* b = probeUnder(&root, {"send/2", "x"});
    Probe* c = probeUnder(&root, {"send/2", "x"});
    OscBinding::bindTree(&root);

    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    (void)a->binding->sendOsc(0.5);
    // The sender shows its value already and skips its own echo.
    QVERIFY(a->seen.isEmpty());
    // Both other controls on the address hear 0.5 within the sendOsc() call; no event loop turn is
    // needed.
    for (Probe* p : {b, c}) {
        QCOMPARE(p->seen.size(), 1);
        QCOMPARE(p->seen[0], (OscArgs{0.5}));
    }
    // A list goes out as one message and comes back as the same list.
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    (void)b->binding->sendOsc(OscArgs{1, 2, 3});
    QCOMPARE(c->seen.last(), (OscArgs{1, 2, 3}));
    QCOMPARE(a->seen.last(), (OscArgs{1, 2, 3}));
    // Still one entry, the 0.5 from a. The list that b sent itself did not come back to it, while
    // a and c both got it.
    QCOMPARE(b->seen.size(), 1);
    // No row comes, after the frame either.
    QVERIFY(log.caughtUp());
    QVERIFY(log.rows.isEmpty());
}

void OscBindingTest::subAddresses_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("target");
    QTest::newRow("own address") << "" << "/a/b";
    QTest::newRow("relative mode") << "mode" << "/a/b/mode";
    // A leading slash makes the sub-address absolute, so the control's own /a/b is ignored.
    // Without one it is appended after a slash.
    QTest::newRow("absolute /abs") << "/abs" << "/abs";
}

void OscBindingTest::subAddresses()
{
    QFETCH(QString, sub);
    QFETCH(QString, target);
    // This root has no network at all, and the send reports the same message as with an
    // unconnected one.
    QWidget root;
    Probe* p = probeUnder(&root, {"a", "b"});
    OscBinding::bindTree(&root);
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    (void)p->binding->sendOsc(7, sub);
    // Only "/a/b" was registered by the bind. For the other two targets the parameter exists
    // because the echo created it and stored the value.
    const OscParam* param = OscRegistry::instance().allParams().find(target);
    QVERIFY(param);
    QCOMPARE(param->value(), (OscArgs{7}));
}

void OscBindingTest::deviceValueLogsOneRowPerControl()
{
    LogCapture log;
    QWidget root;
    Probe* a = probeUnder(&root, {"send/1", "mode"});
    Probe* b = probeUnder(&root, {"send/1", "mode"});
    // The log row takes its status from what the handler returns, so this has to be set before the
    // dispatch.
    b->status = OscStatus::error;
    OscBinding::bindTree(&root);
    OscRegistry::instance().dispatch("/send/1/mode", {2});
    // The root is not shown, so the value reaches the handler inside dispatch(). The log rows come
    // later, which is why the next check waits for them.
    QCOMPARE(a->seen.size(), 1);
    QTRY_COMPARE(log.rows.size(), 2);
    // One message gives two rows here, one for each control that handled it, in the order in which
    // the controls were bound.
    QCOMPARE(log.rows[0].direction, Direction::received);
    QCOMPARE(log.rows[0].status, OscStatus::ok);
    QCOMPARE(log.rows[1].status, OscStatus::error);
}

void OscBindingTest::disposedControlStopsListening()
{
    QWidget root;
    Probe* p = probeUnder(&root, {"send/1", "mode"});
    OscBinding::bindTree(&root);
    // Deleting the control has to remove its listener, since the dispatch below would otherwise
    // call into a destroyed widget. The parameter itself stays in the registry and goes on storing
    // values without anyone listening.
    delete p;
    const OscParam* param = OscRegistry::instance().allParams().find("/send/1/mode");
    QVERIFY(param);
    QVERIFY(param->listeners().isEmpty());
    OscRegistry::instance().dispatch("/send/1/mode", {4});
    QCOMPARE(param->value(), (OscArgs{4}));
}

void OscBindingTest::unboundControlIsInert()
{
    QWidget root;
    auto* seg = new OscPathSegment("send/1", nullptr, &root);
    auto* p = new Probe(seg, false);
    OscBinding::bindTree(&root);
    // Bound here means that the binding has made its decision, not that it has an address. With
    // bindEnabled off the segment above is ignored, the address stays empty and nothing is
    // registered.
    QVERIFY(p->binding->isBound());
    QCOMPARE(p->binding->oscAddress(), QString());
    QVERIFY(OscRegistry::instance().allParams().isEmpty());
}

void OscBindingTest::flows_data()
{
    // hydrated tells whether the cached 0.25 arrives at bind time, listens whether the later 0.5
    // from the device arrives, and sendEchoes whether a send reaches the other control. The enum
    // travels as an int and is cast back in the test.
    QTest::addColumn<int>("flow");
    QTest::addColumn<bool>("hydrated");
    QTest::addColumn<bool>("listens");
    QTest::addColumn<bool>("sendEchoes");
    QTest::newRow("both") << int(OscFlow::both) << true << true << true;
    QTest::newRow("send only: no listener, no cached value") << int(OscFlow::send) << false << false << true;
    QTest::newRow("receive only: sendOsc does nothing") << int(OscFlow::receive) << true << true << false;
}

void OscBindingTest::flows()
{
    QFETCH(int, flow);
    QFETCH(bool, hydrated);
    QFETCH(bool, listens);
    QFETCH(bool, sendEchoes);

    auto& registry = OscRegistry::instance();
    registry.registerAddress("/send/1/gain");
    registry.dispatchLocal("/send/1/gain", {0.25});
    Network network;
    AppRoot root(&network);
    auto* seg = new OscPathSegment("send/1/gain", nullptr, &root);
    OscBindingOptions options;
    options.flow = OscFlow(flow);
    auto* p = new Probe(seg, options);
    Probe* other = probeUnder(&root, {"send/1/gain"});
    OscBinding::bindTree(&root);
    QCOMPARE(p->binding->oscAddress(), QStringLiteral("/send/1/gain"));
    QCOMPARE(p->seen.size(), hydrated ? 1 : 0);

    registry.dispatch("/send/1/gain", {0.5});
    // The counts add up: a control with both flows has seen 0.25 and 0.5, so two, while a
    // send-only one has seen none.
    QCOMPARE(p->seen.size(), (hydrated ? 1 : 0) + (listens ? 1 : 0));

    // A receive-only binding gives up before it reaches the network, so no message comes.
    // Announcing one there would fail the row.
    if (sendEchoes)
        QTest::ignoreMessage(QtDebugMsg, "Not connected");
    // The other control has already heard the cached and the device value, so the check compares
    // with the count from just before the send: 2 becomes 3 with an echo and stays 2 without.
    const qsizetype heard = other->seen.size();
    QVERIFY(!p->binding->sendOsc(0.75).ok());
    QCOMPARE(other->seen.size(), heard + (sendEchoes ? 1 : 0));
}

void OscBindingTest::fixedAddressBindsAtOnce()
{
    // The segments above do not count, and nothing waits for the next turn.
    Network network;
    AppRoot root(&network);
    auto* seg = new OscPathSegment("send/1", nullptr, &root);
    // A fixed address is given without its leading slash and gets one: input/2/label becomes
    // /input/2/label. It is known at construction, so the binding is bound before bindTree() or
    // the event loop has run.
    auto* p = new Probe(seg, OscBindingOptions::fixed("input/2/label", OscFlow::send));
    QVERIFY(p->binding->isBound());
    QCOMPARE(p->binding->oscAddress(), QStringLiteral("/input/2/label"));
    // A send-only binding has no listener and leaves the registry alone when it binds. The
    // parameter appears with the first echo below.
    QVERIFY(!OscRegistry::instance().allParams().contains("/input/2/label"));

    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    (void)p->binding->sendOsc(QStringLiteral("Cam"));
    const OscParam* param = OscRegistry::instance().allParams().find("/input/2/label");
    QVERIFY(param);
    QCOMPARE(param->value(), (OscArgs{QStringLiteral("Cam")}));
}

void OscBindingTest::echoPolicyWhenRefused_data()
{
    QTest::addColumn<int>("echo");
    QTest::addColumn<bool>("echoed");
    QTest::newRow("always: echoed although refused") << int(OscEcho::always) << true;
    QTest::newRow("when accepted: not echoed") << int(OscEcho::whenAccepted) << false;
    QTest::newRow("never") << int(OscEcho::never) << false;
}

// The send is refused in all three rows and the caller is told so each time; the policy only
// decides about the local echo. whenAccepted keeps the other controls from showing a value that
// did not go out.
void OscBindingTest::echoPolicyWhenRefused()
{
    QFETCH(int, echo);
    QFETCH(bool, echoed);
    Network network;
    AppRoot root(&network);
    Probe* a = probeUnder(&root, {"mixer", "fade"});
    Probe* b = probeUnder(&root, {"mixer", "fade"});
    OscBinding::bindTree(&root);

    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    const RequestResult<void> sent = a->binding->sendOsc(0.5, {}, OscEcho(echo));
    QVERIFY(!sent.ok());
    QCOMPARE(sent.reason(), RequestError::refused);
    QCOMPARE(b->seen.size(), echoed ? 1 : 0);
    // The address was registered by the bind, so find() gives a parameter in each row. Its value
    // stays empty unless the echo ran, which shows that a suppressed echo skips the cache as well
    // as the listeners.
    QCOMPARE(OscRegistry::instance().allParams().find("/mixer/fade")->value().isEmpty(), !echoed);
}

void OscBindingTest::unboundRelativeSendGoesNowhere()
{
    // Without an own address "mode" must not land on "/mode".
    Network network;
    AppRoot root(&network);
    // No segment stands above this probe, so its binding completes with an empty address.
    auto* p = new Probe(&root);
    OscBinding::bindTree(&root);
    QCOMPARE(p->binding->oscAddress(), QString());
    QVERIFY(!p->binding->sendOsc(1, QStringLiteral("mode")).ok());
    QVERIFY(!p->binding->sendOsc(1).ok());
    // Neither send may leave a trace: the relative one would have created "/mode", the plain one
    // an empty key.
    QVERIFY(OscRegistry::instance().allParams().isEmpty());
}

void OscBindingTest::echoErrorGoesToTheGuard()
{
    QStringList reported;
    engine::setZoneErrorHandler([&](const QString& error, const QString&) { reported << error; });
    Network network;
    AppRoot root(&network);
    Probe* p = probeUnder(&root, {"send/1", "x"});
    OscBinding::bindTree(&root);
    // This listener throws while the echo of the send below is handed out. The error must end up
    // in the zone handler and not leave sendOsc(), so one broken listener cannot break the control
    // that sends.
    OscRegistry::instance().registerListener(
        "/send/1/x", OscListener([](const OscArgs&) { throw std::runtime_error("listener broke"); }));

    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    (void)p->binding->sendOsc(3);
    // Taken out before the comparison, because a failed QCOMPARE returns from the function at
    // once. The handler holds a reference to reported, which would then be gone.
    engine::setZoneErrorHandler(nullptr);
    QCOMPARE(reported, QStringList{QStringLiteral("listener broke")});
}

void OscBindingTest::buildFailureIsLoggedAndNotEchoed()
{
    test::SimulatedDevice fixture;
    QVERIFY(fixture.connect(/*echoSets=*/true));
    sim::DeviceSim& device = fixture.sim;
    AppRoot& root = fixture.root;
    Probe* p = probeUnder(&root, {"send/1", "x"});
    Probe* other = probeUnder(&root, {"send/1", "x"});
    OscBinding::bindTree(&root);

    // The codec's reason is what the caller gets, and the one line says it.
    QTest::ignoreMessage(QtDebugMsg, "OSC send failed: Invalid address: /send/1/x#");
    // OSC does not allow '#' in an address, so the message cannot be encoded. The connection is
    // up, which makes this a different failure from a refused send: the reason is notBuildable and
    // the error carries the text from the codec.
    const RequestResult<void> result = p->binding->sendOsc(1, QStringLiteral("/send/1/x#"));
    QVERIFY(!result.ok());
    QCOMPARE(result.reason(), RequestError::notBuildable);
    QCOMPARE(result.error(), QStringLiteral("Invalid address: /send/1/x#"));
    // A message that cannot be built is not echoed even under the default policy, so neither the
    // registry nor the other control learns of it.
    QVERIFY(!OscRegistry::instance().allParams().contains("/send/1/x#"));
    QVERIFY(other->seen.isEmpty());

    // A good message still goes out and is echoed.
    QVERIFY(p->binding->sendOsc(2).ok());
    QCOMPARE(other->seen.last(), (OscArgs{2}));
    // The echo above is immediate, but the datagram has to travel through the socket, so this
    // check runs the event loop until it arrives.
    QTRY_COMPARE(device.receivedOn("/send/1/x").size(), 1);
}

void OscBindingTest::bundleGoesOutAtOnceInOneDatagram()
{
    test::SimulatedDevice fixture;
    QVERIFY(fixture.connect(/*echoSets=*/true));
    sim::DeviceSim& device = fixture.sim;
    AppRoot& root = fixture.root;
    Probe* p = probeUnder(&root, {"send/1", "lut"});
    Probe* other = probeUnder(&root, {"send/1", "lut"});
    OscBinding::bindTree(&root);
    // A queued single message first, so a bundle that waited for the queue
    // would come after it.
    device.setEchoSets(false);
    QVERIFY(p->binding->sendOsc(1, QStringLiteral("/queued"), OscEcho::never).ok());
    QTRY_COMPARE(device.receivedOn("/queued").size(), 1);
    // The first message has arrived and is dropped from the record, so the counts below start with
    // the second one and the bundle.
    device.clearReceived();
    QVERIFY(p->binding->sendOsc(2, QStringLiteral("/queued"), OscEcho::never).ok());

    // The three entries cover the three kinds of target: "R" is placed under the control's
    // address, "/abs/x" is used as it is, and an empty one means the control's own address.
    QVERIFY(p->binding->sendOscBundle({{QStringLiteral("R"), {0.0, 1.0}},
        {QStringLiteral("/abs/x"), {3}}, {{}, {QStringLiteral("own")}}}).ok());
    // Two datagrams carry four messages: the bundle with its three, then the queued single one.
    // Sent separately, the same messages would have made four datagrams.
    QTRY_COMPARE(device.datagramCount(), 2);
    const QList<sim::SimMessage> got = device.received();
    QCOMPARE(got.size(), 4);
    QCOMPARE(got[0].address, QStringLiteral("/send/1/lut/R"));
    // Both doubles go out as 32-bit floats, one "f" tag each.
    QCOMPARE(got[0].typeTags, QStringLiteral("ff"));
    QCOMPARE(got[1].address, QStringLiteral("/abs/x"));
    QCOMPARE(got[2].address, QStringLiteral("/send/1/lut"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(got[i].inBundle);
    // This message was handed over before the bundle and still arrives after it, so the bundle did
    // not wait in the queue.
    QCOMPARE(got[3].address, QStringLiteral("/queued"));
    // Nothing is echoed.
    QVERIFY(other->seen.isEmpty());
    QVERIFY(!OscRegistry::instance().allParams().contains("/abs/x"));
}

void OscBindingTest::bundleRefusedOrUnbuildableSendsNothing()
{
    test::SimulatedDevice fixture;
    sim::DeviceSim& device = fixture.sim;
    Network& network = fixture.network;
    AppRoot& root = fixture.root;
    Probe* p = probeUnder(&root, {"send/1", "lut"});
    OscBinding::bindTree(&root);
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    QVERIFY(!p->binding->sendOscBundle({{QStringLiteral("R"), {0.0}}}).ok());

    QVERIFY(fixture.connect(/*echoSets=*/true));
    // Drops whatever arrived while connecting, so the datagram count at the end covers only what
    // the test itself causes.
    device.clearReceived();
    QTest::ignoreMessage(QtDebugMsg, "OSC send failed: Invalid address: /bad#");
    // The first entry is fine and the second is not. The whole bundle fails, so a group of values
    // that belong together does not go out in part.
    const RequestResult<void> result = p->binding->sendOscBundle({{QStringLiteral("R"), {0.0}}, {QStringLiteral("/bad#"), {1}}});
    QVERIFY(!result.ok());
    QCOMPARE(result.reason(), RequestError::notBuildable);
    QCOMPARE(result.error(), QStringLiteral("Invalid address: /bad#"));
    // This probe lives on the stack with the root as its parent. It is declared after the fixture
    // and therefore destroyed first, which takes it out of the root's children before the root
    // would delete them.
    Probe receiver(&root, OscBindingOptions::fixed(QStringLiteral("/r"), OscFlow::receive));
    QVERIFY(!receiver.binding->sendOscBundle({{{}, {1}}}).ok());
    // This has to run before the count, because the marker it sends is the one datagram expected
    // there.
    QVERIFY(test::nothingElseSent(device, network));
    QCOMPARE(device.datagramCount(), 1);  // the marker
}

// Each change restarts the quiet time. The changes come at 0 and 30 ms; at 60 ms only 30 ms have
// passed since the second, so the control is still held although the first is 60 ms old. At 80 ms
// the full 50 ms are over. The device values 0.9 and 0.8 fall inside the hold and are dropped, so
// only 0.7 is seen.
void OscBindingTest::quietTimeRunsFromTheLatestChange()
{
    QWidget root;
    auto clock = std::make_shared<test::FakeClock>();
    OscBindingOptions options;
    // With this timing userChanged() sends nothing and only marks the control as being used, which
    // is all the test needs.
    options.timing = OscSendTiming::none;
    auto* p = new Probe(new OscPathSegment("send/1/x", nullptr, &root), options);
    p->binding->setClock(clock);
    OscBinding::bindTree(&root);
    auto& registry = OscRegistry::instance();

    QVERIFY(!p->binding->isInteracting());
    (void)p->binding->userChanged(0.1);
    registry.dispatch("/send/1/x", {0.9});
    clock->advance(30ms);
    (void)p->binding->userChanged(0.2);
    clock->advance(30ms);
    QVERIFY(p->binding->isInteracting());
    registry.dispatch("/send/1/x", {0.8});
    QVERIFY(p->seen.isEmpty());
    clock->advance(20ms);
    QVERIFY(!p->binding->isInteracting());
    // After the quiet time a device value reaches the control again.
    registry.dispatch("/send/1/x", {0.7});
    QCOMPARE(p->seen, (QList<OscArgs>{{0.7}}));
}

// Nobody calls setClock() here: the binding finds the clock through the shared objects on the
// root. The end is exact, with the control held at 49 ms and free at 50 ms.
void OscBindingTest::quietTimeRunsOnTheRootsClock()
{
    QWidget root;
    auto clock = std::make_shared<test::FakeClock>();
    (new SharedObjects(&root))->provideClock(clock);
    Probe* p = probeUnder(&root, {"send/1", "x"});
    OscBinding::bindTree(&root);

    (void)p->binding->userChanged(0.5);
    clock->advance(49ms);
    QVERIFY(p->binding->isInteracting());
    clock->advance(1ms);
    QVERIFY(!p->binding->isInteracting());
}

void OscBindingTest::valuePath_data()
{
    QTest::addColumn<int>("timing");
    QTest::addColumn<int>("wire");
    QTest::addColumn<double>("value");
    // The last three columns are what another control hears after a change, after the release and
    // after sendValue(). An empty list means that nothing was sent.
    QTest::addColumn<OscArgs>("onChange");
    QTest::addColumn<OscArgs>("onRelease");
    QTest::addColumn<OscArgs>("setByPage");
    const auto every = int(OscSendTiming::everyChange);
    const auto release = int(OscSendTiming::onRelease);
    const auto none = int(OscSendTiming::none);
    const auto f = int(OscWire::float32);
    const auto i = int(OscWire::int32);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("every change, float32") << every << f << 0.25 << OscArgs{0.25} << OscArgs{} << OscArgs{0.25};
    QTest::newRow("every change, int32 rounds half away from zero")
        << every << i << -2.5 << OscArgs{-3} << OscArgs{} << OscArgs{-3};
    // Waiting for the release applies only to the user's own changes. A value set by the page goes
    // out at once.
    QTest::newRow("on release") << release << f << 0.25 << OscArgs{} << OscArgs{0.25} << OscArgs{0.25};
    QTest::newRow("none: the owner sends") << none << f << 0.25 << OscArgs{} << OscArgs{} << OscArgs{};
    QTest::newRow("int32: NaN is not sent") << every << i << nan << OscArgs{} << OscArgs{} << OscArgs{};
    // 2147483647.5 rounds to 2147483648, one more than an int32 can hold. The value is skipped
    // rather than clamped or wrapped.
    QTest::newRow("int32: past int32 is not sent") << every << i << 2147483647.5 << OscArgs{} << OscArgs{}
                                                   << OscArgs{};
}

void OscBindingTest::valuePath()
{
    QFETCH(int, timing);
    QFETCH(int, wire);
    QFETCH(double, value);
    QFETCH(OscArgs, onChange);
    QFETCH(OscArgs, onRelease);
    QFETCH(OscArgs, setByPage);
    Network network;
    AppRoot root(&network);
    OscBindingOptions options;
    options.timing = OscSendTiming(timing);
    options.wire = OscWire(wire);
    auto* p = new Probe(new OscPathSegment("mixer/fade", nullptr, &root), options);
    Probe* other = probeUnder(&root, {"mixer", "fade"});
    OscBinding::bindTree(&root);

    // What the other control on the address hears is what went out.
    const auto heard = [&] { return std::exchange(other->seen, {}).value(0); };
    (void)p->binding->userChanged(value);
    QCOMPARE(heard(), onChange);
    (void)p->binding->userReleased();
    QCOMPARE(heard(), onRelease);
    // A second release sends nothing new.
    (void)p->binding->userReleased();
    // The release has used up the waiting value. Without that, a second release would send 0.25
    // again in the on-release row.
    QCOMPARE(heard(), OscArgs{});
    (void)p->binding->sendValue(value);
    QCOMPARE(heard(), setByPage);
    QVERIFY(p->seen.isEmpty());
}

namespace {

// Where a value on a held control comes from, and when in the hold.
enum class HeldFrom { device, otherEcho, ownEcho };
// rightAfter means that the clock has not moved since the release, insideQuiet one millisecond
// before the quiet time ends, and afterQuiet exactly at its end.
enum class HeldWhen { during, rightAfter, insideQuiet, afterQuiet };

} // namespace

void OscBindingTest::gestureHold_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("sub");
    QTest::addColumn<int>("when");
    QTest::addColumn<bool>("taken");
    const auto device = int(HeldFrom::device), other = int(HeldFrom::otherEcho), own = int(HeldFrom::ownEcho);
    const auto during = int(HeldWhen::during), rightAfter = int(HeldWhen::rightAfter), inside = int(HeldWhen::insideQuiet),
               after = int(HeldWhen::afterQuiet);
    QTest::newRow("device, own address, during") << device << false << during << false;
    QTest::newRow("device, own address, right after the release") << device << false << rightAfter << false;
    QTest::newRow("device, own address, inside the quiet time") << device << false << inside << false;
    QTest::newRow("device, own address, after the quiet time") << device << false << after << true;
    QTest::newRow("other control's echo, own address, during") << other << false << during << false;
    QTest::newRow("other control's echo, own address, after the quiet time") << other << false << after << true;
    // The control is free in this row. The value is still not taken, because a sender skips its
    // own echo on its own address whether it is held or not.
    QTest::newRow("own echo, own address: the sender shows it already") << own << false << after << false;
    QTest::newRow("device, sub-address, during") << device << true << during << false;
    QTest::newRow("device, sub-address, right after the release") << device << true << rightAfter << false;
    QTest::newRow("device, sub-address, inside the quiet time") << device << true << inside << false;
    QTest::newRow("device, sub-address, after the quiet time") << device << true << after << true;
    QTest::newRow("other control's echo, sub-address, during") << other << true << during << false;
    QTest::newRow("other control's echo, sub-address, inside the quiet time") << other << true << inside << false;
    // The one row where a value gets through during a hold. whenFree() holds back values from
    // elsewhere but passes on what this same binding sent.
    QTest::newRow("own echo, sub-address, during: the control's own rule decides") << own << true << during << true;
}

void OscBindingTest::gestureHold()
{
    QFETCH(int, source);
    QFETCH(bool, sub);
    QFETCH(int, when);
    QFETCH(bool, taken);
    QWidget root;
    auto clock = std::make_shared<test::FakeClock>();
    Probe* p = probeUnder(&root, {"send/1", "grade"});
    Probe* other = probeUnder(&root, {"send/1", "grade"});
    p->binding->setClock(clock);
    OscBinding::bindTree(&root);
    QList<OscArgs> subSeen;
    // The subscription's callback writes into subSeen, so it is declared after the list and
    // destroyed before it. whenFree() ties the callback to the hold of p, although the sub-address
    // has a listener of its own.
    const OscSubscription lift = OscSubscription::registering(
        "/send/1/grade/lift", p->binding->whenFree([&subSeen](const OscArgs& a) { subSeen << a; }));
    const QList<OscArgs>& seen = sub ? subSeen : p->seen;

    // An end without a beginning holds nothing.
    p->binding->endGesture();
    QVERIFY(!p->binding->isHolding());
    p->binding->beginGesture();
    if (HeldWhen(when) != HeldWhen::during)
        p->binding->endGesture();
    if (HeldWhen(when) == HeldWhen::insideQuiet)
        clock->advance(std::chrono::milliseconds(OscBinding::kQuietMs - 1));
    if (HeldWhen(when) == HeldWhen::afterQuiet)
        clock->advance(std::chrono::milliseconds(OscBinding::kQuietMs));
    // The hold outlasts the release by the quiet time, so only the afterQuiet rows expect a free
    // control.
    QCOMPARE(p->binding->isHolding(), HeldWhen(when) != HeldWhen::afterQuiet);

    const QString subAddress = sub ? QStringLiteral("lift") : QString();
    switch (HeldFrom(source)) {
    case HeldFrom::device:
        OscRegistry::instance().dispatch(sub ? "/send/1/grade/lift" : "/send/1/grade", {0.5});
        break;
    case HeldFrom::otherEcho:
        QTest::ignoreMessage(QtDebugMsg, "Not connected");
        (void)other->binding->sendOsc(0.5, subAddress);
        break;
    case HeldFrom::ownEcho:
        QTest::ignoreMessage(QtDebugMsg, "Not connected");
        (void)p->binding->sendOsc(0.5, subAddress);
        break;
    }
    QCOMPARE(seen, taken ? QList<OscArgs>{{0.5}} : QList<OscArgs>{});
    // Dropped, not deferred: nothing comes once the hold is over.
    p->binding->endGesture();
    clock->advance(std::chrono::milliseconds(2 * OscBinding::kQuietMs));
    QVERIFY(!p->binding->isHolding());
    QCOMPARE(seen.size(), taken ? 1 : 0);
}

void OscBindingTest::gestureDropsWhatWaitsForTheFrame_data()
{
    QTest::addColumn<bool>("sub");
    QTest::newRow("own address") << false;
    QTest::newRow("sub-address behind a gate") << true;
}

void OscBindingTest::gestureDropsWhatWaitsForTheFrame()
{
    QFETCH(bool, sub);
    // Shown, so values wait for the frame of the root's clock.
    QWidget root;
    auto clock = std::make_shared<test::FakeClock>();
    (new SharedObjects(&root))->provideClock(clock);
    Probe* p = probeUnder(&root, {"send/1", "grade"});
    OscBinding::bindTree(&root);
    root.show();
    // The value path depends on the window being visible, so the test waits until it really is. In
    // a hidden window the first dispatch would reach the control at once.
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // The callback below is given a pointer to this gate, so the gate is declared first and
    // outlives the subscription.
    const FrameGate gate(p);
    QList<OscArgs> subSeen;
    const OscSubscription lift = OscSubscription::registering(
        "/send/1/grade/lift", p->binding->whenFree([&subSeen](const OscArgs& a) { subSeen << a; }, &gate));
    const QList<OscArgs>& seen = sub ? subSeen : p->seen;
    const QString address = sub ? QStringLiteral("/send/1/grade/lift") : QStringLiteral("/send/1/grade");

    OscRegistry::instance().dispatch(address, {0.25});
    QVERIFY(seen.isEmpty());
    // The press is newer than the value that waits: it never shows, not
    // even once the release and its quiet time are over.
    p->binding->beginGesture();
    // Long enough for a frame to pass while the control is held. The waiting 0.25 is due in that
    // frame and has to be discarded there.
    clock->advance(20ms);
    p->binding->endGesture();
    clock->advance(std::chrono::milliseconds(2 * OscBinding::kQuietMs));
    QVERIFY(seen.isEmpty());

    // Dropping the old value must not block the path: a value that comes after the quiet time
    // shows with the next frame.
    OscRegistry::instance().dispatch(address, {0.75});
    clock->advance(20ms);
    QCOMPARE(seen, QList<OscArgs>{{0.75}});
    // On its own address the binding skips its own echo, so the last case exists only for the
    // sub-address.
    if (!sub)
        return;
    // The binding's own echo, held for the frame, still shows.
    p->binding->beginGesture();
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    (void)p->binding->sendOsc(0.5, QStringLiteral("lift"));
    clock->advance(20ms);
    QCOMPARE(seen.last(), (OscArgs{0.5}));
}

// A value that comes while a frame's values are handed over (a nested
// event loop reads the socket) is neither lost nor shown in that frame;
// frame after frame the control takes the newest of each.
void OscBindingTest::valueComingDuringTheHandOverWaitsForTheNextFrame()
{
    QWidget root;
    auto clock = std::make_shared<test::FakeClock>();
    (new SharedObjects(&root))->provideClock(clock);
    Probe* p = probeUnder(&root, {"send/1", "grade"});
    OscBinding::bindTree(&root);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    const QString address = QStringLiteral("/send/1/grade");
    auto& registry = OscRegistry::instance();
    // Dispatches 0.5 from inside the handler while the frame is still handing over 0.25. The check
    // on the value keeps it to one nested dispatch, as 0.5 does not trigger another.
    p->onSeen = [&](const OscArgs& a) {
        if (a == OscArgs{0.25})
            registry.dispatch(address, {0.5});
    };

    registry.dispatch(address, {0.1});
    registry.dispatch(address, {0.25});
    clock->advance(FrameTick::kFrame);
    // 0.1 and 0.25 came before the same frame, so only the newer one is shown. The nested 0.5 is
    // not here yet.
    QCOMPARE(p->seen, (QList<OscArgs>{{0.25}}));
    // The registry already has the newest value. Only the control waits for the frame, so the two
    // may differ for that long.
    QCOMPARE(registry.allParams().find(address)->value(), (OscArgs{0.5}));
    clock->advance(FrameTick::kFrame);
    QCOMPARE(p->seen, (QList<OscArgs>{{0.25}, {0.5}}));
    for (const double v : {0.6, 0.7, 0.8})
        registry.dispatch(address, {v});
    clock->advance(FrameTick::kFrame);
    // Three values in one frame become one hand-over with the last of them, 0.8.
    QCOMPARE(p->seen, (QList<OscArgs>{{0.25}, {0.5}, {0.8}}));
    // A frame with nothing waiting must not repeat the last value.
    clock->advance(FrameTick::kFrame);
    QCOMPARE(p->seen.size(), 3);
}

// Creates the application object that widgets need and runs the slots. The class is declared in a
// source file, so the generated moc code has to be included after it.
QTEST_MAIN(OscBindingTest)
#include "tst_osc_binding.moc"

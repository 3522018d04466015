// The address registry: normalisation, listeners and their identity,
// dispatch from the device and local echoes, and what reaches the log.
#include "app/link/osc_log_records.h"
#include "app/link/osc_registry.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace velto;

namespace {

// Collects debug-console lines while it lives.
class DebugLines {
public:
    DebugLines()
    {
        // Set before the handler is installed, so the first message that comes through already has
        // a place to go. Only one instance may live at a time, since the destructor leaves this
        // null and doesn't bring back an outer one.
        s_current = this;
        m_previous = qInstallMessageHandler(&DebugLines::handle);
    }
    ~DebugLines()
    {
        // The old handler goes back first, and only then is the pointer cleared, so messages stop
        // coming here before their target is gone.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines;

private:
    // Qt takes a plain function pointer, which can't carry an object, so this is static and finds
    // its instance through s_current. It doesn't call the previous handler, so collected lines are
    // not printed as well.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (s_current)
            s_current->lines << text;
    }
    static inline DebugLines* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Is the current log for as long as it lives. The destructor also runs when a failed check leaves
// the test early, so the key never keeps naming a dead log.
class RecordingLog : public OscLogSink {
public:
    RecordingLog() { oscLogKey().attach(this); }
    ~RecordingLog() { oscLogKey().detach(this); }
    void appendOscLogEntry(const OscLogEntry& entry) override { entries << entry; }
    QList<OscLogEntry> entries;
};

// Something whose method is bound as a listener.
class Control {
public:
    // Records every call with its arguments, so a test sees both how often the bound method ran
    // and with what.
    void onValue(const OscArgs& args) { received << args; }
    QList<OscArgs> received;
};

// Lets queued "after the frame" callbacks run.
// Lets the rows that wait for the frame reach the log.
void runDeferred()
{
    // Runs the event loop until no row is pending and returns at once if none is. QVERIFY returns
    // from this helper only, so after a timeout the calling test is marked failed but goes on.
    QVERIFY(QTest::qWaitFor([] { return pendingOscLogRows() == 0; }));
}

OscRegistry& registry() { return OscRegistry::instance(); }

} // namespace

class TestOscRegistry : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        runDeferred();  // rows left over from the previous test
        // The registry is one object for the whole program. Listeners from an earlier test hold
        // references to that test's local variables, so they have to be forgotten before anything
        // is dispatched again.
        registry().resetForTesting();
    }

    void addsTheLeadingSlash_data();
    void addsTheLeadingSlash();
    void registeringTwiceKeepsTheValue();
    void announcesNewAddresses();
    void pendingListenersMoveIn();
    void pendingListenerRemovedBeforeRegistration();
    void listenerAddedTwiceIsHeldOnce();
    void listenerIdentity();
    void unregisteredAddressesAreNotStored();
    void registeredWithoutListenersCaches();
    void handledMessagesAreNotLoggedByTheRegistry();
    void localEchoOfUnregisteredDoesNothing();
    void localEchoSuppressesLogging();
    void listenerErrorEndsDispatchAndClearsTheMark();
    void paramDispatchTellsWhetherAListenerRan();
    void dispatchIteratesOverASnapshot();
    void valueNotifierFollowsDispatches();
    void allParamsKeepsRegistrationOrder();
    void eachDispatchReachesItsOwnEntry_data();
    void eachDispatchReachesItsOwnEntry();
};

void TestOscRegistry::addsTheLeadingSlash_data()
{
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("lookedUp");
    QTest::addColumn<bool>("same");
    QTest::newRow("send/1/x is /send/1/x") << "send/1/x" << "/send/1/x" << true;
    QTest::newRow("/send/1/x is send/1/x") << "/send/1/x" << "send/1/x" << true;
    QTest::newRow("trailing slash is another address") << "/send/1/x" << "/send/1/x/" << false;
    QTest::newRow("nothing else is changed") << "/Send/1/x" << "/send/1/x" << false;
}

void TestOscRegistry::addsTheLeadingSlash()
{
    QFETCH(QString, registered);
    QFETCH(QString, lookedUp);
    QFETCH(bool, same);
    registry().registerAddress(registered);
    // Only one spelling has been registered so far, so this checks that the lookup itself adds the
    // missing slash.
    QCOMPARE(registry().allParams().contains(lookedUp), same);
    registry().registerAddress(lookedUp);
    // Registering the second spelling must find the first entry when the two are the same and add
    // another when they differ, as with the trailing slash or the capital S.
    QCOMPARE(registry().allParams().size(), same ? 1 : 2);
    // Looking up by the spelling used for registering works even without the slash, while the
    // entry itself reports its address with one.
    QVERIFY(registry().allParams().find(registered)->address().startsWith(u'/'));
}

void TestOscRegistry::registeringTwiceKeepsTheValue()
{
    registry().registerAddress(QStringLiteral("send/1/x"));
    registry().dispatch(QStringLiteral("/send/1/x"), {0.5});
    // Registering a known address gives back the entry that is there, with the value dispatched to
    // it, instead of a fresh empty one.
    OscParam& again = registry().registerAddress(QStringLiteral("/send/1/x"));
    QCOMPARE(again.value(), OscArgs{0.5});
    QCOMPARE(again.address(), QStringLiteral("/send/1/x"));
    QCOMPARE(registry().allParams().size(), 1);
}

void TestOscRegistry::announcesNewAddresses()
{
    QSignalSpy changed(&registry(), &OscRegistry::changed);
    registry().registerAddress(QStringLiteral("/a"));
    registry().registerAddress(QStringLiteral("a"));
    registry().registerAddress(QStringLiteral("/b"));
    // Three registrations but two new addresses: "a" is "/a" under another spelling, so it must
    // not be announced.
    QCOMPARE(changed.count(), 2);
}

void TestOscRegistry::pendingListenersMoveIn()
{
    QList<OscArgs> first;
    QList<OscArgs> second;
    const OscListener a([&](const OscArgs& args) { first << args; });
    const OscListener b([&](const OscArgs& args) { second << args; });
    // The address is not registered yet, so these listeners are held until it is. They arrive
    // under both spellings and must be collected in one place.
    registry().registerListener(QStringLiteral("input/1/label"), a);
    registry().registerListener(QStringLiteral("/input/1/label"), b);
    // Already waiting under the same address, so it must not be held a second time; otherwise it
    // would be called twice for each value.
    registry().registerListener(QStringLiteral("/input/1/label"), a);

    registry().registerAddress(QStringLiteral("/input/1/label"));
    registry().dispatch(QStringLiteral("/input/1/label"), {QStringLiteral("Camera")});

    QCOMPARE(first, QList<OscArgs>{OscArgs{QStringLiteral("Camera")}});
    QCOMPARE(second.size(), 1);
    // Two and not three: the repeated registration of the first listener was not carried over.
    QCOMPARE(registry().allParams().find(QStringLiteral("/input/1/label"))->listeners().size(), 2);
}

void TestOscRegistry::pendingListenerRemovedBeforeRegistration()
{
    int calls = 0;
    const OscListener listener([&](const OscArgs&) { ++calls; });
    registry().registerListener(QStringLiteral("/x"), listener);
    registry().registerListener(QStringLiteral("/x"), listener);
    // One removal has to undo both registrations, also under the other spelling. If the repeat had
    // been stored, a copy would survive and be called once the address exists.
    registry().unregisterListener(QStringLiteral("x"), listener);
    registry().registerAddress(QStringLiteral("/x"));
    registry().dispatch(QStringLiteral("/x"), {1});
    QCOMPARE(calls, 0);
}

void TestOscRegistry::listenerAddedTwiceIsHeldOnce()
{
    int calls = 0;
    const OscListener listener([&](const OscArgs&) { ++calls; });
    registry().registerAddress(QStringLiteral("/x"));
    registry().registerListener(QStringLiteral("/x"), listener);
    registry().registerListener(QStringLiteral("x"), listener);
    registry().dispatch(QStringLiteral("/x"), {1});
    QCOMPARE(calls, 1);
    // A listener is held once, however often it was added, so a single removal is enough; callers
    // need not balance their calls.
    registry().unregisterListener(QStringLiteral("/x"), listener);
    registry().dispatch(QStringLiteral("/x"), {2});
    QCOMPARE(calls, 1);
}

// A listener is identified in two ways: a bound method by its object and method together, a plain
// callback by the stored callback itself. Removal depends on this, since it must find the very
// listener that was added.
void TestOscRegistry::listenerIdentity()
{
    Control control;
    Control other;
    registry().registerAddress(QStringLiteral("/x"));

    // The same method bound to the same object twice is one listener.
    registry().registerListener(QStringLiteral("/x"), OscListener::bind(&control, &Control::onValue));
    registry().registerListener(QStringLiteral("/x"), OscListener::bind(&control, &Control::onValue));
    // The same method on another object is a different listener, so both objects get the value
    // once.
    registry().registerListener(QStringLiteral("/x"), OscListener::bind(&other, &Control::onValue));
    registry().dispatch(QStringLiteral("/x"), {1});
    QCOMPARE(control.received.size(), 1);
    QCOMPARE(other.received.size(), 1);

    // A fresh binding removes it; the other object's stays.
    registry().unregisterListener(QStringLiteral("/x"), OscListener::bind(&control, &Control::onValue));
    registry().dispatch(QStringLiteral("/x"), {2});
    QCOMPARE(control.received.size(), 1);
    QCOMPARE(other.received.size(), 2);

    // A copy of a stored callback is that callback; a new one running the
    // same code is not.
    int calls = 0;
    auto code = [&](const OscArgs&) { ++calls; };
    const OscListener stored(code);
    const OscListener copy = stored;
    registry().registerListener(QStringLiteral("/x"), stored);
    // This wraps the same lambda anew and so is another listener; removing it changes nothing, and
    // the dispatch of 3 still reaches the stored one.
    registry().unregisterListener(QStringLiteral("/x"), OscListener(code));
    registry().dispatch(QStringLiteral("/x"), {3});
    QCOMPARE(calls, 1);
    // The copy shares the stored callback's identity, so it can be used to remove it. An owner can
    // keep any copy for the later removal.
    registry().unregisterListener(QStringLiteral("/x"), copy);
    registry().dispatch(QStringLiteral("/x"), {4});
    QCOMPARE(calls, 1);

    // Unknown listeners and addresses change nothing.
    registry().unregisterListener(QStringLiteral("/never"), stored);
    // An empty listener matches none of those held and has to be ignored, not taken as a request
    // to remove them all.
    registry().unregisterListener(QStringLiteral("/x"), OscListener());
    // What remains is the binding to the other object, which none of the removals named.
    QCOMPARE(registry().allParams().find(QStringLiteral("/x"))->listeners().size(), 1);
}

void TestOscRegistry::unregisteredAddressesAreNotStored()
{
    RecordingLog log;
    {
        // The inner block limits collecting to the dispatch, so messages from the rest of the test
        // can't get into the comparison.
        DebugLines debug;
        registry().dispatch(QStringLiteral("adv/brightness"), {7});
        // The address was dispatched without its slash, and the message shows it with one: it is
        // normalised before it is reported.
        QCOMPARE(debug.lines, QStringList{QStringLiteral("OSC dispatch key:\"/adv/brightness\" NO PARAMS (untracked)")});
    }
    QVERIFY(!registry().allParams().contains(QStringLiteral("/adv/brightness")));
    // The row comes after the frame, not during the dispatch.
    QCOMPARE(log.entries.size(), 0);
    runDeferred();
    QCOMPARE(log.entries.size(), 1);
    const OscLogEntry& row = log.entries.first();
    QCOMPARE(row.address, QStringLiteral("/adv/brightness"));
    QCOMPARE(row.argsText, QStringLiteral("7"));
    // dispatch() is given arguments and no raw bytes, so the row carries a single zero byte in
    // their place, not an empty array.
    QCOMPARE(row.bytes, QByteArray(1, '\0'));
    QCOMPARE(row.direction, Direction::received);
    QCOMPARE(row.status, OscStatus::ok);

    // A later registration starts empty.
    QVERIFY(registry().registerAddress(QStringLiteral("/adv/brightness")).value().isEmpty());
}

void TestOscRegistry::registeredWithoutListenersCaches()
{
    RecordingLog log;
    registry().registerAddress(QStringLiteral("/sync_mode"));
    {
        DebugLines debug;
        registry().dispatch(QStringLiteral("/sync_mode"), {2});
        QCOMPARE(debug.lines, QStringList{QStringLiteral("OSC dispatch key:\"/sync_mode\" NO LISTENERS (cached)")});
    }
    // With nobody listening the value is still stored, so a control that registers later can read
    // the last one.
    QCOMPARE(registry().allParams().find(QStringLiteral("/sync_mode"))->value(), OscArgs{2});
    runDeferred();
    QCOMPARE(log.entries.size(), 1);
    QCOMPARE(log.entries.first().bytes, QByteArray(1, '\0'));

    // Logging with no log page adds nothing and raises nothing.
    oscLogKey().detach(&log);
    registry().dispatch(QStringLiteral("/sync_mode"), {3});
    // The row from the dispatch of 3 has to leave the queue before the count means anything;
    // checked earlier, it would be 1 in any case.
    runDeferred();
    QCOMPARE(log.entries.size(), 1);
}

// An address with a listener that takes the value gives neither a debug line nor a row from the
// registry, unlike the two cases above.
void TestOscRegistry::handledMessagesAreNotLoggedByTheRegistry()
{
    RecordingLog log;
    DebugLines debug;
    Control control;
    registry().registerAddress(QStringLiteral("/x"));
    registry().registerListener(QStringLiteral("/x"), OscListener::bind(&control, &Control::onValue));
    registry().dispatch(QStringLiteral("/x"), {1});
    // Rows arrive late, so an empty log proves something only after the queue has been drained.
    runDeferred();
    QCOMPARE(control.received.size(), 1);
    QVERIFY(debug.lines.isEmpty());
    QVERIFY(log.entries.isEmpty());
}

// A local echo differs from a device message here: for an unknown address, dispatch() reports and
// logs it, while dispatchLocal() leaves no value, line, row or announcement.
void TestOscRegistry::localEchoOfUnregisteredDoesNothing()
{
    RecordingLog log;
    DebugLines debug;
    QSignalSpy changed(&registry(), &OscRegistry::changed);
    registry().dispatchLocal(QStringLiteral("/x"), {1});
    runDeferred();
    QVERIFY(registry().allParams().isEmpty());
    QVERIFY(debug.lines.isEmpty());
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(changed.count(), 0);
}

void TestOscRegistry::localEchoSuppressesLogging()
{
    RecordingLog log;
    DebugLines debug;
    QList<bool> suppressed;
    registry().registerAddress(QStringLiteral("/send/1/x"));
    registry().registerListener(QStringLiteral("/send/1/x"), OscListener([&](const OscArgs&) {
        // The mark holds only while the listeners run, so it has to be read from inside one. The
        // second address shows that the mark covers the echoed address and not the whole registry.
        suppressed << registry().isLogSuppressed(QStringLiteral("send/1/x"))
                   << registry().isLogSuppressed(QStringLiteral("/send/2/x"));
    }));
    registry().dispatchLocal(QStringLiteral("send/1/x"), {0.25});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(suppressed, (QList<bool>{true, false}));
    // Once the dispatch has returned the mark is gone, so later messages on this address are
    // treated as usual.
    QVERIFY(!registry().isLogSuppressed(QStringLiteral("/send/1/x")));
    QCOMPARE(registry().allParams().find(QStringLiteral("/send/1/x"))->value(), OscArgs{0.25});

    // A device value on the same address is not marked.
    suppressed.clear();
    registry().dispatch(QStringLiteral("/send/1/x"), {0.5});
    // Two values again and both false: the earlier echo left nothing behind, and dispatch() sets
    // no mark of its own.
    QCOMPARE(suppressed, (QList<bool>{false, false}));
    runDeferred();
    QVERIFY(debug.lines.isEmpty());
    QVERIFY(log.entries.isEmpty());
}

void TestOscRegistry::listenerErrorEndsDispatchAndClearsTheMark()
{
    int after = 0;
    registry().registerAddress(QStringLiteral("/x"));
    // Registered first and therefore called first, so the counting listener after it shows whether
    // the dispatch went on past the error.
    registry().registerListener(QStringLiteral("/x"), OscListener([](const OscArgs&) {
        throw std::runtime_error("listener failed");
    }));
    registry().registerListener(QStringLiteral("/x"), OscListener([&](const OscArgs&) { ++after; }));

    // The exception passes through to the caller and is not swallowed by the registry.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, registry().dispatchLocal(QStringLiteral("/x"), {1}));
    // The mark has to be taken back on the way out of an exception too. Otherwise one failing
    // listener would leave the address suppressed from then on.
    QVERIFY(!registry().isLogSuppressed(QStringLiteral("/x")));
    QCOMPARE(after, 0);
    // The value was stored before the listeners ran.
    QCOMPARE(registry().allParams().find(QStringLiteral("/x"))->value(), OscArgs{1});

    // The failing listener stays registered after its error, and a device message is cut short by
    // it in the same way as a local echo.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, registry().dispatch(QStringLiteral("/x"), {2}));
    QCOMPARE(after, 0);
}

// Uses an entry on its own, without the registry, to check what dispatch() returns: false when no
// listener was there to run, true when one was. The value is stored in both cases.
void TestOscRegistry::paramDispatchTellsWhetherAListenerRan()
{
    OscParam param(QStringLiteral("/p"));
    QVERIFY(!param.dispatch({1}));
    QCOMPARE(param.value(), OscArgs{1});
    param.registerListener(OscListener([](const OscArgs&) {}));
    // An empty argument list is a valid value. It reaches the listener and replaces the 1 stored
    // before, instead of being skipped.
    QVERIFY(param.dispatch({}));
    QVERIFY(param.value().isEmpty());
}

void TestOscRegistry::dispatchIteratesOverASnapshot()
{
    // A listener that removes a later one (as disposing a page would) and
    // adds a new one: the removed one is not called any more, the new one
    // only from the next dispatch on.
    QStringList calls;
    // This reference is held while a hundred addresses are added from within a dispatch, so
    // entries must keep their place in memory as the registry grows.
    OscParam& param = registry().registerAddress(QStringLiteral("/x"));
    const OscListener later([&](const OscArgs&) { calls << QStringLiteral("later"); });
    const OscListener added([&](const OscArgs&) { calls << QStringLiteral("added"); });
    // Captures the two listeners above by reference, so they have to be declared before it. Order
    // counts below as well: this one is registered ahead of the one it removes.
    const OscListener first([&](const OscArgs&) {
        calls << QStringLiteral("first");
        registry().unregisterListener(QStringLiteral("/x"), later);
        registry().registerListener(QStringLiteral("/x"), added);
        // Registering many addresses meanwhile must not move this entry.
        for (int i = 0; i < 100; ++i)
            registry().registerAddress(QStringLiteral("/grow/%1").arg(i));
    });
    registry().registerListener(QStringLiteral("/x"), first);
    registry().registerListener(QStringLiteral("/x"), later);

    registry().dispatch(QStringLiteral("/x"), {1});
    // The list is fixed when the dispatch starts, so the added listener is not in it yet. Removal
    // takes effect at once, because a removed listener may belong to something already destroyed.
    QCOMPARE(calls, (QStringList{QStringLiteral("first")}));
    // The same pointer as before the hundred registrations shows that the entry was not moved.
    QCOMPARE(&param, registry().allParams().find(QStringLiteral("/x")));

    calls.clear();
    registry().dispatch(QStringLiteral("/x"), {2});
    // The first listener repeats all its steps, but now they change nothing: one listener is
    // already gone, the other is held already and so runs just once.
    QCOMPARE(calls, (QStringList{QStringLiteral("first"), QStringLiteral("added")}));
}

void TestOscRegistry::valueNotifierFollowsDispatches()
{
    OscParam& param = registry().registerAddress(QStringLiteral("/x"));
    QSignalSpy changed(param.valueNotifier(), &OscValueNotifier::changed);
    registry().dispatch(QStringLiteral("/x"), {1});
    registry().dispatchLocal(QStringLiteral("/x"), {2});
    // Device messages and local echoes both notify, so a view bound to the notifier follows values
    // from either side.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(param.valueNotifier()->value(), OscArgs{2});
}

void TestOscRegistry::allParamsKeepsRegistrationOrder()
{
    // Deliberately out of alphabetical order: a sorted container would give /a, /b, /m/1, /z, and
    // a hashed one no dependable order.
    const QStringList order{QStringLiteral("/z"), QStringLiteral("/a"), QStringLiteral("/m/1"), QStringLiteral("/b")};
    for (const QString& address : order)
        registry().registerAddress(address);
    QStringList seen;
    for (const OscParam& param : registry().allParams())
        seen << param.address();
    QCOMPARE(seen, order);
    // An unknown address gives a null pointer, so callers have to check the result before using
    // it.
    QCOMPARE(registry().allParams().find(QStringLiteral("nothing")), nullptr);
}

void TestOscRegistry::eachDispatchReachesItsOwnEntry_data()
{
    // Steps: an address dispatches the step's number; "reset" forgets every
    // entry and registers only /b anew, with a fresh listener; "+c"
    // registers /c, which starts unregistered, with a listener.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("heardOnA");
    QTest::addColumn<QString>("heardOnB");
    QTest::addColumn<QString>("heardOnC");
    // The numbers are step positions: /a is dispatched at steps 0 and 2 and /b at step 1, so A
    // hears "0 2" and B "1". An entry remembered from the step before would send a value to the
    // wrong listener.
    QTest::newRow("a, b, a") << QStringList{"/a", "/b", "/a"} << "0 2" << "1" << "";
    QTest::newRow("a, a, then b") << QStringList{"/a", "/a", "/b"} << "0 1" << "2" << "";
    QTest::newRow("a, an unregistered one, a") << QStringList{"/a", "/c", "/a"} << "0 2" << "" << "";
    QTest::newRow("a without its slash, then a") << QStringList{"a", "/a"} << "0 1" << "" << "";
    // Step 0 was heard but is cleared by the reset, and /a is not registered again. Step 2 must
    // therefore reach nobody, least of all the entry that was forgotten.
    QTest::newRow("a, a reset, a") << QStringList{"/a", "reset", "/a"} << "" << "" << "";
    // After the reset /b is a new entry with a new listener. The expected "2" shows that step 2
    // went there and not to the old one.
    QTest::newRow("b, a reset, b") << QStringList{"/b", "reset", "/b"} << "" << "2" << "";
    // Finding /c unregistered at steps 0 and 1 must not be remembered past its registration at
    // step 2, so step 3 is heard.
    QTest::newRow("c unregistered twice, registered, c") << QStringList{"/c", "/c", "+c", "/c"} << "" << "" << "3";
    QTest::newRow("c without its slash, registered, c") << QStringList{"c", "+c", "c"} << "" << "" << "2";
    QTest::newRow("c, a, registered, c") << QStringList{"/c", "/a", "+c", "/c"} << "1" << "" << "3";
    QTest::newRow("c, a reset, registered, c") << QStringList{"/c", "reset", "+c", "/c"} << "" << "" << "3";
}

void TestOscRegistry::eachDispatchReachesItsOwnEntry()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, heardOnA);
    QFETCH(QString, heardOnB);
    QFETCH(QString, heardOnC);
    // One list of heard steps for each of /a, /b and /c. The listeners write to it by reference,
    // so it must outlive every dispatch made here.
    QStringList heard[3];
    // Registers the addresses from the given index on: 0 stands for both /a and /b, 1 for /b
    // alone, as after a reset. The index is captured by value, because the loop variable is gone
    // when the listener runs.
    const auto listen = [&heard](int first) {
        for (int i = first; i < 2; ++i) {
            const QString address = i == 0 ? QStringLiteral("/a") : QStringLiteral("/b");
            registry().registerAddress(address);
            registry().registerListener(address, OscListener([&heard, i](const OscArgs& args) {
                heard[i] << QString::number(args.value(0).toInt());
            }));
        }
    };
    listen(0);
    for (int step = 0; step < steps.size(); ++step) {
        if (steps[step] == QLatin1String("reset")) {
            registry().resetForTesting();
            // What was heard before the reset is discarded, so the expected texts for /a and /b
            // hold only the steps that follow it.
            heard[0].clear();
            heard[1].clear();
            listen(1);
            continue;
        }
        if (steps[step] == QLatin1String("+c")) {
            // Another string of the same text as the one dispatched.
            const QString address = QStringLiteral("/") + QLatin1Char('c');
            registry().registerAddress(address);
            registry().registerListener(address, OscListener([&heard](const OscArgs& args) {
                heard[2] << QString::number(args.value(0).toInt());
            }));
            continue;
        }
        // The step's own number is the value sent, so each number heard tells which dispatch it
        // came from.
        registry().dispatch(steps[step], {step});
    }
    QCOMPARE(heard[0].join(u' '), heardOnA);
    QCOMPARE(heard[1].join(u' '), heardOnB);
    QCOMPARE(heard[2].join(u' '), heardOnC);
    // After a reset /a has no entry and find() would give a null pointer, so the stored value is
    // looked at only where /a is expected to have heard something.
    if (!heardOnA.isEmpty()) {
        const OscArgs lastOnA{heardOnA.split(u' ').last().toInt()};
        // The last number heard must also be the value stored: with "0 2" the entry holds 2. This
        // catches a dispatch that calls the right listener but stores the value elsewhere.
        QCOMPARE(registry().allParams().find(QStringLiteral("/a"))->value(), lastOnA);
    }
    // In these rows /c is heard exactly when "+c" registered it, so its expected text also tells
    // whether it should exist. Dispatching to it alone must not create it.
    QCOMPARE(registry().allParams().contains(QStringLiteral("/c")), !heardOnC.isEmpty());
    // Steps sent to unregistered addresses leave rows waiting. Draining them here, with no log
    // attached, keeps them out of whatever runs next.
    runDeferred();
}

QTEST_GUILESS_MAIN(TestOscRegistry)
#include "tst_osc_registry.moc"

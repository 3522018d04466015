// Listeners held by an object: heard while it lives, gone with it (also
// from inside a dispatch), one registration across moves, the cached value
// on request, and the registry's order kept by a list of them.
#include "app/link/osc_registry.h"
#include "app/link/osc_subscription.h"

#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

using namespace velto;

namespace {

// One registry serves the whole process, so addresses, cached values and listeners outlive a test
// unless init() clears them.
OscRegistry& registry() { return OscRegistry::instance(); }

const QString kAddress = QStringLiteral("/send/1/x");

// Writes "name=value" for each call, in call order, into a shared log.
OscListener recorder(QStringList& log, const QString& name)
{
    return OscListener([&log, name](const OscArgs& args) {
        log << name + u'=' + (args.isEmpty() ? QString() : args.first().toText());
    });
}

// The second pass covers work that was only queued while the first one ran.
void runDeferred()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestOscSubscription : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so the rows of
    // one test don't see each other's registrations either.
    void init()
    {
        runDeferred();  // log rows of the previous test's dispatches
        registry().resetForTesting();
    }

    void hearsWhileItLives_data();
    void hearsWhileItLives();
    void goesDuringADispatchOfItsAddress_data();
    void goesDuringADispatchOfItsAddress();
    void moveKeepsOneRegistration();
    void moveOntoALiveOneRemovesThatOne();
    void seedsFromTheCachedValue_data();
    void seedsFromTheCachedValue();
    void listKeepsTheRegistryOrder();
    void listRemovesOneAddress();
    void listClearedFromItsOwnListener();
};

void TestOscSubscription::hearsWhileItLives_data()
{
    QTest::addColumn<bool>("registerFirst");
    QTest::newRow("address registered before") << true;
    QTest::newRow("waiting for the address") << false;
}

void TestOscSubscription::hearsWhileItLives()
{
    QFETCH(bool, registerFirst);
    // With false the subscription is made for an address the registry doesn't know yet, and has to
    // wait for it.
    if (registerFirst)
        registry().registerAddress(kAddress);
    QStringList log;
    {
        const OscSubscription subscription(kAddress, recorder(log, QStringLiteral("a")));
        QVERIFY(subscription.isActive());
        // This does a different job in each row. With the address already registered it is a
        // repeat that must neither lose nor double the listener; otherwise it is the moment when
        // the waiting listener gets connected. Both rows then expect exactly one "a=1".
        registry().registerAddress(kAddress);
        registry().dispatch(kAddress, {1});
        QCOMPARE(log, QStringList{QStringLiteral("a=1")});
    }
    // The subscription went at the closing brace, so 2 reaches nobody and the log keeps its single
    // entry.
    registry().dispatch(kAddress, {2});
    QCOMPARE(log, QStringList{QStringLiteral("a=1")});
    // Only the listener goes with the subscription. The address itself stays registered, which is
    // why find() can be dereferenced here.
    QVERIFY(registry().allParams().find(kAddress)->listeners().isEmpty());
}

void TestOscSubscription::goesDuringADispatchOfItsAddress_data()
{
    QTest::addColumn<bool>("byTheEarlierListener");
    QTest::newRow("removed by an earlier listener") << true;
    QTest::newRow("removed by its own listener") << false;
}

// An object deleted while its address is dispatched is not called after it
// went, neither later in that dispatch nor in the next one.
void TestOscSubscription::goesDuringADispatchOfItsAddress()
{
    QFETCH(bool, byTheEarlierListener);
    registry().registerAddress(kAddress);
    QStringList log;
    std::unique_ptr<OscSubscription> later;
    // Added first, so it is called first. It captures the pointer `later` by reference: that is
    // still null here and is looked at only during a dispatch, after it has been filled.
    const OscSubscription earlier(kAddress, OscListener([&](const OscArgs&) {
        log << QStringLiteral("earlier");
        if (byTheEarlierListener)
            later.reset();
    }));
    // With false this listener destroys the subscription that holds it while it is still running,
    // so the registry has to cope with a callback that removes itself. With true it is never
    // entered, because the earlier listener has already reset the pointer.
    later = std::make_unique<OscSubscription>(kAddress, OscListener([&](const OscArgs&) {
        log << QStringLiteral("later");
        later.reset();
    }));
    registry().dispatch(kAddress, {1});
    registry().dispatch(kAddress, {2});
    // Two dispatches give "earlier" twice in both rows. "later" appears once, between them, only
    // when it removes itself, since it has to run once to do so.
    const QStringList expected = byTheEarlierListener
        ? QStringList{QStringLiteral("earlier"), QStringLiteral("earlier")}
        : QStringList{QStringLiteral("earlier"), QStringLiteral("later"), QStringLiteral("earlier")};
    QCOMPARE(log, expected);
    // The one left is `earlier`, which lives to the end of the test.
    QCOMPARE(registry().allParams().find(kAddress)->listeners().size(), 1);
}

void TestOscSubscription::moveKeepsOneRegistration()
{
    registry().registerAddress(kAddress);
    QStringList log;
    // Declared outside the block so that it outlives `first` and `second`, whose destructors run
    // at the closing brace.
    std::optional<OscSubscription> moved;
    {
        OscSubscription first(kAddress, recorder(log, QStringLiteral("a")));
        OscSubscription second(std::move(first));
        QVERIFY(!first.isActive());
        // emplace() makes an empty subscription first, so the next line exercises move assignment
        // onto one that holds nothing; the move constructor was covered by `second`.
        moved.emplace();
        *moved = std::move(second);
        QVERIFY(!second.isActive());
    }
    // The moved-from ones went without taking the listener along.
    registry().dispatch(kAddress, {1});
    QCOMPARE(log, QStringList{QStringLiteral("a=1")});
    // A registration lost in a move would give 0 here, and one doubled by a move would give 2.
    QCOMPARE(registry().allParams().find(kAddress)->listeners().size(), 1);
    moved.reset();
    registry().dispatch(kAddress, {2});
    QCOMPARE(log, QStringList{QStringLiteral("a=1")});
}

void TestOscSubscription::moveOntoALiveOneRemovesThatOne()
{
    registry().registerAddress(kAddress);
    const QString other = QStringLiteral("/send/1/y");
    registry().registerAddress(other);
    QStringList log;
    OscSubscription held(kAddress, recorder(log, QStringLiteral("a")));
    // The temporary registers "b" before the assignment starts, so both listeners exist for a
    // moment. The assignment then has to drop "a" and take "b" over without adding it again.
    held = OscSubscription(other, recorder(log, QStringLiteral("b")));
    registry().dispatch(kAddress, {1});
    registry().dispatch(other, {2});
    // The 1 sent to the old address is heard by nobody; only the 2 on the new one arrives.
    QCOMPARE(log, QStringList{QStringLiteral("b=2")});
    QVERIFY(registry().allParams().find(kAddress)->listeners().isEmpty());
    QCOMPARE(held.address(), other);
}

void TestOscSubscription::seedsFromTheCachedValue_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<OscArgs>("cached");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("cached 0.5 is heard") << true << OscArgs{0.5} << QStringList{QStringLiteral("a=0.5")};
    QTest::newRow("registered, nothing cached") << true << OscArgs{} << QStringList{};
    QTest::newRow("not registered") << false << OscArgs{} << QStringList{};
}

void TestOscSubscription::seedsFromTheCachedValue()
{
    QFETCH(bool, registered);
    QFETCH(OscArgs, cached);
    QFETCH(QStringList, heard);
    if (registered)
        registry().registerAddress(kAddress);
    // Dispatched before anyone subscribes, so the value is left in the registry's cache and can
    // reach the listener only through seed().
    if (!cached.isEmpty())
        registry().dispatch(kAddress, cached);
    QStringList log;
    const OscSubscription subscription(kAddress, recorder(log, QStringLiteral("a")));
    QVERIFY(log.isEmpty());  // only on request
    // Without a cached value, or without a registered address, this must call nothing, not even
    // with an empty list: recorder() would then log "a=".
    subscription.seed();
    QCOMPARE(log, heard);
}

// Listeners on one address are called in the order they were added, and
// a list seeds in that order too.
void TestOscSubscription::listKeepsTheRegistryOrder()
{
    const QString other = QStringLiteral("/send/1/y");
    QStringList log;
    const OscSubscription before(kAddress, recorder(log, QStringLiteral("before")));
    OscSubscriptions list;
    // This test never calls registerAddress(); addRegistered() makes both addresses known.
    // `before` was added while kAddress was still unknown and must nevertheless keep its place
    // ahead of the list's entries.
    list.addRegistered(kAddress, recorder(log, QStringLiteral("a")));
    list.addRegistered(other, recorder(log, QStringLiteral("b")));
    list.add(kAddress, recorder(log, QStringLiteral("c")));
    const OscSubscription after(kAddress, recorder(log, QStringLiteral("after")));
    QCOMPARE(list.addresses(), (QStringList{kAddress, other, kAddress}));
    QCOMPARE(list.size(), 3);

    registry().dispatch(kAddress, {1});
    QCOMPARE(log, (QStringList{"before=1", "a=1", "c=1", "after=1"}));
    log.clear();
    registry().dispatch(other, {2});
    list.seed();
    // The first "b=2" comes from the dispatch, the other three from seed(). It goes through the
    // list entry by entry, not address by address, so "b" stands between "a" and "c". `before` and
    // `after` don't belong to the list and aren't seeded.
    QCOMPARE(log, (QStringList{"b=2", "a=1", "b=2", "c=1"}));

    log.clear();
    list.clear();
    registry().dispatch(kAddress, {3});
    registry().dispatch(other, {4});
    // Clearing the list takes only its own three listeners away; the two on either side still hear
    // 3, and nobody hears 4.
    QCOMPARE(log, (QStringList{"before=3", "after=3"}));
}

void TestOscSubscription::listRemovesOneAddress()
{
    const QString other = QStringLiteral("/send/1/y");
    registry().registerAddress(kAddress);
    registry().registerAddress(other);
    QStringList log;
    OscSubscriptions list;
    list.add(kAddress, recorder(log, QStringLiteral("a")));
    list.add(other, recorder(log, QStringLiteral("b")));
    list.add(kAddress, recorder(log, QStringLiteral("c")));
    // Spelt without its leading "/", as the registry allows.
    list.remove(QStringLiteral("send/1/x"));
    // Both entries for the address go, "a" as well as "c", and the one between them stays.
    QCOMPARE(list.addresses(), QStringList{other});
    registry().dispatch(kAddress, {1});
    registry().dispatch(other, {2});
    QCOMPARE(log, QStringList{QStringLiteral("b=2")});
}

void TestOscSubscription::listClearedFromItsOwnListener()
{
    registry().registerAddress(kAddress);
    QStringList log;
    // Held by pointer so that a listener can destroy the whole list, its own entry included, in
    // the middle of a dispatch.
    auto list = std::make_unique<OscSubscriptions>();
    list->add(kAddress, OscListener([&](const OscArgs&) {
        log << QStringLiteral("first");
        list.reset();
    }));
    list->add(kAddress, recorder(log, QStringLiteral("second")));
    registry().dispatch(kAddress, {1});
    registry().dispatch(kAddress, {2});
    // "second" was due next in the same dispatch, but its entry went with the list, so it must not
    // be called even there.
    QCOMPARE(log, QStringList{QStringLiteral("first")});
    QVERIFY(registry().allParams().find(kAddress)->listeners().isEmpty());
}

// Nothing here needs a GUI, but runDeferred() needs the application object that this macro
// creates.
QTEST_GUILESS_MAIN(TestOscSubscription)
#include "tst_osc_subscription.moc"

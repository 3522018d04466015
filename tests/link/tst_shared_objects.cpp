/*
 * Checks that a widget finds provided objects and clocks through the sets on itself or its
 * ancestors, nearest first. Each test builds a small widget tree, puts SharedObjects on some of
 * its widgets, and looks up from a chosen widget with the static functions. Results are compared
 * as pointers, so a match means the very same object. Child widgets are made with new and left to
 * their parent, which deletes them.
 */
#include "app/link/network_clock.h"
#include "app/link/shared_objects.h"
#include "tests/support/fake_clock.h"

#include <QTest>

#include <memory>

using velto::SharedObjects;
using velto::systemNetworkClock;
using velto::test::FakeClock;

namespace {

// Service and Other differ only in type, so a lookup by template argument can find one and miss
// the other.
class Service : public QObject {
    Q_OBJECT
};

class Other : public QObject {
    Q_OBJECT
};

} // namespace

class SharedObjectsTest : public QObject {
    Q_OBJECT
private slots:
    // The clock comes from the nearest set that has one; with none above,
    // the event loop's, so a widget not yet placed still has one.
    void clockOfTheNearestSetThatHasOne_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expected");
        QTest::newRow("deep below the root: the root's") << "below root" << "root";
        QTest::newRow("below an inner set without one: the root's") << "below inner" << "root";
        QTest::newRow("below an inner set with one: the inner's") << "below timed inner" << "inner";
        QTest::newRow("outside any root: the event loop's") << "loose" << "system";
    }
    void clockOfTheNearestSetThatHasOne()
    {
        QFETCH(QString, where);
        QFETCH(QString, expected);
        QWidget root;
        const auto rootClock = std::make_shared<FakeClock>();
        (new SharedObjects(&root))->provideClock(rootClock);
        // Two levels below the root, with a set that is given no clock, so a lookup from below has
        // to pass through it.
        auto* inner = new QWidget(new QWidget(&root));
        new SharedObjects(inner);
        auto* timedInner = new QWidget(&root);
        const auto innerClock = std::make_shared<FakeClock>();
        (new SharedObjects(timedInner))->provideClock(innerClock);
        QWidget loose;

        QWidget* at = where == "below root" ? new QWidget(new QWidget(&root))
                    : where == "below inner" ? new QWidget(inner)
                    : where == "below timed inner" ? new QWidget(timedInner)
                                                   : &loose;
        // shared_ptr equality compares addresses, so the "loose" row needs systemNetworkClock() to
        // yield the very instance that clockOf returned.
        const std::shared_ptr<velto::NetworkClock> clock = SharedObjects::clockOf(at);
        const std::shared_ptr<velto::NetworkClock> wanted = expected == "root" ? rootClock
                                                          : expected == "inner" ? innerClock
                                                                                : systemNetworkClock();
        QCOMPARE(clock, wanted);
    }

    void foundFromDeepBelowTheRoot()
    {
        QWidget root;
        auto* shared = new SharedObjects(&root);
        Service service;
        shared->provide<Service>(&service);
        auto* leaf = new QWidget(new QWidget(new QWidget(&root)));
        QCOMPARE(SharedObjects::find<Service>(leaf), &service);
        QCOMPARE(SharedObjects::find<Service>(&root), &service);
        QCOMPARE(SharedObjects::find<Other>(leaf), nullptr);
    }

    void nullOutsideAnyRoot()
    {
        QWidget loose;
        QCOMPARE(SharedObjects::of(&loose), nullptr);
        QCOMPARE(SharedObjects::find<Service>(&loose), nullptr);
        // A null widget is a valid argument and finds nothing.
        QCOMPARE(SharedObjects::find<Service>(nullptr), nullptr);
    }

    // Nothing is remembered per widget: a widget moved finds the objects of
    // where it is now, and a set that goes is not found any more.
    void lookupFollowsTheTree_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unchanged: the first root's") << "none" << "first";
        QTest::newRow("moved to another root: that root's") << "move" << "second";
        QTest::newRow("taken out of any root: none") << "take out" << "none";
        QTest::newRow("the first root's set deleted: none") << "delete set" << "none";
        QTest::newRow("an inner set deleted: the root's") << "delete inner" << "first";
    }
    void lookupFollowsTheTree()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        // From the top down the tree is first, inner, card, a plain widget, leaf. The set on inner
        // stays empty, so before any change a lookup from leaf passes it and ends at firstService.
        QWidget first;
        Service firstService;
        auto* firstSet = new SharedObjects(&first);
        firstSet->provide<Service>(&firstService);
        QWidget second;
        Service secondService;
        (new SharedObjects(&second))->provide<Service>(&secondService);
        auto* inner = new QWidget(&first);
        auto* innerSet = new SharedObjects(inner);
        auto* card = new QWidget(inner);
        auto* leaf = new QWidget(new QWidget(card));
        // setParent also moves ownership: a card taken out belongs to loose, which is destroyed
        // before first and deletes the card with it.
        QWidget loose;
        // Looked up once before the change, as a binding does when it is made.
        QVERIFY(SharedObjects::find<Service>(leaf) == &firstService);

        // Leaf's own parent stays the same, so the lookup has to notice a change higher up. With
        // firstSet deleted, innerSet is still there but has no Service to offer, hence null; with
        // innerSet deleted, the lookup still reaches firstService.
        if (change == "move")
            card->setParent(&second);
        else if (change == "take out")
            card->setParent(&loose);
        else if (change == "delete set")
            delete firstSet;
        else if (change == "delete inner")
            delete innerSet;

        Service* const wanted = expected == "first" ? &firstService
                              : expected == "second" ? &secondService
                                                     : nullptr;
        QCOMPARE(SharedObjects::find<Service>(leaf), wanted);
    }

    void nearestRootWins()
    {
        QWidget outer;
        Service outerService;
        (new SharedObjects(&outer))->provide<Service>(&outerService);
        auto* inner = new QWidget(&outer);
        Service innerService;
        (new SharedObjects(inner))->provide<Service>(&innerService);
        QCOMPARE(SharedObjects::find<Service>(new QWidget(inner)), &innerService);
        QCOMPARE(SharedObjects::find<Service>(new QWidget(&outer)), &outerService);
    }

    // An inner set that lacks a type hands the lookup on to the set above.
    void lookupFallsThroughToTheOuterSet()
    {
        QWidget outer;
        Service outerService;
        Other outerOther;
        auto* outerSet = new SharedObjects(&outer);
        outerSet->provide<Service>(&outerService);
        outerSet->provide<Other>(&outerOther);
        auto* inner = new QWidget(new QWidget(&outer));
        Other innerOther;
        auto* innerSet = new SharedObjects(inner);
        innerSet->provide<Other>(&innerOther);
        auto* leaf = new QWidget(inner);
        QCOMPARE(SharedObjects::find<Service>(leaf), &outerService);
        QCOMPARE(SharedObjects::find<Other>(leaf), &innerOther);
        // outer() skips the plain widget between the two sets; the topmost set has none above it
        // and gives null.
        QCOMPARE(innerSet->outer(), outerSet);
        QCOMPARE(outerSet->outer(), nullptr);
    }

    void lazyObjectMadeOnceAtFirstLookup()
    {
        QWidget root;
        auto* shared = new SharedObjects(&root);
        int made = 0;
        // The maker captures locals by reference, so it must not run after this test returns. It
        // runs during find<Service>, which makes its own find<Other> a nested lookup on the same
        // set.
        shared->provideLazily<Service>([&] {
            ++made;
            // A maker may look up the others while it runs.
            SharedObjects::find<Other>(&root);
            return new Service;
        });
        // Provided after the maker was registered but before it runs. Neither call may run the
        // maker, so the count is still 0.
        Other other;
        shared->provide<Other>(&other);
        QCOMPARE(made, 0);
        Service* first = SharedObjects::find<Service>(&root);
        QVERIFY(first);
        // The first lookup took made from 0 to 1; this one, from a child, must return the same
        // pointer without a second call.
        QCOMPARE(SharedObjects::find<Service>(new QWidget(&root)), first);
        QCOMPARE(made, 1);
        delete first;
    }

    void aDestroyedObjectIsNotHandedOut()
    {
        QWidget root;
        auto* shared = new SharedObjects(&root);
        // On the heap so that it can die while the set still lives. The test does not withdraw it,
        // yet the lookup must give null and not the stale address.
        auto* service = new Service;
        shared->provide<Service>(service);
        delete service;
        QCOMPARE(SharedObjects::find<Service>(&root), nullptr);
    }
};

QTEST_MAIN(SharedObjectsTest)
#include "tst_shared_objects.moc"

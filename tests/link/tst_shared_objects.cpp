#include "app/link/shared_objects.h"

#include <QTest>

using velto::SharedObjects;

namespace {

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
        QCOMPARE(SharedObjects::find<Service>(nullptr), nullptr);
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
        QCOMPARE(innerSet->outer(), outerSet);
        QCOMPARE(outerSet->outer(), nullptr);
    }

    void lazyObjectMadeOnceAtFirstLookup()
    {
        QWidget root;
        auto* shared = new SharedObjects(&root);
        int made = 0;
        shared->provideLazily<Service>([&] {
            ++made;
            // A maker may look up the others while it runs.
            SharedObjects::find<Other>(&root);
            return new Service;
        });
        Other other;
        shared->provide<Other>(&other);
        QCOMPARE(made, 0);
        Service* first = SharedObjects::find<Service>(&root);
        QVERIFY(first);
        QCOMPARE(SharedObjects::find<Service>(new QWidget(&root)), first);
        QCOMPARE(made, 1);
        delete first;
    }

    void aDestroyedObjectIsNotHandedOut()
    {
        QWidget root;
        auto* shared = new SharedObjects(&root);
        auto* service = new Service;
        shared->provide<Service>(service);
        delete service;
        QCOMPARE(SharedObjects::find<Service>(&root), nullptr);
    }
};

QTEST_MAIN(SharedObjectsTest)
#include "tst_shared_objects.moc"

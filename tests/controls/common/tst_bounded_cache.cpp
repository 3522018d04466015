// The bounded cache every picture store is built on: capacity, the two
// eviction orders, replacing in place, and reals in keys compared by bits.
#include "app/controls/common/bounded_cache.h"

#include <QTest>

#include <limits>

using velto::BoundedCache;
using velto::CacheEviction;
using velto::ExactReal;

namespace {

struct PairKey {
    int a = 0;
    ExactReal b;
    bool operator==(const PairKey&) const = default;
    friend size_t qHash(const PairKey& k, size_t seed = 0) { return qHashMulti(seed, k.a, k.b); }
};

// Stores 0..capacity-1, looks `hits` up, stores `extra` new keys from
// capacity on, and returns the keys left, the next to go first.
template <CacheEviction E>
QList<int> afterHits(int capacity, const QList<int>& hits, int extra)
{
    BoundedCache<int, int, E> cache(capacity);
    for (int i = 0; i < capacity; ++i)
        cache.insert(i, 10 * i);
    for (int h : hits) {
        const int* v = cache.find(h);
        if (!v || *v != 10 * h)
            return {-1};
    }
    for (int i = 0; i < extra; ++i)
        cache.insert(capacity + i, 0);
    return cache.keys();
}

} // namespace

class TestBoundedCache : public QObject {
    Q_OBJECT
private slots:
    void eviction_data();
    void eviction();
    void replacingKeepsTheValueWhereItStands_data();
    void replacingKeepsTheValueWhereItStands();
    void findOrMakeMakesOnlyOnAMiss();
    void realsCompareByTheirBits_data();
    void realsCompareByTheirBits();
    void clearEmptiesAndTheCapacityHolds();
    void aMoveTakesTheEntriesAlong();
};

void TestBoundedCache::eviction_data()
{
    QTest::addColumn<bool>("leastRecentlyUsed");
    QTest::addColumn<QList<int>>("hits");
    QTest::addColumn<int>("extra");
    QTest::addColumn<QList<int>>("left");

    QTest::newRow("first stored: one more evicts the first") << false << QList<int>{} << 1 << QList<int>{1, 2, 3, 4};
    QTest::newRow("first stored: hits never reorder") << false << QList<int>{0, 1, 0} << 2 << QList<int>{2, 3, 4, 5};
    QTest::newRow("least recently used: one more evicts the first")
        << true << QList<int>{} << 1 << QList<int>{1, 2, 3, 4};
    QTest::newRow("least recently used: a hit saves the first")
        << true << QList<int>{0} << 1 << QList<int>{2, 3, 0, 4};
    QTest::newRow("least recently used: the last hit goes last")
        << true << QList<int>{1, 0, 3, 1} << 2 << QList<int>{3, 1, 4, 5};
    QTest::newRow("either: a full turn of new keys leaves only them")
        << true << QList<int>{0, 1, 2, 3} << 4 << QList<int>{4, 5, 6, 7};
}

void TestBoundedCache::eviction()
{
    QFETCH(bool, leastRecentlyUsed);
    QFETCH(QList<int>, hits);
    QFETCH(int, extra);
    QFETCH(QList<int>, left);

    const QList<int> keys = leastRecentlyUsed ? afterHits<CacheEviction::leastRecentlyUsed>(4, hits, extra)
                                              : afterHits<CacheEviction::firstStored>(4, hits, extra);
    QCOMPARE(keys, left);
}

void TestBoundedCache::replacingKeepsTheValueWhereItStands_data()
{
    QTest::addColumn<bool>("leastRecentlyUsed");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("first stored: in its place") << false << QList<int>{0, 1, 2};
    QTest::newRow("least recently used: the newest") << true << QList<int>{1, 2, 0};
}

void TestBoundedCache::replacingKeepsTheValueWhereItStands()
{
    QFETCH(bool, leastRecentlyUsed);
    QFETCH(QList<int>, order);

    const auto check = [&](auto& cache) {
        const QString* before = &cache.insert(0, QStringLiteral("old"));
        cache.insert(1, QStringLiteral("old"));
        cache.insert(2, QStringLiteral("old"));
        const QString& after = cache.insert(0, QStringLiteral("new"));
        QCOMPARE(cache.size(), 3);
        QCOMPARE(&after, before);
        QCOMPARE(cache.keys(), order);
        QCOMPARE(*cache.find(0), QStringLiteral("new"));
    };
    if (leastRecentlyUsed) {
        BoundedCache<int, QString, CacheEviction::leastRecentlyUsed> cache(3);
        check(cache);
    } else {
        BoundedCache<int, QString, CacheEviction::firstStored> cache(3);
        check(cache);
    }
}

void TestBoundedCache::findOrMakeMakesOnlyOnAMiss()
{
    BoundedCache<PairKey, int> cache(2);
    int made = 0;
    const auto make = [&] { return ++made; };
    QCOMPARE(cache.findOrMake({1, 0.5}, make), 1);
    QCOMPARE(cache.findOrMake({1, 0.5}, make), 1);
    QCOMPARE(cache.findOrMake({2, 0.5}, make), 2);
    QCOMPARE(cache.findOrMake({1, 0.25}, make), 3);
    QCOMPARE(made, 3);
    // {1, 0.5} was the least recently used and went.
    QCOMPARE(cache.findOrMake({1, 0.5}, make), 4);
}

void TestBoundedCache::realsCompareByTheirBits_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("asked");
    QTest::addColumn<bool>("hit");
    QTest::newRow("equal reals hit") << 0.1 << 0.1 << true;
    QTest::newRow("one bit apart miss") << 0.1 << std::nextafter(0.1, 1.0) << false;
    QTest::newRow("-0 is not 0") << -0.0 << 0.0 << false;
    QTest::newRow("a NaN finds itself") << nan << nan << true;
}

void TestBoundedCache::realsCompareByTheirBits()
{
    QFETCH(double, stored);
    QFETCH(double, asked);
    QFETCH(bool, hit);

    BoundedCache<PairKey, int> cache(4);
    cache.insert({7, stored}, 1);
    cache.insert({7, stored}, 2);
    QCOMPARE(cache.size(), 1);
    QCOMPARE(cache.find({7, asked}) != nullptr, hit);
}

void TestBoundedCache::clearEmptiesAndTheCapacityHolds()
{
    BoundedCache<int, int> cache(0);
    QCOMPARE(cache.capacity(), 1);
    cache.insert(1, 1);
    cache.insert(2, 2);
    QCOMPARE(cache.size(), 1);
    QVERIFY(!cache.find(1));
    cache.clear();
    QCOMPARE(cache.size(), 0);
    QVERIFY(!cache.find(2));
    QVERIFY(cache.keys().isEmpty());
}

void TestBoundedCache::aMoveTakesTheEntriesAlong()
{
    BoundedCache<int, QString> from(3);
    from.insert(0, QStringLiteral("a"));
    from.insert(1, QStringLiteral("b"));
    from.insert(2, QStringLiteral("c"));
    const QString* held = from.find(0);
    BoundedCache<int, QString> to(std::move(from));
    QCOMPARE(to.keys(), (QList<int>{1, 2, 0}));
    // The index still finds the entries where they stand, and reorders them.
    QCOMPARE(to.find(0), held);
    QCOMPARE(*to.find(1), QStringLiteral("b"));
    to.insert(3, QStringLiteral("d"));
    QCOMPARE(to.keys(), (QList<int>{0, 1, 3}));
    QVERIFY(!to.find(2));

    // A new cache assigned empties it, with that one's capacity.
    to = BoundedCache<int, QString>(1);
    QCOMPARE(to.size(), 0);
    QCOMPARE(to.capacity(), 1);
    to.insert(5, QStringLiteral("e"));
    to.insert(6, QStringLiteral("f"));
    QCOMPARE(to.keys(), QList<int>{6});
}

QTEST_GUILESS_MAIN(TestBoundedCache)
#include "tst_bounded_cache.moc"

// The process-wide knob picture store: bounded, oldest out first, hits
// never reorder.
#include "app/controls/knob/knob_image_cache.h"

#include <QTest>

using velto::KnobImageCache;
using velto::KnobPictureKey;
using velto::kKnobImageCapacity;
using velto::knobImageCache;

namespace {

// Keys made here differ in their position step alone; the other fields keep their defaults, so
// equal numbers mean equal keys.
KnobPictureKey key(int i)
{
    KnobPictureKey k;
    k.position = i;
    return k;
}

QByteArray name(int i)
{
    return QByteArray::number(i);
}

QImage image(int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Inserts in ascending order, which makes key(0) the first stored and so the first to go. The
// eviction rows rely on that order.
void fill(KnobImageCache& cache, int count)
{
    for (int i = 0; i < count; ++i)
        cache.insert(key(i), image(1));
}

} // namespace

class TestKnobImageCache : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row as well as each test function. The store outlives a test, so
    // without the clear the counts below would include earlier entries.
    void init() { knobImageCache().clear(); }
    void eviction_data();
    void eviction();
    void reinsertKeepsItsPlace();
};

void TestKnobImageCache::eviction_data()
{
    // After filling the cache with k0..k399 and looking some keys up, one
    // more key is added; `gone` must be evicted and `kept` still there.
    QTest::addColumn<QList<int>>("hits");
    QTest::addColumn<int>("extra");
    QTest::addColumn<QList<int>>("gone");
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("the 401st key evicts the first") << QList<int>{} << 1 << QList<int>{0} << QList<int>{1, 399, 400};
    QTest::newRow("a hit on the first key does not save it")
        << QList<int>{0, 0, 0} << 1 << QList<int>{0} << QList<int>{1, 400};
    QTest::newRow("hits on the oldest keys do not reorder them")
        << QList<int>{1, 0, 2} << 3 << QList<int>{0, 1, 2} << QList<int>{3, 400, 402};
}

void TestKnobImageCache::eviction()
{
    QFETCH(QList<int>, hits);
    QFETCH(int, extra);
    QFETCH(QList<int>, gone);
    QFETCH(QList<int>, kept);

    KnobImageCache& cache = knobImageCache();
    fill(cache, kKnobImageCapacity);
    // The literal 400 pins the capacity itself; comparing with the constant would accept any other
    // bound.
    QCOMPARE(cache.size(), 400);
    for (int h : hits)
        QVERIFY(cache.find(key(h)));
    // New keys start at k400. With extra = 3 they are k400, k401 and k402, and they push out k0,
    // k1 and k2.
    for (int i = 0; i < extra; ++i)
        cache.insert(key(kKnobImageCapacity + i), image(1));

    QCOMPARE(cache.size(), 400);
    for (int g : gone)
        QVERIFY2(!cache.find(key(g)), name(g).constData());
    for (int k : kept)
        QVERIFY2(cache.find(key(k)), name(k).constData());
    // The front key is the oldest one left. After 3 extra keys that is k3, whatever was looked up
    // before.
    QCOMPARE(cache.keys().front(), key(extra));
}

void TestKnobImageCache::reinsertKeepsItsPlace()
{
    KnobImageCache& cache = knobImageCache();
    fill(cache, 3);
    // The second picture is 2 pixels wide instead of 1, so the width below shows that it replaced
    // the first.
    cache.insert(key(0), image(2));
    QCOMPARE(cache.size(), 3);
    QCOMPARE(cache.find(key(0))->width(), 2);
    QCOMPARE(cache.keys().front(), key(0));
}

// A guiless main is enough, as QImage works without a QGuiApplication.
QTEST_GUILESS_MAIN(TestKnobImageCache)
#include "tst_knob_image_cache.moc"

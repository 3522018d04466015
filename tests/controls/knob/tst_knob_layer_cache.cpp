// The store of the layers that every picture of one knob size shares:
// one entry per size, pixel ratio and light, bounded, and emptied by clear().
// The notch sides it keeps are those of one notch position and width.
#include "app/controls/knob/knob_image_cache.h"
#include "app/controls/knob/knob_layer_cache.h"
#include "app/controls/knob/knob_painter.h"

#include <QTest>

using velto::KnobImageCache;
using velto::KnobLayerCache;
using velto::KnobLayerKey;
using velto::KnobLayers;
using velto::kKnobLayerCapacity;
using velto::knobImageCache;
using velto::knobLayerCache;
using velto::KnobPainter;

namespace {

KnobLayerKey keyOfSide(double side)
{
    KnobLayerKey key;
    key.width = side;
    key.height = side;
    return key;
}

KnobLayers layers()
{
    return {QImage(1, 1, QImage::Format_ARGB32_Premultiplied), QImage(1, 1, QImage::Format_ARGB32_Premultiplied), {}};
}

} // namespace

class TestKnobLayerCache : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        knobLayerCache().clear();
        knobImageCache().clear();
    }
    void picturesShareLayersPerSize_data();
    void picturesShareLayersPerSize();
    void firstStoredGoesAtTheCapWhateverItsHits();
    void keptNotchSidesServeOnlyTheirOwnNotch_data();
    void keptNotchSidesServeOnlyTheirOwnNotch();
};

void TestKnobLayerCache::picturesShareLayersPerSize_data()
{
    QTest::addColumn<double>("otherSide");
    QTest::addColumn<double>("otherRatio");
    QTest::addColumn<int>("entries");
    QTest::newRow("same size and ratio: one entry") << 66.0 << 1.0 << 1;
    QTest::newRow("another size: two") << 80.0 << 1.0 << 2;
    QTest::newRow("another pixel ratio: two") << 66.0 << 2.0 << 2;
}

void TestKnobLayerCache::picturesShareLayersPerSize()
{
    QFETCH(double, otherSide);
    QFETCH(double, otherRatio);
    QFETCH(int, entries);

    KnobPainter first;
    first.position = 0.2;
    KnobPainter second;
    second.position = 0.7;
    second.devicePixelRatio = otherRatio;
    QVERIFY(!first.rasterize(QSizeF(66, 66)).isNull());
    QVERIFY(!second.rasterize(QSizeF(otherSide, otherSide)).isNull());
    QCOMPARE(knobLayerCache().size(), entries);

    knobLayerCache().clear();
    QCOMPARE(knobLayerCache().size(), 0);
    // A cold cache paints the same picture as a warm one.
    QCOMPARE(first.rasterize(QSizeF(66, 66)), first.rasterize(QSizeF(66, 66)));
}

void TestKnobLayerCache::firstStoredGoesAtTheCapWhateverItsHits()
{
    KnobLayerCache& cache = knobLayerCache();
    for (int i = 0; i < kKnobLayerCapacity; ++i)
        cache.insert(keyOfSide(10 + i), layers());
    QCOMPARE(cache.size(), kKnobLayerCapacity);
    // A hit never saves the first stored.
    QVERIFY(cache.find(keyOfSide(10)));

    cache.insert(keyOfSide(100), layers());
    QCOMPARE(cache.size(), kKnobLayerCapacity);
    QVERIFY(!cache.find(keyOfSide(10)));
    QVERIFY(cache.find(keyOfSide(11)));
    QVERIFY(cache.find(keyOfSide(100)));

    // An equal key replaces its entry instead of taking a second place.
    cache.insert(keyOfSide(100), layers());
    QCOMPARE(cache.size(), kKnobLayerCapacity);
    QVERIFY(cache.find(keyOfSide(11)));
}

void TestKnobLayerCache::keptNotchSidesServeOnlyTheirOwnNotch_data()
{
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("tick");
    QTest::addColumn<double>("halfAngle");

    QTest::newRow("the same notch") << 66.0 << 1.0 << 0.25 << KnobPainter::kTickHalfAngle;
    QTest::newRow("another notch position") << 66.0 << 1.0 << 0.3 << KnobPainter::kTickHalfAngle;
    QTest::newRow("a wider notch") << 66.0 << 1.0 << 0.25 << 0.1;
    QTest::newRow("another size") << 80.0 << 1.0 << 0.25 << KnobPainter::kTickHalfAngle;
    QTest::newRow("another pixel ratio") << 66.0 << 2.0 << 0.25 << KnobPainter::kTickHalfAngle;
}

// A picture drawn after another one kept its notch sides is the picture a
// cold store draws.
void TestKnobLayerCache::keptNotchSidesServeOnlyTheirOwnNotch()
{
    QFETCH(double, side);
    QFETCH(double, ratio);
    QFETCH(double, tick);
    QFETCH(double, halfAngle);

    KnobPainter first;
    first.position = 0.6;
    first.ticks = {0.25, 0.75};
    QVERIFY(!first.rasterize(QSizeF(66, 66)).isNull());

    KnobPainter next;
    next.position = 0.1;
    next.ticks = {tick, 0.75};
    next.tickHalfAngle = halfAngle;
    next.devicePixelRatio = ratio;
    const QImage warm = next.rasterize(QSizeF(side, side));
    knobLayerCache().clear();
    QCOMPARE(warm, next.rasterize(QSizeF(side, side)));
}

QTEST_MAIN(TestKnobLayerCache)
#include "tst_knob_layer_cache.moc"

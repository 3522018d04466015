// The posterize model without a window: thresholds from the Y curve, the
// presets' points and bands, and the cap at the device's 16 region slots.
#include "app/color/lut_curves.h"
#include "app/color/lut_posterize.h"

#include <QTest>

using namespace velto;

namespace {

// A Y curve (and R, G, B, linked) with extra points at the given x, y = x.
LutCurves curvesWith(const QList<double>& xs)
{
    LutCurves curves;
    // Slots 0 and 1 are left to the end points, so the first extra point goes into slot 2.
    int slot = 2;
    for (double x : xs)
        curves.place(slot++, QPointF(x, x), true);
    curves.rebuildSplines();
    return curves;
}

QList<double> interiorX(const LutCurves& curves)
{
    // The end points of an identity curve drop out by their y of 0 and 1, and entries with a
    // negative x are skipped.
    QList<double> out;
    for (const QPointF& p : curves.slotsOf(LutChannel::Y))
        if (p.x() >= 0 && p.y() > 0 && p.y() < 1)
            out << p.x();
    // Slots are in the order they were filled, not in x order: an existing 0.515 sits in slot 2,
    // before the preset's 1/6.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class TestLutPosterize : public QObject {
    Q_OBJECT
private slots:
    void presetPoints_data();
    void presetPoints();
    void gray16FillsTheFreeSlotsOnly();
    void sixteenInteriorPointsStayInSixteenRegions();
    void regionAt_data();
    void regionAt();
    void deviceShapes_data();
    void deviceShapes();
};

void TestLutPosterize::presetPoints_data()
{
    QTest::addColumn<QList<double>>("existing");
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<double>>("interior");

    // A preset of n levels aims at n - 1 interior points, at k/n: five points for n = 6.
    QTest::newRow("Gray 6 on identity") << QList<double>{} << 6
                                        << QList<double>{1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0};
    // 0.515 stands in for 3/6, so the total is still five.
    QTest::newRow("a point 0.015 from 1/2 skips 1/2")
        << QList<double>{0.515} << 6 << QList<double>{1 / 6.0, 2 / 6.0, 0.515, 4 / 6.0, 5 / 6.0};
    // 0.25 is added although 0.27 is near. With 0.27 and 0.5 that makes n - 1 = 3 points, so 3/4
    // is not added.
    QTest::newRow("a point 0.02 from 1/4 does not") << QList<double>{0.27} << 4 << QList<double>{0.25, 0.27, 0.5};
    QTest::newRow("enough interior points already: nothing added")
        << QList<double>{0.1, 0.2, 0.3} << 4 << QList<double>{0.1, 0.2, 0.3};
}

void TestLutPosterize::presetPoints()
{
    QFETCH(QList<double>, existing);
    QFETCH(int, n);
    QFETCH(QList<double>, interior);

    LutCurves curves = curvesWith(existing);
    PosterizeState poster;
    poster.applyPreset(curves, n, 0);
    const QList<double> got = interiorX(curves);
    // The sizes are compared first because QCOMPARE returns on failure, which keeps the loop from
    // indexing past the end of interior.
    QCOMPARE(got.size(), interior.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(std::abs(got[i] - interior[i]) < 1e-12, qPrintable(QString::number(got[i])));
    // Linked: R, G and B took the same points.
    for (LutChannel c : {LutChannel::R, LutChannel::G, LutChannel::B})
        QVERIFY(curves.slotsOf(c) == curves.slotsOf(LutChannel::Y));
}

void TestLutPosterize::gray16FillsTheFreeSlotsOnly()
{
    LutCurves curves;
    PosterizeState poster;
    // Sixteen levels ask for 15 interior points, but the two end points hold two of the 16 slots,
    // so 14 fit and make regions 0 to 14.
    poster.applyPreset(curves, 16, 0);
    const QList<double> th = PosterizeState::thresholds(curves.slotsOf(LutChannel::Y));
    QCOMPARE(th.size(), 14);
    // The list is laid out as 2 messages, 15 thresholds, 16 bands and 2 more, whatever the number
    // of thresholds in use. Band i is therefore at 2 + 15 + i and threshold i at 2 + i.
    const QList<PosterizeMessage> all = poster.pushAll(th);
    // Band 15 repeats region 14, the white one.
    const PosterizeMessage& last = all[2 + 15 + 15];
    QCOMPARE(last.address, QStringLiteral("/send/1/color/poster/band"));
    QCOMPARE(last.args, (OscArgs{15, 7, 0xFFFFFF}));
    QCOMPARE(all[2 + 15 + 14].args, (OscArgs{14, 7, 0xFFFFFF}));
    // Only thresholds 0 to 13 are in use here; the unused one at index 14 is sent as 255.
    QCOMPARE(all[2 + 14].args, (OscArgs{14, 255}));
}

void TestLutPosterize::sixteenInteriorPointsStayInSixteenRegions()
{
    // Both end slots dragged inside: 16 interior points.
    LutCurves curves;
    // The points run from 1/17 to 16/17 on y = x, so none has a y of 0 or 1 and all 16 count as
    // interior.
    for (int i = 0; i < kLutSlotCount; ++i)
        curves.place(i, QPointF((i + 1) / 17.0, (i + 1) / 17.0), true);
    const QList<double> th = PosterizeState::thresholds(curves.slotsOf(LutChannel::Y));
    QCOMPARE(th.size(), PosterizeState::kMaxThresholds);
    // The cap keeps the lowest 15 thresholds and drops 16/17, the highest.
    QCOMPARE(th.last(), 15 / 17.0);

    PosterizeState poster;
    // The curve already has more than the 7 interior points this preset needs, so no point is
    // added and th still describes it.
    poster.applyPreset(curves, 8, 1);
    QCOMPARE(poster.regionColors(th).size(), PosterizeState::kRegionSlots);
    QCOMPARE(poster.regionTypes(th).size(), PosterizeState::kRegionSlots);
    // All 15 thresholds lie below 1.0, which gives the last index, 15, not 16.
    QCOMPARE(PosterizeState::regionAt(1.0, th), 15);
    const QList<PosterizeMessage> all = poster.pushAll(th);
    QCOMPARE(all.size(), 2 + 15 + 16 + 2);
    QVERIFY(poster.band(15, th));
    QVERIFY(!poster.band(16, th));
}

void TestLutPosterize::regionAt_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("region");
    QTest::newRow("bottom is region 0") << 0.0 << 0;
    // The region is the number of thresholds strictly below v: none for 0.25, one for 0.26, two
    // for 1.0.
    QTest::newRow("on a threshold is the region below") << 0.25 << 0;
    QTest::newRow("just above it the next") << 0.26 << 1;
    QTest::newRow("top is the last") << 1.0 << 2;
}

void TestLutPosterize::regionAt()
{
    QFETCH(double, v);
    QFETCH(int, region);
    QCOMPARE(PosterizeState::regionAt(v, {0.25, 0.5}), region);
}

void TestLutPosterize::deviceShapes_data()
{
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<bool>("taken");
    QTest::newRow("enable 1") << "enable" << OscArgs{1} << true;
    // The argument's type decides, not its value: a real 1.0 is refused where the integer 1 is
    // taken.
    QTest::newRow("enable real refused") << "enable" << OscArgs{1.0} << false;
    QTest::newRow("enable empty refused") << "enable" << OscArgs{} << false;
    QTest::newRow("zebra 3, 4") << "zebra" << OscArgs{3, 4} << true;
    QTest::newRow("zebra one argument refused") << "zebra" << OscArgs{3} << false;
    QTest::newRow("zebra string refused") << "zebra" << OscArgs{3, QStringLiteral("4")} << false;
}

void TestLutPosterize::deviceShapes()
{
    QFETCH(QString, leaf);
    QFETCH(OscArgs, args);
    QFETCH(bool, taken);
    PosterizeState poster;
    const bool got = leaf == "enable" ? poster.receiveEnable(args) : poster.receiveZebra(args);
    QCOMPARE(got, taken);
    // A new state is off with a zebra width of 2, so these checks also show that a refused message
    // leaves the state as it was.
    if (leaf == "enable")
        QCOMPARE(poster.on, taken);
    else
        QCOMPARE(poster.zebraWidth, taken ? 3 : 2);
}

QTEST_MAIN(TestLutPosterize)
#include "tst_lut_posterize.moc"

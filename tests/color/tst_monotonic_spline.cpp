/*
 * Checks a spline that runs through given points with cubic pieces, against worked values, on
 * plateaus, on rising and falling runs, and where two points share an x. Each test builds a spline
 * from a point list and samples it with evaluate(), with no state passed between tests. Outside
 * the points the curve holds the first or last y, and its values are not limited to 0..1. Between
 * points it must keep to the direction of the data, which depends on how the tangents at the
 * points are chosen and limited.
 */
#include "app/color/monotonic_spline.h"

#include <QTest>

#include <cmath>
#include <limits>

using velto::MonotonicSpline;

namespace {

using Points = QList<QPointF>;

// 17 significant digits identify a double exactly; the default 6 would hide misses near the 1e-12
// tolerance.
QString show(double v) { return QString::number(v, 'g', 17); }

} // namespace

class MonotonicSplineTest : public QObject {
    Q_OBJECT
private slots:
    void referenceValues_data();
    void referenceValues();
    void flatGapStaysFlat();
    void monotoneRunsNeverOvershoot_data();
    void monotoneRunsNeverOvershoot();
    void equalXStaysFinite_data();
    void equalXStaysFinite();
};

void MonotonicSplineTest::referenceValues_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    // The slope is 1, so the value at 0.5 is 0.1 + (0.5 - 0.2) = 0.4.
    const Points two{{0.2, 0.1}, {0.8, 0.7}};
    QTest::newRow("two points: the line at 0.5") << two << 0.5 << 0.4;
    QTest::newRow("two points: left of the first is its y") << two << -3.0 << 0.1;
    QTest::newRow("two points: right of the last is its y") << two << 9.0 << 0.7;
    const Points collinear{{0, 0}, {0.4, 0.2}, {1, 0.5}};
    QTest::newRow("three collinear points: a line") << collinear << 0.7 << 0.35;
    QTest::newRow("three collinear points: on a knot") << collinear << 0.4 << 0.2;

    // Values of the scheme worked through independently of this code.
    const Points steep{{0, 0}, {0.1, 0.9}, {1, 1}};  // the second gap's tangents are limited
    // The gap slopes are 9 and 0.111, and their mean, 4.56, is too steep for the second gap.
    // Limiting there cuts the tangent at x = 0.1 to about 0.333. The first gap shares that
    // tangent, so this value changes too: without the limit it would be about 0.506.
    QTest::newRow("steep start 0.05") << steep << 0.05 << 0.5583345721223206;
    QTest::newRow("steep start 0.3") << steep << 0.3 << 0.9526562989962774;
    QTest::newRow("steep start 0.9") << steep << 0.9 << 0.9992196611830082;
    const Points s{{0, 0}, {0.25, 0.1}, {0.75, 0.9}, {1, 1}};
    // End tangents take the slope of their gap, 0.4, and inner ones the mean of the two beside
    // them, (0.4 + 1.6) / 2 = 1. No gap here needs limiting.
    QTest::newRow("s-curve 0.05") << s << 0.05 << 0.0152;
    QTest::newRow("s-curve 0.6") << s << 0.6 << 0.6852;
    QTest::newRow("s-curve 0.9") << s << 0.9 << 0.9744;
    const Points peak{{0, 0}, {0.5, 1}, {1, 0}};  // zero tangent at the extremum
    // The slopes 2 and -2 meet at the peak. With its tangent at 0, the value at 0.3 is 0.5 * 2 *
    // 0.096 + 0.648 = 0.744.
    QTest::newRow("peak 0.3") << peak << 0.3 << 0.744;
    QTest::newRow("peak 0.9") << peak << 0.9 << 0.232;
    const Points wide{{0, -0.5}, {0.5, 0.2}, {1, 1.5}};
    QTest::newRow("not clamped below 0") << wide << 0.05 << -0.4327;
    QTest::newRow("not clamped above 1") << wide << 0.9 << 1.2304;
    QTest::newRow("not clamped right of the last") << wide << 2.0 << 1.5;
}

void MonotonicSplineTest::referenceValues()
{
    QFETCH(Points, points);
    QFETCH(double, x);
    QFETCH(double, expected);
    const double got = MonotonicSpline(points).evaluate(x);
    QVERIFY2(std::fabs(got - expected) < 1e-12, qPrintable(show(got)));
}

void MonotonicSplineTest::flatGapStaysFlat()
{
    // The middle gap has slope 0, so the tangents at both its ends must be 0; any other value
    // would bend the curve off 0.5.
    const MonotonicSpline spline({{0, 0}, {0.5, 0.5}, {0.6, 0.5}, {1, 1}});
    for (int i = 0; i <= 100; ++i) {
        const double x = 0.5 + 0.1 * i / 100;
        QCOMPARE(spline.evaluate(x), 0.5);
    }
    // Neither neighbouring gap dips below the plateau or rises above it.
    for (int i = 0; i <= 100; ++i) {
        // The two samples sweep 0 to 0.5 and 0.6 to 1, with both ends included.
        const double left = spline.evaluate(0.5 * i / 100);
        const double right = spline.evaluate(0.6 + 0.4 * i / 100);
        QVERIFY2(left >= 0 && left <= 0.5, qPrintable(show(left)));
        QVERIFY2(right >= 0.5 && right <= 1, qPrintable(show(right)));
    }
}

void MonotonicSplineTest::monotoneRunsNeverOvershoot_data()
{
    QTest::addColumn<Points>("points");
    // The middle gap has slope 9 between two of 0.111, so unlimited mean tangents would overshoot
    // in both outer gaps.
    QTest::newRow("rising with a steep step") << Points{{0, 0}, {0.45, 0.05}, {0.55, 0.95}, {1, 1}};
    QTest::newRow("falling") << Points{{0, 1}, {0.1, 0.2}, {0.9, 0.15}, {1, 0}};
    QTest::newRow("sixteen uneven points")
        << Points{{0, 0},       {0.01, 0.3},  {0.02, 0.31}, {0.1, 0.32}, {0.2, 0.6}, {0.21, 0.61},
                  {0.3, 0.62},  {0.4, 0.9},   {0.41, 0.91}, {0.5, 0.92}, {0.6, 0.93}, {0.7, 0.94},
                  {0.8, 0.95},  {0.9, 0.99},  {0.95, 0.995}, {1, 1}};
}

void MonotonicSplineTest::monotoneRunsNeverOvershoot()
{
    QFETCH(Points, points);
    const MonotonicSpline spline(points);
    // The direction comes from the end points alone, so each row's points must rise or fall
    // throughout.
    const bool rising = points.last().y() > points.first().y();
    double previous = spline.evaluate(0);
    for (int i = 1; i <= 1000; ++i) {
        const double v = spline.evaluate(i / 1000.0);
        // Neighbouring samples are compared, so a dip between two points is caught even when the
        // curve passes through both. The 1e-15 allows for rounding only.
        QVERIFY2(rising ? v >= previous - 1e-15 : v <= previous + 1e-15,
                 qPrintable(QStringLiteral("%1 after %2 at %3").arg(show(v), show(previous)).arg(i)));
        previous = v;
    }
}

void MonotonicSplineTest::equalXStaysFinite_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // A point dragged onto another's x: a vertical step, never a division by zero.
    const Points middle{{0, 0}, {0.5, 0.2}, {0.5, 0.8}, {1, 1}};
    QTest::newRow("step in the middle: on it, the lower") << middle << 0.5 << 0.2;
    QTest::newRow("step in the middle: just right, the upper") << middle << 0.5 + 1e-9 << 0.8;
    const Points start{{0, 0}, {0, 1}, {1, 1}};
    QTest::newRow("step at the start: on it") << start << 0.0 << 0.0;
    QTest::newRow("step at the start: just right") << start << 1e-9 << 1.0;
    const Points end{{0, 0}, {1, 0}, {1, 1}};
    QTest::newRow("step at the end: just left") << end << 1 - 1e-9 << 0.0;
    // At the end the step gives its upper value, unlike the middle one, because from the last x
    // onwards the curve holds the last y.
    QTest::newRow("step at the end: on it, the last") << end << 1.0 << 1.0;
}

void MonotonicSplineTest::equalXStaysFinite()
{
    QFETCH(Points, points);
    QFETCH(double, x);
    QFETCH(double, expected);
    const MonotonicSpline spline(points);
    // Steps of 0.005 land exactly on 0, 0.5 and 1, the x values the rows double up.
    for (int i = 0; i <= 200; ++i)
        QVERIFY2(std::isfinite(spline.evaluate(i / 200.0)), qPrintable(QString::number(i)));
    const double got = spline.evaluate(x);
    // Rows 1e-9 beside a step are compared with the value at the step itself, so the tolerance has
    // to be wider than that small move along the curve.
    QVERIFY2(std::fabs(got - expected) < 1e-6, qPrintable(show(got)));
}

// The spline needs only QPointF and lists from QtCore, so the test runs without a GUI application
// or a display.
QTEST_GUILESS_MAIN(MonotonicSplineTest)
#include "tst_monotonic_spline.moc"

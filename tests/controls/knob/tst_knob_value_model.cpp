// The knob's arithmetic without a widget: mapping, snapping, quantisation
// and the value text.
#include "app/controls/knob/knob_value_model.h"

#include <QTest>

#include <cmath>

using velto::FormattedValue;
using velto::KnobValueModel;
using velto::MappingSegment;
using velto::SnapConfig;

namespace {

// Segment layouts the mapping rows refer to by name.
std::vector<MappingSegment> segmentsNamed(const QString& name)
{
    // Fields read as position start, position end, value start, value end. Position 0.25 is
    // halfway through the first segment, so it gives 5; 0.75 is halfway through the second, so it
    // gives 10 + 0.5 * 90 = 55.
    if (name == QLatin1String("halves"))  // slow first half, fast second half
        return {{0.0, 0.5, 0.0, 10.0}, {0.5, 1.0, 10.0, 100.0}};
    // The uncovered middle forces the fallback to a linear map over the model's own range, so
    // these rows need a range of 0..10 for 0.5 to come out as 5.
    if (name == QLatin1String("gap"))  // nothing covers 0.25 .. 0.75
        return {{0.0, 0.25, 0.0, 1.0}, {0.75, 1.0, 9.0, 10.0}};
    // The curve gets the position within the segment as 0..1, and its result scales the value
    // span: 0.5 becomes 0.25, hence 25 of 100.
    if (name == QLatin1String("squared"))
        return {{0.0, 1.0, 0.0, 100.0, [](double t) { return t * t; }}};
    // Both segments contain 0.5. The full-width one would give 5 there, so a result of 3 shows
    // that list order decides, and that a width of zero does not end in a division by zero.
    if (name == QLatin1String("zero width"))  // a jump at 0.5, listed first
        return {{0.5, 0.5, 3.0, 7.0}, {0.0, 1.0, 0.0, 10.0}};
    // Going from value to position, 5 matches the whole stretch 0.2..0.6 and also the start of the
    // next segment, so the model has to choose one position.
    if (name == QLatin1String("flat"))  // a dead zone holding 5
        return {{0.2, 0.6, 5.0, 5.0}, {0.6, 1.0, 5.0, 10.0}};
    // An empty or unknown name gives no segments, so a mistyped name in a row silently tests the
    // plain linear mapping.
    return {};
}

// Builds a new model for each call, so no captured point or previous value leaks from one data row
// into the next. Without a segment name the mapping is linear over min..max.
KnobValueModel model(double min, double max, const QString& segments = {})
{
    KnobValueModel m;
    m.setRange(min, max);
    m.setSegments(segmentsNamed(segments));
    return m;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows from the slot of the same name
// ending in _data. Those two names must stay paired, or the rows are not found.
class TestKnobValueModel : public QObject {
    Q_OBJECT
private slots:
    void valueFromNormalized_data();
    void valueFromNormalized();
    void normalizedFromValue_data();
    void normalizedFromValue();
    void snapping_data();
    void snapping();
    void quantize_data();
    void quantize();
    void creationClampsThenQuantizes();
    void dragClampsAndQuantizesTheSnappedValue();
    void effectiveFormat_data();
    void effectiveFormat();
    void formatValue_data();
    void formatValue();
};

// Column names and types must match the QFETCH lines in the test function; a mismatch shows up
// only at run time.
void TestKnobValueModel::valueFromNormalized_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("segments");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("expected");

    QTest::newRow("linear 0.25 in 0..100 = 25") << 0.0 << 100.0 << "" << 0.25 << 25.0;
    QTest::newRow("linear 0.5 in -50..50 = 0") << -50.0 << 50.0 << "" << 0.5 << 0.0;
    QTest::newRow("n above 1 clamps to max") << 0.0 << 100.0 << "" << 1.5 << 100.0;
    QTest::newRow("n below 0 clamps to min") << 0.0 << 100.0 << "" << -0.5 << 0.0;
    QTest::newRow("halves 0.25 = 5") << 0.0 << 100.0 << "halves" << 0.25 << 5.0;
    // Both segments give 10 at their shared end, so the join has no jump whichever one is used.
    QTest::newRow("halves 0.5 = 10, first segment wins the shared end") << 0.0 << 100.0 << "halves" << 0.5 << 10.0;
    QTest::newRow("halves 0.75 = 55") << 0.0 << 100.0 << "halves" << 0.75 << 55.0;
    QTest::newRow("gap 0.5 maps linearly over the whole range") << 0.0 << 10.0 << "gap" << 0.5 << 5.0;
    QTest::newRow("gap 0.875 = 9.5") << 0.0 << 10.0 << "gap" << 0.875 << 9.5;
    QTest::newRow("curve t*t at 0.5 = 25") << 0.0 << 100.0 << "squared" << 0.5 << 25.0;
    QTest::newRow("zero-width segment gives its start") << 0.0 << 10.0 << "zero width" << 0.5 << 3.0;
    // With an empty range every position means the same value, so 0.7 gives 4.
    QTest::newRow("min = max gives min") << 4.0 << 4.0 << "" << 0.7 << 4.0;
}

void TestKnobValueModel::valueFromNormalized()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, segments);
    QFETCH(double, n);
    QFETCH(double, expected);
    // QCOMPARE on doubles allows a tiny relative error, but an expected 0 has to be matched
    // exactly.
    QCOMPARE(model(min, max, segments).valueFromNormalized(n), expected);
}

void TestKnobValueModel::normalizedFromValue_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("segments");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("expected");

    QTest::newRow("linear 25 in 0..100 = 0.25") << 0.0 << 100.0 << "" << 25.0 << 0.25;
    QTest::newRow("value above max clamps to 1") << 0.0 << 100.0 << "" << 150.0 << 1.0;
    // Zero is no neutral default here: it lies above the range, so it clamps to -0.5, which is
    // position 1.
    QTest::newRow("0 outside -1..-0.5 is the nearer end") << -1.0 << -0.5 << "" << 0.0 << 1.0;
    QTest::newRow("halves 55 = 0.75") << 0.0 << 100.0 << "halves" << 55.0 << 0.75;
    QTest::newRow("halves 10 = 0.5") << 0.0 << 100.0 << "halves" << 10.0 << 0.5;
    // This is not a round trip: the curve maps position 0.5 to 25, yet 25 maps back to its linear
    // place in the segment, 0.25.
    QTest::newRow("curve is not inverted: 25 = 0.25") << 0.0 << 100.0 << "squared" << 25.0 << 0.25;
    QTest::newRow("value in no segment maps linearly") << 0.0 << 10.0 << "gap" << 5.0 << 0.5;
    // The value span is zero, so dividing by it has to be avoided. A linear map over 0..10 would
    // give 0.5 instead of the segment's start at 0.2.
    QTest::newRow("flat segment gives its start") << 0.0 << 10.0 << "flat" << 5.0 << 0.2;
    QTest::newRow("min = max gives 0") << 4.0 << 4.0 << "" << 4.0 << 0.0;
    // Comparisons with NaN are false, so an ordinary clamp can let it through; it needs its own
    // handling to end up at position 0.
    QTest::newRow("NaN counts as min") << 0.0 << 100.0 << "" << std::nan("") << 0.0;
}

void TestKnobValueModel::normalizedFromValue()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, segments);
    QFETCH(double, v);
    QFETCH(double, expected);
    QCOMPARE(model(min, max, segments).normalizedFromValue(v), expected);
}

void TestKnobValueModel::snapping_data()
{
    // Each candidate is one drag update; `bypassAt` marks the update during
    // which Control is held (-1: never).
    QTest::addColumn<QList<double>>("points");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("previous");
    QTest::addColumn<QList<double>>("candidates");
    QTest::addColumn<int>("bypassAt");
    QTest::addColumn<QList<double>>("expected");

    QTest::newRow("no points: candidate passes") << QList<double>{} << 0.05 << 0.0 << QList<double>{0.3} << -1
                                                 << QList<double>{0.3};
    // The candidate 0.5 is equally far from 0 and 1. The move from 0.4 up to 0.5 breaks the tie.
    QTest::newRow("tie while rising takes the upper point")
        << QList<double>{0, 1} << 0.5 << 0.4 << QList<double>{0.5} << -1 << QList<double>{1};
    QTest::newRow("tie while falling takes the lower point")
        << QList<double>{0, 1} << 0.5 << 0.6 << QList<double>{0.5} << -1 << QList<double>{0};
    QTest::newRow("tie standing still keeps the first point")
        << QList<double>{0, 1} << 0.5 << 0.5 << QList<double>{0.5} << -1 << QList<double>{0};
    QTest::newRow("nearer point wins whatever the direction")
        << QList<double>{0, 1} << 0.5 << 0.9 << QList<double>{0.4} << -1 << QList<double>{0};
    QTest::newRow("capture at exactly the threshold")
        << QList<double>{1} << 0.25 << 0.0 << QList<double>{1.25} << -1 << QList<double>{1};
    QTest::newRow("no capture just beyond the threshold")
        << QList<double>{1} << 0.25 << 0.0 << QList<double>{1.2501} << -1 << QList<double>{1.2501};
    // Capture reaches 0.05 but the hold reaches 1.5 times that, 0.075. So 0.575 stays on 0.5
    // although it could not have been captured from there, which stops flicker at the edge.
    QTest::newRow("captured at 0.5 holds up to 0.575, released at 0.58")
        << QList<double>{0.5} << 0.05 << 0.4 << QList<double>{0.52, 0.55, 0.575, 0.58} << -1
        << QList<double>{0.5, 0.5, 0.5, 0.58};
    // 0.25 and 1.375 are exact in binary, so this row tests the limit itself and not a rounding
    // error beside it.
    QTest::newRow("holds at exactly 1.5 x threshold")
        << QList<double>{1} << 0.25 << 0.0 << QList<double>{1.0, 1.375, 1.376} << -1
        << QList<double>{1, 1, 1.376};
    QTest::newRow("release below the point too")
        << QList<double>{1} << 0.25 << 2.0 << QList<double>{1.1, 0.6} << -1 << QList<double>{1, 0.6};
    // At 0.6 the old point is 0.1 away, beyond the hold of 0.075, while 0.62 is only 0.02 away.
    // Release and new capture happen in the same update, so the raw 0.6 never appears.
    QTest::newRow("the releasing update captures a neighbour in reach")
        << QList<double>{0.5, 0.62} << 0.05 << 0.4 << QList<double>{0.5, 0.6} << -1 << QList<double>{0.5, 0.62};
    QTest::newRow("Control skips the capture")
        << QList<double>{1} << 0.25 << 0.0 << QList<double>{1.1} << 0 << QList<double>{1.1};
    QTest::newRow("Control releases a captured point, which recaptures after")
        << QList<double>{1} << 0.25 << 0.0 << QList<double>{1.1, 1.1, 1.1} << 1 << QList<double>{1, 1.1, 1};
}

void TestKnobValueModel::snapping()
{
    QFETCH(QList<double>, points);
    QFETCH(double, threshold);
    QFETCH(double, previous);
    QFETCH(QList<double>, candidates);
    QFETCH(int, bypassAt);
    QFETCH(QList<double>, expected);

    // The range is wide enough that no point or candidate in the rows reaches its ends.
    KnobValueModel m = model(-10, 10);
    m.setSnapConfig(SnapConfig{{points.begin(), points.end()}, threshold});
    // The reset value is what the first candidate is compared with to find the direction of
    // movement.
    m.resetValue(previous);
    QList<double> got;
    // All candidates go through the same model, because the captured point has to carry over from
    // one update to the next. An index never equals -1, so that value leaves Control up
    // throughout.
    for (qsizetype i = 0; i < candidates.size(); ++i)
        got << m.applySnapping(i == bypassAt, candidates[i]);
    QCOMPARE(got, expected);
}

void TestKnobValueModel::quantize_data()
{
    QTest::addColumn<QList<double>>("allowed");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    // 2 and 4 are both 1 away from 3, so the order of the list decides.
    QTest::newRow("3 in [1, 2, 4] ties, the earlier 2 wins") << QList<double>{1, 2, 4} << false << 3.0 << 2.0;
    QTest::newRow("3.1 in [1, 2, 4] = 4") << QList<double>{1, 2, 4} << false << 3.1 << 4.0;
    // The list takes precedence over integer mode: rounding 0.6 would give 1, but the nearest
    // listed value is 0.5.
    QTest::newRow("allowed values are not rounded in integer mode")
        << QList<double>{0.5, 1.5} << true << 0.6 << 0.5;
    QTest::newRow("allowed value outside the range is kept") << QList<double>{-5, 50} << false << 0.0 << -5.0;
    QTest::newRow("integer 2.5 rounds away from zero to 3") << QList<double>{} << true << 2.5 << 3.0;
    QTest::newRow("integer -2.5 rounds away from zero to -3") << QList<double>{} << true << -2.5 << -3.0;
    QTest::newRow("integer 2.4999 = 2") << QList<double>{} << true << 2.4999 << 2.0;
    QTest::newRow("integer 0.5 = 1, not banker's 0") << QList<double>{} << true << 0.5 << 1.0;
    QTest::newRow("plain mode keeps 2.5") << QList<double>{} << false << 2.5 << 2.5;
}

void TestKnobValueModel::quantize()
{
    QFETCH(QList<double>, allowed);
    QFETCH(bool, integer);
    QFETCH(double, x);
    QFETCH(double, expected);

    KnobValueModel m = model(-100, 100);
    m.setAllowedValues({allowed.begin(), allowed.end()});
    m.setInteger(integer);
    // Calls the quantising step directly, without a reset or a drag before it.
    QCOMPARE(m.quantize(x), expected);
}

void TestKnobValueModel::creationClampsThenQuantizes()
{
    KnobValueModel m = model(0, 100);
    m.setAllowedValues({10, 90});
    // 150 is clamped to 100, and the nearest allowed value to that is 90. The reset stores this
    // result as the previous value too, so the next update starts without a direction left over.
    m.resetValue(150);
    QCOMPARE(m.value(), 90.0);
    QCOMPARE(m.previousValue(), 90.0);

    // Rounding -0.4 gives -0.0, which must not come out as "-0".
    KnobValueModel i = model(-50, 50);
    i.setInteger(true);
    i.setFormat(QStringLiteral("%.0f"));
    i.resetValue(-0.4);
    // -0.0 compares equal to 0.0, so a plain comparison would miss the negative sign; signbit sees
    // it.
    QVERIFY(!std::signbit(i.value()));
    // The larger end of -50..50 has two digits, so zero is padded to "00".
    QCOMPARE(i.formatValue(i.value()), QStringLiteral("00"));
}

void TestKnobValueModel::dragClampsAndQuantizesTheSnappedValue()
{
    // A snap point beyond max is captured, then the value is clamped.
    KnobValueModel m = model(0, 1);
    m.setSnapConfig(SnapConfig{{1.1}, 0.2});
    m.resetValue(0.5);
    // From here on the drag works with positions 0..1, not values; in this 0..1 range the two are
    // the same number.
    QCOMPARE(m.beginDrag(), 0.5);
    QCOMPARE(m.dragTo(1.0, false), 1.0);
    // The captured point is kept as configured, 1.1, even though the value it produced was clamped
    // to 1.
    QCOMPARE(m.capturedPoint(), std::optional<double>(1.1));
    m.endDrag();
    QVERIFY(!m.capturedPoint());

    // Integer knob: each update is rounded, and the previous value is the
    // one before the update.
    KnobValueModel i = model(0, 10);
    i.setInteger(true);
    i.resetValue(2);
    i.beginDrag();
    // Position 0.46 of 0..10 is 4.6, which rounds to 5; 0.44 below is 4.4, which rounds to 4.
    QCOMPARE(i.dragTo(0.46, false), 5.0);
    QCOMPARE(i.dragTo(0.44, false), 4.0);
    // The previous value follows each update: it is 5 from the first drag step, not the 2 from the
    // reset.
    QCOMPARE(i.previousValue(), 5.0);
}

void TestKnobValueModel::effectiveFormat_data()
{
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not integer: unchanged") << false << "%.2f" << "%.2f";
    QTest::newRow("integer %d becomes %.0f") << true << "%d" << "%.0f";
    QTest::newRow("integer replaces every %d") << true << "%d of %d" << "%.0f of %.0f";
    QTest::newRow("integer %.0f stays") << true << "%.0f" << "%.0f";
    QTest::newRow("integer %+.0f keeps its sign flag") << true << "%+.0f" << "%+.0f";
    QTest::newRow("integer %.2f drops its decimals") << true << "%.2f" << "%.0f";
    // With no conversion to adapt, integer mode falls back to a whole number, whereas the
    // plain-mode "gain" row in formatValue_data falls back to two decimals.
    QTest::newRow("integer without a conversion") << true << "level" << "%.0f";
}

void TestKnobValueModel::effectiveFormat()
{
    QFETCH(bool, integer);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    KnobValueModel m;
    m.setInteger(integer);
    m.setFormat(format);
    QCOMPARE(m.effectiveFormat(), expected);
}

// The text is split in two: "leading" holds the sign and the padding zeros, "significant" the
// rest. Padding fills the whole part up to the digit count of the range, three for 0..100 and four
// for 0..4095.
void TestKnobValueModel::formatValue_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("leading");
    QTest::addColumn<QString>("significant");

    QTest::newRow("0..100 %.1f: 5 = 005.0") << 0.0 << 100.0 << "%.1f" << false << 5.0 << "00" << "5.0";
    QTest::newRow("0..100 %.0f: 42 = 042") << 0.0 << 100.0 << "%.0f" << false << 42.0 << "0" << "42";
    // The sign does not count towards the padded width: -7 gets one zero for two digits, and the
    // sign goes in front of it.
    QTest::newRow("-50..50 %.0f: -7 = -07") << -50.0 << 50.0 << "%.0f" << false << -7.0 << "-0" << "7";
    // The zero before the decimal point is part of the number, not padding, so it belongs to the
    // significant text.
    QTest::newRow("0..1 %.2f: 0.5 = 0.50") << 0.0 << 1.0 << "%.2f" << false << 0.5 << "" << "0.50";
    QTest::newRow("-1..1 %.2f: -0.5 = -0.50") << -1.0 << 1.0 << "%.2f" << false << -0.5 << "-" << "0.50";
    QTest::newRow("0..100 %.1f: 0 keeps its last digit") << 0.0 << 100.0 << "%.1f" << false << 0.0 << "00"
                                                         << "0.0";
    QTest::newRow("%+.0f signs positives: +007") << 0.0 << 100.0 << "%+.0f" << false << 7.0 << "+00" << "7";
    QTest::newRow("a longer whole part is not cut") << 0.0 << 100.0 << "%.0f" << false << 1234.0 << "" << "1234";
    // The double nearest to 2.675 is slightly below it, so correct rounding gives 2.67. Scaling by
    // 100 and rounding first could give 2.68.
    QTest::newRow("correctly rounded: 2.675 at %.2f") << 0.0 << 9.0 << "%.2f" << false << 2.675 << ""
                                                      << "2.67";
    QTest::newRow("integer %d on 0..4095: 12 = 0012") << 0.0 << 4095.0 << "%d" << true << 12.0 << "00" << "12";
    QTest::newRow("integer %.2f shows no decimals") << 0.0 << 100.0 << "%.2f" << true << 12.0 << "0" << "12";
    QTest::newRow("integer %+.0f keeps the sign") << -50.0 << 50.0 << "%+.0f" << true << 7.0 << "+0" << "7";
    QTest::newRow("no conversion: 2 decimals") << 0.0 << 9.0 << "gain" << false << 1.5 << "" << "1.50";
    // Honouring the width of 8 would add spaces in front; padding comes from the range alone.
    QTest::newRow("width ignored, 3 decimals") << 0.0 << 9.0 << "%8.3f" << false << 1.5 << "" << "1.500";
    QTest::newRow("text around the conversion is not shown") << 0.0 << 9.0 << "%.1f dB" << false << 1.5 << ""
                                                             << "1.5";
    QTest::newRow("min = max still formats") << 3.0 << 3.0 << "%.1f" << false << 3.0 << "" << "3.0";
}

void TestKnobValueModel::formatValue()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, format);
    QFETCH(bool, integer);
    QFETCH(double, x);
    QFETCH(QString, leading);
    QFETCH(QString, significant);

    KnobValueModel m = model(min, max);
    m.setFormat(format);
    // Format and integer mode are set in the opposite order to effectiveFormat(), so the two tests
    // together require that the order of these setters does not matter.
    m.setInteger(integer);
    const FormattedValue f = m.formatValueWithLeading(x);
    QCOMPARE(f.leading, leading);
    QCOMPARE(f.significant, significant);
    // The plain text must be exactly the two parts joined, so both ways of formatting stay in
    // step.
    QCOMPARE(m.formatValue(x), leading + significant);
}

// Runs with a core application only, so no display is needed. The .moc include has to follow the
// class, since Q_OBJECT is used in a source file and the generated code needs the full definition.
QTEST_GUILESS_MAIN(TestKnobValueModel)
#include "tst_knob_value_model.moc"

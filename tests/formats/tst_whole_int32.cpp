// A whole number as int32: the ends of the range are kept, one past them,
// NaN and the infinities give nothing. A real for the wire rounds half away
// from zero first, then follows the same rule.
#include "app/formats/whole_int32.h"

#include <QTest>

#include <optional>

// Feeds tables of doubles to velto::wholeInt32 and velto::roundedInt32 and compares the optional
// each one returns with the expected one. Qt Test calls a _data slot to fill the table, then runs
// the slot of the matching name once per row. QFETCH finds a column by its name and type, so both
// must agree with addColumn, and the metatype declaration lets an optional travel in a column.
Q_DECLARE_METATYPE(std::optional<qint32>)

class WholeInt32Test : public QObject {
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void rounded_data();
    void rounded();
};

void WholeInt32Test::values_data()
{
    QTest::addColumn<double>("whole");
    QTest::addColumn<std::optional<qint32>>("expected");
    QTest::newRow("zero") << 0.0 << std::optional<qint32>(0);
    QTest::newRow("negative zero") << -0.0 << std::optional<qint32>(0);
    QTest::newRow("a small number") << -42.0 << std::optional<qint32>(-42);
    QTest::newRow("the largest") << 2147483647.0 << std::optional<qint32>(2147483647);
    // 2147483648 does not fit a 32-bit int, so the lowest value is reached by subtracting 1 from
    // -2147483647.
    QTest::newRow("the smallest") << -2147483648.0 << std::optional<qint32>(-2147483647 - 1);
    QTest::newRow("one past the largest") << 2147483648.0 << std::optional<qint32>();
    // A double holds whole numbers of this size exactly, so the row really is one past the end.
    QTest::newRow("one past the smallest") << -2147483649.0 << std::optional<qint32>();
    QTest::newRow("far out") << 1e300 << std::optional<qint32>();
    QTest::newRow("NaN") << std::nan("") << std::optional<qint32>();
    QTest::newRow("infinity") << HUGE_VAL << std::optional<qint32>();
    QTest::newRow("minus infinity") << -HUGE_VAL << std::optional<qint32>();
}

void WholeInt32Test::values()
{
    QFETCH(double, whole);
    QFETCH(std::optional<qint32>, expected);
    QCOMPARE(velto::wholeInt32(whole), expected);
}

void WholeInt32Test::rounded_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<std::optional<qint32>>("expected");
    QTest::newRow("0.5 -> 1") << 0.5 << std::optional<qint32>(1);
    QTest::newRow("-0.5 -> -1") << -0.5 << std::optional<qint32>(-1);
    // Tells half away from zero apart from half to even, which would give 2.
    QTest::newRow("2.5 -> 3") << 2.5 << std::optional<qint32>(3);
    QTest::newRow("12.4 -> 12") << 12.4 << std::optional<qint32>(12);
    QTest::newRow("largest int32") << 2147483647.0 << std::optional<qint32>(2147483647);
    // Rounds to 2147483648, so the range has to be judged after rounding; cutting off the fraction
    // first would let it pass.
    QTest::newRow("rounds past int32") << 2147483647.5 << std::optional<qint32>();
    QTest::newRow("past int32") << 2147483648.0 << std::optional<qint32>();
    QTest::newRow("NaN") << std::nan("") << std::optional<qint32>();
    QTest::newRow("infinity") << HUGE_VAL << std::optional<qint32>();
}

void WholeInt32Test::rounded()
{
    QFETCH(double, value);
    QFETCH(std::optional<qint32>, expected);
    QCOMPARE(velto::roundedInt32(value), expected);
}

QTEST_MAIN(WholeInt32Test)
#include "tst_whole_int32.moc"

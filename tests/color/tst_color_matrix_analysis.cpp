/*
 * Checks two figures computed from a 3x3 matrix, the required ADC bias and the condition number,
 * against tables of known answers. Each table feeds one test, which compares finite results within
 * a tolerance and treats infinity and NaN apart. Singular matrices must give infinity, and the
 * bias must pass a NaN entry on.
 */
#include "app/color/color_matrix_analysis.h"

#include <QTest>

#include <cmath>
#include <limits>

using velto::Matrix3x3;

// Qt Test keeps table cells as QVariants, so the matrix must be a known metatype. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Matrix3x3)

namespace {
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const Matrix3x3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Matrix3x3 kYuv{{{1, 0, 1.5748}, {1, -0.1873, -0.4681}, {1, 1.8556, 0}}};
} // namespace

class ColorMatrixAnalysisTest : public QObject {
    Q_OBJECT
private slots:
    void requiredAdcBias_data();
    void requiredAdcBias();
    void conditionNumber_data();
    void conditionNumber();
};

void ColorMatrixAnalysisTest::requiredAdcBias_data()
{
    QTest::addColumn<Matrix3x3>("m");
    QTest::addColumn<double>("expected");
    QTest::newRow("identity -> 0") << kIdentity << 0.0;
    // The second row's negative entries sum to -0.6554. Solving M x = (0, 0.6554, 0) gives
    // 0.468752 as the largest component.
    QTest::newRow("YUV -> 0.468752") << kYuv << 0.468752;
    QTest::newRow("two equal columns -> inf") << Matrix3x3{{{1, 1, 0}, {2, 2, 1}, {0, 0, 3}}} << kInf;
    QTest::newRow("all zero -> inf") << Matrix3x3{} << kInf;
    QTest::newRow("NaN entry -> NaN") << Matrix3x3{{{1, 0, 0}, {0, kNaN, 0}, {0, 0, 1}}} << kNaN;
    QTest::newRow("NaN off the diagonal -> NaN") << Matrix3x3{{{1, 0, kNaN}, {0, 1, 0}, {0, 0, 1}}} << kNaN;
    // One negative entry: -0.5 on output 0 needs x = M^-1 * (0.5, 0, 0).
    QTest::newRow("negative entry, no positive rows above 1") << Matrix3x3{{{1, -0.5, 0}, {0, 1, 0}, {0, 0, 1}}} << 0.5;
}

void ColorMatrixAnalysisTest::requiredAdcBias()
{
    QFETCH(Matrix3x3, m);
    QFETCH(double, expected);
    const double got = velto::computeRequiredAdcBias(m);
    // NaN equals nothing and infinity minus infinity is NaN, so the difference test below would
    // fail for both.
    if (std::isnan(expected))
        QVERIFY2(std::isnan(got), qPrintable(QString::number(got)));
    else if (std::isinf(expected))
        QVERIFY(std::isinf(got) && got > 0);
    else
        QVERIFY2(std::fabs(got - expected) < 1e-6, qPrintable(QString::number(got, 'f', 9)));
}

void ColorMatrixAnalysisTest::conditionNumber_data()
{
    QTest::addColumn<Matrix3x3>("m");
    QTest::addColumn<double>("expected");
    // The norms are Frobenius norms: √3 for the identity and √3 for its inverse make 3, where the
    // spectral norm would give 1.
    QTest::newRow("identity -> 3") << kIdentity << 3.0;
    QTest::newRow("YUV -> 3.6252") << kYuv << 3.6252;
    QTest::newRow("singular -> inf") << Matrix3x3{{{1, 1, 0}, {2, 2, 1}, {0, 0, 3}}} << kInf;
}

void ColorMatrixAnalysisTest::conditionNumber()
{
    QFETCH(Matrix3x3, m);
    QFETCH(double, expected);
    const double got = velto::computeConditionNumber(m);
    if (std::isinf(expected))
        QVERIFY(std::isinf(got));
    else
        QVERIFY2(std::fabs(got - expected) < 1e-4, qPrintable(QString::number(got, 'f', 6)));
}

QTEST_GUILESS_MAIN(ColorMatrixAnalysisTest)
#include "tst_color_matrix_analysis.moc"

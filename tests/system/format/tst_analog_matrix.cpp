// The colour-matrix side of the analog format card without a link: the
// matrices and their condition number and bias, the κ readout's text,
// colour and bar, the caption entries, and how wheel gestures edit the
// matrix, including a pointer lost before it became a drag.
#include "app/color/color_matrix_analysis.h"
#include "app/link/osc_registry.h"
#include "app/system/format/analog_matrix_model.h"
#include "app/system/format/analog_matrix_wheels.h"
#include "app/system/format/kappa_readout.h"
#include "app/system/format/video_format_selection_section.h"
#include "tests/support/pointer_input.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace velto;

namespace {
// A singular matrix has an infinite κ, and arithmetic on such a matrix can end in NaN, so both
// values are fed to the text, the colour and the bar.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kAmber = QColor::fromRgba(0xFFF0B830);
const QColor kRed = QColor::fromRgba(0xFFF44336);

// The card in a window of its own, shown offscreen.
struct Window {
    // As the Qt parent, root owns the card and deletes it, which is why card is a plain pointer
    // that no test may delete.
    QWidget root;
    VideoFormatSelectionSection* card;

    // The seed must come before the card is built, because init() has just emptied the registry
    // and the card needs its starting values there. WA_DontShowOnScreen has to be set before
    // show(), or a real window would appear.
    Window()
    {
        seedAnalogFormatDefaults();
        root.resize(900, 600);
        card = new VideoFormatSelectionSection(&root);
        card->setGeometry(10, 10, 700, card->heightForWidth(700));
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.show();
    }
    MatrixWheel* wheel(int k) const { return card->wheels()->wheel(k); }
    // A point `offset` from the wheel's centre, in unscaled wheel units.
    QPointF at(int k, QPointF offset) const
    {
        const MatrixWheel* w = wheel(k);
        // Gesture tests state offsets in the wheel's own units, and this factor turns them into
        // widget pixels. Without it a point meant for the thin ring could land on the disk once
        // the wheel is drawn at another size. Positive y points down, as in all widget
        // coordinates.
        const double scale = w->width() / w->side();
        return QPointF(w->width() / 2.0, w->height() / 2.0) + offset * scale;
    }
};
} // namespace

// The tests of κ, text, bar and model need no widget and call the functions directly. The gesture
// tests each build a Window, send mouse events to one wheel and then read the group's drag mode,
// the model and the readout.
class AnalogMatrixTest : public QObject {
    Q_OBJECT
private slots:
    // The registry is a process-wide singleton, and Qt Test calls init() before every test
    // function and every data row, so no row sees values left by the one before.
    void init() { OscRegistry::instance().resetForTesting(); }

    void kappaAndBias_data();
    void kappaAndBias();
    void kappaText_data();
    void kappaText();
    void barFraction_data();
    void barFraction();
    void entryText_data();
    void entryText();
    void startsAsYuv();
    void customKeepsTheLastEdit();
    void arcDragInTheGapJumpsToAnEnd_data();
    void arcDragInTheGapJumpsToAnEnd();
    void wheelDragStaysOnTheRim();
    void modeIsFixedAtPointerDown();
    void tapMovesTheColumnAndHidesTheReadout();
    void cancelBeforeTheThresholdClearsTheDrag_data();
    void cancelBeforeTheThresholdClearsTheDrag();
    void readoutShowsTheMovedColumnAtThePointer();
};

void AnalogMatrixTest::kappaAndBias_data()
{
    QTest::addColumn<QString>("colorspace");
    QTest::addColumn<double>("kappa");
    QTest::addColumn<double>("bias");
    // The expected κ is the Frobenius norm of the matrix times that of its inverse: the identity
    // gives √3 · √3 = 3, not the 1 of the spectral norm. For YUV it is about 3.0294 · 1.1967 =
    // 3.6252.
    QTest::newRow("RGB, the identity -> 3, 0") << "RGB" << 3.0 << 0.0;
    QTest::newRow("YUV -> 3.625203, 0.468752") << "YUV" << 3.625203 << 0.468752;
    QTest::newRow("Custom before an edit is the identity") << "Custom" << 3.0 << 0.0;
}

void AnalogMatrixTest::kappaAndBias()
{
    QFETCH(QString, colorspace);
    QFETCH(double, kappa);
    QFETCH(double, bias);
    const Matrix3x3 m = AnalogMatrixModel::matrixForColorspace(colorspace);
    // Eight decimals are printed on failure because the tolerance is 1e-6, which the default six
    // significant digits of QString::number could hide.
    QVERIFY2(std::fabs(computeConditionNumber(m) - kappa) < 1e-6, qPrintable(QString::number(computeConditionNumber(m), 'f', 8)));
    QVERIFY2(std::fabs(computeRequiredAdcBias(m) - bias) < 1e-6, qPrintable(QString::number(computeRequiredAdcBias(m), 'f', 8)));
    // The readout reads κ from the primaries, which must give the same.
    AnalogMatrixModel model;
    model.chooseColorSpace(colorspace);
    QVERIFY(std::fabs(model.conditionNumber() - kappa) < 1e-6);
}

void AnalogMatrixTest::kappaText_data()
{
    QTest::addColumn<double>("kappa");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    // The text is four characters wide in every row, padded with spaces where needed. The colour
    // follows the unrounded κ with inclusive upper bounds, so 4.0 and 4.0001 read the same but
    // differ in colour.
    QTest::newRow("YUV 3.6252 is green 3.6") << 3.6252 << " 3.6" << kGreen;
    QTest::newRow("4 exactly is green") << 4.0 << " 4.0" << kGreen;
    QTest::newRow("4.0001 is amber") << 4.0001 << " 4.0" << kAmber;
    QTest::newRow("15 exactly is amber") << 15.0 << "15.0" << kAmber;
    QTest::newRow("15.0001 is red") << 15.0001 << "15.0" << kRed;
    QTest::newRow("150 is clamped to 99.9") << 150.0 << "99.9" << kRed;
    QTest::newRow("infinity") << kInf << "  \u221E " << kRed;
    // Every ordered comparison with NaN is false, so NaN needs this row to prove that it ends up
    // red and not in whichever branch happens to be last.
    QTest::newRow("NaN reads as infinite") << kNaN << "  \u221E " << kRed;
}

void AnalogMatrixTest::kappaText()
{
    QFETCH(double, kappa);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QCOMPARE(kappaValueText(kappa), text);
    QCOMPARE(kappaColor(kappa), colour);
}

void AnalogMatrixTest::barFraction_data()
{
    QTest::addColumn<double>("kappa");
    QTest::addColumn<double>("fraction");
    // The bar is logarithmic: κ 3 fills 1.0986 / 4.6052, about 0.239. The logarithm of 0.5 is
    // negative, so the fraction has to be clamped at 0, and anything from 100 up stays at 1.
    QTest::newRow("3 fills ln 3 / ln 100") << 3.0 << std::log(3.0) / std::log(100.0);
    QTest::newRow("below 1 is empty") << 0.5 << 0.0;
    QTest::newRow("100 is full") << 100.0 << 1.0;
    QTest::newRow("infinity is full") << kInf << 1.0;
    QTest::newRow("NaN is full") << kNaN << 1.0;
}

void AnalogMatrixTest::barFraction()
{
    QFETCH(double, kappa);
    QFETCH(double, fraction);
    QVERIFY(std::fabs(kappaBarFraction(kappa) - fraction) < 1e-12);
    // The notches use the bar's own scale, ln 4 / ln 100 = 0.30103 and ln 15 / ln 100 = 0.58805,
    // so the fill reaches a notch at the κ where the colour changes.
    QVERIFY(std::fabs(KappaBarPainter::notch4Position() - 0.30103) < 1e-5);
    QVERIFY(std::fabs(KappaBarPainter::notch15Position() - 0.58805) < 1e-5);
}

void AnalogMatrixTest::entryText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The sign comes from the value before rounding, so a tiny negative entry keeps its minus
    // although its digits are all zero.
    QTest::newRow("-0.001 has no plus") << -0.001 << "-0.00";
    QTest::newRow("0 has a plus") << 0.0 << "+0.00";
    // Negative zero compares equal to zero, yet plain number formatting would print it with a
    // minus.
    QTest::newRow("-0.0 counts as zero") << -0.0 << "+0.00";
    QTest::newRow("1.5748") << 1.5748 << "+1.57";
    QTest::newRow("-0.4681") << -0.4681 << "-0.47";
}

void AnalogMatrixTest::entryText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(matrixEntryText(value), text);
}

void AnalogMatrixTest::startsAsYuv()
{
    const AnalogMatrixModel m;
    QCOMPARE(m.colorSpace(), QStringLiteral("YUV"));
    // The primaries are the columns of the matrix, so the third one gathers the last entry of each
    // row.
    QCOMPARE(m.primaries()[2], (Rgb{1.5748, -0.4681, 0}));
    QCOMPARE(m.sliderValues()[0], 0.0);
    // A slider is the column's offset from (1, 1, 1) along the neutral axis, (sum - 3) / √3. The
    // first column sums to 3 and gives 0, the second to 1.6683 and gives -0.769, the third to
    // 1.1067 and gives -1.093.
    QVERIFY(std::fabs(m.sliderValues()[1] + 0.769) < 1e-3);
    QVERIFY(std::fabs(m.sliderValues()[2] + 1.093) < 1e-3);
    // The stored Custom columns start as the identity, apart from the YUV columns in use.
    QCOMPARE(m.customPrimaries()[0], (Rgb{1, 0, 0}));
}

void AnalogMatrixTest::customKeepsTheLastEdit()
{
    AnalogMatrixModel m;
    m.chooseColorSpace("RGB");
    // moveColumn() returns true when the edit switches the model from a preset to Custom, and
    // false for later edits, which still take effect.
    QVERIFY(m.moveColumn(1, {0.2, 0.7, 0.1}));
    QVERIFY(!m.moveColumn(1, {0.3, 0.6, 0.1}));  // already Custom
    QVERIFY(!m.moveColumn(3, {9, 9, 9}));        // no such column
    // Taken after both moves, so column 1 holds the second set of values, (0.3, 0.6, 0.1).
    const Matrix3x3 edited = m.matrix().matrix();
    m.chooseColorSpace("YUV");
    // Choosing a preset changes the matrix in use but must leave the stored edit alone, or the
    // return to Custom below would find YUV's columns.
    QCOMPARE(m.matrix().matrix(), AnalogMatrixModel::matrixForColorspace("YUV"));
    m.chooseColorSpace("Custom");
    QCOMPARE(m.matrix().matrix(), edited);
    QCOMPARE(m.primaries()[1], (Rgb{0.3, 0.6, 0.1}));
}

void AnalogMatrixTest::arcDragInTheGapJumpsToAnEnd_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("slider");
    // The slider runs from -2 to +2 and the ring is open at the bottom. A point 3 units right or
    // left of 6 o'clock lies in that opening and takes the nearer end.
    QTest::newRow("right half of the gap: +2") << 3.0 << 2.0;
    QTest::newRow("left half of the gap: -2") << -3.0 << -2.0;
}

void AnalogMatrixTest::arcDragInTheGapJumpsToAnEnd()
{
    QFETCH(double, dx);
    QFETCH(double, slider);
    Window w;
    // This is the middle of the ring's thickness, half the side less half the ring, so the press
    // hits the ring and not the disk.
    const double ring = w.card->wheels()->wheelSide() / 2 - w.card->wheels()->ringThickness() / 2;
    test::press(w.wheel(0), w.at(0, {dx, ring}));
    QCOMPARE(w.card->wheels()->dragMode(), MatrixWheelGroup::DragMode::arc);
    // The press alone sets the slider; no move has been sent yet.
    QCOMPARE(w.card->model().sliderValues()[0], slider);
    // Arc drags show no readout.
    QVERIFY(!w.card->kappaReadout());
    test::release(w.wheel(0), w.at(0, {dx, ring}));
    // The column moved along the neutral axis only: its hue position is kept.
    const WheelCoords c = rgbToWheelCoords(w.card->model().primaries()[0]);
    // Channel 1 starts as (1, 1, 1) in YUV, which sits at the centre of the disk, so a kept hue
    // position means x and y of 0.
    QVERIFY(std::fabs(c.x) < 1e-9 && std::fabs(c.y) < 1e-9);
    QVERIFY(std::fabs(c.z - slider) < 1e-9);
}

void AnalogMatrixTest::wheelDragStaysOnTheRim()
{
    Window w;
    MatrixWheelGroup* g = w.card->wheels();
    test::press(w.wheel(0), w.at(0, {0, 0}));
    QCOMPARE(g->dragMode(), MatrixWheelGroup::DragMode::wheel);
    // Far beyond the disk to the right: the column lands on the rim, 2 units out.
    test::sendMouse(w.wheel(0), QEvent::MouseMove, w.at(0, {g->wheelSide() * 0.45, 0}));
    const WheelCoords c = rgbToWheelCoords(w.card->model().primaries()[0]);
    QVERIFY2(std::fabs(c.x - 2) < 1e-6, qPrintable(QString::number(c.x)));
    QVERIFY(std::fabs(c.y) < 1e-6);
    QVERIFY(w.card->kappaReadout());
    test::release(w.wheel(0), w.at(0, {g->wheelSide() * 0.45, 0}));
    QVERIFY(!w.card->kappaReadout());
    QCOMPARE(g->dragMode(), MatrixWheelGroup::DragMode::none);
}

void AnalogMatrixTest::modeIsFixedAtPointerDown()
{
    Window w;
    MatrixWheelGroup* g = w.card->wheels();
    const double ring = g->wheelSide() / 2 - g->ringThickness() / 2;
    // Down on the ring at 9 o'clock, then across the middle to 3 o'clock.
    test::press(w.wheel(2), w.at(2, {-ring, 0}));
    // This point lies on the disk, where a mode chosen afresh would be wheel. It is 1 unit above
    // the centre because the centre itself has no angle, and this way the path goes over the top
    // and not through the gap.
    test::sendMouse(w.wheel(2), QEvent::MouseMove, w.at(2, {0, -1}));
    test::sendMouse(w.wheel(2), QEvent::MouseMove, w.at(2, {ring, 0}));
    QCOMPARE(g->dragMode(), MatrixWheelGroup::DragMode::arc);
    // With 0 at the top and ±2 at 135 degrees to either side, 3 o'clock is 90 / 135 · 2 = 4/3.
    QVERIFY(std::fabs(w.card->model().sliderValues()[2] - 4.0 / 3.0) < 1e-9);
    test::release(w.wheel(2), w.at(2, {ring, 0}));
}

void AnalogMatrixTest::tapMovesTheColumnAndHidesTheReadout()
{
    Window w;
    test::press(w.wheel(1), w.at(1, {0, 0}));
    QVERIFY(w.card->kappaReadout());
    // The text is compared with the model's κ after the press, so the readout must already show
    // the edited matrix.
    QCOMPARE(w.card->kappaReadout()->text(), QStringLiteral("\u03BA=") + kappaValueText(w.card->model().conditionNumber()));
    test::release(w.wheel(1), w.at(1, {0, 0}));
    QVERIFY(!w.card->kappaReadout());
    // The centre at the wheel's height: grey on the neutral axis.
    const Rgb c = w.card->model().primaries()[1];
    QVERIFY(std::fabs(c[0] - c[1]) < 1e-9 && std::fabs(c[1] - c[2]) < 1e-9);
    QCOMPARE(w.card->model().colorSpace(), QStringLiteral("Custom"));
}

void AnalogMatrixTest::cancelBeforeTheThresholdClearsTheDrag_data()
{
    QTest::addColumn<bool>("byHiding");
    QTest::newRow("the wheel is hidden under the pointer") << true;
    QTest::newRow("the pointer is lost") << false;
}

void AnalogMatrixTest::cancelBeforeTheThresholdClearsTheDrag()
{
    QFETCH(bool, byHiding);
    Window w;
    test::press(w.wheel(0), w.at(0, {5, 5}));
    // The pointer moves only about 1.4 wheel units, too little to count as a drag, yet the readout
    // and the active wheel are already set by the press. A cleanup tied to the end of a drag would
    // miss them.
    test::sendMouse(w.wheel(0), QEvent::MouseMove, w.at(0, {6, 6}));
    QVERIFY(w.card->kappaReadout());
    QCOMPARE(w.card->activeWheel(), 0);
    // Neither way sends a release, so the state has to be cleared by the hide or the cancel
    // itself.
    if (byHiding)
        w.card->hide();
    else
        w.wheel(0)->cancelPointer();
    QVERIFY(!w.card->kappaReadout());
    QCOMPARE(w.card->activeWheel(), -1);
    QCOMPARE(w.card->wheels()->dragMode(), MatrixWheelGroup::DragMode::none);
    // A new press starts cleanly in the mode of its own position.
    w.card->show();
    const double ring = w.card->wheels()->wheelSide() / 2 - w.card->wheels()->ringThickness() / 2;
    // The top of the ring calls for arc mode; a wheel mode or a readout left from the cancelled
    // press would show up here.
    test::press(w.wheel(0), w.at(0, {0, -ring}));
    QCOMPARE(w.card->wheels()->dragMode(), MatrixWheelGroup::DragMode::arc);
    QVERIFY(!w.card->kappaReadout());
}

void AnalogMatrixTest::readoutShowsTheMovedColumnAtThePointer()
{
    Window w;
    // Channel 3's column (1.5748, -0.4681, 0) dragged at its own position.
    const QPointF local = w.at(2, {20, 0});
    test::press(w.wheel(2), local);
    test::sendMouse(w.wheel(2), QEvent::MouseMove, w.at(2, {20, 30}));
    KappaReadout* readout = w.card->kappaReadout();
    QVERIFY(readout);
    // The readout is a child of the window and not of the wheel, since Qt clips a child to its
    // parent. Its position is therefore in window coordinates, and the pointer is mapped to match.
    QCOMPARE(readout->parentWidget(), &w.root);
    const QPointF pointer = w.wheel(2)->mapTo(&w.root, w.at(2, {20, 30}));
    // The centre of the rounded end sits under the pointer.
    QCOMPARE(readout->pillRect().topLeft(), pointer - QPointF(14, 14));
    QCOMPARE(readout->column(), w.card->model().primaries()[2]);
    // The readout lies right under the pointer, so it must let mouse events through to the wheel.
    QVERIFY(readout->testAttribute(Qt::WA_TransparentForMouseEvents));
    test::release(w.wheel(2), w.at(2, {20, 30}));
}

QTEST_MAIN(AnalogMatrixTest)
#include "tst_analog_matrix.moc"

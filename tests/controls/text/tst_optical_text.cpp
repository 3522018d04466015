// The bundled typeface, the bearing tables and the optical text elements.
#include "app/controls/text/bundled_fonts.h"
#include "app/controls/text/font_metrics.h"
#include "app/controls/layout/grid_tokens.h"
#include "app/controls/text/optical_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QtTest>

using namespace velto;

namespace {

// Measures the bundled typeface and checks the text elements against those measurements and fixed
// bearing figures. Most tests start from the style built here, DINPro at weight 400 unless told
// otherwise, and change single fields of it. The expected distances are shares of the font size:
// 0.103 of it for the left bearing of a regular H, 0.69 for the height of the capitals. The face
// has to be registered before anything is measured, or Qt would quietly measure a substitute.
TextStyle din(qreal size, int weight = 400)
{
    TextStyle s;
    s.family = QStringLiteral("DINPro");
    s.size = size;
    s.weight = weight;
    return s;
}

} // namespace

class TestOpticalText : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this slot before all the others and runs none of them if it fails.
    void initTestCase();
    void bundledFaceIsDinProWithTabularFigures();
    void leftBearing_data();
    void leftBearing();
    void bearingTables();
    void capCenteredBox();
    void opticalCenterShiftsByHalfTheSpacing();
    void opticalCenterLineLimit();
    void opticalLeftMovesInkToTheEdge();
};

void TestOpticalText::initTestCase()
{
    QVERIFY(registerBundledFonts());
    QVERIFY(registerBundledFonts()); // idempotent
}

// Figures of equal width keep a changing number from shifting its neighbours, so each digit's
// advance must equal that of 0, in both weights.
void TestOpticalText::bundledFaceIsDinProWithTabularFigures()
{
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("DINPro")));
    for (int weight : {400, 700}) {
        const QFont font = din(20, weight).font();
        // QFontInfo tells which font was really matched, while QFont only repeats the request. A
        // missing weight would show here.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("DINPro"));
        QCOMPARE(QFontInfo(font).weight(), weight);
        const QFontMetricsF fm(font);
        const qreal zero = fm.horizontalAdvance(QLatin1Char('0'));
        for (char c = '1'; c <= '9'; ++c)
            QCOMPARE(fm.horizontalAdvance(QLatin1Char(c)), zero);
    }
}

void TestOpticalText::leftBearing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<qreal>("bearing");
    const QString dinPro = QStringLiteral("DINPro");
    // A bearing is the table's share times the size: 0.103 * 20 = 2.06.
    QTest::newRow("H regular 20") << "Hello" << dinPro << 400 << 20.0 << 2.06;
    QTest::newRow("H bold 20") << "Hello" << dinPro << 700 << 20.0 << 1.66;
    // 600 still takes the regular table; 700 in the row above takes the bold one.
    QTest::newRow("H weight 600 uses regular") << "H" << dinPro << 600 << 20.0 << 2.06;
    // The j reaches left of its origin, so its share is negative: -0.015 * 10.
    QTest::newRow("j regular 10 moves right") << "jump" << dinPro << 400 << 10.0 << -0.15;
    QTest::newRow("1 regular 10") << "1" << dinPro << 400 << 10.0 << 1.25;
    QTest::newRow("O bold 10") << "O" << dinPro << 700 << 10.0 << 0.59;
    QTest::newRow("space") << " x" << dinPro << 400 << 20.0 << 0.0;
    QTest::newRow("other family") << "Hello" << "DejaVu Sans" << 400 << 20.0 << 0.0;
    QTest::newRow("no family") << "Hello" << QString() << 400 << 20.0 << 0.0;
    QTest::newRow("empty text") << QString() << dinPro << 400 << 20.0 << 0.0;
    // The tables end at the tilde, and a first character past them counts as 0.
    QTest::newRow("beyond tilde") << QStringLiteral("\u00C9t\u00E9") << dinPro << 400 << 20.0 << 0.0;
    // Only the first character decides. The tab lies below the tables' start at 0x20, so the H
    // after it does not matter.
    QTest::newRow("control character") << "\tH" << dinPro << 400 << 20.0 << 0.0;
}

void TestOpticalText::leftBearing()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(qreal, size);
    QFETCH(qreal, bearing);
    TextStyle s = din(size, weight);
    s.family = family;
    // An absolute tolerance, because several rows expect 0, where qFuzzyCompare is of no use.
    QVERIFY2(qAbs(FontMetrics::leftBearing(text, s) - bearing) < 1e-9,
             qPrintable(QString::number(FontMetrics::leftBearing(text, s))));
}

// Checks the tables against rules that must hold whatever the single figures are, then against a
// few fixed entries.
void TestOpticalText::bearingTables()
{
    // A style without size or weight counts as 14 and 400.
    TextStyle bare;
    bare.family = QStringLiteral("DINPro");
    QVERIFY(qFuzzyCompare(FontMetrics::leftBearing(QStringLiteral("B"), bare), 0.103 * 14));

    const auto& regular = FontMetrics::regularBearings();
    const auto& bold = FontMetrics::boldBearings();
    // 95 entries, from the space at 0x20 to the tilde at 0x7E; a character's index is its code
    // less 0x20.
    for (int i = 0; i < 95; ++i) {
        const QChar c(0x20 + i);
        // Heavier strokes leave less room beside the letter, so a bold bearing may equal the
        // regular one but not pass it.
        QVERIFY2(bold[i] <= regular[i], qPrintable(QString(c)));
        QVERIFY2(regular[i] >= 0 || c == QLatin1Char('j'), qPrintable(QString(c)));
        QVERIFY2(bold[i] >= 0 || c == QLatin1Char('j'), qPrintable(QString(c)));
    }
    for (char c : {' ', '/', '_', '3', 'T'})
        QCOMPARE(bold[c - 0x20], regular[c - 0x20]);
    for (char c : {'B', 'D', 'E', 'F', 'H', 'I', 'K', 'L', 'M', 'N', 'P', 'R'})
        QCOMPARE(regular[c - 0x20], 0.103);
    QCOMPARE(regular['\\' - 0x20], 0.0);
    QCOMPARE(regular['|' - 0x20], 0.127);
}

void TestOpticalText::capCenteredBox()
{
    TextStyle noSize;
    noSize.family = QStringLiteral("DINPro");
    // A style without a size counts as 14, and 0.69 * 14 = 9.66.
    QVERIFY(qFuzzyCompare(CapCenteredText::boxSize(QStringLiteral("OK"), noSize).height(), 9.66));

    const TextStyle s = din(20);
    const QFontMetricsF fm(s.font());
    // The inset is the gap between the font's ascent and the top of the capitals, which stand 0.69
    // * 20 = 13.8 high.
    QVERIFY(qFuzzyCompare(CapCenteredText::capTopInset(s), fm.ascent() - 13.8));
    QVERIFY(qFuzzyCompare(CapCenteredText::boxSize(QStringLiteral("Apply"), s).width(),
                          fm.horizontalAdvance(QStringLiteral("Apply"))));

    // The widget keeps the cap box centred and leaves room for descenders.
    CapCenteredText text(QStringLiteral("Hg"), s);
    const QSize hint = text.sizeHint();
    // Room for the descent is needed on both sides of the cap box: added only below, it would push
    // the capitals off the centre.
    QVERIFY(hint.height() >= 13.8 + 2 * fm.descent());
    QVERIFY(text.overflow() >= fm.descent());
}

// Letter spacing is also added after the last letter, so a line centred by its advance looks too
// far left. With a spacing of 2 the line has to move right by 1.
void TestOpticalText::opticalCenterShiftsByHalfTheSpacing()
{
    TextStyle spaced = din(14);
    spaced.letterSpacing = 2;
    TextStyle plain = spaced;
    plain.letterSpacing.reset();
    OpticalCenterText a(QStringLiteral("CROP"), spaced);
    OpticalCenterText b(QStringLiteral("CROP"), plain);
    const QFontMetricsF fa(spaced.font()), fb(plain.font());
    const qreal centred = (200 - fa.horizontalAdvance(QStringLiteral("CROP"))) / 2;
    QVERIFY(qFuzzyCompare(a.lineX(QStringLiteral("CROP"), 200), centred + 1));
    QVERIFY(qFuzzyCompare(b.lineX(QStringLiteral("CROP"), 200),
                          (200 - fb.horizontalAdvance(QStringLiteral("CROP"))) / 2));
    // One line at line height 1, without leading: exactly ascent + descent.
    QCOMPARE(a.heightForWidth(200), int(std::ceil(fa.ascent() + fa.descent() - 1e-6)));
}

void TestOpticalText::opticalCenterLineLimit()
{
    OpticalCenterText t(QStringLiteral("a rather long panel title that cannot fit"), din(14));
    t.setMaxLines(1);
    t.setElide(true);
    t.setSoftWrap(false);
    const QStringList lines = t.lines(80);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.front().endsWith(QChar(0x2026)));
    // The ellipsis counts too: the shortened line with it must fit into the 80 pixels.
    QVERIFY(QFontMetricsF(din(14).font()).horizontalAdvance(lines.front()) <= 80);

    // With wrapping on, the text fills both lines allowed, and the last one carries the ellipsis.
    t.setSoftWrap(true);
    t.setMaxLines(2);
    QCOMPARE(t.lines(80).size(), 2);
    QVERIFY(t.lines(80).back().endsWith(QChar(0x2026)));
    // Device text is plain: markup is drawn as it is.
    t.setText(QStringLiteral("<b>x</b>"));
    QCOMPARE(t.lines(400), QStringList{QStringLiteral("<b>x</b>")});
}

// The shift equals the first letter's bearing: 0.103 * 20 for the H, and a negative one for the j,
// whose ink starts left of its origin.
void TestOpticalText::opticalLeftMovesInkToTheEdge()
{
    OpticalLeftText h(QStringLiteral("Hue"), din(20));
    QVERIFY(qFuzzyCompare(h.shift(), 2.06));
    OpticalLeftText j(QStringLiteral("jitter"), din(10));
    QVERIFY(qFuzzyCompare(j.shift(), -0.15));
}

QTEST_MAIN(TestOpticalText)
#include "tst_optical_text.moc"

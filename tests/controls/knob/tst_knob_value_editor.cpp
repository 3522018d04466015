// The knob's centre value editor: what may be typed, what a commit makes of
// it, how focus, Enter, Escape and double taps end an edit, and where it
// sits after a rebuild.
#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/knob/knob_drag_bar.h"
#include "app/controls/knob/knob_drag_bar_overlay.h"
#include "app/controls/knob/knob_gesture.h"
#include "app/controls/knob/knob_value_editor.h"
#include "app/controls/knob/knob_value_text.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/link/shared_objects.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pointer_input.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace velto;
using namespace std::chrono_literals;

// Declares the types to the meta-type system, so that addColumn() and QFETCH can carry them in the
// data tables. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(velto::RotaryKnobConfig)

namespace {

// The format is a printf conversion, possibly with text around it. Fields not listed, such as
// label and diameter, keep their defaults.
RotaryKnobConfig knobConfig(double min, double max, double value, const char* format, bool integer = false)
{
    RotaryKnobConfig c;
    c.min = min;
    c.max = max;
    c.value = value;
    c.format = QString::fromLatin1(format);
    c.integer = integer;
    return c;
}

// A knob in an active window whose root runs on a fake clock, with a plain
// area beside it to click on.
struct EditorFixture {
    // Held by a shared pointer because the window's SharedObjects gets it too; the tests move time
    // forward through this copy.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // Declared before the two child pointers, since members are initialised in this order and both
    // children take the window as parent. The window also owns and deletes them.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* elsewhere;
    RotaryKnob* knob;

    // The clock is provided before the window is shown and before any input is sent, so the tap
    // timing of a test runs on fake time from its first press.
    explicit EditorFixture(RotaryKnobConfig config)
        : elsewhere(new QWidget(window.get()))
        , knob(new RotaryKnob(std::move(config), window.get()))
    {
        (new SharedObjects(window.get()))->provideClock(clock);
        window->resize(800, 300);
        elsewhere->setGeometry(10, 10, 40, 40);
        knob->move(300, 40);
        knob->resize(knob->sizeHint());
        window->show();
        window->activateWindow();
    }
    // Gives false when the window does not become active in time. Tests check it first, because
    // keyboard focus needs an active window.
    bool ready() { return QTest::qWaitForWindowActive(window.get()); }

    void send(QWidget* target, QEvent::Type type, QPointF local) { test::sendMouse(target, type, local); }
    // The middle of the dial in the knob widget's coordinates. It need not be the middle of the
    // widget, which a long caption can make wider than the dial.
    QPointF centre() const { return knob->knobRect().center(); }
    // Sends the press and the release with no time between them. A tap has no effect on the editor
    // yet: the knob waits until no second tap can follow, so tests go on with waitOutDoubleTap().
    void tap(QPointF at)
    {
        send(knob, QEvent::MouseButtonPress, at);
        send(knob, QEvent::MouseButtonRelease, at);
    }
    // Past the time a second tap could come in.
    void waitOutDoubleTap()
    {
        // Advances by the interval in the style hints, the value initTestCase() sets, so no real
        // waiting is involved.
        clock->advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    }
    void doubleTap() { test::doubleTap(knob, centre()); }
    // Clicks the middle of the 40 × 40 plain area, which is no part of the knob.
    void clickElsewhere()
    {
        QTest::mouseClick(elsewhere, Qt::LeftButton, {}, QPoint(20, 20));
    }
    QLineEdit* ownField() const { return knob->valueEditor()->field(); }
    // Null while no drag bar is open. The bar's field goes away with the bar, so it is asked for
    // anew each time instead of being kept across a commit.
    QLineEdit* barField() const { return knob->dragBar() ? knob->dragBar()->editor()->field() : nullptr; }
};

// Counts the paint events a widget receives.
class KnobFieldPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Returning false passes the event on, so the watched widget still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

// The knob has its own editor in the centre and, while the bar is open, a second one in the bar.
// Both work on one edit, reported by editorState(), so tests type into a field and read the
// outcome from the knob.
class TestKnobValueEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void maxInputLength_data();
    void maxInputLength();
    void parse_data();
    void parse();
    void dropLeadingZeros_data();
    void dropLeadingZeros();
    void valueTextPaintsAsTheShapedFaceDoes_data();
    void valueTextPaintsAsTheShapedFaceDoes();
    void valueTextPaintsAsDrawTextPlacesIt_data();
    void valueTextPaintsAsDrawTextPlacesIt();

    void commit_data();
    void commit();
    void doubleTapFocusesTheBarWithTheValueSelected();
    void doubleTapWhileEditingMovesTheEditToTheBar();
    void escapeCancelsAndKeepsThePin();
    void tapEditsAndAClickElsewhereCommits();
    void pinnedCommitClosesTheBar();
    void commitDuringADragKeepsTheBarUntilThePanEnds();
    void secondDoubleTapCommitsAndUnpins();
    void headingSizeWhileEditingUnderAGrid();
    void fieldPaintsOnlyWhileEditing();
    void theKnobShowsItsValueAsTheCentreDrawsIt_data();
    void theKnobShowsItsValueAsTheCentreDrawsIt();
    void layoutFollowsWhatItIsMadeOf_data();
    void layoutFollowsWhatItIsMadeOf();
};

// The start value in each config differs from the value set later, so a centre that failed to
// update would show.
void TestKnobValueEditor::theKnobShowsItsValueAsTheCentreDrawsIt_data()
{
    QTest::addColumn<RotaryKnobConfig>("config");
    QTest::addColumn<double>("value");

    QTest::newRow("0.25 in 0..1") << knobConfig(0, 1, 0.5, "%.2f") << 0.25;
    QTest::newRow("5 in 0..100, padding zeros") << knobConfig(0, 100, 50, "%.1f") << 5.0;
    QTest::newRow("-0.5 in -1..1, a sign") << knobConfig(-1, 1, 0, "%.2f") << -0.5;
    QTest::newRow("37 in 0..100 integer") << knobConfig(0, 100, 0, "%.0f", true) << 37.0;
}

// Compares a whole grab of the knob with one put together by hand: the knob without its editor,
// plus the value painted where the editor would draw it.
void TestKnobValueEditor::theKnobShowsItsValueAsTheCentreDrawsIt()
{
    QFETCH(RotaryKnobConfig, config);
    QFETCH(double, value);

    EditorFixture f(config);
    QVERIFY(f.ready());
    f.knob->setValue(value);
    const QImage shown = f.knob->grab().toImage();

    // The knob without its centre, and the value drawn on top in the box.
    KnobValueEditor* editor = f.knob->valueEditor();
    // The editor's place in the knob. It positions both the clip and the painter below.
    const QRect at = editor->geometry();
    // A hidden child is left out of grab(), which leaves the bare knob as background. It is shown
    // again once that grab is taken.
    editor->hide();
    QImage expected = f.knob->grab().toImage();
    editor->show();
    QPainter p(&expected);
    // A child widget cannot paint outside its own rectangle, so the hand-drawn text is held to the
    // same area.
    p.setClipRect(at);
    // boxRect() is in the editor's coordinates and the grab in the knob's, so the painter moves to
    // the editor's corner.
    p.translate(at.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The text area lies inside both the border and the padding, so each side of the box gives up
    // the sum of the two.
    const double inset = KnobValueEditor::kPadX + KnobValueEditor::kBorder;
    const double insetY = KnobValueEditor::kPadY + KnobValueEditor::kBorder;
    const QRectF content = editor->boxRect().adjusted(inset, insetY, -inset, -insetY);
    paintKnobValueText(p, content, f.knob->valueText(), f.knob->editorState().font(), false);
    p.end();
    QCOMPARE(shown, expected);
}

// Runs once, before the other tests. The fixture reads the same interval back, so the two stay in
// step if the number changes.
void TestKnobValueEditor::initTestCase()
{
    // Taps are reported once the double-click time is over; keep it short.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(60);
}

// The length is the whole digits of the larger bound, plus a sign for a negative minimum, plus the
// point and the decimals. For -1..1 with %.2f that is 1 + 1 + 1 + 2 = 5.
void TestKnobValueEditor::maxInputLength_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<int>("length");

    QTest::newRow("-1..1 %.2f: digit, sign, point, 2 decimals") << -1.0 << 1.0 << "%.2f" << false << 5;
    QTest::newRow("0..4095 integer %.0f") << 0.0 << 4095.0 << "%.0f" << true << 4;
    // 4 digits, a point and 2 decimals make 7, as %d names no precision. A fraction can thus be
    // typed on an integer knob; the commit rounds it.
    QTest::newRow("0..4095 integer %d counts 2 decimals") << 0.0 << 4095.0 << "%d" << true << 7;
    QTest::newRow("0..100 %.1f") << 0.0 << 100.0 << "%.1f" << false << 5;
    QTest::newRow("0..0.5 %.3f: one digit below 1") << 0.0 << 0.5 << "%.3f" << false << 5;
    QTest::newRow("-50..50 %+.0f") << -50.0 << 50.0 << "%+.0f" << false << 3;
    // The unit after the conversion does not count: 3 digits, a point and 1 decimal give 5.
    QTest::newRow("text around the conversion") << 0.0 << 360.0 << "%.1f deg" << false << 5;
}

void TestKnobValueEditor::maxInputLength()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, format);
    QFETCH(bool, integer);
    QFETCH(int, length);

    QCOMPARE(knobMaxInputLength(format, min, max), length);

    // What the field lets through once editing.
    RotaryKnobConfig config = knobConfig(min, max, 0, "%.2f", integer);
    config.format = format;
    EditorFixture f(config);
    QVERIFY(f.ready());
    // With true the shown text is selected, so the first digit typed replaces it and the limit
    // applies to the typed digits alone.
    f.knob->valueEditor()->startEditing(true);
    QTest::keyClicks(f.ownField(), QStringLiteral("123456789"));
    // Nine digits are more than any row allows. With a length of 5 the field stops at "12345".
    QCOMPARE(f.ownField()->text(), QStringLiteral("123456789").left(length));
}

// Characters that cannot belong to a number are dropped first, and what is left has to read as one
// number. No value means the commit puts the old text back.
void TestKnobValueEditor::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("value");

    QTest::newRow("12.5") << "12.5" << std::optional<double>(12.5);
    QTest::newRow("-5") << "-5" << std::optional<double>(-5);
    QTest::newRow("+7") << "+7" << std::optional<double>(7);
    // A point with digits on just one side is still a number, so a half-typed "5." commits as 5.
    QTest::newRow("5.") << "5." << std::optional<double>(5);
    QTest::newRow(".5") << ".5" << std::optional<double>(0.5);
    QTest::newRow("letters dropped: 1x2") << "1x2" << std::optional<double>(12);
    QTest::newRow("empty") << "" << std::optional<double>();
    QTest::newRow("lone point") << "." << std::optional<double>();
    QTest::newRow("lone sign") << "-" << std::optional<double>();
    QTest::newRow("two points") << "1.2.3" << std::optional<double>();
    QTest::newRow("sign after digits") << "5-" << std::optional<double>();
    QTest::newRow("NaN spelt out") << "nan" << std::optional<double>();
}

void TestKnobValueEditor::parse()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, value);
    QCOMPARE(parseKnobEditorText(text), value);
}

// A sign stays in front and the zeros behind it go, but one digit is kept before the point or the
// end: "005.0" becomes "5.0", while "0.50" stays as it is.
void TestKnobValueEditor::dropLeadingZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("005.0") << "005.0" << "5.0";
    QTest::newRow("-07") << "-07" << "-7";
    QTest::newRow("+012.50") << "+012.50" << "+12.50";
    QTest::newRow("000 keeps its last digit") << "000" << "0";
    QTest::newRow("0.50 keeps the zero before the point") << "0.50" << "0.50";
}

void TestKnobValueEditor::dropLeadingZeros()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    // Qualified because the test function of the same name would hide the free function here.
    QCOMPARE(velto::dropLeadingZeros(text), stripped);
}

void TestKnobValueEditor::valueTextPaintsAsTheShapedFaceDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("right");  // of the content box

    // The right edge at 40.3 puts the glyphs between whole pixels, and 41.0 puts the end of the
    // text on one. Rounding differences can show in one case and not in the other.
    for (const double size : {7.0, 9.24, 12.0, 14.0}) {
        for (const char* text : {"0.50", "-012.5", "+003", "1234.56", "-", ".5", "+-0.1", "99.99"}) {
            QTest::addRow("%s at %g px", text, size) << QString::fromLatin1(text) << size << 40.3;
            QTest::addRow("%s at %g px, whole right", text, size) << QString::fromLatin1(text) << size << 41.0;
        }
    }
}

// The value's face skips the shaper; digits, points and signs come out as
// the shaper places them, in the field and in the centre alike.
void TestKnobValueEditor::valueTextPaintsAsTheShapedFaceDoes()
{
    QFETCH(QString, text);
    QFETCH(double, size);
    QFETCH(double, right);

    const QFont unshaped = velto::knobValueFont(size);
    QFont shaped = unshaped;
    // Replaces the style strategy and leaves family, size and weight alone, so shaping is what
    // sets the two fonts apart.
    shaped.setStyleStrategy(QFont::PreferDefault);
    // Guards the test itself: if the value's face had the default strategy, the comparisons below
    // would compare a font with itself.
    QVERIFY(shaped != unshaped);
    auto paint = [&](const QFont& font, bool captured) {
        QImage img(60, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The box starts at 2 and is right - 2 wide, so it ends exactly at `right`, the edge the
        // text is aligned to.
        velto::paintKnobValueText(p, QRectF(2.0, 3.0, right - 2.0, 20.0), text, font, captured);
        return img;
    };
    QCOMPARE(paint(unshaped, false), paint(shaped, false));
    QCOMPARE(paint(unshaped, true), paint(shaped, true));
    // The pieces of a value are placed by their advances, so equal pixels are not enough; a
    // different advance would shift the pieces further left.
    QCOMPARE(QFontMetricsF(unshaped).horizontalAdvance(text), QFontMetricsF(shaped).horizontalAdvance(text));
}

// Most right edges here are fractions chosen around the 64ths of a pixel in which Qt's fixed-point
// text positions count. An edge at 1/128 lies halfway between two of them, where rounding one way
// or the other moves a glyph.
void TestKnobValueEditor::valueTextPaintsAsDrawTextPlacesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("before");  // a face painted first; 0 for none
    QTest::addColumn<double>("right");   // of the content box
    QTest::addColumn<double>("ratio");   // of the image painted on
    QTest::addColumn<QPointF>("shift");  // of the painter
    QTest::addColumn<bool>("captured");

    const QPointF none;
    QTest::newRow("-012.5, whole right") << "-012.5" << 12.0 << 0.0 << 41.0 << 1.0 << none << false;
    QTest::newRow("-012.5, right at 1/128") << "-012.5" << 12.0 << 0.0 << 40.0 + 1.0 / 128 << 1.0 << none << false;
    // 0.999 / 64 is almost a full 64th. Cutting off gives 0 and rounding gives 1, so this row
    // tells the two apart.
    QTest::newRow("-012.5, right just short of a 64th")
        << "-012.5" << 12.0 << 0.0 << 40.0 + 0.999 / 64 << 1.0 << none << false;
    QTest::newRow("0.50 at 9.24 px, right at 0.3") << "0.50" << 9.24 << 0.0 << 40.3 << 1.0 << none << true;
    QTest::newRow("+003 at ratio 2, right at 1/128") << "+003" << 14.0 << 0.0 << 40.0 + 1.0 / 128 << 2.0 << none
                                                   << false;
    QTest::newRow("+003 at ratio 1.5, right at 1/3") << "+003" << 14.0 << 0.0 << 40.0 + 1.0 / 3 << 1.5 << none
                                                   << true;
    QTest::newRow("1234.56 at ratio 1.25") << "1234.56" << 7.0 << 0.0 << 40.7 << 1.25 << none << false;
    QTest::newRow("-7 on a painter moved by (3, 5)") << "-7" << 14.0 << 0.0 << 40.3 << 1.0 << QPointF(3, 5) << false;
    // At ratio 2 the shift of (3, 5) is (6, 10) device pixels. Glyph places worked out in logical
    // units alone would miss the scale.
    QTest::newRow("-7 at ratio 2 moved by (3, 5)") << "-7" << 14.0 << 0.0 << 40.3 << 2.0 << QPointF(3, 5) << false;
    // A shift by part of a pixel must add to the fraction of the text's own place before anything
    // is rounded.
    QTest::newRow("-7 on a painter moved by (0.25, 0.5)")
        << "-7" << 14.0 << 0.0 << 40.3 << 1.0 << QPointF(0.25, 0.5) << false;
    // Between two 64ths, all across a pixel: where drawText's pen starts
    // decides which pixel a glyph lands on somewhere along the way.
    for (int k = 0; k < 128; ++k) {
        // Runs from 40 + 1/256 to 40 + 255/256 in steps of 1/128, so no edge falls on a 64th or
        // halfway between two of them.
        const double at = 40.0 + (k + 0.5) / 128.0;
        QTest::addRow("-012.5, right at 40 + %d.5/128", k) << "-012.5" << 12.0 << 0.0 << at << 1.0 << none << false;
        QTest::addRow("+0.25 at ratio 2, right at 40 + %d.5/128", k)
            << "+0.25" << 14.0 << 0.0 << at << 2.0 << none << false;
    }
    // Characters a value seldom shows, laid out as a whole.
    QTest::newRow("a unit after the digits") << "-03.5 dB" << 12.0 << 0.0 << 50.3 << 1.0 << none << false;
    QTest::newRow("a unit after the digits at ratio 2") << "+0.5x" << 12.0 << 0.0 << 50.0 + 1.0 / 128 << 2.0
                                                      << none << false;
    // Two faces follow each other with the same text. Glyphs kept for the 12 px face must not be
    // used for the 14 px one, and the next row goes the other way.
    QTest::newRow("99.99 at 14 px after 12 px") << "99.99" << 14.0 << 12.0 << 40.3 << 1.0 << none << false;
    QTest::newRow("99.99 at 12 px after 14 px") << "99.99" << 12.0 << 14.0 << 40.3 << 1.0 << none << false;
    // The same face and text twice: the second painting may use what the first one kept, and has
    // to look the same at ratio 2.
    QTest::newRow("99.99 at 12 px after 12 px at ratio 2") << "99.99" << 12.0 << 12.0 << 40.3 << 2.0 << none
                                                         << false;
}

// The centre keeps the glyphs of what it shows; they land where drawText
// puts them, at any place, scale and face, and after another face.
void TestKnobValueEditor::valueTextPaintsAsDrawTextPlacesIt()
{
    QFETCH(QString, text);
    QFETCH(double, size);
    QFETCH(double, before);
    QFETCH(double, right);
    QFETCH(double, ratio);
    QFETCH(QPointF, shift);
    QFETCH(bool, captured);

    const QFont font = velto::knobValueFont(size);
    const QRectF content(2.0, 3.0, right - 2.0, 20.0);
    // Rounds the pixel size up so that a fractional ratio still covers the 60 × 30 area: at 1.25
    // the height is 37.5 and becomes 38. The ratio is set before filling and painting, so the
    // painter works in logical units.
    auto canvas = [&] {
        QImage img(int(std::ceil(60 * ratio)), int(std::ceil(30 * ratio)), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::black);
        return img;
    };
    // The picture made here is thrown away; what counts is the state that painting the other face
    // leaves behind.
    if (before > 0.0) {
        QImage earlier = canvas();
        QPainter p(&earlier);
        velto::paintKnobValueText(p, content, text, velto::knobValueFont(before), captured);
    }
    QImage shown = canvas();
    {
        QPainter p(&shown);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(shift);
        velto::paintKnobValueText(p, content, text, font, captured);
    }
    // The reference places the pieces one by one with drawText, from plain font metrics and with
    // no help from the code under test beyond the split, the face and the colours.
    QImage expected = canvas();
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(shift);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        // Centres the span from ascent to descent in the box. The box centre is at y = 13, so an
        // ascent of 11 and a descent of 3 would put the baseline at 17.
        const double baseline = content.center().y() + (metrics.ascent() - metrics.descent()) / 2.0;
        const QColor value = QColor::fromRgba(captured ? palette::kAccent : palette::kSecondary);
        const velto::ValueTextParts parts = velto::splitValueText(text);
        double x = content.right();
        // Listed from right to left: the number ends at the right edge, the padding zeros stand
        // before it in a dimmer colour, and the sign comes first in the text.
        const std::pair<QString, QColor> pieces[] = {
            {parts.rest, value}, {parts.zeros, QColor::fromRgba(palette::kIdleOutline)}, {parts.sign, value}};
        for (const auto& [piece, colour] : pieces) {
            // Steps left before drawing, because drawText takes the left end of a piece. An empty
            // piece has no advance and moves nothing.
            x -= metrics.horizontalAdvance(piece);
            p.setPen(colour);
            p.drawText(QPointF(x, baseline), piece);
        }
    }
    QCOMPARE(shown, expected);
}

// `changes` is the number of changed() signals expected, and `text` is what the centre shows
// afterwards, padded with zeros to the width of the largest value.
void TestKnobValueEditor::commit_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("max");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("text");

    // A 0..max knob at 5; the typed text replaces the selected value.
    QTest::newRow("letters after 12.5 are refused, Enter commits 12.5")
        << "%.1f" << 100.0 << false << "12.5abc" << 12.5 << 1 << "012.5";
    QTest::newRow("minus five on 0..100 commits 0") << "%.1f" << 100.0 << false << "-5" << 0.0 << 1 << "000.0";
    QTest::newRow("beyond the top clamps") << "%.1f" << 100.0 << false << "250" << 100.0 << 1 << "100.0";
    // A valid commit reports even when the value stays 5, so one signal is expected where a setter
    // that compares first would send none.
    QTest::newRow("the same value still reports") << "%.1f" << 100.0 << false << "5" << 5.0 << 1 << "005.0";
    // The limit for %d leaves room for "12.5", which rounds to 13 and is padded to the four digits
    // of 4095.
    QTest::newRow("integer mode rounds half away") << "%d" << 4095.0 << true << "12.5" << 13.0 << 1 << "0013";
    // Text that gives no number ends the edit without a signal, and the padded old value comes
    // back. The next two rows behave alike.
    QTest::newRow("a lone point restores the text") << "%.1f" << 100.0 << false << "." << 5.0 << 0 << "005.0";
    QTest::newRow("a lone sign restores the text") << "%.1f" << 100.0 << false << "+" << 5.0 << 0 << "005.0";
    QTest::newRow("an empty field restores the text") << "%.1f" << 100.0 << false << "" << 5.0 << 0 << "005.0";
}

void TestKnobValueEditor::commit()
{
    QFETCH(QString, format);
    QFETCH(double, max);
    QFETCH(bool, integer);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(int, changes);
    QFETCH(QString, text);

    RotaryKnobConfig config = knobConfig(0, max, 5, "%.1f", integer);
    config.format = format;
    EditorFixture f(config);
    QVERIFY(f.ready());
    // Connected before editing starts, so a signal sent merely by entering the edit would be
    // counted too.
    QSignalSpy changed(f.knob, &RotaryKnob::changed);

    f.knob->valueEditor()->startEditing(true);
    QVERIFY(f.knob->editorState().isEditing());
    // Typing an empty string sends no keys and would leave the selected "5.0" to be committed.
    // Delete removes the selection, so the field really is empty.
    if (typed.isEmpty())
        QTest::keyClick(f.ownField(), Qt::Key_Delete);
    else
        QTest::keyClicks(f.ownField(), typed);
    QTest::keyClick(f.ownField(), Qt::Key_Return);

    QVERIFY(!f.knob->editorState().isEditing());
    // The commit has to give up the focus as well; a field that kept it would go on taking keys
    // after the edit is over.
    QVERIFY(!f.ownField()->hasFocus());
    QCOMPARE(f.knob->value(), value);
    QCOMPARE(changed.size(), changes);
    // The signal's argument is looked at only when one was sent, since first() needs a non-empty
    // list.
    if (changes)
        QCOMPARE(changed.first().first().toDouble(), value);
    QCOMPARE(f.knob->editorState().text(), text);
}

// A double tap pins the drag bar and starts the edit in the bar's field, not in the centre.
void TestKnobValueEditor::doubleTapFocusesTheBarWithTheValueSelected()
{
    EditorFixture f(knobConfig(0, 100, 5, "%.1f"));
    QVERIFY(f.ready());
    QCOMPARE(f.knob->editorState().text(), QStringLiteral("005.0"));

    f.doubleTap();
    QVERIFY(f.knob->isPinned());
    QVERIFY(f.knob->dragBar());
    QVERIFY(f.barField()->hasFocus());
    QVERIFY(f.knob->editorState().isEditing());
    // The padding zeros go when editing begins; the rest is ready to be typed over.
    QCOMPARE(f.barField()->text(), QStringLiteral("5.0"));
    // With all of the text selected, the next key replaces the value; the tests that type after a
    // double tap rely on this.
    QCOMPARE(f.barField()->selectedText(), QStringLiteral("5.0"));
    // The knob's own editor only shows the value while the bar is pinned.
    QVERIFY(!f.knob->valueEditor()->isEditable());
}

void TestKnobValueEditor::doubleTapWhileEditingMovesTheEditToTheBar()
{
    EditorFixture f(knobConfig(0, 100, 5, "%.1f"));
    QVERIFY(f.ready());
    QSignalSpy changed(f.knob, &RotaryKnob::changed);
    // With false nothing is selected and the cursor stands at the end, so the "3" is appended to
    // "5.0".
    f.knob->valueEditor()->startEditing(false);
    QTest::keyClicks(f.ownField(), QStringLiteral("3"));
    f.doubleTap();

    // The focus went from one editor of the knob to the other: no commit.
    QCOMPARE(changed.size(), 0);
    QVERIFY(f.knob->isPinned());
    QVERIFY(f.knob->editorState().isEditing());
    QVERIFY(f.barField()->hasFocus());
    // The bar's field takes over the text as typed, "5.03", and not the knob's value, which is
    // still 5.
    QCOMPARE(f.barField()->text(), QStringLiteral("5.03"));
}

void TestKnobValueEditor::escapeCancelsAndKeepsThePin()
{
    EditorFixture f(knobConfig(0, 100, 5, "%.1f"));
    QVERIFY(f.ready());
    QSignalSpy changed(f.knob, &RotaryKnob::changed);
    f.doubleTap();
    QTest::keyClicks(f.barField(), QStringLiteral("77"));
    // The shared state follows each key, before any commit, so the centre can show what is typed
    // in the bar.
    QCOMPARE(f.knob->editorState().text(), QStringLiteral("77"));
    // Escape ends the edit alone: no value, no signal, and the bar stays pinned, unlike Enter,
    // which also closes it.
    QTest::keyClick(f.barField(), Qt::Key_Escape);

    QVERIFY(!f.knob->editorState().isEditing());
    QVERIFY(!f.barField()->hasFocus());
    QCOMPARE(f.knob->editorState().text(), QStringLiteral("005.0"));
    QCOMPARE(f.knob->value(), 5.0);
    QCOMPARE(changed.size(), 0);
    QVERIFY(f.knob->isPinned());
    QVERIFY(f.knob->dragBar());
}

// Until editing begins the field's text is transparent under the drawn
// value: a stream of new values paints the value, never the field.
void TestKnobValueEditor::fieldPaintsOnlyWhileEditing()
{
    EditorFixture f(knobConfig(0, 100, 5, "%.1f"));
    QVERIFY(f.ready());
    KnobFieldPaintCounter field;
    KnobFieldPaintCounter editor;
    // Field and editor are counted apart: the editor has to repaint for a new value, and the field
    // inside it must not.
    f.ownField()->installEventFilter(&field);
    f.knob->valueEditor()->installEventFilter(&editor);
    // Waits for a paint after each value from 6 to 10. Set in one go, the five updates could merge
    // into a single paint and prove less.
    for (int i = 1; i <= 5; ++i) {
        f.knob->setValue(5 + i);
        QTRY_VERIFY(editor.paints >= i);
    }
    QCOMPARE(field.paints, 0);

    // The second half checks the counter as well: once editing begins the field does paint, so the
    // zero above is no failure to count.
    f.tap(f.centre());
    f.waitOutDoubleTap();
    QTRY_VERIFY(f.knob->editorState().isEditing());
    QTRY_VERIFY(field.paints > 0);
}

void TestKnobValueEditor::tapEditsAndAClickElsewhereCommits()
{
    EditorFixture f(knobConfig(0, 100, 5, "%.1f"));
    QVERIFY(f.ready());
    QSignalSpy changed(f.knob, &RotaryKnob::changed);

    // A tap beside the value is no edit, once the time for a second tap is
    // over and the knob has heard it.
    QSignalSpy tapped(f.knob->findChild<KnobGesture*>(), &KnobGesture::tapped);
    // 4 px below the knob's top edge is on the knob but away from the value in its centre, so the
    // tap is heard and starts no edit.
    f.tap({f.centre().x(), 4});
    f.waitOutDoubleTap();
    // Shows that the tap was reported. Without this, a tap still waiting for its second half would
    // pass the next check too.
    QCOMPARE(tapped.size(), 1);
    QVERIFY(!f.knob->editorState().isEditing());

    f.tap(f.centre());
    // One millisecond short of the interval, 59 of 60, so the check after it finds the edit not
    // yet begun.
    f.clock->advance(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()) - 1ms);
    QVERIFY(!f.knob->editorState().isEditing());  // not before the double-tap time is over
    f.clock->advance(1ms);
    QTRY_VERIFY(f.knob->editorState().isEditing());
    QVERIFY(f.ownField()->hasFocus());
    QCOMPARE(f.ownField()->text(), QStringLiteral("5.0"));
    // Position 3 is the end of "5.0", counted after the padding zeros are gone; the "5" typed next
    // therefore makes "5.05".
    QCOMPARE(f.ownField()->cursorPosition(), 3);
    QTest::keyClicks(f.ownField(), QStringLiteral("5"));

    // A press on the knob itself is its own gesture, not a click elsewhere.
    f.tap({f.centre().x(), 4});
    QVERIFY(f.knob->editorState().isEditing());

    // The field loses the focus to a widget outside the knob, which commits. Moving between the
    // knob's own two fields does not.
    f.clickElsewhere();
    QVERIFY(!f.knob->editorState().isEditing());
    // The value keeps the decimals that were typed, even though the format shows fewer.
    QCOMPARE(f.knob->value(), 5.05);
    QCOMPARE(changed.size(), 1);
    // As a double, 5.05 lies slightly below 5.05, so one decimal gives 5.0 and not 5.1.
    QCOMPARE(f.knob->editorState().text(), QStringLiteral("005.0"));  // 5.05 shown with one decimal
}

void TestKnobValueEditor::pinnedCommitClosesTheBar()
{
    EditorFixture f(knobConfig(0, 100, 5, "%.1f"));
    QVERIFY(f.ready());
    // Two signals are expected in all: one when the double tap pins the bar and one when the
    // commit unpins it.
    QSignalSpy pinned(f.knob, &RotaryKnob::pinnedChanged);
    f.doubleTap();
    QTest::keyClicks(f.barField(), QStringLiteral("30"));
    QTest::keyClick(f.barField(), Qt::Key_Return);

    QCOMPARE(f.knob->value(), 30.0);
    QVERIFY(!f.knob->isPinned());
    QVERIFY(!f.knob->dragBar());
    QCOMPARE(pinned.size(), 2);
    // While the bar was pinned the centre only showed the value; with the bar gone it must take
    // edits again.
    QVERIFY(f.knob->valueEditor()->isEditable());
    QApplication::processEvents();
    QVERIFY(f.window->findChildren<KnobValueEditor*>().size() <= 2);
}

// The edit is in the centre here and the bar is open because of the drag, not pinned. Commit and
// pan end on their own, and the bar belongs to the pan.
void TestKnobValueEditor::commitDuringADragKeepsTheBarUntilThePanEnds()
{
    EditorFixture f(knobConfig(0, 100, 5, "%.1f"));
    QVERIFY(f.ready());
    f.knob->valueEditor()->startEditing(true);
    const QPointF at(f.centre().x(), 4);
    f.send(f.knob, QEvent::MouseButtonPress, at);
    // 20 px to the right takes the value from 5 to 10 and opens the bar, while the button stays
    // down.
    f.send(f.knob, QEvent::MouseMove, at + QPointF(20, 0));
    QVERIFY(f.knob->dragBar());
    // The drag moves the value but not the text being typed.
    QCOMPARE(f.knob->value(), 10.0);
    QVERIFY(f.knob->editorState().isEditing());

    // The "5.0" from the start of the edit is still selected, so "30" replaces it and the dragged
    // value of 10 has no part in the result.
    QTest::keyClicks(f.ownField(), QStringLiteral("30"));
    QTest::keyClick(f.ownField(), Qt::Key_Return);
    QCOMPARE(f.knob->value(), 30.0);
    QVERIFY(f.knob->dragBar());
    // 30 on 0..100 is 0.3. The open bar has to follow a typed value as it follows the drag.
    QCOMPARE(f.knob->dragBar()->bar()->scale().position, 0.3);

    f.send(f.knob, QEvent::MouseButtonRelease, at + QPointF(20, 0));
    QVERIFY(!f.knob->dragBar());
}

void TestKnobValueEditor::secondDoubleTapCommitsAndUnpins()
{
    EditorFixture f(knobConfig(0, 100, 5, "%.1f"));
    QVERIFY(f.ready());
    QSignalSpy changed(f.knob, &RotaryKnob::changed);
    f.doubleTap();
    QTest::keyClicks(f.barField(), QStringLiteral("40"));
    // The second double tap unpins, and closing the bar commits the text in its field. Just one
    // change to 40 may be reported, though both the edit and the pin end here.
    f.doubleTap();

    QVERIFY(!f.knob->isPinned());
    QVERIFY(!f.knob->dragBar());
    QVERIFY(!f.knob->editorState().isEditing());
    QCOMPARE(f.knob->value(), 40.0);
    QCOMPARE(changed.size(), 1);
}

// Checks the font size in three states: 14 % of the 66 px dial at rest, the grid's heading size
// during the edit, and the first one again after Escape.
void TestKnobValueEditor::headingSizeWhileEditingUnderAGrid()
{
    QWidget window;
    window.resize(800, 300);
    auto* grid = new GridProvider(&window);
    grid->setTokens(GridTokens(1000));  // u = 10: heading 14 px
    grid->resize(800, 300);
    // The knob is a child of the grid, whose tokens give it the heading size. The window on the
    // stack deletes both.
    auto* knob = new RotaryKnob(knobConfig(0, 100, 5, "%.1f"), grid);
    knob->move(100, 40);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QCOMPARE(knob->editorState().fontSize(), 66 * 0.14);
    knob->valueEditor()->startEditing(false);
    QCOMPARE(knob->editorState().fontSize(), GridTokens(1000).textHeading().fontSize());
    // Five characters at half the resting font size come to 5 × 0.5 × 9.24 = 23.1 px. The box has
    // to be wider than that, as it must fit the larger editing font.
    QVERIFY(knob->valueEditor()->boxRect().width() > 5 * 0.5 * 66 * 0.14);
    QTest::keyClick(knob->valueEditor()->field(), Qt::Key_Escape);
    QCOMPARE(knob->editorState().fontSize(), 66 * 0.14);
}

void TestKnobValueEditor::layoutFollowsWhatItIsMadeOf_data()
{
    QTest::addColumn<RotaryKnobConfig>("next");

    const RotaryKnobConfig start = knobConfig(0, 100, 5, "%.1f");
    RotaryKnobConfig next = start;
    // Each row starts again from the first config and changes one aspect, so a failing row names
    // the input that a rebuild overlooked.
    next.format = QStringLiteral("%.3f");
    QTest::newRow("a format with more decimals widens the box") << next;
    next = start;
    next.diameter = 100.0;
    QTest::newRow("a larger diameter, a larger font") << next;
    next = start;
    next.label = QStringLiteral("a caption wider than the knob");
    QTest::newRow("a wider knob moves the centre") << next;
    next = start;
    next.value = 55.0;
    // 1000.0 is one character longer than 100.0, so both the padding and the box have to grow. The
    // value changes as well, which checks that the new config's value is taken.
    next.max = 1000.0;
    QTest::newRow("a range with another digit") << next;
}

// After a rebuild, the editor sits, looks and reads as on a knob built that
// way.
void TestKnobValueEditor::layoutFollowsWhatItIsMadeOf()
{
    QFETCH(RotaryKnobConfig, next);
    QWidget window;
    auto* knob = new RotaryKnob(knobConfig(0, 100, 5, "%.1f"), &window);
    // Built straight from the new config, so it holds nothing from an earlier layout and serves as
    // the reference.
    auto* fresh = new RotaryKnob(next, &window);
    knob->resize(knob->sizeHint());
    window.show();
    // Makes the knob show something under the old format first, so that text kept from before the
    // rebuild would be noticed.
    knob->setValue(6.0);
    // The new config brings its own value too, so the 6 set above must be gone: both knobs have to
    // read the same below.
    knob->setConfig(next);
    // A new label or diameter changes the size hint. The editor's place depends on the knob's
    // size, so both knobs get their hinted size before the comparison.
    knob->resize(knob->sizeHint());
    fresh->resize(fresh->sizeHint());
    QCOMPARE(knob->size(), fresh->size());

    const KnobValueEditor* editor = knob->valueEditor();
    const KnobValueEditor* expected = fresh->valueEditor();
    QCOMPARE(editor->geometry(), expected->geometry());
    QCOMPARE(editor->boxRect(), expected->boxRect());
    QCOMPARE(editor->field()->geometry(), expected->field()->geometry());
    QCOMPARE(editor->field()->font(), expected->field()->font());
    // A value shown before in the old format reads as the new one has it.
    QCOMPARE(knob->valueText(), fresh->valueText());
    QCOMPARE(editor->field()->text(), expected->field()->text());
}

QTEST_MAIN(TestKnobValueEditor)
#include "tst_knob_value_editor.moc"

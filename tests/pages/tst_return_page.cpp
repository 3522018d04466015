// The Return page against the device simulator over UDP on loopback: the
// output format card, the send cards below "/output/", the ADC card on its
// absolute addresses, the layout and the shell's destination.
#include "app/controls/card/osc_value_label.h"
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/pages/return_page.h"
#include "app/send/text/osc_text_field.h"
#include "app/send/shape/shape_canvas.h"
#include "app/send/shape/shape.h"
#include "app/shell/app_root.h"
#include "app/shell/page_destinations.h"
#include "app/system/adc/adc_adjustments_card.h"
#include "app/system/format/return_output_format_card.h"
#include "tests/support/device_sim.h"
#include "tests/support/log_capture.h"
#include "tests/support/menu_choice.h"
#include "tests/support/pointer_input.h"
#include "tests/support/shell_window.h"
#include "tests/support/socket_wait.h"
#include "tests/support/simulated_device.h"

#include <QCoro/QCoroTask>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace velto;

namespace {

// The page alone in a window, without the shell around it. Tests that need the device call
// connect() themselves, so the state before any connection can be examined too.
struct ReturnDevice : test::SimulatedDevice {
    ReturnPage* page = new ReturnPage;

    explicit ReturnDevice(int width = 1200)
    {
        // The page has no parent until this call puts it below root, and the binding walks the
        // tree from root, so it follows.
        root.setContent(page);
        OscBinding::bindTree(&root);
        // Set before show(), so that the widgets get their show events and their layout while no
        // window appears on the screen.
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(width, 800);
        root.show();
    }
};

// The page's dropdowns are templates without a meta-object of their own.
template <class T>
OscDropdown<T>* dropdownOn(const QWidget* root, const QString& address)
{
    // findChildren needs a meta-object, so it collects the common base, and dynamic_cast then
    // picks the item type. T must match exactly: dropdownOn<int> on a dropdown of texts gives
    // null, which shownOn relies on to try one type after the other.
    for (auto* segment : root->findChildren<OscPathSegment*>()) {
        if (auto* d = dynamic_cast<OscDropdown<T>*>(segment); d && d->oscAddress() == address)
            return d;
    }
    return nullptr;
}

// Null when no label has the address, which lets shownOn go on to the dropdowns.
OscValueLabel* labelOn(const QWidget* root, const QString& address)
{
    for (auto* l : root->findChildren<OscValueLabel*>()) {
        if (l->oscAddress() == address)
            return l;
    }
    return nullptr;
}

// What the format control on `address` shows.
QString shownOn(const QWidget* root, const QString& address)
{
    // Tried as a label, then as a dropdown of texts, then of numbers. With none of them the result
    // is "(none)", so a missing control fails a comparison with a readable text and not with a
    // crash.
    if (auto* l = labelOn(root, address))
        return l->value();
    if (auto* d = dropdownOn<QString>(root, address))
        return d->selected();
    if (auto* d = dropdownOn<int>(root, address))
        return QString::number(d->selected());
    return QStringLiteral("(none)");
}

using test::chooseFromMenu;

// The status of the first message logged as received on the address, or nothing until one has
// come, so a test can wait on it. Messages sent on the same address are passed over.
std::optional<OscStatus> receivedStatus(const test::LogCapture& log, const QString& address)
{
    for (const OscLogEntry& e : log.rows) {
        if (e.address == address && e.direction == Direction::received)
            return e.status;
    }
    return std::nullopt;
}

// The place of the Return page among the shell's destinations; shellDestinationMakesThePage checks
// the label at the same index.
constexpr int kReturnIndex = 5;

// The page as the program has it: the shell's destination in the shown
// window, and the device connected only after that.
struct ReturnInShell {
    test::ShellWindow window;
    Shape* shape = nullptr;
    ShapeCanvas* canvas = nullptr;

    // Fills shape and canvas, which are null before it. It returns true only once the canvas has a
    // frame with a width; the drag test takes its points from that frame, and without it they
    // would all fall on one spot.
    [[nodiscard]] bool open()
    {
        if (!window.show(kReturnIndex) || !window.connect())
            return false;
        shape = window.page(kReturnIndex)->findChild<Shape*>();
        // A page without a shape leaves the canvas null, and open() then returns false before
        // state() is asked for.
        canvas = shape ? shape->canvas() : nullptr;
        return canvas && QTest::qWaitFor([this] { return canvas->state().frameSize.width() > 0; }, test::kSocketWaitMs);
    }
    // Turns a point in the frame into one on the canvas by adding where the frame begins: with an
    // origin of (10, 20), the frame's (100, 50) is the canvas's (110, 70).
    QPointF local(QPointF framePoint) const { return framePoint + canvas->state().frameOrigin; }
};

// Lets a data row name a field of the canvas state by text.
double canvasField(const ShapeCanvasState& state, const QString& field)
{
    if (field == QLatin1String("scale x"))
        return state.shape.scaleX;
    if (field == QLatin1String("pos y"))
        return state.shape.posY;
    if (field == QLatin1String("crop left"))
        return state.shape.cropLeft;
    // Regions count from 1 in the addresses and from 0 here, so region 1 is element 0.
    if (field == QLatin1String("text 1 x"))
        return state.textPosX[0];
    // NaN makes every "<" comparison false, so a misspelt field name fails its row and cannot
    // match by chance.
    return std::nan("");
}

} // namespace

class TestReturnPage : public QObject {
    Q_OBJECT
private slots:
    // The registry is shared by the whole process; without the reset, the addresses of one test's
    // page would still be there when adcCardKeepsItsAbsoluteAddresses lists them all.
    void init() { OscRegistry::instance().resetForTesting(); }

    void formatStartsUnknown();
    void formatChoices_data();
    void formatChoices();
    void formatDeviceValues_data();
    void formatDeviceValues();
    void sendCardsLieBelowOutput_data();
    void sendCardsLieBelowOutput();
    void adcCardKeepsItsAbsoluteAddresses();
    void formatCardIsAsTallAsTheAdcCard_data();
    void formatCardIsAsTallAsTheAdcCard();
    void shellDestinationMakesThePage();
    void canvasFollowsTheOutputsValues_data();
    void canvasFollowsTheOutputsValues();
    void canvasDragSendsOnTheOutputsAddress();
    void typedTextGetsItsBoxOnTheCanvas();
};

// Before the device reports, "?" and "0.0", and the dropdowns' first items.
void TestReturnPage::formatStartsUnknown()
{
    // connect() is not called, so what is shown comes from the controls themselves.
    ReturnDevice d;
    QCOMPARE(shownOn(d.page, QStringLiteral("/output/resolution")), QStringLiteral("?"));
    QCOMPARE(shownOn(d.page, QStringLiteral("/output/framerate")), QStringLiteral("0.0"));
    QCOMPARE(shownOn(d.page, QStringLiteral("/output/colorspace")), QStringLiteral("YUV"));
    QCOMPARE(shownOn(d.page, QStringLiteral("/output/chroma_subsampling")), QStringLiteral("4:4:4"));
    QCOMPARE(shownOn(d.page, QStringLiteral("/output/bit_depth")), QStringLiteral("8"));
}

// "row" counts the menu's items from 0: bit depth starts with 8, so row 1 is 10.
void TestReturnPage::formatChoices_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QVariant>("sent");
    QTest::newRow("RGB goes out as text") << "/output/colorspace" << 1 << "s" << QVariant("RGB");
    QTest::newRow("4:2:0 goes out as text") << "/output/chroma_subsampling" << 2 << "s" << QVariant("4:2:0");
    QTest::newRow("10 bits go out as int32") << "/output/bit_depth" << 1 << "i" << QVariant(10);
}

void TestReturnPage::formatChoices()
{
    QFETCH(QString, address);
    QFETCH(int, row);
    QFETCH(QString, tag);
    QFETCH(QVariant, sent);

    ReturnDevice d;
    QVERIFY(d.connect());
    // The card is in the last row of the page, so it is scrolled into view before its menu is
    // opened.
    d.page->scrollArea()->ensureWidgetVisible(d.page->outputFormat());
    // The two kinds of dropdown share this base, so one variable serves both texts and numbers.
    NeumorphicDropdownBase* inner = nullptr;
    if (auto* s = dropdownOn<QString>(d.page, address))
        inner = s->dropdown();
    else if (auto* i = dropdownOn<int>(d.page, address))
        inner = i->dropdown();
    QVERIFY(inner);
    chooseFromMenu(inner, row);
    // A count of exactly 1, so a choice that went out twice would fail if both had come by then.
    QTRY_COMPARE(d.sim.receivedOn(address).size(), 1);
    // The tag is compared by itself because QVariant treats equal numbers of different types as
    // equal: 10 as a float would pass the check of the value.
    QCOMPARE(d.sim.receivedOn(address).first().typeTags, tag);
    QCOMPARE(d.sim.receivedOn(address).first().args.first(), sent);
}

void TestReturnPage::formatDeviceValues_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");

    const int ok = int(OscStatus::ok);
    const int error = int(OscStatus::error);
    QTest::newRow("4:2:2 selects its item") << "/output/chroma_subsampling" << QVariantList{"4:2:2"} << ok << "4:2:2";
    // A value that is not among the items is logged as an error and leaves the dropdown where it
    // was, on its first item, 4:4:4. The row with 9 bits does the same and stays on 8.
    QTest::newRow("4:2:1 is refused") << "/output/chroma_subsampling" << QVariantList{"4:2:1"} << error << "4:4:4";
    QTest::newRow("RGB selects its item") << "/output/colorspace" << QVariantList{"RGB"} << ok << "RGB";
    QTest::newRow("12 bits") << "/output/bit_depth" << QVariantList{12} << ok << "12";
    QTest::newRow("9 bits are refused") << "/output/bit_depth" << QVariantList{9} << error << "8";
    QTest::newRow("resolution text is shown") << "/output/resolution" << QVariantList{"1920x1080"} << ok
                                              << "1920x1080";
    QTest::newRow("frame rate 59.94") << "/output/framerate" << QVariantList{59.94} << ok << "59.94";
}

void TestReturnPage::formatDeviceValues()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    QFETCH(int, status);
    QFETCH(QString, shown);

    // Made before the device, so that the log is already being captured when the pushed message
    // comes in.
    test::LogCapture log;
    ReturnDevice d;
    QVERIFY(d.connect());
    d.sim.push(address, args);
    // The message travels over UDP, so the log row is awaited before the control is read. For a
    // refused value this matters most: the text shown does not change, and a check made too early
    // would pass without proof.
    QTRY_VERIFY(receivedStatus(log, address).has_value());
    QCOMPARE(int(*receivedStatus(log, address)), status);
    QCOMPARE(shownOn(d.page, address), shown);
}

void TestReturnPage::sendCardsLieBelowOutput_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("texture V Amt") << "/output/texture/blur/v/amount";
    QTest::newRow("shape scale X") << "/output/shape/scale/x";
    QTest::newRow("shape crop bottom") << "/output/shape/crop/bottom";
    QTest::newRow("colour brightness") << "/output/color/brightness";
}

// The reused send cards send below "/output/", never below "/send/".
void TestReturnPage::sendCardsLieBelowOutput()
{
    QFETCH(QString, address);

    ReturnDevice d;
    QVERIFY(d.connect());
    OscRotaryKnob* knob = nullptr;
    // The loop goes through all knobs without stopping at the match, so that each one is checked
    // for an address below "/send/".
    for (auto* k : d.page->findChildren<OscRotaryKnob*>()) {
        QVERIFY2(!k->boundAddress().startsWith(QLatin1String("/send/")), qPrintable(k->boundAddress()));
        if (k->boundAddress() == address)
            knob = k;
    }
    QVERIFY(knob);
    const RotaryKnobConfig& range = knob->config().knob;
    // A point three tenths into the knob's own range, so the test need not know the limits: a
    // range of 0 to 2 gives 0.6.
    knob->setValue(range.min + 0.3 * (range.max - range.min), true, true);
    QTRY_COMPARE(d.sim.receivedOn(address).size(), 1);
    QCOMPARE(d.sim.receivedOn(address).first().typeTags, QStringLiteral("f"));
    QCOMPARE(d.page->shape()->tabLabels(), (QStringList{"Transform", "Text", "Sprites"}));
}

// The page's "output" does not reach the ADC panels.
void TestReturnPage::adcCardKeepsItsAbsoluteAddresses()
{
    ReturnDevice d;
    QVERIFY(d.connect());
    const auto boxes = d.page->adcAdjustments()->findChildren<OscCheckbox*>();
    // Without this check, an empty list would let the loop below pass with nothing examined.
    QVERIFY(!boxes.isEmpty());
    // An empty address shows that the boxes did not take one from the page's path.
    for (OscCheckbox* box : boxes)
        QCOMPARE(box->oscAddress(), QString());
    for (const OscParam& p : OscRegistry::instance().allParams())
        QVERIFY2(!p.address().startsWith(QLatin1String("/output/adv")), qPrintable(p.address()));
    // The other half of the proof: the parameters do exist, under their absolute addresses, and
    // are not just absent below "/output/".
    QVERIFY(OscRegistry::instance().allParams().contains(QStringLiteral("/adv/de")));
    QVERIFY(OscRegistry::instance().allParams().contains(QStringLiteral("/return/tbc/enabled")));
}

void TestReturnPage::formatCardIsAsTallAsTheAdcCard_data()
{
    // u is a hundredth of the width in these rows: 1200 gives 12, 900 gives 9 and 1800 gives 18.
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("u");
    QTest::newRow("1200 wide, u 12") << 1200 << 12.0;
    QTest::newRow("900 wide, u 9") << 900 << 9.0;
    QTest::newRow("1800 wide, u 18") << 1800 << 18.0;
}

// The last row's two cards share one height, side by side, 6 : 6.
void TestReturnPage::formatCardIsAsTallAsTheAdcCard()
{
    QFETCH(int, width);
    QFETCH(double, u);

    ReturnDevice d(width);
    // Lets pending layout events run, so that the geometry read below is the final one.
    QApplication::processEvents();
    auto* body = qobject_cast<GridProvider*>(d.page->child());
    QVERIFY(body);
    QCOMPARE(body->tokens().u(), u);
    // The card must see the same unit as the page's body, as sizes derived from two different
    // units would not line up.
    QCOMPARE(GridProvider::of(d.page->adcAdjustments()).u(), u);
    const QRect format = d.page->outputFormat()->geometry();
    const QRect adc = d.page->adcAdjustments()->geometry();
    // Two cards that were never laid out could have equal heights of 0 and pass the next
    // comparison.
    QVERIFY(adc.height() > 0);
    QCOMPARE(format.height(), adc.height());
    QCOMPARE(format.top(), adc.top());
    // One pixel of difference is allowed, since an odd width cannot be halved evenly.
    QVERIFY(std::abs(format.width() - adc.width()) <= 1);
    QCOMPARE(d.page->scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestReturnPage::shellDestinationMakesThePage()
{
    QWidget parent;
    const PageDestination& destination = pageDestinations()[5];
    QCOMPARE(destination.label, QStringLiteral("Return"));
    // Declared after parent, so it is destroyed first: the page takes itself off its parent's
    // list, and the parent does not delete it again.
    std::unique_ptr<QWidget> made(destination.makePage(&parent));
    auto* page = qobject_cast<ReturnPage*>(made.get());
    QVERIFY(page);
    // This segment is what puts the page's relative addresses below "/output/".
    QCOMPARE(page->segment(), QStringLiteral("output"));
    QVERIFY(page->findChild<AdcAdjustmentsCard*>());
    QVERIFY(page->findChild<ReturnOutputFormatCard*>());
    QVERIFY(page->findChild<Shape*>());
}

void TestReturnPage::canvasFollowsTheOutputsValues_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");
    // 0.5, 0.25 and 0.125 are exact in binary, so going from float to double adds no error to the
    // comparison.
    QTest::newRow("scale x 0.5") << "/output/shape/scale/x" << QVariantList{0.5f} << "scale x" << 0.5;
    QTest::newRow("pos y 0.25") << "/output/shape/pos/y" << QVariantList{0.25f} << "pos y" << 0.25;
    QTest::newRow("crop left 0.125") << "/output/shape/crop/left" << QVariantList{0.125f} << "crop left" << 0.125;
    QTest::newRow("text region 1 at x 960") << "/output/text/region/1/pos/x" << QVariantList{960} << "text 1 x"
                                            << 960.0;
}

void TestReturnPage::canvasFollowsTheOutputsValues()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    QFETCH(QString, field);
    QFETCH(double, expected);
    ReturnInShell r;
    QVERIFY(r.open());
    r.window.sim.push(address, args);
    // Tried again until the message has arrived. On a failure the last value on the canvas is
    // printed, "nan" standing for an unknown field.
    QTRY_VERIFY2(std::abs(canvasField(r.canvas->state(), field) - expected) < 1e-6,
                 qPrintable(QString::number(canvasField(r.canvas->state(), field))));
}

void TestReturnPage::canvasDragSendsOnTheOutputsAddress()
{
    ReturnInShell r;
    QVERIFY(r.open());
    // A drag on the shape moves it, as the page's Position knob does.
    const QSizeF f = r.canvas->state().frameSize;
    // From the middle of the frame to a point a fifth of its width further right: in a frame 400
    // wide, from x = 200 to x = 280, with y unchanged.
    const QPointF from(0.5 * f.width(), 0.5 * f.height());
    const QPointF to = from + QPointF(0.2 * f.width(), 0);
    QWidget* surface = r.canvas->surface();
    test::press(surface, r.local(from));
    // The move goes in two steps, first 25 pixels and then to the end, with the button held
    // throughout as in a real drag.
    test::sendMouse(surface, QEvent::MouseMove, r.local(from + QPointF(25, 0)));
    test::sendMouse(surface, QEvent::MouseMove, r.local(to));
    test::release(surface, r.local(to));
    // One message or more will do, as a drag may send on each step. The next check makes sure that
    // none went to the address without "/output".
    QTRY_VERIFY(!r.window.sim.receivedOn(QStringLiteral("/output/shape/pos/x")).isEmpty());
    QVERIFY(r.window.sim.receivedOn(QStringLiteral("/shape/pos/x")).isEmpty());
}

void TestReturnPage::typedTextGetsItsBoxOnTheCanvas()
{
    ReturnInShell r;
    QVERIFY(r.open());
    // Looked up by its label, so the order of the tabs may change; -1 means there is no such tab.
    const int textTab = r.shape->tabLabels().indexOf(QStringLiteral("Text"));
    QVERIFY(textTab >= 0);
    // The tab is chosen before the search, because the field is looked for in the body of the
    // current tab.
    r.shape->selectTab(textTab);
    auto* field = r.shape->tabBody()->findChild<OscTextField*>();
    QVERIFY(field);
    // findChild returns the first field it meets, so this confirms that it is region 1, the one
    // read as index 0 below.
    QCOMPARE(field->binding()->oscAddress(), QStringLiteral("/output/text/region/1/string"));
    // The click goes to the viewport, which is the part of a QPlainTextEdit that takes the mouse,
    // while the keys go to the editor itself.
    QTest::mouseClick(field->editor()->viewport(), Qt::LeftButton);
    QTest::keyClicks(field->editor(), QStringLiteral("Hello"));
    QTRY_VERIFY(r.canvas->state().hasText(0));
    const QRectF box = r.canvas->state().textRect(0);
    // The box must have an area and touch the frame; it may reach over the edge, as its exact
    // place is not tested here.
    QVERIFY2(!box.isEmpty() && QRectF(QPointF(0, 0), r.canvas->state().frameSize).intersects(box),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
}

QTEST_MAIN(TestReturnPage)
#include "tst_return_page.moc"

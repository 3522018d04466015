// The text overlay card with its font, layer, colour and copper controls,
// against the device simulator over UDP on loopback. The 1.5 s hold of the
// text field after an edit runs on a fake clock.
#include "app/color/color_wheel_arc.h"
#include "app/color/oklch_color_picker.h"
#include "app/link/osc_binding.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/send/text/font_controls.h"
#include "app/send/text/font_dropdown.h"
#include "app/send/text/osc_color_control.h"
#include "app/send/text/osc_text_field.h"
#include "app/send/region_chip.h"
#include "app/controls/common/icon_button.h"
#include "app/send/text/send_text.h"
#include "app/send/shape/shape_selection.h"
#include "app/send/text/text_copper_toggle.h"
#include "app/send/text/text_layer_dropdown.h"
#include "app/storage/font_catalog.h"
#include "tests/send/send_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/sim_fonts.h"
#include "tests/support/socket_wait.h"

#include "app/controls/layout/grid_provider.h"
#include "tests/support/registry_push.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace velto;
using namespace std::chrono_literals;
using velto::test::SendDevice;

namespace {

// The card under the page's segments, with the device's fonts.
struct TextDevice : SendDevice {
    using SendDevice::SendDevice;
    // The base class is built before this member, so the simulator already exists when the
    // handlers are installed on it.
    sim::SimFonts* fonts = sim::installFontHandlers(sim);

    // Puts a new card under the given segments, which become the front of every address below it.
    // One pass of the event loop then lets work queued by the new card run before the test looks
    // at it.
    SendText* card(const QStringList& segments = {"send/1"})
    {
        auto* c = place(new SendText, segments);
        QCoreApplication::processEvents();
        return c;
    }
    ShapeSelection* selection() { return shapeSelection; }
    // Looked up from the root, not from a card: the catalogue is shared and stays when a card is
    // deleted.
    FontCatalog* catalog() { return SharedObjects::find<FontCatalog>(&root); }

    // Pushes a value and waits until the registry holds it.
    bool push(const QString& address, const QVariantList& args, const OscArgs& expected)
    {
        // Waits for the registry and not for a control, so a test that expects a value to be
        // ignored still knows that it arrived. If the registry already holds the expected value,
        // this returns at once and proves nothing, so push something new.
        sim.push(address, args);
        return test::waitOnSocket([&] {
            const OscParam* p = OscRegistry::instance().allParams().find(address);
            return p && p->value() == expected;
        });
    }
};

// Null when there is none, but also when there is more than one. After a change of region it
// therefore also shows that the old region's control is gone and not just hidden.
template <class T>
T* only(const QWidget* root)
{
    const auto all = root->findChildren<T*>();
    return all.size() == 1 ? all.first() : nullptr;
}

bool hasValue(const QString& address)
{
    // An address can be registered before any value has come, so the parameter being there is not
    // enough.
    const OscParam* p = OscRegistry::instance().allParams().find(address);
    return p && !p->value().isEmpty();
}

QStringList tagsOf(const QList<sim::SimMessage>& messages)
{
    QStringList out;
    for (const auto& m : messages)
        out << m.typeTags;
    return out;
}

// Levels out the variant types, so that a list is compared by its numbers alone.
QVariantList ints(const QVariantList& args)
{
    QVariantList out;
    for (const QVariant& v : args)
        out << v.toInt();
    return out;
}

} // namespace

// Tests that only look at the card and the selection leave out connect(). Those that send or push
// need it first.
class TestSendText : public QObject {
    Q_OBJECT
private slots:
    // The registry is shared by the whole process. A value left by an earlier row would make
    // hasValue() true before the new message had come.
    void init() { OscRegistry::instance().resetForTesting(); }

    void typingSendsEveryStateOfTheText_data();
    void typingSendsEveryStateOfTheText();
    void deviceTextWaitsAfterAnEdit_data();
    void deviceTextWaitsAfterAnEdit();
    void receivedColours_data();
    void receivedColours();
    void pickingSendsThreeInts();
    void pickerDragHoldsOffTheDevice();
    void copperSendsWithoutEcho();
    void regionTabs();
    void freshCardTakesTheTextSelection_data();
    void freshCardTakesTheTextSelection();
    void nearestSize_data();
    void nearestSize();
    void fontChoices();
    void sizesNoFontHas_data();
    void sizesNoFontHas();
    void fontValuesFromTheDevice_data();
    void fontValuesFromTheDevice();
    void loadedCatalogueIsNotAskedAgain();
    void layerValues_data();
    void layerValues();
    void layerChoiceSendsAndDispatches();
    void hintStandsAtTheLabelSize();
};

// The address is the page's segments, then text, the region and the key. The Return page has one
// segment without a number.
void TestSendText::typingSendsEveryStateOfTheText_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("address");
    QTest::newRow("send 1 region 1") << QStringList{"send/1"} << 1 << "/send/1/text/region/1/string";
    QTest::newRow("send 3 region 4") << QStringList{"send/3"} << 4 << "/send/3/text/region/4/string";
    QTest::newRow("Return page region 1") << QStringList{"output"} << 1 << "/output/text/region/1/string";
}

void TestSendText::typingSendsEveryStateOfTheText()
{
    QFETCH(QStringList, segments);
    QFETCH(int, region);
    QFETCH(QString, address);

    TextDevice device;
    QVERIFY(device.connect());
    SendText* card = device.card(segments);
    // The tap rebuilds the part of the card that belongs to a region, so the field is looked up
    // after it.
    card->tab(region)->tap();
    QCOMPARE(card->region(), region);
    auto* field = only<OscTextField>(card);
    QVERIFY(field);
    QCOMPARE(field->binding()->oscAddress(), address);

    // Two key presses are two edits, and each sends the whole text so far, not just the new
    // letter.
    QTest::keyClicks(field->editor(), QStringLiteral("ab"));
    QTRY_COMPARE(device.sentOn(address).size(), 2);
    const auto sent = device.sentOn(address);
    QCOMPARE(sent[0].typeTags, QStringLiteral("s"));
    QCOMPARE(sent[0].args, QVariantList{QStringLiteral("a")});
    QCOMPARE(sent[1].typeTags, QStringLiteral("s"));
    QCOMPARE(sent[1].args, QVariantList{QStringLiteral("ab")});
}

void TestSendText::deviceTextWaitsAfterAnEdit_data()
{
    // The two rows one millisecond apart pin the limit: at 1499 ms the device's text is still held
    // off, at exactly 1500 ms it gets through.
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1 s after the edit: dropped") << 1000 << "ab";
    QTest::newRow("1499 ms after: dropped") << 1499 << "ab";
    QTest::newRow("1500 ms after: shown") << 1500 << "device";
    QTest::newRow("2 s after: shown") << 2000 << "device";
}

void TestSendText::deviceTextWaitsAfterAnEdit()
{
    QFETCH(int, afterMs);
    QFETCH(QString, shown);

    TextDevice device;
    QVERIFY(device.connect());
    auto clock = std::make_shared<test::FakeClock>();
    SendText* card = device.card();
    auto* field = only<OscTextField>(card);
    // Has to come before the typing, because the moment of the edit is taken from this clock.
    field->setClock(clock);
    QTest::keyClicks(field->editor(), QStringLiteral("ab"));
    clock->advance(std::chrono::milliseconds(afterMs));

    const QString address = QStringLiteral("/send/1/text/region/1/string");
    // The registry takes the device's text in every row. Only the field holds it back while the
    // user may still be typing.
    QVERIFY(device.push(address, {QStringLiteral("device")}, OscArgs{QStringLiteral("device")}));
    QCOMPARE(field->text(), shown);
    // Not text at all: refused whenever it comes.
    QCOMPARE(field->onOscMessage(OscArgs{3}), OscStatus::error);
    QCOMPARE(field->onOscMessage(OscArgs{}), OscStatus::error);
}

void TestSendText::receivedColours_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QColor>("shown");
    // 300 is cut to 255, -5 is raised to 0, and 127.9 loses its fraction. Reals are welcome here,
    // unlike for the font and the layer.
    QTest::newRow("[300, -5, 127.9] clamps and truncates") << QVariantList{300, -5, 127.9f} << true
                                                            << QColor(255, 0, 127);
    QTest::newRow("[12, 34, 56]") << QVariantList{12, 34, 56} << true << QColor(12, 34, 56);
    // A colour that is refused leaves the control at its starting white. No part of it is applied.
    QTest::newRow("two arguments: refused") << QVariantList{10, 20} << false << QColor(Qt::white);
    QTest::newRow("text as the second: refused") << QVariantList{10, QStringLiteral("x"), 30} << false
                                                 << QColor(Qt::white);
}

void TestSendText::receivedColours()
{
    QFETCH(QVariantList, args);
    QFETCH(bool, accepted);
    QFETCH(QColor, shown);

    TextDevice device;
    QVERIFY(device.connect());
    SendText* card = device.card();
    auto* colour = only<OscColorControl>(card);
    QVERIFY(colour);
    const QString address = QStringLiteral("/send/1/text/region/1/color");
    QCOMPARE(colour->binding()->oscAddress(), address);

    device.sim.push(address, args);
    // Refused colours reach the registry too, so this wait works for all rows and shows that the
    // control has had its chance to react.
    QVERIFY(test::waitOnSocket([&] { return hasValue(address); }));
    QCOMPARE(colour->color(), shown);
    // The picker has to agree with the control once a colour is accepted, or the next drag would
    // start from the wrong place.
    if (accepted)
        QCOMPARE(colour->picker()->currentColor(), shown);
}

void TestSendText::pickingSendsThreeInts()
{
    TextDevice device;
    QVERIFY(device.connect());
    SendText* card = device.card();
    auto* colour = only<OscColorControl>(card);
    // Calls the handler the picker itself would call, so no window or mouse is needed.
    colour->picker()->config().onChanged(QColor(255, 0, 0));
    const QString address = QStringLiteral("/send/1/text/region/1/color");
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    QCOMPARE(device.sentOn(address)[0].typeTags, QStringLiteral("iii"));
    QCOMPARE(device.sentOn(address)[0].args, (QVariantList{255, 0, 0}));
    // The control takes the new colour at once and does not wait for the device to confirm it.
    QCOMPARE(colour->color(), QColor(255, 0, 0));
}

void TestSendText::pickerDragHoldsOffTheDevice()
{
    // The root's timing runs on the fake clock as well, so frames and quiet times pass only when
    // the test advances it.
    TextDevice device({.time = TextDevice::FakeTime::Root});
    // The device returns every value set. Those echoes are what the control has to tell apart from
    // a real change.
    QVERIFY(device.connect(/*echoSets=*/true));
    SendText* card = device.card();
    device.root.resize(1200, 900);
    device.root.show();
    // The mouse positions below are worked out from the arc's laid-out size, so the window has to
    // be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    auto* colour = only<OscColorControl>(card);
    QVERIFY(colour && colour->isVisible());
    ColorWheelArc* arc = colour->picker()->control();
    const QString address = QStringLiteral("/send/1/text/region/1/color");
    // Along the arc, from its top (lightness 0.5) to straight left (1/6).
    const double centre = arc->config().side / 2;
    // Both points lie 3 px inside the edge of the square, on the ring.
    const QPointF top(centre, 3), left(3, centre);
    // Slightly more than the 16.7 ms of one frame at 60 Hz, so each call lets exactly one frame's
    // work run.
    const auto frame = [&] { device.clock->advance(17ms); };
    const auto rgb = [](const QColor& c) { return OscArgs{c.red(), c.green(), c.blue()}; };

    // The device answers late on the picker's clock: the press's echo last.
    device.sim.setDelayClock(device.clock);
    // The delay is read when a message is answered: 40 ms for the press, then 10 ms for the move.
    // The older colour therefore comes back after the newer one, the order that would make the
    // picker jump back.
    device.sim.setDelayMs(40);
    test::press(arc, top);
    const QColor pressed = colour->color();
    QVERIFY(test::waitOnSocket([&] { return device.sentOn(address).size() == 1; }));
    device.sim.setDelayMs(10);
    test::sendMouse(arc, QEvent::MouseMove, left);
    const QColor dragged = colour->color();
    // If both points gave the same colour, the checks below could not tell a kept value from an
    // overwritten one.
    QVERIFY(dragged != pressed);
    // Both messages have to be at the simulator before the clock moves, or the echoes would not
    // fall due at the times worked out here.
    QVERIFY(test::waitOnSocket([&] { return device.sentOn(address).size() == 2; }));
    // Someone else sets the colour mid-drag; the value waits for the frame.
    QVERIFY(device.push(address, {0, 0, 255}, {0, 0, 255}));
    // The blue arrived while the mouse was down. Neither the release nor the next frame may apply
    // it.
    test::release(arc, left);
    frame();
    QCOMPARE(colour->color(), dragged);

    // The echoes land within the quiet time after the release: dropped.
    device.clock->advance(30ms);
    QVERIFY(test::waitOnSocket([&] {
        const OscParam* p = OscRegistry::instance().allParams().find(address);
        // The registry ends with the colour of the press, which proves that the late echo came
        // last. The control must still show the colour of the drag.
        return p && p->value() == rgb(pressed);
    }));
    frame();
    QCOMPARE(colour->color(), dragged);
    QCOMPARE(colour->picker()->currentColor(), dragged);

    // After it the device moves the picker again.
    device.clock->advance(std::chrono::milliseconds(OscBinding::kQuietMs));
    QVERIFY(device.push(address, {10, 20, 30}, {10, 20, 30}));
    // The pushed colour is applied on the next frame, so it would not show without this.
    frame();
    QCOMPARE(colour->color(), QColor(10, 20, 30));
}

void TestSendText::copperSendsWithoutEcho()
{
    TextDevice device;
    QVERIFY(device.connect());
    SendText* card = device.card({"send/2"});
    auto* copper = only<TextCopperToggle>(card);
    QVERIFY(copper);
    const QString address = QStringLiteral("/send/2/text/region/1/copper");
    // Toggling changes the control at once. The tooltip and state are checked before anything has
    // reached the device.
    copper->toggle();
    QVERIFY(copper->isOn());
    QCOMPARE(copper->toolTip(), QStringLiteral("Copper on"));
    copper->toggle();
    QVERIFY(!copper->isOn());
    // On and off go out as the ints 1 and 0.
    QTRY_COMPARE(device.sentOn(address).size(), 2);
    QCOMPARE(device.sentOn(address)[0].typeTags, QStringLiteral("i"));
    QCOMPARE(device.sentOn(address)[0].args, QVariantList{1});
    QCOMPARE(device.sentOn(address)[1].args, QVariantList{0});
    // It keeps no state of the device's: nothing registered, nothing echoed.
    QVERIFY(!OscRegistry::instance().allParams().find(address));

    // Leaves it switched on, goes to another region and comes back. The control is then a new one
    // and starts off, since there is no value it could restore.
    copper->toggle();
    card->tab(2)->tap();
    card->tab(1)->tap();
    // Looked up again, because the pointer from before belonged to the region that was left.
    auto* fresh = only<TextCopperToggle>(card);
    QVERIFY(fresh);
    QVERIFY(!fresh->isOn());
}

void TestSendText::regionTabs()
{
    TextDevice device;
    SendText* card = device.card();
    ShapeSelection* selection = device.selection();
    QVERIFY(selection);

    selection->setSpriteOccupied(3, true);
    // Region 1 is where the card stands. A sprite marked there does not block its own tab, while
    // the same mark on region 3 does.
    selection->setSpriteOccupied(1, true);
    QVERIFY(card->tab(3)->isBlocked());
    QCOMPARE(card->tab(3)->toolTip(), QStringLiteral("Region 3 has a sprite"));
    QCOMPARE(card->tab(3)->cursor().shape(), Qt::ForbiddenCursor);
    QCOMPARE(card->tab(3)->opacity(), 0.35);
    QVERIFY(!card->tab(1)->isBlocked());
    // A blocked tab ignores the tap, so the card stays on region 1.
    card->tab(3)->tap();
    QCOMPARE(card->region(), 1);

    card->tab(2)->tap();
    QCOMPARE(card->region(), 2);
    // Choosing a tab also claims the selection for text, so both sides agree on the region.
    QCOMPARE(selection->sel(), ShapeSel::text);
    QCOMPARE(selection->index(), 2);
    QVERIFY(card->tab(2)->isSelected());
    // The region is a path segment of the card's body. Changing it is what moves every control
    // below to new addresses.
    QCOMPARE(card->body()->segment(), QStringLiteral("region/2"));

    // The other direction: a text selection made elsewhere moves the card, and its controls follow
    // to region 4.
    selection->select(ShapeSel::text, 4);
    QCOMPARE(card->region(), 4);
    QCOMPARE(only<OscTextField>(card)->binding()->oscAddress(), QStringLiteral("/send/1/text/region/4/string"));
    QCOMPARE(only<TextLayerDropdown>(card)->baseAddress(), QStringLiteral("/send/1/text/region/4"));
    // A selected sprite is not the card's business, so it stays where it was.
    selection->select(ShapeSel::sprite, 2);
    QCOMPARE(card->region(), 4);
}

void TestSendText::freshCardTakesTheTextSelection_data()
{
    // The enum travels as an int, which a data column can hold without registering a type.
    QTest::addColumn<int>("sel");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("region");
    // The index is taken over only when text is selected. A sprite in region 3 says nothing about
    // the text, so the card starts at 1.
    QTest::newRow("sprite 3 selected: text 1") << int(ShapeSel::sprite) << 3 << 1;
    QTest::newRow("nothing selected: text 1") << int(ShapeSel::none) << 2 << 1;
    QTest::newRow("text 3 selected: region 3") << int(ShapeSel::text) << 3 << 3;
}

void TestSendText::freshCardTakesTheTextSelection()
{
    QFETCH(int, sel);
    QFETCH(int, index);
    QFETCH(int, region);

    TextDevice device;
    // Selected before the card exists, since a new card looks at the selection only as it starts.
    device.selection()->select(ShapeSel(sel), index);
    SendText* card = device.card();
    QTRY_COMPARE(card->region(), region);
    // Whatever was selected before, a new card ends up claiming the selection for its own region.
    QCOMPARE(device.selection()->sel(), ShapeSel::text);
    QCOMPARE(device.selection()->index(), region);
}

void TestSendText::nearestSize_data()
{
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("nearest");
    // 32 is 8 away from both. The tie goes to whichever stands first in the list.
    QTest::newRow("[24, 40] 32: the earlier of two") << QList<int>{24, 40} << 32 << 24;
    QTest::newRow("[24, 40] 33") << QList<int>{24, 40} << 33 << 40;
    QTest::newRow("[32, 64, 96] 64") << QList<int>{32, 64, 96} << 64 << 64;
    // With nothing to choose from, the size is returned unchanged.
    QTest::newRow("[] 50: itself") << QList<int>{} << 50 << 50;
    // Shows that a tie is decided by position and not by the smaller number: 40 stands before 24
    // here.
    QTest::newRow("[40, 24, 40] 32: first of equals") << QList<int>{40, 24, 40} << 32 << 40;
}

void TestSendText::nearestSize()
{
    QFETCH(QList<int>, list);
    QFETCH(int, size);
    QFETCH(int, nearest);
    QCOMPARE(FontControls::nearest(list, size), nearest);
}

// A catalogue of Sans (Regular 0, Bold 1), Mono (Regular 2) and Serif
// (Bold 3, Italic 4; no sizes).
void TestSendText::fontChoices()
{
    TextDevice device;
    // A font's index is its place in this order, across all families, and that index is what the
    // device is sent.
    device.fonts->addFont("Sans", "Regular", "24,40");
    device.fonts->addFont("Sans", "Bold", "24,40");
    device.fonts->addFont("Mono", "Regular", "16");
    device.fonts->addFont("Serif", "Bold", "");
    device.fonts->addFont("Serif", "Italic", "");
    QVERIFY(device.connect());
    SendText* card = device.card();
    auto* fonts = only<FontControls>(card);
    QVERIFY(fonts);
    // The controls first appear when the catalogue has something to show, so the dropdowns are
    // waited for before they are used.
    QTRY_VERIFY(fonts->sizeDropdown());
    // The catalogue asks for its entries a few at a time.
    QTRY_COMPARE_WITH_TIMEOUT(fonts->familyDropdown()->entries(), (QStringList{"Sans", "Mono", "Serif"}), test::kSocketWaitMs);
    QCOMPARE(fonts->familyDropdown()->valueText(), QStringLiteral("Sans"));
    // The variants are those of the current family only, in catalogue order.
    QCOMPARE(fonts->variantDropdown()->entries(), (QStringList{"Regular", "Bold"}));
    // 64 is nearer to 40 than to 24.
    QCOMPARE(fonts->sizeDropdown()->valueText(), QStringLiteral("40 px"));
    QCOMPARE(fonts->uploadButton()->toolTip(), QStringLiteral("Upload font (.ttf)…"));

    const QString font = QStringLiteral("/send/1/text/region/1/font");
    const QString size = QStringLiteral("/send/1/text/region/1/size");
    fonts->variantDropdown()->choose(1);  // Sans Bold
    QCOMPARE(fonts->fontIndex(), 1);
    // A new family keeps the variant's name where it can: from Sans Bold to Serif Bold, which is
    // index 3, the first of Serif.
    fonts->familyDropdown()->choose(2);  // Serif: its Bold
    QCOMPARE(fonts->fontIndex(), 3);
    // Serif lists no sizes, so the three standard ones are offered.
    QCOMPARE(fonts->sizeDropdown()->entries(), (QStringList{"32 px", "64 px", "96 px"}));
    fonts->familyDropdown()->choose(1);  // Mono has no Bold: its first
    QCOMPARE(fonts->fontIndex(), 2);
    // The stored size is the number itself, here 16, and not the position in the list.
    fonts->sizeDropdown()->choose(0);
    QCOMPARE(fonts->storedSize(), 16);

    // Three choices, three messages, in the order they were made.
    QTRY_COMPARE(device.sentOn(font).size(), 3);
    QCOMPARE(tagsOf(device.sentOn(font)), (QStringList{"i", "i", "i"}));
    QCOMPARE(ints(QVariantList{device.sentOn(font)[0].args[0], device.sentOn(font)[1].args[0],
                               device.sentOn(font)[2].args[0]}),
             (QVariantList{1, 3, 2}));
    // Changing the font sends no size, even where the new font lacks the old one. The single
    // message comes from the explicit choice.
    QTRY_COMPARE(device.sentOn(size).size(), 1);
    QCOMPARE(device.sentOn(size)[0].args, QVariantList{16});
    // Dispatched as if from the device, so the canvas follows.
    QCOMPARE(OscRegistry::instance().allParams().find(font)->value(), OscArgs{2});
    QCOMPARE(OscRegistry::instance().allParams().find(size)->value(), OscArgs{16});
}

void TestSendText::sizesNoFontHas_data()
{
    QTest::addColumn<QString>("sizes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("shown");
    const QStringList fallback{"32 px", "64 px", "96 px"};
    // The stored size is still the starting 64, so the shown entry is the nearest one, 40. The
    // same rule picks 64 px from the fallback.
    QTest::newRow("24 and 40") << "24,40" << QStringList{"24 px", "40 px"} << "40 px";
    QTest::newRow("a billion alone: the fallback") << "1000000000" << fallback << "64 px";
    QTest::newRow("a billion beside 48: 48 only") << "48,1000000000" << QStringList{"48 px"} << "48 px";
    // The extremes of an int are dropped like other impossible sizes. When none are left the
    // fallback steps in, just as for an empty list.
    QTest::newRow("int max and min") << "2147483647,-2147483648" << fallback << "64 px";
    // Sizes up to and including 1080 are kept, and 1081 is the first that is not.
    QTest::newRow("1080 is the tallest") << "1080,1081" << QStringList{"1080 px"} << "1080 px";
}

// Sizes that no glyph on the raster can have are left out of the list.
void TestSendText::sizesNoFontHas()
{
    QFETCH(QString, sizes);
    QFETCH(QStringList, entries);
    QFETCH(QString, shown);

    TextDevice device;
    device.fonts->addFont("Sans", "Regular", sizes);
    QVERIFY(device.connect());
    auto* fonts = only<FontControls>(device.card());
    QVERIFY(fonts);
    // Waiting for the catalogue comes first. In the fallback rows the list would otherwise match
    // before the font's sizes had been read at all.
    QTRY_VERIFY(device.catalog()->isLoaded());
    QTRY_VERIFY(fonts->sizeDropdown());
    QTRY_COMPARE(fonts->sizeDropdown()->entries(), entries);
    QCOMPARE(fonts->sizeDropdown()->valueText(), shown);
}

void TestSendText::fontValuesFromTheDevice_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("font");
    QTest::addColumn<int>("size");
    // A fresh control is at font 0 and size 64. Each row checks both values, so a message for one
    // that changed the other would be noticed.
    QTest::newRow("font 1") << "font" << QVariantList{1} << 1 << 64;
    // Only real ints count, although 3.0 is a whole number.
    QTest::newRow("font 3.0, a real: ignored") << "font" << QVariantList{3.0f} << 0 << 64;
    QTest::newRow("font as text: ignored") << "font" << QVariantList{QStringLiteral("1")} << 0 << 64;
    QTest::newRow("size 24") << "size" << QVariantList{24} << 0 << 24;
    QTest::newRow("size 24.0: ignored") << "size" << QVariantList{24.0f} << 0 << 64;
}

void TestSendText::fontValuesFromTheDevice()
{
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    QFETCH(int, font);
    QFETCH(int, size);

    TextDevice device;
    device.fonts->addFont("Sans", "Regular", "24,40");
    device.fonts->addFont("Sans", "Bold", "");
    QVERIFY(device.connect());
    auto* fonts = only<FontControls>(device.card());
    const QString address = QStringLiteral("/send/1/text/region/1/") + key;
    device.sim.push(address, args);
    // The ignored rows need this most: unchanged defaults mean something only once the value has
    // arrived.
    QVERIFY(test::waitOnSocket([&] { return hasValue(address); }));
    QCOMPARE(fonts->fontIndex(), font);
    QCOMPARE(fonts->storedSize(), size);
}

void TestSendText::loadedCatalogueIsNotAskedAgain()
{
    TextDevice device;
    device.fonts->addFont("Sans", "Regular", "24");
    QVERIFY(device.connect());
    SendText* first = device.card();
    QTRY_VERIFY(device.catalog()->isLoaded());
    // The catalogue is loaded, so the number of count requests has settled and can serve as the
    // mark to compare with.
    const auto asked = device.sentOn(fontAddresses::kCount).size();
    QVERIFY(asked >= 1);
    delete first;
    SendText* second = device.card();
    // No retrying check here: the second card must have its sizes at once from the catalogue
    // already loaded.
    QVERIFY(only<FontControls>(second)->sizeDropdown());
    // A request sent by the second card would still be on its way. After a full round trip it
    // would have been counted.
    QVERIFY(test::roundTrip(device.sim, device.network));
    QCOMPARE(device.sentOn(fontAddresses::kCount).size(), asked);
}

void TestSendText::layerValues_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("layer");
    QTest::addColumn<QString>("shown");
    // The layer runs from 0 to 2, and only 2 is shown as In.
    QTest::newRow("2: In") << QVariantList{2} << 2 << "In";
    QTest::newRow("5: clamped to 2, In") << QVariantList{5} << 2 << "In";
    // The dropdown has two entries for three values. 1 is shown as Above but not turned into 0, so
    // merely displaying it does not alter the device's setting.
    QTest::newRow("1: kept, shown as Above") << QVariantList{1} << 1 << "Above";
    QTest::newRow("-3: clamped to 0") << QVariantList{-3} << 0 << "Above";
    // The starting layer is 0, which is what an ignored value leaves in place.
    QTest::newRow("2.0, a real: ignored") << QVariantList{2.0f} << 0 << "Above";
}

void TestSendText::layerValues()
{
    QFETCH(QVariantList, args);
    QFETCH(int, layer);
    QFETCH(QString, shown);

    TextDevice device;
    QVERIFY(device.connect());
    auto* dropdown = only<TextLayerDropdown>(device.card());
    QVERIFY(dropdown);
    // In stands first although it has the highest number, so the position in the list and the
    // layer must not be mixed up.
    QCOMPARE(dropdown->dropdown()->entries(), (QStringList{"In", "Above"}));
    const QString address = QStringLiteral("/send/1/text/region/1/osd");
    device.sim.push(address, args);
    QVERIFY(test::waitOnSocket([&] { return hasValue(address); }));
    QCOMPARE(dropdown->layer(), layer);
    QCOMPARE(dropdown->dropdown()->valueText(), shown);
}

void TestSendText::layerChoiceSendsAndDispatches()
{
    TextDevice device;
    QVERIFY(device.connect());
    SendText* card = device.card({"output"});
    auto* dropdown = only<TextLayerDropdown>(card);
    const QString address = QStringLiteral("/output/text/region/1/osd");
    // Position 0 in the list is sent as layer 2.
    dropdown->dropdown()->choose(0);  // "In"
    QCOMPARE(dropdown->layer(), 2);
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    QCOMPARE(tagsOf(device.sentOn(address)), QStringList{"i"});
    QCOMPARE(device.sentOn(address)[0].args, QVariantList{2});
    // The value is in the registry although the device was not asked to echo, so other readers of
    // this address follow the choice.
    QCOMPARE(OscRegistry::instance().allParams().find(address)->value(), OscArgs{2});
}

// Expands to main(), which needs only the class declaration, so a test may still be defined after
// it.
QTEST_MAIN(TestSendText)
void TestSendText::hintStandsAtTheLabelSize()
{
    TextDevice device;
    QVERIFY(device.connect());
    auto* field = only<OscTextField>(device.card());
    QVERIFY(field);
    // The expected sizes come from the same tokens the field uses, so the check holds at any grid
    // width.
    const GridTokens tokens = GridProvider::of(field);
    QCOMPARE(field->hint(), QStringLiteral("Enter overlay text..."));
    // The hint is set in the label size and the typed text in the value size, so the two have to
    // be checked apart.
    QCOMPARE(field->hintFont().pixelSize(), int(tokens.textLabel().fontSize()));
    QCOMPARE(field->editor()->font().pixelSize(), int(tokens.textValue().fontSize()));
    // Qt's own placeholder would draw in the value size on top of ours.
    QVERIFY(field->editor()->placeholderText().isEmpty());

    // Drawn while empty, gone with the first character.
    QWidget* viewport = field->editor()->viewport();
    const auto ink = [viewport] {
        const QImage image = viewport->grab().toImage();
        // The bottom right corner is taken as the background, since neither the hint nor the
        // cursor reaches it. Every pixel that differs counts as ink.
        const QRgb corner = image.pixel(image.width() - 1, image.height() - 1);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != corner;
        return count;
    };
    const int hinted = ink();
    // Without some ink at the start, the comparison at the end would say nothing.
    QVERIFY(hinted > 0);
    // A space makes the text non-empty but leaves no mark of its own, so whatever ink goes away is
    // the hint.
    QTest::keyClicks(field->editor(), QStringLiteral(" "));
    // A space draws nothing; at most the cursor remains.
    QVERIFY(ink() < hinted / 4);
}

#include "tst_send_text.moc"

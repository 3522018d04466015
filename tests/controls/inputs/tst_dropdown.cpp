/*
 * Exercises the dropdown from its label text up to the OSC messages it sends and receives. A
 * choice in the menu changes the selection, calls the callback and goes out under an address made
 * from the enclosing path segment. A value from the device comes in through OscRegistry and
 * selects an item without a callback. Card builds one dropdown of each item type and binds them,
 * and most OSC tests share it. The registry is a single instance with remembered values, so it is
 * reset before each test.
 */
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/layout/control_grid.h"
#include "app/controls/layout/grid_provider.h"
#include "app/shell/app_root.h"
#include "app/link/network.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "tests/support/frame_wait.h"
#include "tests/support/device_sim.h"
#include "tests/support/log_capture.h"
#include "tests/support/menu_choice.h"
#include "tests/support/simulated_device.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QTest>

#include <limits>
#include <memory>

using namespace velto;
using velto::test::LogCapture;
using velto::sim::DeviceSim;

namespace {

// The order matters, as the tests choose by row: row 0 is 60, row 3 is 29.97 and row 4 is 25.
const QList<double> kRates{60.0, 50.0, 30.0, 29.97, 25.0, 24.0};
const QStringList kResolutions{"1920x1080", "1280x720", "720x576"};
const QMap<int, QString> kModes{{0, "Off"}, {1, "Flat"}, {2, "Gradient"}};

// One dropdown of each item type, as the pages make them, under "/analog_format".
struct Card {
    QWidget* content = new QWidget;
    OscDropdown<QString>* resolution;
    OscDropdown<int>* mode;
    OscDropdown<double>* rate;
    int callbacks = 0;

    explicit Card(QWidget* root)
    {
        auto* segment = new OscPathSegment("analog_format", content, root);
        segment->setGeometry(0, 0, 600, 800);
        resolution = new OscDropdown<QString>(
            {.label = "Resolution", .items = kResolutions, .value = "1920x1080", .onChanged = count()}, content);
        mode = new OscDropdown<int>({.label = "Mode", .items = {0, 1, 2}, .value = 0, .onChanged = count(),
                                     .addressKey = "DTG1/Mode", .displayLabel = "Test pattern", .labels = kModes},
                                    content);
        rate = new OscDropdown<double>(
            {.label = "Framerate", .items = kRates, .value = 60.0, .onChanged = count()}, content);
        resolution->move(10, 10);
        mode->move(10, 300);
        rate->move(10, 600);
        // Binding comes last, when the dropdowns are in place below their segment, because their
        // addresses depend on it. With two cards under one root this runs over the first card
        // again.
        OscBinding::bindTree(root);
    }

    // A callback of any item type that counts the calls.
    struct Counter {
        Card* card;
        // The item type is deduced from the onChanged field that is being filled, so the same
        // count() serves text, integer and real dropdowns.
        template <class T>
        operator std::function<void(const T&)>() const
        {
            // The lambda copies the Card pointer, not the Counter, which is a temporary and gone
            // after the initialisation.
            return [c = card](const T&) { ++c->callbacks; };
        }
    };
    Counter count() { return Counter{this}; }

    QWidget* byKind(const QString& kind) const
    {
        if (kind == "string")
            return resolution;
        if (kind == "integer")
            return mode;
        return rate;
    }
    NeumorphicDropdownBase* inner(const QString& kind) const
    {
        if (kind == "string")
            return resolution->dropdown();
        if (kind == "integer")
            return mode->dropdown();
        return rate->dropdown();
    }
};

// Picks the row and sees the menu close.
void choose(NeumorphicDropdownBase* dropdown, int row)
{
    test::chooseFromMenu(dropdown, row);
    // A failed check inside a helper only leaves that helper. Without this test the function would
    // go on with a menu that may never have opened.
    if (QTest::currentTestFailed())
        return;
    const NeumorphicMenu* menu = dropdown->menu();
    // A closed menu may be deleted already or merely hidden, and both count as closed.
    QVERIFY(!menu || !menu->isVisible());
}

} // namespace

class DropdownTest : public QObject {
    Q_OBJECT
private slots:
    // Without the reset, a value dispatched by one test would be remembered and shown by the next
    // card that binds to the same address.
    void init() { OscRegistry::instance().resetForTesting(); }

    void realLabels_data();
    void realLabels();
    void labelsMapAndTextForms();
    void addressFromKeyOrLabel();
    void choiceGoesOutInItsOwnType_data();
    void choiceGoesOutInItsOwnType();
    void receivedValueSelects_data();
    void receivedValueSelects();
    void initialValueNotAmongItems();
    void cachedValueShowsAtBind();
    void choiceWhileDisconnectedEchoes();
    void disabledIsDimAndShut();
    void infiniteWidthTakesFreeWidth();
    void narrowSlotScalesItWhole_data();
    void narrowSlotScalesItWhole();
};

void DropdownTest::realLabels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("60.0 shows 60") << 60.0 << "60";
    QTest::newRow("3.0 shows 3") << 3.0 << "3";
    // The value is 4e-7 away from 24, inside the margin, so it is written as a whole number.
    QTest::newRow("within 1e-6 of whole") << 24.0000004 << "24";
    QTest::newRow("29.97 stays") << 29.97 << "29.97";
    QTest::newRow("23.5 shows 23.5") << 23.5 << "23.5";
    QTest::newRow("2.5 shows 2.5") << 2.5 << "2.5";
    // Other values are rounded to two decimals and lose their trailing zeros: 0.004 becomes 0.00
    // and then 0. In the same way 23.5 does not become 23.50.
    QTest::newRow("0.004 shows 0") << 0.004 << "0";
    QTest::newRow("59.994 shows 59.99") << 59.994 << "59.99";
    // As a 32-bit float 29.97 is about 29.969999. The rounding hides that, so a rate that has been
    // through an OSC float still reads as usual.
    QTest::newRow("float32 of 29.97") << double(29.97f) << "29.97";
}

void DropdownTest::realLabels()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatDropdownReal(value), text);
    // With no label for the value, the general function must give the same text as the one for
    // reals.
    QCOMPARE(formatDropdownLabel(value, QMap<double, QString>{}), text);
}

void DropdownTest::labelsMapAndTextForms()
{
    QCOMPARE(formatDropdownLabel(1, kModes), QStringLiteral("Flat"));
    // An item without an entry in the map is shown as its plain number, not as an empty label.
    QCOMPARE(formatDropdownLabel(7, kModes), QStringLiteral("7"));
    QCOMPARE(formatDropdownLabel(QStringLiteral("1280x720"), QMap<QString, QString>{}), QStringLiteral("1280x720"));
    // The button shows the label of the value.
    NeumorphicDropdown<int> d({.label = "Base", .items = {0, 1, 2}, .value = 2, .labels = kModes});
    QCOMPARE(d.valueText(), QStringLiteral("Gradient"));
}

void DropdownTest::addressFromKeyOrLabel()
{
    QWidget root;
    Card card(&root);
    QCOMPARE(card.resolution->oscAddress(), QStringLiteral("/analog_format/resolution"));
    QCOMPARE(card.rate->oscAddress(), QStringLiteral("/analog_format/framerate"));
    // The key wins over the label and is lower-cased; the display label is only shown.
    QCOMPARE(card.mode->oscAddress(), QStringLiteral("/analog_format/dtg1/mode"));
    QCOMPARE(card.mode->dropdown()->look().label, QStringLiteral("Test pattern"));
}

void DropdownTest::choiceGoesOutInItsOwnType_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text item as 's'") << "string" << 1 << "/analog_format/resolution" << "s" << QVariant("1280x720");
    QTest::newRow("integer item as 'i'") << "integer" << 2 << "/analog_format/dtg1/mode" << "i" << QVariant(2);
    QTest::newRow("60.0 as 'f'") << "real" << 0 << "/analog_format/framerate" << "f" << QVariant(60.0f);
    // The expected value is a float and not a double, since 29.97 loses digits on its way through
    // a 32-bit argument and would not equal the double.
    QTest::newRow("29.97 as 'f'") << "real" << 3 << "/analog_format/framerate" << "f" << QVariant(29.97f);
}

void DropdownTest::choiceGoesOutInItsOwnType()
{
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(QString, address);
    QFETCH(QString, tag);
    QFETCH(QVariant, value);
    test::SimulatedDevice device;
    device.root.resize(600, 800);
    QVERIFY(device.connect());
    Card card(&device.root);
    device.root.show();

    choose(card.inner(kind), row);
    // The message travels to the simulated device while events are processed, so its arrival is
    // retried. Waiting for the first before choosing again keeps the two apart.
    QTRY_COMPARE(device.sim.receivedOn(address).size(), 1);
    // Choosing the item that is already selected sends it again.
    choose(card.inner(kind), row);
    QTRY_COMPARE(device.sim.receivedOn(address).size(), 2);
    for (const auto& m : device.sim.receivedOn(address)) {
        QCOMPARE(m.typeTags, tag);
        QCOMPARE(m.args.value(0), value);
    }
    // The callback, too, runs for a repeated choice and not only for a change.
    QCOMPARE(card.callbacks, 2);
    QCOMPARE(card.inner(kind)->menu(), nullptr);
}

void DropdownTest::receivedValueSelects_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<OscStatus>("status");
    QTest::addColumn<QString>("shown");  // the button's text afterwards
    const OscStatus ok = OscStatus::ok, error = OscStatus::error;
    // Refused rows must leave the selection where the test put it beforehand: 25, 1280x720 or
    // Flat.
    QTest::newRow("float 50.0 selects 50") << "real" << OscArgs{50.0} << ok << "50";
    // Reals are matched with a small margin. Here the difference to 60 is 0.005, which is
    // accepted, while the 0.1 of 59.9 below is not.
    QTest::newRow("59.995 selects 60") << "real" << OscArgs{59.995} << ok << "60";
    QTest::newRow("float32 29.969999 selects 29.97") << "real" << OscArgs{double(29.97f)} << ok << "29.97";
    QTest::newRow("59.9 is refused") << "real" << OscArgs{59.9} << error << "25";
    // The type has to fit as well as the number: an integer 60 does not select the real item 60.0.
    QTest::newRow("int 60 is refused") << "real" << OscArgs{60} << error << "25";
    QTest::newRow("text 60 is refused") << "real" << OscArgs{"60"} << error << "25";
    QTest::newRow("NaN is refused") << "real" << OscArgs{std::numeric_limits<double>::quiet_NaN()} << error << "25";
    QTest::newRow("no argument is refused") << "real" << OscArgs{} << error << "25";
    QTest::newRow("text item selects") << "string" << OscArgs{"720x576"} << ok << "720x576";
    QTest::newRow("unknown text is refused") << "string" << OscArgs{"4096x2160"} << error << "1280x720";
    QTest::newRow("integer item selects") << "integer" << OscArgs{2} << ok << "Gradient";
    QTest::newRow("real 2.0 never selects an integer") << "integer" << OscArgs{2.0} << error << "Flat";
    QTest::newRow("integer not an item is refused") << "integer" << OscArgs{9} << error << "Flat";
    // The value is 2^32 + 1, whose lower 32 bits are 1. Cut to 32 bits it would match the item
    // Flat, which is selected already, so only the error status tells a refusal from a wrong
    // match.
    QTest::newRow("integer past int32 is refused") << "integer" << OscArgs{qint64(1) << 32 | 1} << error << "Flat";
}

void DropdownTest::receivedValueSelects()
{
    QFETCH(QString, kind);
    QFETCH(OscArgs, args);
    QFETCH(OscStatus, status);
    QFETCH(QString, shown);
    LogCapture log;
    QWidget root;
    Card card(&root);
    // Start away from the initial choices.
    card.rate->onOscMessage({25.0});
    card.resolution->onOscMessage({"1280x720"});
    card.mode->onOscMessage({1});

    const QString address = kind == "string" ? "/analog_format/resolution"
                            : kind == "integer" ? "/analog_format/dtg1/mode"
                                                : "/analog_format/framerate";
    OscRegistry::instance().dispatch(address, args);
    QCOMPARE(card.inner(kind)->valueText(), shown);
    // The log row can arrive later than the selection, which has changed by the time dispatch()
    // returns.
    QTRY_COMPARE(log.rows.size(), 1);
    QCOMPARE(log.rows[0].status, status);
    // A value from the device never calls back.
    QCOMPARE(card.callbacks, 0);
}

void DropdownTest::initialValueNotAmongItems()
{
    QWidget root;
    auto* segment = new OscPathSegment("analog_format", nullptr, &root);
    auto* rate = new OscDropdown<double>({.label = "Framerate", .items = kRates, .value = 23.976}, segment);
    OscBinding::bindTree(&root);
    // 23.976 is not in the list, so the first item takes its place.
    QCOMPARE(rate->selected(), 60.0);
    QCOMPARE(rate->dropdown()->valueText(), QStringLiteral("60"));
    // A rebuild with another configured value keeps the choice.
    rate->setConfig({.label = "Framerate", .items = kRates, .value = 25.0, .enabled = false});
    // The new configuration's 25.0 is a valid item and still does not replace the selection, while
    // its enabled flag does take effect.
    QCOMPARE(rate->selected(), 60.0);
    QVERIFY(!rate->dropdown()->look().enabled);
}

void DropdownTest::cachedValueShowsAtBind()
{
    auto& registry = OscRegistry::instance();
    // The address is registered and receives its value before any widget exists. The card built
    // afterwards must pick up 50 while binding, and without a callback.
    registry.registerAddress("/analog_format/framerate");
    registry.dispatch("/analog_format/framerate", {50.0});
    QWidget root;
    Card card(&root);
    QCOMPARE(card.rate->selected(), 50.0);
    QCOMPARE(card.callbacks, 0);
}

void DropdownTest::choiceWhileDisconnectedEchoes()
{
    Network network;
    AppRoot root(&network);
    root.resize(600, 800);
    Card first(&root);
    Card second(&root);
    root.show();
    // The message is expected and not just tolerated: Qt Test fails the test if it does not
    // appear.
    QTest::ignoreMessage(QtDebugMsg, "Not connected");
    choose(first.rate->dropdown(), 4);
    QCOMPARE(first.rate->selected(), 25.0);
    QCOMPARE(first.callbacks, 1);
    // The second card has the same address. It learns of the choice through the local echo, which
    // is given a frame to arrive, and treats it like a received value.
    QVERIFY(test::waitForFrame(&root));
    QCOMPARE(second.rate->selected(), 25.0);
    QCOMPARE(second.callbacks, 0);
}

void DropdownTest::disabledIsDimAndShut()
{
    QWidget root;
    root.resize(400, 800);
    int calls = 0;
    auto* d = new NeumorphicDropdown<int>(
        {.label = "Base", .items = {0, 1}, .value = 0, .onChanged = [&calls](const int&) { ++calls; }, .enabled = false},
        &root);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QTest::mouseClick(d->button(), Qt::LeftButton, {}, d->button()->rect().center());
    QCOMPARE(d->menu(), nullptr);
    QVERIFY(d->buttonShadows().isEmpty());

    d->setConfig({.label = "Base", .items = {0, 1}, .value = 0, .enabled = true});
    LightingSettings* lighting = LightingSettings::of(d);
    // The depth of the shadow is 2 at rest and 3 under the pointer. Comparing with the lighting
    // settings of the same widget keeps the check independent of the light's actual direction and
    // colours.
    QCOMPARE(d->buttonShadows(), lighting->createNeumorphicShadows(2));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The enter event is sent by hand, so the hover state does not depend on where the real mouse
    // pointer is.
    QApplication::sendEvent(d->button(), &enter);
    QVERIFY(d->isHovered());
    QCOMPARE(d->buttonShadows(), lighting->createNeumorphicShadows(3));
    QTest::mouseClick(d->button(), Qt::LeftButton, {}, d->button()->rect().center());
    QVERIFY(d->menu());
    // Opening the menu alone is not a choice.
    QCOMPARE(calls, 0);
}

void DropdownTest::infiniteWidthTakesFreeWidth()
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sprite = new NeumorphicDropdown<int>({.label = "Sprite", .items = {0, 1}, .value = 0, .showLabel = false,
                                                .width = std::numeric_limits<double>::infinity(), .height = 40});
    layout->addWidget(sprite);
    row.resize(500, 60);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // The button takes the full 500 of the row but keeps its own height of 40, although the row is
    // 60 high.
    QCOMPARE(sprite->button()->size(), QSize(500, 40));
}

void DropdownTest::narrowSlotScalesItWhole_data()
{
    QTest::addColumn<int>("gridWidth");  // 4 columns, 2.5 px of room either side of a slot
    QTest::addColumn<bool>("scaled");
    QTest::newRow("slots of 150 hold the 110 px button") << 600 << false;
    // Four columns in 400 px give slots of 100, of which 2 * 2.5 are kept free, leaving 95. In the
    // first row 150 - 5 = 145 is more than the button's 110, so nothing is scaled.
    QTest::newRow("slots of 100 scale it to 95 wide") << 400 << true;
    QTest::newRow("slots of 60 scale it to 55 wide") << 240 << true;
}

// A dropdown in a grid slot narrower than it is drawn smaller as a whole:
// its caption and button stay inside it, in their proportions, and nothing
// of the button (its chevron, its bottom edge) is cut.
void DropdownTest::narrowSlotScalesItWhole()
{
    QFETCH(int, gridWidth);
    QFETCH(bool, scaled);
    QWidget window;
    window.resize(800, 400);
    auto* provider = new GridProvider(&window);
    provider->setTokens(GridTokens(1000));
    provider->setGeometry(0, 0, 800, 400);
    auto* d = new NeumorphicDropdown<int>({.label = "Basis", .items = {0, 1}, .value = 0, .width = 110,
                                           .labels = {{0, "Flat"}, {1, "Gradient"}}});
    // The three plain widgets fill the other columns, so the dropdown sits in the second slot with
    // neighbours on both sides.
    QList<QWidget*> kids{new QWidget, d, new QWidget, new QWidget};
    auto* grid = new ControlGrid(kids, 4, provider);
    // The natural size is read before the grid gets its narrow width, as the scale is measured
    // against it.
    const QSize natural = d->sizeHint();
    grid->setGeometry(0, 0, gridWidth, grid->heightForWidth(gridWidth));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const QRect button = d->button()->geometry();
    // Being inside the dropdown is checked here and the dropdown being inside the grid just below,
    // so a button that sticks out at either level is caught.
    QVERIFY2(d->rect().contains(button), qPrintable(QDebug::toString(d->rect()) + QDebug::toString(button)));
    QVERIFY(grid->rect().contains(d->geometry()));
    if (!scaled) {
        QCOMPARE(d->scale(), 1.0);
        QCOMPARE(button.size(), QSize(110, 32));
        return;
    }
    // With a natural width of 110, slots of 100 would give k = 95 / 110 = 0.864 and a button of
    // about 95 x 28. Width and height are compared with the same k, so squeezing the width alone
    // would fail. One pixel is allowed for rounding.
    const double k = (gridWidth / 4.0 - 5) / natural.width();
    QVERIFY2(std::abs(d->scale() - k) < 0.02, qPrintable(QString::number(d->scale())));
    QVERIFY(std::abs(button.width() - 110 * k) <= 1);
    QVERIFY(std::abs(button.height() - 32 * k) <= 1);
}

QTEST_MAIN(DropdownTest)
#include "tst_dropdown.moc"

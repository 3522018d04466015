// The DAC register card against the device simulator over UDP on loopback:
// addresses and wire types of each panel, ranges, the read-only registers,
// the line-type table bound only while shown, and the help texts.
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/link/osc_registry.h"
#include "app/system/dac/dac_parameters.h"
#include "app/system/dac/hover_tip.h"
#include "tests/send/send_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

#include <QLabel>
#include <QTest>

#include <chrono>
#include <memory>

using namespace velto;
using namespace std::chrono_literals;
using velto::test::controlOn;
using velto::test::KnobHand;
using velto::test::SendDevice;

namespace {

// The path list that place() takes: 3 gives "dac/3", and the card's controls then bind below
// "/dac/3/".
QStringList dacPath(int send)
{
    return {QStringLiteral("dac/%1").arg(send)};
}

// A dropdown is a template without its own meta-object: found by its type.
OscDropdown<int>* dropdownOn(const QWidget* root, const QString& address)
{
    // Searches through the non-template base class, then narrows by cast and address. The result
    // is null when no dropdown is bound there.
    for (OscPathSegment* s : root->findChildren<OscPathSegment*>()) {
        if (auto* d = dynamic_cast<OscDropdown<int>*>(s); d && d->oscAddress() == address)
            return d;
    }
    return nullptr;
}

// The control of any kind bound to `address`, as a widget.
QWidget* anyControlOn(const QWidget* root, const QString& address)
{
    // Tries knob, checkbox and dropdown in turn and returns the first match, or null when none of
    // the three is bound to the address.
    if (auto* k = controlOn<OscRotaryKnob>(root, address))
        return k;
    if (auto* c = controlOn<OscCheckbox>(root, address))
        return c;
    return dropdownOn(root, address);
}

// The widget that carries the help text for the control on `address`.
QWidget* tipCarrier(QWidget* control)
{
    // Starts at the control itself and climbs, so it finds the nearest tip whether the control or
    // a surrounding widget holds it. Null means that no ancestor has one.
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (HoverTip::of(w))
            return w;
    }
    return nullptr;
}

} // namespace

// Controls are looked up by their full address, so the tests depend on addresses and not on the
// card's layout. Tests that check traffic connect the simulator; those that only check
// configuration, help or sizes do not.
class TestDacParameters : public QObject {
    Q_OBJECT
private slots:
    // The registry outlives each card, so without this reset a row could start from a value that
    // an earlier row dispatched.
    void init() { OscRegistry::instance().resetForTesting(); }

    void userChangesGoOutTyped_data();
    void userChangesGoOutTyped();
    void knobRanges_data();
    void knobRanges();
    void readOnlyRegistersOnlyFollow_data();
    void readOnlyRegistersOnlyFollow();
    void dropdownValues_data();
    void dropdownValues();
    void lineTypesBindOnlyWhileShown();
    void tooltipsAfterRest_data();
    void tooltipsAfterRest();
    void sizesWithoutGridTokens();
};

// The key is the part of the address after "/dac/<send>/". Different sends are mixed in so that an
// address with a fixed send number would fail.
void TestDacParameters::userChangesGoOutTyped_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("set");   // a knob's new value, a dropdown's item; toggles click
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QVariant>("sent");

    // For toggles the type tag T is itself the value, so a single click from the off state must
    // produce T.
    QTest::newRow("VESA Bars on send 3: T") << 3 << "system/ctl/vesa_colorbars" << 0.0 << "T" << QVariant(true);
    QTest::newRow("Force Off: T") << 1 << "test/force_off" << 0.0 << "T" << QVariant(true);
    QTest::newRow("CLK656 On: T") << 2 << "datapath/clk656_on" << 0.0 << "T" << QVariant(true);
    QTest::newRow("I2C Control: T") << 1 << "dac/i2c_cntl" << 0.0 << "T" << QVariant(true);
    QTest::newRow("CSC Bypass: T") << 1 << "csc/csc_bypass" << 0.0 << "T" << QVariant(true);
    QTest::newRow("DTG1 On: T") << 2 << "dtg1/dtg1_on" << 0.0 << "T" << QVariant(true);
    QTest::newRow("IP Fmt is editable: T") << 1 << "dtg2/ctrl/ip_fmt" << 0.0 << "T" << QVariant(true);
    QTest::newRow("Y Delay 3: int32") << 1 << "test/ydelay" << 3.0 << "i" << QVariant(3);
    QTest::newRow("Y Delay 9 clamps to 3") << 1 << "test/ydelay" << 9.0 << "i" << QVariant(3);
    QTest::newRow("DAC1 1023: int32") << 3 << "dac/dac1" << 1023.0 << "i" << QVariant(1023);
    QTest::newRow("Spec I 4095: int32") << 1 << "dtg1/spec_i" << 5000.0 << "i" << QVariant(4095);
    QTest::newRow("DTG1 Line Cnt is editable") << 1 << "dtg1/line_cnt" << 2047.0 << "i" << QVariant(2047);
    QTest::newRow("HDly 8191: int32") << 2 << "dtg2/hdly" << 8191.0 << "i" << QVariant(8191);
    QTest::newRow("Mult Cr 1.5: float32") << 1 << "csm/mult_cr" << 1.5 << "f" << QVariant(1.5);
    QTest::newRow("Clip Lo Gy 0.25: float32") << 1 << "csm/clip_gy_lo" << 0.25 << "f" << QVariant(0.25);
    QTest::newRow("Y Off -64: float32") << 2 << "csc/yoff" << -64.0 << "f" << QVariant(-64.0);
    QTest::newRow("DMAN Mode item 4: int32") << 1 << "datapath/dman_cntl" << 4.0 << "i" << QVariant(4);
    QTest::newRow("DTG1 Mode item 9: int32") << 3 << "dtg1/mode" << 9.0 << "i" << QVariant(9);
}

void TestDacParameters::userChangesGoOutTyped()
{
    QFETCH(int, send);
    QFETCH(QString, key);
    QFETCH(double, set);
    QFETCH(QString, tags);
    QFETCH(QVariant, sent);

    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new DacParameters, dacPath(send));
    const QString address = QStringLiteral("/dac/%1/").arg(send) + key;
    // The lookup decides which kind of control the key belongs to, and each kind is driven in its
    // own way: a mouse click, a new knob value, or the dropdown's change callback.
    if (auto* box = controlOn<OscCheckbox>(card, address)) {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    } else if (auto* knob = controlOn<OscRotaryKnob>(card, address)) {
        knob->setValue(set, true, true);
    } else if (auto* dropdown = dropdownOn(card, address)) {
        // Calling the callback stands for picking an item, with no popup to open.
        dropdown->dropdown()->config().onChanged(int(set));
    } else {
        QFAIL(qPrintable(QStringLiteral("nothing bound to ") + address));
    }
    // Sending goes over UDP and arrives later, so the test polls until the message is there. One
    // user change must give one message.
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    const sim::SimMessage m = device.sentOn(address).first();
    QCOMPARE(m.typeTags, tags);
    // The value is compared as the type its tag announces. A T message is fully checked by its
    // tag.
    if (tags == QLatin1String("f"))
        QCOMPARE(m.args.first().toDouble(), sent.toDouble());
    else if (tags == QLatin1String("i"))
        QCOMPARE(m.args.first().toInt(), sent.toInt());
    // Nothing of the card goes below the send's own path.
    for (const auto& r : device.sim.received())
        QVERIFY2(!r.address.startsWith(QLatin1String("/send/")), qPrintable(r.address));
}

// Integer registers span their whole bit width: 9 bits end at 2^9 - 1 = 511, 13 bits at 8191 and
// 16 bits at 65535. The scaling factor starts at 1 and not at its minimum, and the offset runs
// symmetrically around 0.
void TestDacParameters::knobRanges_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<bool>("bipolar");
    QTest::addColumn<QString>("format");

    QTest::newRow("Y Delay 0..3") << "test/ydelay" << "Y Delay" << 0.0 << 3.0 << 0.0 << true << false << "%.0f";
    QTest::newRow("DAC3 0..1023") << "dac/dac3" << "DAC3" << 0.0 << 1023.0 << 0.0 << true << false << "%.0f";
    QTest::newRow("Spec D 9 bits") << "dtg1/spec_d" << "Spec D" << 0.0 << 511.0 << 0.0 << true << false << "%.0f";
    QTest::newRow("Total Pixels 13 bits") << "dtg1/total_pixels" << "Total Pixels" << 0.0 << 8191.0 << 0.0 << true
                                          << false << "%.0f";
    QTest::newRow("Pixel Cnt 16 bits") << "dtg2/pixel_cnt" << "Pixel Cnt" << 0.0 << 65535.0 << 0.0 << true << false
                                       << "%.0f";
    QTest::newRow("Clip Hi Cb 0..1") << "csm/clip_cb_hi" << "Clip Hi" << 0.0 << 1.0 << 0.0 << false << false
                                     << "%.2f";
    QTest::newRow("Mult Gy starts at 1") << "csm/mult_gy" << "Mult" << 0.0 << 1.999 << 1.0 << false << false
                                         << "%.2f";
    QTest::newRow("CbCr Off bipolar") << "csc/cboff" << "CbCr Off" << -128.0 << 128.0 << 0.0 << false << true
                                      << "%.2f";
}

void TestDacParameters::knobRanges()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, start);
    QFETCH(bool, integer);
    QFETCH(bool, bipolar);
    QFETCH(QString, format);

    SendDevice device;
    // The device stays unconnected: ranges come from the card's own configuration, and the one
    // incoming value is dispatched straight into the registry.
    auto* card = device.place(new DacParameters, dacPath(1));
    auto* knob = controlOn<OscRotaryKnob>(card, QStringLiteral("/dac/1/") + key);
    // A failed check leaves the test function, so the lines below can use the pointer without
    // meeting null.
    QVERIFY(knob);
    const RotaryKnobConfig& c = knob->config().knob;
    QCOMPARE(c.label, label);
    QCOMPARE(c.min, min);
    QCOMPARE(c.max, max);
    QCOMPARE(knob->value(), start);
    // The comparison is with a filled optional, so a knob without a default fails even when it
    // starts at the right value.
    QCOMPARE(c.defaultValue, std::optional<double>(start));
    QCOMPARE(c.integer, integer);
    QCOMPARE(c.bipolar, bipolar);
    QCOMPARE(c.format, format);
    QVERIFY(c.snapConfig.snapPoints.empty());
    // A device value past the end is shown clamped.
    OscRegistry::instance().dispatch(QStringLiteral("/dac/1/") + key, {max + 100});
    // For DAC3 the dispatched value is 1123 and the knob shows 1023.
    QCOMPARE(knob->value(), max);
}

// Only the dtg2 line counter is read-only. The dtg1 register with the same last name is editable,
// as the typed-send rows show.
void TestDacParameters::readOnlyRegistersOnlyFollow_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Pixel Cnt") << "dtg2/pixel_cnt";
    QTest::newRow("DTG2 Line Cnt") << "dtg2/ctrl/line_cnt";
}

void TestDacParameters::readOnlyRegistersOnlyFollow()
{
    QFETCH(QString, key);
    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new DacParameters, dacPath(2));
    const QString address = QStringLiteral("/dac/2/") + key;
    auto* knob = controlOn<OscRotaryKnob>(card, address);
    QVERIFY(knob);
    // The hand works on the inner knob and plays the gestures that would change or pin an editable
    // one.
    KnobHand hand{knob->knob()};
    hand.drag({40, 120, 200});
    // Held the whole long-press time: a read-only knob hears none.
    QVERIFY(!hand.longPress());
    // The double tap is tried as well. After all three gestures the knob must still show 0 and
    // stay unpinned.
    test::doubleTap(knob->knob(), hand.grip);
    QCOMPARE(knob->value(), 0.0);
    QVERIFY(!knob->knob()->isPinned());

    device.sim.push(address, {1234});
    // Being read-only blocks the user, not the device: a pushed value still moves the knob.
    QTRY_COMPARE(knob->value(), 1234.0);
    // Checked after the push has arrived, so a message caused by the earlier gestures has had time
    // to show up, as has an echo of the pushed value.
    QVERIFY(device.sentOn(address).isEmpty());
}

void TestDacParameters::dropdownValues_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::addColumn<OscStatus>("status");
    QTest::newRow("7 VESA slave") << 7 << 7 << OscStatus::ok;
    QTest::newRow("9 Generic SDTV") << 9 << 9 << OscStatus::ok;
    // These numbers have no item in the list. The dropdown must keep its start item 6 and the
    // message must be logged as an error.
    for (int v = 10; v <= 15; ++v)
        QTest::addRow("%d is refused", v) << v << 6 << OscStatus::error;
}

// "Mode" shows "VESA master" until the device sends one of its items.
void TestDacParameters::dropdownValues()
{
    QFETCH(int, value);
    QFETCH(int, shown);
    QFETCH(OscStatus, status);
    // Created before the device so that it is already collecting when the pushed message is
    // logged.
    test::LogCapture log;
    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new DacParameters, dacPath(1));
    const QString address = QStringLiteral("/dac/1/dtg1/mode");
    auto* mode = dropdownOn(card, address);
    QVERIFY(mode);
    QCOMPARE(mode->selected(), 6);
    QCOMPARE(mode->dropdown()->valueText(), QStringLiteral("VESA master"));
    device.sim.push(address, {value});
    // Waits for the log row and not for the selection, because a refused value leaves the
    // selection as it was and gives nothing else to wait for.
    QTRY_VERIFY(std::any_of(log.rows.begin(), log.rows.end(), [&](const OscLogEntry& e) {
        return e.address == address && e.direction == Direction::received;
    }));
    // The wait above guarantees that a row for this address exists, so the iterator can be
    // dereferenced.
    const auto row = std::find_if(log.rows.begin(), log.rows.end(),
                                  [&](const OscLogEntry& e) { return e.address == address; });
    QCOMPARE(row->status, status);
    // For 7 the selection follows to 7; for 12 it stays at 6.
    QCOMPARE(mode->selected(), shown);
}

// The table is built on expanding and dropped on collapsing. The registry carries its values from
// one showing to the next.
void TestDacParameters::lineTypesBindOnlyWhileShown()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new DacParameters, dacPath(1));
    const QString bp12 = QStringLiteral("/dac/1/dtg2/bp/12");
    const QString lt12 = QStringLiteral("/dac/1/dtg2/linetype/12");
    auto& registry = OscRegistry::instance();
    // While the table is hidden its addresses are not even registered, so the registry has no
    // entry to find.
    QVERIFY(!registry.allParams().contains(bp12));
    LineTypeExpander* lines = card->lineTypes();
    QCOMPARE(lines->button()->text(), QStringLiteral("Line Types"));

    QTest::mouseClick(lines->button(), Qt::LeftButton);
    QVERIFY(lines->isExpanded());
    QCOMPARE(lines->button()->text(), QStringLiteral("Hide Line Types"));
    // Each of the 16 rows has a breakpoint knob and a line-type dropdown, numbered from 0 in the
    // address.
    for (int i = 0; i < 16; ++i) {
        QVERIFY(controlOn<OscRotaryKnob>(card, QStringLiteral("/dac/1/dtg2/bp/%1").arg(i)));
        QVERIFY(dropdownOn(card, QStringLiteral("/dac/1/dtg2/linetype/%1").arg(i)));
    }
    auto* knob = controlOn<OscRotaryKnob>(card, bp12);
    QCOMPARE(knob->config().knob.label, QStringLiteral("BP 12"));
    // The breakpoint is an 11-bit line number, so it ends at 2^11 - 1 = 2047.
    QCOMPARE(knob->config().knob.max, 2047.0);
    // Unlike the knobs checked in knobRanges(), a breakpoint has no default value.
    QCOMPARE(knob->config().knob.defaultValue, std::nullopt);
    device.sim.push(bp12, {700});
    device.sim.push(lt12, {5});
    QTRY_COMPARE(knob->value(), 700.0);
    QTRY_COMPARE(dropdownOn(card, lt12)->dropdown()->valueText(), QStringLiteral("NTSP_BTSP"));

    QTest::mouseClick(lines->button(), Qt::LeftButton);
    QVERIFY(!lines->table());
    // The row's controls go with the table, so `knob` from above must not be used from here on.
    // Later lines look the control up again.
    QVERIFY(!controlOn<OscRotaryKnob>(card, bp12));
    // A value that arrives while collapsed is kept by the registry.
    device.sim.push(bp12, {900});
    // The address stays registered after the collapse, which is why the lookup succeeds and the
    // late 900 replaces 700.
    QTRY_COMPARE(registry.allParams().find(bp12)->value(), (OscArgs{900}));

    QTest::mouseClick(lines->button(), Qt::LeftButton);
    // No waiting is needed: the new knob takes the kept value while it binds, inside the click.
    QCOMPARE(controlOn<OscRotaryKnob>(card, bp12)->value(), 900.0);
    // The line type arrived before the collapse and was not sent again, so 5 can only come from
    // the registry.
    QCOMPARE(dropdownOn(card, lt12)->selected(), 5);
}

// Only the beginning of each text is compared. The last two keys belong to line-type rows, which
// exist only while the table is expanded.
void TestDacParameters::tooltipsAfterRest_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("starts");
    QTest::newRow("VESA Bars") << "system/ctl/vesa_colorbars" << "Generates an internal color-bar test pattern";
    QTest::newRow("Y Delay") << "test/ydelay" << "Adjusts the delay of the Y channel";
    QTest::newRow("DMAN Mode") << "datapath/dman_cntl" << "Data manager control: selects input data format";
    QTest::newRow("Mult Cr") << "csm/mult_cr" << "R/Cr scaling factor 0.0-1.999 (unity 1.0; 11-bit 0x4B/0x4E";
    QTest::newRow("Pixel Cnt") << "dtg2/pixel_cnt" << "Read-only: number of 1x-clock rising edges";
    QTest::newRow("breakpoint of row 12") << "dtg2/bp/12" << "Breakpoint line number (11-bit)";
    QTest::newRow("line type of row 3") << "dtg2/linetype/3" << "Selects the line format (4-bit";
}

void TestDacParameters::tooltipsAfterRest()
{
    QFETCH(QString, key);
    QFETCH(QString, starts);
    SendDevice device;
    device.root.resize(1200, 1600);
    auto* card = device.place(new DacParameters, dacPath(1));
    device.root.show();
    // Must come before the lookup, or the controls of the line-type rows would not be found.
    card->lineTypes()->setExpanded(true);
    QWidget* control = anyControlOn(card, QStringLiteral("/dac/1/") + key);
    QVERIFY(control);
    QWidget* carrier = tipCarrier(control);
    QVERIFY(carrier);
    HoverTip* tip = HoverTip::of(carrier);
    auto clock = std::make_shared<test::FakeClock>();
    // The fake clock has to be in place before the enter event, because that event starts the rest
    // period. Time then moves only through advance(), which makes the 400 ms limit exact.
    tip->setClock(clock);

    // The event needs the same point in the widget's, the window's and the screen's coordinates.
    // It is delivered directly, so the real mouse pointer plays no part.
    QEnterEvent enter(QPointF(5, 5), carrier->mapTo(carrier->window(), QPointF(5, 5)), carrier->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(carrier, &enter);
    // 399 ms is still too short; the next millisecond completes the 400 and shows the bubble.
    clock->advance(399ms);
    QVERIFY(!tip->isShowing());
    clock->advance(1ms);
    QVERIFY(tip->isShowing());
    QVERIFY2(tip->bubble()->text().startsWith(starts), qPrintable(tip->bubble()->text()));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(carrier, &leave);
    // Leaving hides the bubble at once, with no further time passing.
    QVERIFY(!tip->isShowing());
    // A shorter rest shows nothing.
    QCoreApplication::sendEvent(carrier, &enter);
    clock->advance(200ms);
    QCoreApplication::sendEvent(carrier, &leave);
    // Leaving after 200 ms must cancel the pending rest. One more second goes well past the limit
    // and would show the bubble if the wait were still running.
    clock->advance(1s);
    QVERIFY(!tip->isShowing());
}

// The card hangs below a plain widget with a hand-made path segment, so it has to find usable
// sizes without a surrounding grid.
void TestDacParameters::sizesWithoutGridTokens()
{
    QWidget root;
    auto* segment = new OscPathSegment(QStringLiteral("dac/1"), nullptr, &root);
    auto* card = new DacParameters(segment);
    segment->setChild(card);
    // The widgets are never shown, so polishing is requested by hand to have style and fonts
    // settled before sizes are read.
    root.ensurePolished();
    card->ensurePolished();
    for (DacToggle* t : card->findChildren<DacToggle*>()) {
        // Only a word wider than the knob widens its cell.
        if (t->label() == QLatin1String("ARST_FUNC_N"))
            QVERIFY(t->sizeHint().width() > 55);
        else if (t->label() == QLatin1String("Chip MS") || t->label() == QLatin1String("VESA Bars"))
            QCOMPARE(t->sizeHint().width(), 55);
    }
    for (DacKnob* k : card->findChildren<DacKnob*>()) {
        // Polished one by one before the diameter is read, which must be 55 when no grid supplies
        // another size.
        k->ensurePolished();
        QCOMPARE(k->knob()->config().knob.diameter, 55.0);
    }
}

QTEST_MAIN(TestDacParameters)
#include "tst_dac_parameters.moc"

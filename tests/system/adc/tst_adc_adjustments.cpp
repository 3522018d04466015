// The return input's ADC panels against the device simulator over UDP on
// loopback: what each panel sends, what it takes from the device and how it
// shows it, on absolute addresses whatever the page's path.
#include "app/controls/inputs/osc_checkbox.h"
#include "app/link/osc_registry.h"
#include "app/system/adc/adc_aa_card.h"
#include "app/system/adc/adc_adjustments_card.h"
#include "app/system/adc/adc_agc_card.h"
#include "app/system/adc/adc_offset_card.h"
#include "app/system/adc/adc_phase_card.h"
#include "app/system/adc/adc_window_card.h"
#include "app/system/adc/return_tbc_toggle.h"
#include "tests/send/send_fixture.h"
#include "tests/support/socket_wait.h"
#include "tests/support/registry_push.h"
#include "tests/support/frame_wait.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace velto;
using velto::test::KnobHand;
using velto::test::SendDevice;
using velto::test::travelFor;

namespace {

// The card on the Return page's path, as the page holds it.
struct AdcDevice : SendDevice {
    // Null until start() has got past the connection.
    AdcAdjustmentsCard* card = nullptr;

    // With `connected` false no link is made and the card is placed all the same, for tests of
    // what the panels do on their own. When the connection fails the card stays null, so callers
    // must check the result before using panel().
    bool start(bool connected = true)
    {
        if (connected && !connect())
            return false;
        card = place(new AdcAdjustmentsCard, {QStringLiteral("output")});
        return true;
    }

    // Searches the card's whole widget tree by type and gives the first match, or null when the
    // card holds no such panel. It needs start() to have succeeded.
    template <class T>
    T* panel() const
    {
        return card->findChild<T*>();
    }

    // Pushes a last message and waits until it has been handled: all that
    // the simulator sent before it has been dispatched by then.
    bool fence()
    {
        const QString address = QStringLiteral("/test/fence");
        bool seen = false;
        const OscListener listener([&seen](const OscArgs&) { seen = true; });
        OscRegistry::instance().registerAddress(address);
        OscRegistry::instance().registerListener(address, listener);
        sim.push(address, {1});
        const bool ok = test::waitOnSocket([&seen] { return seen; });
        // The listener writes to a local variable, so it has to go before this returns, on a
        // timeout as well as on success.
        OscRegistry::instance().unregisterListener(address, listener);
        return ok;
    }
};

// Makes every element an int. Rows that need reals, booleans or text write the QVariantList out
// themselves, since the panels treat those types differently.
QVariantList ints(std::initializer_list<int> values)
{
    QVariantList out;
    for (int v : values)
        out << v;
    return out;
}

// What the knobs show, in the card's knob order: H start, H end, V start, V end. It can differ
// from heldValues(), because a knob cannot leave its range.
QList<double> knobValues(const AdcWindowCard* card)
{
    QList<double> out;
    for (OscRotaryKnob* k : card->knobs())
        out << k->value();
    return out;
}

// The card's own four edges, unclamped, copied into a QList so that QCOMPARE can set them against
// the column of that type.
QList<int> heldValues(const AdcWindowCard* card)
{
    return QList<int>(card->values().begin(), card->values().end());
}

// The box first takes its preferred size, so the centre of its rectangle is a sensible point to
// tap whatever the layout has given it.
void tapCheckbox(OscCheckbox* box)
{
    box->resize(box->sizeHint());
    test::tap(box, QPointF(box->rect().center()));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Most tests are table driven and follow one pattern: build a fresh AdcDevice, push values or work
// a control, then compare the panel's state or the messages the simulator received. Where the
// simulator pushes, fence() comes before the check; where the panel sends, the check polls until
// the message has arrived.
class TestAdcAdjustments : public QObject {
    Q_OBJECT
private slots:
    // The registry is one instance for the whole process, and Qt Test runs init() before each data
    // row too. Without the reset, values and addresses from one row would still be held in the
    // next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void windowTurns_data();
    void windowTurns();
    void windowDeviceValues_data();
    void windowDeviceValues();
    void singleDeviceValues_data();
    void singleDeviceValues();
    void knobsSendWholeNumbers_data();
    void knobsSendWholeNumbers();
    void switchesSendTheirNumbers_data();
    void switchesSendTheirNumbers();
    void gainsGoOutDoubled();
    void agcDimsTheGainsButTheyStillSend();
    void indexForCutoff_data();
    void indexForCutoff();
    void cutoffKnobStepsThroughTheTable_data();
    void cutoffKnobStepsThroughTheTable();
    void timebaseCorrector_data();
    void timebaseCorrector();
    void timebaseCorrectorStartsFromTheRegistry();
    void notConnectedStillStoresAndEchoes();
    void knobsHaveNoAddressOfTheirOwn();
    void roundedIntoItsRange_data();
    void roundedIntoItsRange();
};

// The `knob` column indexes the edges in the order they are sent: 0 is H start, 1 H end, 2 V
// start, 3 V end. Untouched edges go out with the values held for them, which are 0 until the
// device sends others.
void TestAdcAdjustments::windowTurns_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("device");  // sent first by the device; empty: nothing
    QTest::addColumn<int>("knob");
    QTest::addColumn<double>("to");
    QTest::addColumn<QVariantList>("sent");

    QTest::newRow("H Start to 100 sends all four") << "/adv/de" << QVariantList{} << 0 << 100.0
                                                   << ints({100, 0, 0, 0});
    QTest::newRow("VS End to 5") << "/adv/sync" << QVariantList{} << 3 << 5.0 << ints({0, 0, 0, 5});
    QTest::newRow("HS End to -300") << "/adv/sync" << QVariantList{} << 1 << -300.0 << ints({0, -300, 0, 0});
    // The H start knob can show no more than 511, yet 600 goes back out: the message is built from
    // the held edges, not from the knobs. Only the third edge changes here, from 1 to -3.
    QTest::newRow("after the device's 600, V Start sends 600 again")
        << "/adv/de" << ints({600, 4, 1, 2}) << 2 << -3.0 << ints({600, 4, -3, 2});
}

// A turn of any window knob sends the four edges as 4 × int32.
void TestAdcAdjustments::windowTurns()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, device);
    QFETCH(int, knob);
    QFETCH(double, to);
    QFETCH(QVariantList, sent);

    AdcDevice d;
    QVERIFY(d.start());
    // The two panel types do not convert to each other, so one arm is cast to their common base to
    // give the conditional a type.
    AdcWindowCard* card = address == QLatin1String("/adv/de") ? static_cast<AdcWindowCard*>(d.panel<AdvDeWindowCard>())
                                                              : d.panel<AdvSyncAdjustCard>();
    QVERIFY(card);
    // The device's window must be in place before the drag, because the length of the drag is
    // worked out from the knob's present value.
    if (!device.isEmpty()) {
        d.sim.push(address, device);
        QVERIFY(d.fence());
    }
    OscRotaryKnob* k = card->knobs()[std::size_t(knob)];
    const double min = k->config().knob.min;
    const double max = k->config().knob.max;
    // travelFor() turns the wanted value into a drag distance, given the knob's range and where it
    // stands now.
    KnobHand{k->knob()}.drag({travelFor(min, max, k->value(), to)});
    QTRY_VERIFY(!d.sentOn(address).isEmpty());
    const auto last = d.sentOn(address).last();
    QCOMPARE(last.typeTags, QStringLiteral("iiii"));
    QCOMPARE(last.args, sent);
}

// Each row gives one message and the two results it must have: the edges the card holds and the
// values its knobs show. They part only where an edge lies outside its knob's range.
void TestAdcAdjustments::windowDeviceValues_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QList<double>>("shown");

    QTest::newRow("600 is held and shown as 511")
        << ints({600, 0, 0, 0}) << QList<int>{600, 0, 0, 0} << QList<double>{511, 0, 0, 0};
    // The vertical knobs have the narrower range: -20 and 20 are shown as -8 and 7, while -10 and
    // 10 fit the horizontal ones unchanged.
    QTest::newRow("V edges shown clamped to -8 and 7")
        << ints({-10, 10, -20, 20}) << QList<int>{-10, 10, -20, 20} << QList<double>{-10, 10, -8, 7};
    // Truncation differs from rounding here: -2.9 becomes -2 rather than -3, and 1.9 becomes 1
    // rather than 2.
    QTest::newRow("reals truncate toward zero")
        << QVariantList{1.9, -2.9, 3.0, 4.5} << QList<int>{1, -2, 3, 4} << QList<double>{1, -2, 3, 4};
    QTest::newRow("a fifth argument is ignored")
        << ints({1, 2, 3, 4, 5}) << QList<int>{1, 2, 3, 4} << QList<double>{1, 2, 3, 4};
    QTest::newRow("three arguments are ignored") << ints({1, 2, 3}) << QList<int>{0, 0, 0, 0}
                                                 << QList<double>{0, 0, 0, 0};
    // One bad argument rejects the whole message. The 1 and 2 ahead of the text are not taken
    // either, so all four edges stay at 0.
    QTest::newRow("text among them is ignored") << QVariantList{1, 2, "3", 4} << QList<int>{0, 0, 0, 0}
                                                << QList<double>{0, 0, 0, 0};
    QTest::newRow("NaN among them is ignored") << QVariantList{1, 2, kNaN, 4} << QList<int>{0, 0, 0, 0}
                                               << QList<double>{0, 0, 0, 0};
    // 1e12 is far beyond the largest int32, 2147483647, so it cannot be held as an edge; it is
    // refused, not clamped.
    QTest::newRow("a real past the whole numbers is ignored")
        << QVariantList{1, 2, 3, 1e12} << QList<int>{0, 0, 0, 0} << QList<double>{0, 0, 0, 0};
}

// The device's window is held as it comes; the knobs show it clamped.
void TestAdcAdjustments::windowDeviceValues()
{
    QFETCH(QVariantList, args);
    QFETCH(QList<int>, held);
    QFETCH(QList<double>, shown);

    AdcDevice d;
    QVERIFY(d.start());
    // Both windows follow the same rules for incoming values, so each row is sent to both and a
    // single fence covers the two pushes.
    for (const QString& address : {QStringLiteral("/adv/de"), QStringLiteral("/adv/sync")})
        d.sim.push(address, args);
    QVERIFY(d.fence());
    for (AdcWindowCard* card : {static_cast<AdcWindowCard*>(d.panel<AdvDeWindowCard>()),
                                static_cast<AdcWindowCard*>(d.panel<AdvSyncAdjustCard>())}) {
        QCOMPARE(heldValues(card), held);
        QCOMPARE(knobValues(card), shown);
    }
}

// For offsets, phase and bandwidth the state text is the panel's value followed by its knob's; for
// switches it is on or off; for gains it is all three. Rows whose message is ignored expect the
// starting state: 0, off, or gains of 1.
void TestAdcAdjustments::singleDeviceValues_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("state");  // the panel's value, as text

    QTest::newRow("H offset 70 clamps to 50") << "/adv/h_offset" << ints({70}) << "50 50";
    QTest::newRow("V offset -7.9 truncates to -7") << "/adv/v_offset" << QVariantList{-7.9} << "-7 -7";
    QTest::newRow("H offset text is ignored") << "/adv/h_offset" << QVariantList{"3"} << "0 0";
    QTest::newRow("H offset empty is ignored") << "/adv/h_offset" << QVariantList{} << "0 0";
    QTest::newRow("phase 64 clamps to 63") << "/adv/phase" << ints({64}) << "63 63";
    QTest::newRow("phase NaN is ignored") << "/adv/phase" << QVariantList{kNaN} << "0 0";
    QTest::newRow("DLL 1 is on") << "/adv/dll" << ints({1}) << "on";
    // The real is truncated before it is tested: 0.4 becomes 0, which is off. Any whole number
    // other than 0 is on, as the -2 in the next row shows.
    QTest::newRow("DLL 0.4 truncates to off") << "/adv/dll" << QVariantList{0.4} << "off";
    QTest::newRow("DLL -2 is on") << "/adv/dll" << ints({-2}) << "on";
    QTest::newRow("AA enable 1 is on") << "/adv/aa/enable" << ints({1}) << "on";
    QTest::newRow("AA enable 0.4 is off") << "/adv/aa/enable" << QVariantList{0.4} << "off";
    QTest::newRow("AA enable T is ignored") << "/adv/aa/enable" << QVariantList{true} << "off";
    // The index is clamped to the table's last entry, 15, and the knob shows that entry's cutoff
    // in MHz instead of the index.
    QTest::newRow("bandwidth 20 selects 15 at 145 MHz") << "/adv/aa/bandwidth" << ints({20}) << "15 145";
    QTest::newRow("bandwidth 3.9 selects 3 at 16 MHz") << "/adv/aa/bandwidth" << QVariantList{3.9} << "3 16";
    QTest::newRow("bandwidth -1 selects 0 at 10 MHz") << "/adv/aa/bandwidth" << ints({-1}) << "0 10";
    QTest::newRow("AGC 0 is off") << "/adv/agc/enable" << ints({0}) << "off";
    // The device's gains are twice the panel's. 4.4 halves to 2.2 and is clamped to 2, 1 gives 0.5
    // and 0 stays 0.
    QTest::newRow("gains halved and clamped") << "/adv/agc/gain" << QVariantList{4.4, 1, 0} << "2 0.5 0";
    // Halving comes out as -1, 1.5 and 1, and the range 0 to 2 then lifts the first to 0.
    QTest::newRow("gains -2 clamp to 0") << "/adv/agc/gain" << QVariantList{-2.0, 3.0, 2.0} << "0 1.5 1";
    QTest::newRow("two gains are ignored") << "/adv/agc/gain" << QVariantList{1.0, 1.0} << "1 1 1";
    QTest::newRow("a text gain is ignored") << "/adv/agc/gain" << QVariantList{1.0, "x", 1.0} << "1 1 1";
}

// A value from the device sets the panel and its knob, or leaves both.
void TestAdcAdjustments::singleDeviceValues()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    QFETCH(QString, state);

    AdcDevice d;
    QVERIFY(d.start());
    d.sim.push(address, args);
    QVERIFY(d.fence());
    // Handed on with the frame.
    QVERIFY(test::waitForFrame(d.card));
    const auto on = [](bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); };
    // Whole values print without a decimal point, so a panel's integer 50 and a knob's real 50.0
    // both read "50".
    const auto num = [](double v) { return QString::number(v); };
    QString now;
    // The address picks the panel to read. Any address not named in this chain is taken for the
    // gains, so a row for a new address needs its own branch.
    if (address.endsWith(QLatin1String("_offset"))) {
        auto* p = d.panel<AdcOffsetCard>();
        const bool h = address.contains(QLatin1String("/h_"));
        now = num(h ? p->hOffset() : p->vOffset()) + ' ' + num((h ? p->hKnob() : p->vKnob())->value());
    } else if (address == QLatin1String("/adv/phase")) {
        auto* p = d.panel<AdcPhaseCard>();
        now = num(p->phase()) + ' ' + num(p->phaseKnob()->value());
    } else if (address == QLatin1String("/adv/dll")) {
        auto* p = d.panel<AdcPhaseCard>();
        // The box and the panel keep their states separately. They are compared here, so the text
        // needs to carry only one of them.
        QCOMPARE(p->dllCheckbox()->value(), p->dllEnabled());
        now = on(p->dllEnabled());
    } else if (address == QLatin1String("/adv/aa/enable")) {
        auto* p = d.panel<AdcAaCard>();
        QCOMPARE(p->enableCheckbox()->value(), p->aaEnabled());
        now = on(p->aaEnabled());
    } else if (address == QLatin1String("/adv/aa/bandwidth")) {
        auto* p = d.panel<AdcAaCard>();
        now = num(p->bandwidthIndex()) + ' ' + num(p->cutoffKnob()->value());
    } else if (address == QLatin1String("/adv/agc/enable")) {
        auto* p = d.panel<AdcAgcCard>();
        QCOMPARE(p->agcCheckbox()->value(), p->agcEnabled());
        now = on(p->agcEnabled());
    } else {
        auto* p = d.panel<AdcAgcCard>();
        QStringList parts;
        for (int i = 0; i < 3; ++i) {
            // The knob shows the halved gain, not the number the device sent.
            QCOMPARE(p->gainKnobs()[std::size_t(i)]->value(), p->gains()[std::size_t(i)]);
            parts << num(p->gains()[std::size_t(i)]);
        }
        now = parts.join(' ');
    }
    QCOMPARE(now, state);
    // Nothing from the device is sent back.
    QCOMPARE(d.sentOn(address).size(), 0);
}

// Targets beyond a range make the drag overshoot: -80 must still send the offset's lower end, -50,
// and 90 the phase's upper end, 63.
void TestAdcAdjustments::knobsSendWholeNumbers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("sent");

    QTest::newRow("H offset to 20") << "/adv/h_offset" << 20.0 << 20;
    QTest::newRow("V offset past -50 sends -50") << "/adv/v_offset" << -80.0 << -50;
    QTest::newRow("phase to 40") << "/adv/phase" << 40.0 << 40;
    QTest::newRow("phase past 63 sends 63") << "/adv/phase" << 90.0 << 63;
}

void TestAdcAdjustments::knobsSendWholeNumbers()
{
    QFETCH(QString, address);
    QFETCH(double, to);
    QFETCH(int, sent);

    AdcDevice d;
    QVERIFY(d.start());
    OscRotaryKnob* knob = nullptr;
    if (address == QLatin1String("/adv/phase"))
        knob = d.panel<AdcPhaseCard>()->phaseKnob();
    else if (address == QLatin1String("/adv/h_offset"))
        knob = d.panel<AdcOffsetCard>()->hKnob();
    else
        knob = d.panel<AdcOffsetCard>()->vKnob();
    // Checks that the right knob was picked. The address is only in the knob's configuration; the
    // knob is not bound to it, and its panel does the sending.
    QCOMPARE(knob->config().knob.oscAddress, address);
    const double min = knob->config().knob.min;
    const double max = knob->config().knob.max;
    KnobHand{knob->knob()}.drag({travelFor(min, max, knob->value(), to)});
    QTRY_VERIFY(!d.sentOn(address).isEmpty());
    // A single int32, although the knob itself works in reals.
    QCOMPARE(d.sentOn(address).last().typeTags, QStringLiteral("i"));
    QCOMPARE(d.sentOn(address).last().args.first().toInt(), sent);
}

// Each row lists the two numbers that two taps must send, so the first also shows the state the
// switch starts in: DLL and the filter start off, AGC starts on.
void TestAdcAdjustments::switchesSendTheirNumbers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("sent");  // after two taps

    QTest::newRow("DLL sends 1 then 0") << "/adv/dll" << ints({1, 0});
    // On is sent as 15 here, not 1, although a 1 from the device also switches the filter on.
    QTest::newRow("anti-alias filter sends 15 then 0") << "/adv/aa/enable" << ints({15, 0});
    QTest::newRow("AGC starts on: 0 then 1") << "/adv/agc/enable" << ints({0, 1});
}

void TestAdcAdjustments::switchesSendTheirNumbers()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, sent);

    AdcDevice d;
    QVERIFY(d.start());
    OscCheckbox* box = address == QLatin1String("/adv/dll")         ? d.panel<AdcPhaseCard>()->dllCheckbox()
                       : address == QLatin1String("/adv/aa/enable") ? d.panel<AdcAaCard>()->enableCheckbox()
                                                                    : d.panel<AdcAgcCard>()->agcCheckbox();
    tapCheckbox(box);
    tapCheckbox(box);
    // Waiting for exactly two messages lets both taps arrive before their order is compared, and
    // shows that each tap sends one.
    QTRY_COMPARE(d.sentOn(address).size(), 2);
    QVariantList got;
    for (const auto& m : d.sentOn(address)) {
        QCOMPARE(m.typeTags, QStringLiteral("i"));
        got << m.args.first();
    }
    QCOMPARE(got, sent);
}

// The gains at 1.0 go out as 2.0 each; a turn of one sends all three.
void TestAdcAdjustments::gainsGoOutDoubled()
{
    AdcDevice d;
    QVERIFY(d.start());
    auto* agc = d.panel<AdcAgcCard>();
    OscRotaryKnob* b = agc->gainKnobs()[1];
    // The knob runs from 0 to 2 and starts at 1.0, so this drag covers a quarter of its range.
    KnobHand{b->knob()}.drag({travelFor(0, 2, 1.0, 1.5)});
    // The panel's own gain changes with the drag, so it is checked without waiting; the message
    // has to cross the socket first.
    QCOMPARE(agc->gains()[1], 1.5);
    const QString address = QStringLiteral("/adv/agc/gain");
    QTRY_VERIFY(!d.sentOn(address).isEmpty());
    const auto last = d.sentOn(address).last();
    QCOMPARE(last.typeTags, QStringLiteral("fff"));
    // The panel's 1.0, 1.5 and 1.0, doubled. The extra parentheses keep the macro from splitting
    // the list at its commas.
    QCOMPARE(last.args, (QVariantList{2.0, 3.0, 2.0}));

    // A long press returns the knob to 1.0 and sends that too.
    QVERIFY(KnobHand{b->knob()}.longPress());
    // This has to poll: until the new message arrives, the last one is still the one from the
    // drag, with 3.0 in the middle.
    QTRY_COMPARE(d.sentOn(address).last().args, (QVariantList{2.0, 2.0, 2.0}));
}

// With AGC on (its start), the gain knobs are dimmed and still send.
void TestAdcAdjustments::agcDimsTheGainsButTheyStillSend()
{
    AdcDevice d;
    QVERIFY(d.start());
    auto* agc = d.panel<AdcAgcCard>();
    QVERIFY(agc->agcEnabled());
    QCOMPARE(agc->gainOpacity(), AdcAgcCard::kDimmed);
    // Done while AGC is still on, so this shows that dimming changes only the look of the knobs
    // and does not disable them.
    KnobHand{agc->gainKnobs()[0]->knob()}.drag({travelFor(0, 2, 1.0, 0.5)});
    QTRY_VERIFY(!d.sentOn(QStringLiteral("/adv/agc/gain")).isEmpty());
    // AGC was on, so one tap switches it off and the gains return to full opacity.
    tapCheckbox(agc->agcCheckbox());
    QVERIFY(!agc->agcEnabled());
    QCOMPARE(agc->gainOpacity(), 1.0);
}

// The nearest table entry wins and a tie goes to the lower one. 50 is 9 away from both 41 and 59
// and gives index 7; 51 is 10 from 41 but 8 from 59 and gives index 8. Cutoffs outside the table
// take its first or last index.
void TestAdcAdjustments::indexForCutoff_data()
{
    QTest::addColumn<double>("mhz");
    QTest::addColumn<int>("index");
    QTest::newRow("13 MHz: the lower of 12 and 14") << 13.0 << 1;
    QTest::newRow("50 MHz: the lower of 41 and 59") << 50.0 << 7;
    QTest::newRow("11 MHz: the lower of 10 and 12") << 11.0 << 0;
    QTest::newRow("51 MHz is nearer 59") << 51.0 << 8;
    QTest::newRow("10 MHz") << 10.0 << 0;
    QTest::newRow("145 MHz") << 145.0 << 15;
    QTest::newRow("below the table") << 0.0 << 0;
    QTest::newRow("above the table") << 500.0 << 15;
}

void TestAdcAdjustments::indexForCutoff()
{
    QFETCH(double, mhz);
    QFETCH(int, index);
    QCOMPARE(AdcAaCard::indexForCutoff(mhz), index);
}

void TestAdcAdjustments::cutoffKnobStepsThroughTheTable_data()
{
    QTest::addColumn<int>("steps");  // fifteenths of the travel from 10 MHz
    QTest::addColumn<double>("shown");
    QTest::addColumn<QVariantList>("sent");
    QTest::newRow("one step is 12 MHz") << 1 << 12.0 << ints({1});
    // The knob moves by index, not by frequency. Eight fifteenths of an even sweep from 10 to 145
    // MHz would be 82 MHz, while entry 8 of the table is 59.
    QTest::newRow("eight steps are 59 MHz") << 8 << 59.0 << ints({8});
    QTest::newRow("the whole travel is 145 MHz") << 15 << 145.0 << ints({15});
    QTest::newRow("no step sends nothing") << 0 << 10.0 << QVariantList{};
}

// Each step between two cutoffs is an equal share of the travel, and only
// a change of index goes to the device.
void TestAdcAdjustments::cutoffKnobStepsThroughTheTable()
{
    QFETCH(int, steps);
    QFETCH(double, shown);
    QFETCH(QVariantList, sent);

    AdcDevice d;
    QVERIFY(d.start());
    OscRotaryKnob* knob = d.panel<AdcAaCard>()->cutoffKnob();
    // The steps are counted from the lowest cutoff, so the knob must start there for the expected
    // values to hold.
    QCOMPARE(knob->value(), 10.0);
    // kDragPixels stands for the knob's full travel, which the table's 16 entries divide into 15
    // equal steps.
    const double travel = RotaryKnob::kDragPixels * steps / 15.0;
    // The drag pauses halfway. For eight steps that is the fourth, so an index on the way may be
    // sent before the final one.
    KnobHand{knob->knob()}.drag({travel / 2, travel});
    QCOMPARE(knob->value(), shown);
    const QString address = QStringLiteral("/adv/aa/bandwidth");
    if (sent.isEmpty()) {
        // Nothing is on its way once a marker behind it is out.
        QVERIFY(test::roundTrip(d.sim, d.network));
        QCOMPARE(d.sentOn(address).size(), 0);
        return;
    }
    // Polls for the final index rather than for a first message, as the halfway point of the drag
    // may have sent another.
    QTRY_VERIFY(!d.sentOn(address).isEmpty() && d.sentOn(address).last().args == sent);
    QCOMPARE(d.sentOn(address).last().typeTags, QStringLiteral("i"));
}

// The switch can be edited only in the component sync mode, in whatever letter case the device
// names it. It starts on, which is why rows without an `enabled` value expect it on before the
// tap.
void TestAdcAdjustments::timebaseCorrector_data()
{
    QTest::addColumn<QVariantList>("syncMode");
    QTest::addColumn<QVariantList>("enabled");  // from the device; empty: nothing
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("onBefore");
    QTest::addColumn<QVariantList>("sentOnTap");

    QTest::newRow("\"Component\" is editable; a tap sends F")
        << QVariantList{"Component"} << QVariantList{} << true << true << QVariantList{false};
    QTest::newRow("\"locked\" is read-only; a tap does nothing")
        << QVariantList{"locked"} << QVariantList{} << false << true << QVariantList{};
    // Only a boolean true counts as on here, so the integer 1 turns the switch off and the tap
    // that follows sends true.
    QTest::newRow("the integer 1 shows it off") << QVariantList{"component"} << ints({1}) << true << false
                                                << QVariantList{true};
    QTest::newRow("the boolean false shows it off") << QVariantList{"component"} << QVariantList{false} << true
                                                    << false << QVariantList{true};
    // The switch stays read-only until a sync mode has arrived, even when the device has reported
    // it as enabled.
    QTest::newRow("no sync mode is read-only") << QVariantList{} << QVariantList{true} << false << true
                                               << QVariantList{};
}

void TestAdcAdjustments::timebaseCorrector()
{
    QFETCH(QVariantList, syncMode);
    QFETCH(QVariantList, enabled);
    QFETCH(bool, editable);
    QFETCH(bool, onBefore);
    QFETCH(QVariantList, sentOnTap);

    AdcDevice d;
    QVERIFY(d.start());
    auto* tbc = d.panel<ReturnTbcToggle>();
    QVERIFY(tbc);
    if (!syncMode.isEmpty())
        d.sim.push(QStringLiteral("/sync_mode"), syncMode);
    if (!enabled.isEmpty())
        d.sim.push(QStringLiteral("/return/tbc/enabled"), enabled);
    QVERIFY(d.fence());
    QCOMPARE(tbc->isEditable(), editable);
    QCOMPARE(tbc->opacity(), editable ? 1.0 : ReturnTbcToggle::kReadOnlyOpacity);
    QCOMPARE(tbc->tbcEnabled(), onBefore);
    QCOMPARE(tbc->checkbox()->value(), onBefore);

    tapCheckbox(tbc->checkbox());
    // A tap flips the state only when the switch is editable; otherwise both the state and the
    // device are left alone.
    QCOMPARE(tbc->tbcEnabled(), editable ? !onBefore : onBefore);
    const QString address = QStringLiteral("/return/tbc/enabled");
    // With nothing expected there is no message to poll for, so a round trip shows that none was
    // on its way.
    if (sentOnTap.isEmpty())
        QVERIFY(test::roundTrip(d.sim, d.network));
    else
        QTRY_COMPARE(d.sentOn(address).size(), sentOnTap.size());
    QVariantList got;
    for (const auto& m : d.sentOn(address)) {
        // An OSC boolean has no argument bytes: the type tag itself, T or F, is the value, so the
        // two must agree.
        QCOMPARE(m.typeTags, QString(m.args.first().toBool() ? "T" : "F"));
        got << m.args.first();
    }
    QCOMPARE(got, sentOnTap);
}

// Only the timebase corrector starts from values the registry holds.
void TestAdcAdjustments::timebaseCorrectorStartsFromTheRegistry()
{
    auto& registry = OscRegistry::instance();
    // These values are dispatched before the card exists, so a panel can know them only by reading
    // the registry when it is built. The phase is the counter-example: 12 is held for it too, and
    // its panel must still start at 0.
    for (const auto& [address, value] : {std::pair<QString, OscArg>{"/sync_mode", OscArg("COMPONENT")},
                                         {"/return/tbc/enabled", OscArg(false)},
                                         {"/adv/phase", OscArg(12)}}) {
        registry.registerAddress(address);
        registry.dispatch(address, {value});
    }
    AdcDevice d;
    // Started without a link, so no message from a device can be the source of what the panels
    // show.
    QVERIFY(d.start(false));
    auto* tbc = d.panel<ReturnTbcToggle>();
    // The mode is kept in lower case, which makes the comparison with "component" independent of
    // how it was sent.
    QCOMPARE(tbc->syncMode(), QStringLiteral("component"));
    QVERIFY(tbc->isEditable());
    QVERIFY(!tbc->tbcEnabled());
    QCOMPARE(d.panel<AdcPhaseCard>()->phase(), 0);
}

// Without a device the panel still keeps the user's value, and the local
// echo reaches every listener of the address.
void TestAdcAdjustments::notConnectedStillStoresAndEchoes()
{
    AdcDevice d;
    QVERIFY(d.start(false));
    QList<OscArgs> echoed;
    const OscListener listener([&echoed](const OscArgs& args) { echoed << args; });
    // A second listener beside the panel's own, so the echo is seen to reach others than the panel
    // that caused it.
    OscRegistry::instance().registerListener(QStringLiteral("/adv/h_offset"), listener);
    auto* offset = d.panel<AdcOffsetCard>();
    KnobHand{offset->hKnob()->knob()}.drag({travelFor(-50, 50, 0, 12)});
    QCOMPARE(offset->hOffset(), 12);
    QVERIFY(!echoed.isEmpty());
    // The echo carries the whole number that the panel stored, not the position of the knob.
    QCOMPARE(echoed.last(), (OscArgs{12}));
    OscRegistry::instance().unregisterListener(QStringLiteral("/adv/h_offset"), listener);
}

// Under the page's "output" the knobs bind nowhere: the panels speak for them.
void TestAdcAdjustments::knobsHaveNoAddressOfTheirOwn()
{
    AdcDevice d;
    QVERIFY(d.start(false));
    const auto knobs = d.card->findChildren<OscRotaryKnob*>();
    // In order: four for each of the two windows, two offsets, the phase, the cutoff and three
    // gains, 15 in all. A knob added to any panel changes this sum.
    QCOMPARE(knobs.size(), 4 + 4 + 2 + 1 + 1 + 3);
    for (OscRotaryKnob* k : knobs)
        QCOMPARE(k->boundAddress(), QString());
    // The page's path must not turn up as an address of its own in the registry.
    QVERIFY(!OscRegistry::instance().allParams().contains(QStringLiteral("/output")));
    QCOMPARE(d.panel<AdcPhaseCard>()->phaseKnob()->config().knob.oscAddress, QStringLiteral("/adv/phase"));
}

// The rows past int32 and the infinity need the range applied before the conversion, because
// converting a real that does not fit an int is undefined in C++. NaN has no nearest end and is
// expected to give the lower one, -255.
void TestAdcAdjustments::roundedIntoItsRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("half away from zero") << 2.5 << 3;
    QTest::newRow("negative half") << -2.5 << -3;
    QTest::newRow("above the range") << 300.0 << 255;
    QTest::newRow("past int32 above") << 1e12 << 255;
    QTest::newRow("past int32 below") << -1e12 << -255;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 255;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << -255;
}

// A knob's real goes to the nearest end of its range, however far past it.
void TestAdcAdjustments::roundedIntoItsRange()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(adc::roundedInto(value, -255, 255), expected);
}

// The cards are widgets and need the application object that this macro creates. The moc file is
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestAdcAdjustments)
#include "tst_adc_adjustments.moc"

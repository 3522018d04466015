// The "Front Panel" and "About" cards against the simulator: the two
// queries on every connection, in order; the lock button's messages and
// echoes; what a received lock value means by its type; the knob's real
// values; and the version label's forms.
#include "app/controls/common/app_button.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/system/setup/about_section.h"
#include "app/system/setup/front_panel_section.h"
#include "tests/support/registry_push.h"
#include "tests/support/sim_device_settings.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

using namespace velto;
using velto::sim::SimDeviceSettings;
using Fault = velto::sim::SimDeviceSettings::Fault;

namespace {

// Members are built in declaration order, and settings is made from device.sim, so device has to
// stay declared above it.
struct Bench {
    test::SimulatedDevice device;
    SimDeviceSettings* settings = sim::installDeviceSettingsHandlers(device.sim);
    FrontPanelSection* card = nullptr;

    // With connected true the link is up before the card exists. With false the card is built and
    // shown first, and the test decides when, or whether, to connect. False comes back if
    // connecting fails or the window is never exposed.
    bool start(bool connected = true)
    {
        if (connected && !device.connect())
            return false;
        QVBoxLayout* column = device.showColumn({500, 400});
        card = new FrontPanelSection;
        column->addWidget(card);
        return QTest::qWaitForWindowExposed(&device.root);
    }
    QStringList frontPanelLog() const { return settings->log(); }
    // Waits for at least n entries since the bench was made, not n new ones: one connection gives
    // 2, and a reconnect or two lock taps bring it to 4.
    bool waitForLog(int n) const
    {
        return test::waitOnSocket([&] { return settings->log().size() >= n; });
    }
};

} // namespace

class FrontPanelTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The registry is one shared instance, so
    // without the reset a value from one row could reach the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void queriesOnEveryConnection();
    void queryAnswers_data();
    void queryAnswers();
    void lockSendsAndEchoes();
    void lockWithoutALinkChangesTheLookOnly();
    void receivedLockValues_data();
    void receivedLockValues();
    void knobSendsReals();
    void versionLabel_data();
    void versionLabel();
    void aboutShowsThePlaceholderFirst();
};

void FrontPanelTest::queriesOnEveryConnection()
{
    Bench b;
    QVERIFY(b.start(false));
    QVERIFY(b.device.connect());
    QVERIFY(b.waitForLog(2));
    QCOMPARE(b.frontPanelLog(), (QStringList{"/device/led_brightness?", "/device/buttons_locked?"}));
    QVERIFY(b.device.reconnect());
    QVERIFY(b.waitForLog(4));
    // The log is not cleared by a reconnect, so mid(2) skips the first connection's pair.
    QCOMPARE(b.frontPanelLog().mid(2), (QStringList{"/device/led_brightness?", "/device/buttons_locked?"}));
}

void FrontPanelTest::queryAnswers_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<double>("knob");
    QTest::newRow("answered") << int(Fault::none) << true << 30.0;
    // The simulator holds locked and 30 in this row too. The expected false and 50 are what the
    // card shows when no answer has changed it.
    QTest::newRow("empty answers change nothing") << int(Fault::shortReply) << false << 50.0;
}

void FrontPanelTest::queryAnswers()
{
    QFETCH(int, fault);
    QFETCH(bool, locked);
    QFETCH(double, knob);
    Bench b;
    // The simulator's state and fault are set before start(), because the queries go out as soon
    // as there is a card on a live link.
    b.settings->setLocked(true);
    b.settings->setBrightness(30);
    b.settings->setQueryFault(Fault(fault));
    QVERIFY(b.start());
    QVERIFY(b.waitForLog(2));
    // The log only proves that the queries reached the simulator; the round trip gives the answers
    // time to reach the card.
    QVERIFY(test::roundTrip(b.device.sim, b.device.network));
    QCOMPARE(b.card->locked(), locked);
    QCOMPARE(b.card->knob()->value(), knob);
}

void FrontPanelTest::lockSendsAndEchoes()
{
    Bench b;
    QVERIFY(b.start());
    QVERIFY(b.waitForLog(2));
    // The answers to the queries are in before counting starts.
    QVERIFY(test::roundTrip(b.device.sim, b.device.network));
    int echoes = 0;
    OscListener counter([&echoes](const OscArgs&) { ++echoes; });
    OscRegistry::instance().registerListener(FrontPanelSection::kLocked, counter);
    QTest::mouseClick(b.card->lockButton(), Qt::LeftButton);
    // Checked straight after the click with no wait, so the card has to change without waiting for
    // the device.
    QVERIFY(b.card->locked());
    QVERIFY(b.card->lockButton()->options().selected);
    QTest::mouseClick(b.card->lockButton(), Qt::LeftButton);
    QVERIFY(!b.card->locked());
    QVERIFY(!b.card->lockButton()->options().selected);
    QVERIFY(b.waitForLog(4));
    // The first entry is the query sent on connection, then come T for the first tap and F for the
    // second.
    QCOMPARE(b.device.tagsOn(FrontPanelSection::kLocked), (QStringList{"", "T", "F"}));
    QCOMPARE(echoes, 2);
    // The registry outlives this function, while the listener and the count it refers to are
    // locals.
    OscRegistry::instance().unregisterListener(FrontPanelSection::kLocked, counter);
}

void FrontPanelTest::lockWithoutALinkChangesTheLookOnly()
{
    Bench b;
    QVERIFY(b.start(false));
    QTest::mouseClick(b.card->lockButton(), Qt::LeftButton);
    QVERIFY(b.card->locked());
    QVERIFY(b.card->lockButton()->options().selected);
    // Not echoed: the registry holds nothing.
    QVERIFY(OscRegistry::instance().allParams().find(FrontPanelSection::kLocked)->value().isEmpty());
}

void FrontPanelTest::receivedLockValues_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("locked");
    QTest::newRow("T") << QVariantList{true} << true;
    QTest::newRow("string true") << QVariantList{"true"} << true;
    QTest::newRow("string T") << QVariantList{"T"} << true;
    QTest::newRow("string 1") << QVariantList{"1"} << true;
    // Text is matched by case: "true" locks, but "TRUE" unlocks rather than being ignored.
    QTest::newRow("string TRUE unlocks") << QVariantList{"TRUE"} << false;
    QTest::newRow("string yes unlocks") << QVariantList{"yes"} << false;
    QTest::newRow("int 2") << QVariantList{2} << true;
    QTest::newRow("int 0") << QVariantList{0} << false;
    QTest::newRow("real ignored") << QVariantList{1.0} << true;
    // The card is locked before the push, so an empty list read as "unlock" would fail here.
    QTest::newRow("empty ignored") << QVariantList{} << true;
}

void FrontPanelTest::receivedLockValues()
{
    QFETCH(QVariantList, args);
    QFETCH(bool, locked);
    Bench b;
    QVERIFY(b.start());
    QVERIFY(b.waitForLog(2));
    // Start locked, so that "ignored" shows.
    QVERIFY(test::pushAndWait(b.device.sim, FrontPanelSection::kLocked, {true}));
    QVERIFY(b.card->locked());
    QVERIFY(test::pushAndWait(b.device.sim, FrontPanelSection::kLocked, args));
    QCOMPARE(b.card->locked(), locked);
}

void FrontPanelTest::knobSendsReals()
{
    Bench b;
    QVERIFY(b.start());
    QVERIFY(b.waitForLog(2));
    OscBinding::bindTree(b.card);
    // Waits until the binding has its address, so that the knob is not turned before then.
    QTRY_COMPARE(b.card->knob()->binding()->oscAddress(), FrontPanelSection::kBrightness);
    b.card->knob()->setValue(37.4, true, true);
    QVERIFY(test::waitOnSocket([&] { return b.settings->log().size() >= 3; }));
    const auto sent = b.device.sim.receivedOn(FrontPanelSection::kBrightness);
    QCOMPARE(sent.last().typeTags, QStringLiteral("f"));
    // 37.4 has no exact 32-bit float form, so tenths are compared: 37.4 gives 374, while a value
    // cut to 37 would give 370.
    QCOMPARE(qRound(sent.last().args.first().toDouble() * 10), 374);
}

void FrontPanelTest::versionLabel_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("label");
    QTest::newRow("with build") << "1.2.3+45" << "1.2.3  (build 45)";
    QTest::newRow("version only") << "1.2.3" << "1.2.3";
    // A plus sign with nothing after it drops the build part instead of showing empty brackets.
    QTest::newRow("empty build") << "1.2.3+" << "1.2.3";
    QTest::newRow("nothing") << "" << "unknown version";
}

void FrontPanelTest::versionLabel()
{
    QFETCH(QString, product);
    QFETCH(QString, label);
    QCOMPARE(versionLabelFrom(product), label);
}

void FrontPanelTest::aboutShowsThePlaceholderFirst()
{
    AboutSection about;
    // No events have run since construction, so an ellipsis still stands where the version goes.
    // The retrying comparison below runs the event loop until the version replaces it.
    QCOMPARE(about.versionLine(), QStringLiteral("VELTO Controller  \u2026  \u2022  beta"));
    QTRY_COMPARE(about.versionLine(), AboutSection::versionLineFor(versionLabelFrom(QStringLiteral(VELTO_VERSION))));
    // The comparison above would also hold if both sides said "unknown version"; this makes sure
    // the build supplies a usable one.
    QVERIFY(!about.versionLine().contains(QStringLiteral("unknown")));
}

QTEST_MAIN(FrontPanelTest)
#include "tst_front_panel.moc"

// The value label: how it formats what the device reports, what it does
// with odd messages, and that real float32 values from the simulator over
// UDP read as they should.
#include "app/controls/card/osc_value_label.h"
#include "app/shell/app_root.h"
#include "app/link/network.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "tests/support/device_sim.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_device.h"
#include "tests/support/registry_push.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace velto;
using velto::test::LogCapture;
using velto::sim::DeviceSim;

namespace {

// A label under "output" > `key`, as the Return page places them.
OscValueLabel* labelAt(QWidget* parent, const QString& key, const QString& caption, const QString& defaultText)
{
    auto* label = new OscValueLabel(caption, defaultText);
    new OscPathSegment(QStringLiteral("output"), new OscPathSegment(key, label), parent);
    OscBinding::bindTree(parent);
    return label;
}

} // namespace

class OscValueLabelTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void formatting_data();
    void formatting();
    void defaultsAndOddMessages();
    void cachedValueShowsAtBind();
    void widthFixesTheControl();
    void deviceValuesOverUdp_data();
    void deviceValuesOverUdp();
};

void OscValueLabelTest::formatting_data()
{
    QTest::addColumn<OscArg>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("29.97 stays") << OscArg(29.97) << "29.97";
    QTest::newRow("59.94 stays") << OscArg(59.94) << "59.94";
    QTest::newRow("60.0 loses its zeros and point") << OscArg(60.0) << "60";
    QTest::newRow("25.5 loses one zero") << OscArg(25.5) << "25.5";
    QTest::newRow("0.001 rounds to 0") << OscArg(0.001) << "0";
    QTest::newRow("-0.001 rounds to 0, not -0") << OscArg(-0.001) << "0";
    QTest::newRow("-12.5 keeps its sign") << OscArg(-12.5) << "-12.5";
    QTest::newRow("1.006 rounds to 1.01") << OscArg(1.006) << "1.01";
    QTest::newRow("integer 100") << OscArg(100) << "100";
    QTest::newRow("integer 0") << OscArg(0) << "0";
    QTest::newRow("text unchanged") << OscArg("1920x1080") << "1920x1080";
    QTest::newRow("markup is just text") << OscArg("<b>PAL</b>") << "<b>PAL</b>";
    QTest::newRow("boolean") << OscArg(true) << "true";
    QTest::newRow("null gives the default") << OscArg() << "?";
}

void OscValueLabelTest::formatting()
{
    QFETCH(OscArg, value);
    QFETCH(QString, text);
    QCOMPARE(OscValueLabel::formatValue(value, "?"), text);
}

void OscValueLabelTest::defaultsAndOddMessages()
{
    LogCapture log;
    QWidget root;
    OscValueLabel* resolution = labelAt(&root, "resolution", "Resolution", "?");
    OscValueLabel* framerate = labelAt(&root, "framerate", "Framerate", "0.0");
    QCOMPARE(resolution->oscAddress(), QStringLiteral("/output/resolution"));
    QCOMPARE(framerate->oscAddress(), QStringLiteral("/output/framerate"));
    QCOMPARE(resolution->value(), QStringLiteral("?"));
    QCOMPARE(framerate->value(), QStringLiteral("0.0"));

    auto& registry = OscRegistry::instance();
    registry.dispatch("/output/framerate", {50.0});
    QCOMPARE(framerate->value(), QStringLiteral("50"));
    // An empty message is refused and changes nothing.
    registry.dispatch("/output/framerate", {});
    QCOMPARE(framerate->value(), QStringLiteral("50"));
    // A null first argument goes back to the default text.
    registry.dispatch("/output/framerate", {OscArg(), 1});
    QCOMPARE(framerate->value(), QStringLiteral("0.0"));

    QTRY_COMPARE(log.rows.size(), 3);
    QCOMPARE(log.rows[0].status, OscStatus::ok);
    QCOMPARE(log.rows[1].status, OscStatus::error);
    QCOMPARE(log.rows[2].status, OscStatus::ok);
}

void OscValueLabelTest::cachedValueShowsAtBind()
{
    auto& registry = OscRegistry::instance();
    registry.registerAddress("/output/resolution");
    registry.dispatch("/output/resolution", {"720x576"});
    QWidget root;
    OscValueLabel* label = labelAt(&root, "resolution", "Resolution", "?");
    QCOMPARE(label->value(), QStringLiteral("720x576"));
}

void OscValueLabelTest::widthFixesTheControl()
{
    OscValueLabel free("Framerate", "0.0");
    OscValueLabel fixed("Framerate", "0.0", 140.0);
    QCOMPARE(fixed.sizeHint().width(), 140);
    QCOMPARE(fixed.minimumWidth(), 140);
    QCOMPARE(fixed.maximumWidth(), 140);
    QVERIFY(free.sizeHint().width() < 140);
    // Caption, 4 px, then the box of the text's height plus 8 px above and below.
    QVERIFY(free.sizeHint().height() > 16 + 4);
}

void OscValueLabelTest::deviceValuesOverUdp_data()
{
    QTest::addColumn<QVariantList>("pushed");
    QTest::addColumn<QString>("text");
    QTest::newRow("float32 29.97") << QVariantList{29.97f} << "29.97";
    QTest::newRow("float32 60") << QVariantList{60.0f} << "60";
    QTest::newRow("float32 59.94") << QVariantList{59.94f} << "59.94";
    QTest::newRow("int32 25") << QVariantList{25} << "25";
}

void OscValueLabelTest::deviceValuesOverUdp()
{
    QFETCH(QVariantList, pushed);
    QFETCH(QString, text);
    test::SimulatedDevice device;
    device.network.setAutoReconnect(false);
    OscValueLabel* label = labelAt(&device.root, "framerate", "Framerate", "0.0");
    QVERIFY(device.connect());
    auto& sim = device.sim;
    sim.clearReceived();

    sim.push("/output/framerate", pushed);
    QTRY_COMPARE(label->value(), text);
    // It never sends: nothing is queued ahead of a marker.
    QVERIFY(test::roundTrip(device.sim, device.network));
    QVERIFY(sim.receivedOn("/output/framerate").isEmpty());
}

QTEST_MAIN(OscValueLabelTest)
#include "tst_osc_value_label.moc"

/*
 * Seeds the analog format's starting values into an empty registry and into one that already holds
 * a resolution, then reads the registry back. Seeding fills in only what is absent, and it leaves
 * the composite flag and the colour matrix unset. Each test relies on init() having emptied the
 * shared registry.
 */
#include "app/link/osc_registry.h"
#include "app/system/format/video_format_selection_section.h"

#include <QTest>

using namespace velto;

// Qt Test can store an OscArg in a data column only once it is a known metatype.
Q_DECLARE_METATYPE(velto::OscArg)

class SeedDefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void seedsTheFourDefaults_data();
    void seedsTheFourDefaults();
    void keepsValueAlreadyPresentAndSendsNothing();
};

void SeedDefaultsTest::seedsTheFourDefaults_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArg>("value");
    QTest::newRow("resolution") << "/analog_format/resolution" << OscArg(QStringLiteral("1920x1080"));
    // The type counts as well as the number: the value must be a real, not the integer 60.
    QTest::newRow("framerate 60.0 as a real") << "/analog_format/framerate" << OscArg(60.0);
    QTest::newRow("colorspace") << "/analog_format/colorspace" << OscArg(QStringLiteral("YUV"));
    QTest::newRow("interlaced") << "/analog_format/interlaced" << OscArg(false);
}

void SeedDefaultsTest::seedsTheFourDefaults()
{
    QFETCH(QString, address);
    QFETCH(OscArg, value);
    seedAnalogFormatDefaults();
    const OscParam* p = OscRegistry::instance().allParams().find(address);
    QVERIFY(p);
    QCOMPARE(p->value(), OscArgs{value});
    QVERIFY(!OscRegistry::instance().allParams().contains("/analog_format/composite"));
    QVERIFY(!OscRegistry::instance().allParams().contains("/analog_format/color_matrix"));
}

void SeedDefaultsTest::keepsValueAlreadyPresentAndSendsNothing()
{
    auto& registry = OscRegistry::instance();
    registry.registerAddress("/analog_format/resolution");
    // The value must be in place before the seed runs, as that is the case under test.
    registry.dispatch("/analog_format/resolution", {QStringLiteral("720x576")});
    int calls = 0;
    registry.registerListener("/analog_format/framerate", [&](const OscArgs&) { ++calls; });
    seedAnalogFormatDefaults();
    QCOMPARE(registry.allParams().find("/analog_format/resolution")->value(), (OscArgs{QStringLiteral("720x576")}));
    // The seed reaches listeners as a local echo: marked, so never logged or sent.
    QCOMPARE(calls, 1);
    // The resolution set above plus three seeded values.
    QCOMPARE(registry.allParams().size(), 4);
}

// No widget is created, so no GUI application is needed.
QTEST_GUILESS_MAIN(SeedDefaultsTest)
#include "tst_seed_defaults.moc"

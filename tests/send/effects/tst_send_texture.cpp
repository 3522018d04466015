// The texture knobs on a send page and on the Return page's output, against
// the device simulator over UDP on loopback.
#include "app/controls/surfaces/panel.h"
#include "app/controls/text/optical_text.h"
#include "app/link/osc_registry.h"
#include "app/send/effects/send_texture.h"
#include "tests/send/send_fixture.h"

#include <QTest>

using namespace velto;
using velto::test::controlOn;
using velto::test::KnobHand;
using velto::test::SendDevice;
using velto::test::travelFor;

namespace {

// Drives the real texture knobs and compares what they show with what the device simulator
// received. One table of knobs feeds both the per-knob rows and the check on the full set of
// addresses, each run under a send path and under the output path. A card gets its OSC addresses
// from the path segments above it, so it has to be placed below them before binding, and a knob is
// then looked up by its bound address. Messages cross a UDP link, so the tests wait for them
// instead of reading at once. The registry is shared by the whole process and is reset before each
// row.
struct TextureKnob {
    const char* panel;
    const char* label;
    const char* key;
    bool shape;  // snaps to 0.5
};

// The order counts: onlySevenAddresses compares this list, in order, with the knobs found in the
// card and with the registry. A knob added or moved in the card needs the same change here.
constexpr TextureKnob kKnobs[] = {
    {"Blur", "H Amt", "blur/h/amount", false},   {"Blur", "H Shape", "blur/h/shape", true},
    {"Blur", "V Amt", "blur/v/amount", false},   {"Blur", "V Shape", "blur/v/shape", true},
    {"Sharpen", "H Amt", "sharp/h/amount", false}, {"Sharpen", "H Shape", "sharp/h/shape", true},
    {"Sharpen", "V Amt", "sharp/v/amount", false},
};

// The title of the panel that holds `w`.
QString panelTitle(const QWidget* w)
{
    // Starts at the widget itself and climbs, so with nested panels the innermost one gives the
    // title.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* panel = qobject_cast<const Panel*>(p))
            return panel->options().title.value_or(QString());
    }
    // Outside any panel the title is empty, which then fails the comparison with the expected
    // panel name.
    return {};
}

// Rounds a value the way a float32 argument does. 0.37 has no exact float, so the double read back
// from the wire differs from the literal 0.37 by more than QCOMPARE tolerates.
double f32(double v)
{
    return double(float(v));
}

} // namespace

class TestSendTexture : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row, so addresses registered by one row cannot show up
    // in the registry list of the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void knobs_data();
    void knobs();
    void onlySevenAddresses_data();
    void onlySevenAddresses();
    void snapping_data();
    void snapping();
    void longPressReturnsToZero();
};

void TestSendTexture::knobs_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("shape");

    const QList<std::pair<QStringList, QString>> places{{{"send/2"}, "/send/2/texture/"},
                                                        {{"output"}, "/output/texture/"}};
    for (const auto& [segments, prefix] : places) {
        // Seven knobs at two places make fourteen rows. Panel and label together name a knob,
        // since "H Amt" occurs in both panels.
        for (const TextureKnob& k : kKnobs) {
            const QString address = prefix + QLatin1String(k.key);
            QTest::addRow("%s %s on %s", k.panel, k.label, qPrintable(address))
                << segments << k.panel << k.label << address << k.shape;
        }
    }
}

// Every knob lies in its panel, runs 0 to 1 and sends float32.
void TestSendTexture::knobs()
{
    QFETCH(QStringList, segments);
    QFETCH(QString, panel);
    QFETCH(QString, label);
    QFETCH(QString, address);
    QFETCH(bool, shape);

    SendDevice device;
    QVERIFY(device.connect());
    auto* texture = device.place(new SendTexture, segments);
    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(texture, address);
    QVERIFY(knob);
    QCOMPARE(panelTitle(knob), panel);
    QCOMPARE(knob->config().knob.label, label);
    QCOMPARE(knob->value(), 0.0);
    // The whole list is compared: a shape knob has 0.5 as its single snap point and an amount knob
    // has none.
    QCOMPARE(knob->config().knob.snapConfig.snapPoints, shape ? std::vector<double>{0.5} : std::vector<double>{});

    knob->setValue(0.37, true, true);
    QCOMPARE(knob->knob()->valueText(), QStringLiteral("0.37"));
    // 1.8 lies above the range, so the second message is expected to carry 1.0, the top of the
    // range.
    knob->setValue(1.8, true, true);
    // Waiting for both messages also makes the two indexed reads below valid.
    QTRY_COMPARE(device.sentOn(address).size(), 2);
    const auto sent = device.sentOn(address);
    QCOMPARE(sent[0].typeTags, QStringLiteral("f"));
    QCOMPARE(sent[0].args.first().toDouble(), f32(0.37));
    QCOMPARE(sent[1].typeTags, QStringLiteral("f"));
    QCOMPARE(sent[1].args.first().toDouble(), 1.0);
}

void TestSendTexture::onlySevenAddresses_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("send 3") << QStringList{"send/3"} << "/send/3/texture/";
    QTest::newRow("return output") << QStringList{"output"} << "/output/texture/";
}

// There is no vertical sharpening shape: nothing binds or registers it.
void TestSendTexture::onlySevenAddresses()
{
    QFETCH(QStringList, segments);
    QFETCH(QString, prefix);

    // No link is opened here, as only binding and registration are examined. The network is
    // declared before the root that points to it, so it is destroyed after it.
    Network network;
    AppRoot root(&network);
    QWidget* parent = &root;
    for (const QString& s : segments)
        parent = new OscPathSegment(s, nullptr, parent);
    // The loop has left `parent` at the innermost segment, so the card sits below the complete
    // path when the tree is bound.
    auto* texture = new SendTexture(parent);
    OscBinding::bindTree(&root);

    QStringList expected;
    for (const TextureKnob& k : kKnobs)
        expected << prefix + QLatin1String(k.key);
    QStringList bound;
    for (OscRotaryKnob* k : texture->findChildren<OscRotaryKnob*>())
        bound << k->boundAddress();
    // Compares order and count as well as content, so a duplicate knob fails just as a missing one
    // does.
    QCOMPARE(bound, expected);
    QStringList registered;
    for (const OscParam& p : OscRegistry::instance().allParams())
        registered << p.address();
    QCOMPARE(registered, expected);
    QVERIFY(!OscRegistry::instance().allParams().contains(prefix + QStringLiteral("sharp/v/shape")));
}

void TestSendTexture::snapping_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<double>>("path");  // raw values the drag passes through
    QTest::addColumn<double>("shown");

    QTest::newRow("H Shape 0.51 is captured at 0.5") << "sharp/h/shape" << QList<double>{0.51} << 0.5;
    QTest::newRow("H Shape 0.475 is captured at 0.5") << "sharp/h/shape" << QList<double>{0.475} << 0.5;
    // 0.54 is 0.04 from the snap point: too far for a fresh capture (0.03) but near enough to hold
    // an earlier one (0.045). This row and the next end at the same raw value and differ only in
    // the path there.
    QTest::newRow("H Shape 0.54 stays") << "sharp/h/shape" << QList<double>{0.54} << 0.54;
    QTest::newRow("captured H Shape holds at 0.54") << "sharp/h/shape" << QList<double>{0.51, 0.54} << 0.5;
    QTest::newRow("captured H Shape lets go at 0.55") << "sharp/h/shape" << QList<double>{0.51, 0.55} << 0.55;
    QTest::newRow("H Amt 0.51 has no snap point") << "sharp/h/amount" << QList<double>{0.51} << 0.51;
}

// A shape knob snaps to 0.5 within 0.03 and lets go beyond 0.045; what is
// shown is what goes out.
void TestSendTexture::snapping()
{
    QFETCH(QString, key);
    QFETCH(QList<double>, path);
    QFETCH(double, shown);

    SendDevice device;
    QVERIFY(device.connect());
    auto* texture = device.place(new SendTexture, {QStringLiteral("send/2")});
    const QString address = QStringLiteral("/send/2/texture/") + key;
    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(texture, address);
    QVERIFY(knob);
    // Each travel is measured from the press, where the knob stands at 0, and not from the
    // previous point. Raw 0.51 on a 0 to 1 range is 0.51 × 400 = 204 px.
    QList<double> travels;
    for (double raw : path)
        travels << travelFor(0, 1, 0, raw);

    KnobHand{knob->knob()}.drag(travels);
    QCOMPARE(knob->value(), shown);
    // The first wait makes `last()` valid. The second retries until the final value has arrived,
    // since a drag may send others on its way.
    QTRY_VERIFY(!device.sentOn(address).isEmpty());
    QTRY_COMPARE(device.sentOn(address).last().args.first().toDouble(), f32(shown));
}

// A long press sends 0.0 on the Return page's output as on a send.
void TestSendTexture::longPressReturnsToZero()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto* texture = device.place(new SendTexture, {QStringLiteral("output")});
    const QString address = QStringLiteral("/output/texture/blur/v/amount");
    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(texture, address);
    QVERIFY(knob);
    // With both flags false this must send nothing, or the count of one below would not hold.
    knob->setValue(0.6, false, false);

    QVERIFY(KnobHand{knob->knob()}.longPress());
    QCOMPARE(knob->value(), 0.0);
    // Press, hold and release together are expected to give a single message.
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    QCOMPARE(device.sentOn(address).first().typeTags, QStringLiteral("f"));
    QCOMPARE(device.sentOn(address).first().args.first().toDouble(), 0.0);
}

QTEST_MAIN(TestSendTexture)
#include "tst_send_texture.moc"

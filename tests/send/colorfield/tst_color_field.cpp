// The colour field against the device simulator over UDP on loopback: the
// cells message on the wire, the 90 ms check, the first point's switches,
// and that the cells are never cached, saved or logged.
#include "app/link/osc_registry.h"
#include "app/send/colorfield/color_field_inspector.h"
#include "app/send/colorfield/color_field_panel.h"
#include "app/send/colorfield/color_field_state.h"
#include "app/send/effect_toggle.h"
#include "app/send/shape/shape_canvas.h"
#include "tests/send/send_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_push.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <memory>

using namespace velto;
using namespace std::chrono_literals;
using velto::test::SendDevice;

namespace {

const QSizeF kFrame(320, 180);
const QString kCells = ColorFieldState::kCellsAddress;

// The colour field of send 1's canvas on the fake clock, bound with it;
// with `linkOnTheClock` the link's timers run on that clock too.
struct Field {
    SendDevice device;
    std::shared_ptr<test::FakeClock> clock;
    ShapeCanvas* canvas = nullptr;
    ColorFieldState* state = nullptr;

    explicit Field(bool connect = true, bool linkOnTheClock = false)
        : device(linkOnTheClock ? SendDevice::Options{.time = SendDevice::FakeTime::Link} : SendDevice::Options{})
        , clock(linkOnTheClock ? device.clock : std::make_shared<test::FakeClock>())
    {
        if (connect)
            connected = device.connect();
        canvas = new ShapeCanvas(1, ShapeCanvasMode::colorField);
        canvas->setClock(clock);
        device.place(canvas, {QStringLiteral("send/1")});
        // Shown, as its page is: the canvas binds and the check starts.
        device.root.show();
        state = canvas->colorFieldState();
    }
    void tap(QPointF at)
    {
        state->start(at, kFrame);
        state->endDrag();
    }
    // One tick of the 90 ms check, and what it sent arrived.
    void tick()
    {
        clock->advance(90ms);
        if (device.network.isConnected())
            QVERIFY(test::roundTrip(device.sim, device.network));
    }
    bool connected = false;
};

} // namespace

class TestColorField : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void cellsDatagram();
    void atMostOnePerTick_data();
    void atMostOnePerTick();
    void nothingBeforeTheFirstEdit();
    void firstPointSwitchesTheFieldOn();
    void cellsAreNeverCachedSavedOrLogged();
    void refusedCellsGoOutOnceConnected();
    void reconnectSendsTheFieldAgain();
    void inspectorAndHeaderFollowTheSelection();
    void panelControls_data();
    void panelControls();
};

void TestColorField::cellsDatagram()
{
    Field f;
    QVERIFY(f.connected);
    f.tap(QPointF(160, 90));
    f.tick();
    QTRY_COMPARE(f.device.sentOn(kCells).size(), 1);
    const sim::SimMessage m = f.device.sentOn(kCells).first();
    QCOMPARE(m.typeTags, QStringLiteral("iib"));
    QCOMPARE(m.args[0].toInt(), 20);
    QCOMPARE(m.args[1].toInt(), 11);
    const QByteArray blob = m.args[2].toByteArray();
    QCOMPARE(blob.size(), 1320);
    QCOMPARE(m.raw.size(), 1368);
    QVERIFY(!m.inBundle);
    // The centre cell under the red point: red kept, green and blue lowered.
    const auto* bytes = reinterpret_cast<const uchar*>(blob.constData());
    const int k = 5 * 20 + 10;
    QCOMPARE(qFromLittleEndian<qint16>(bytes + 6 * k), qint16(1023));
    QVERIFY(qFromLittleEndian<qint16>(bytes + 6 * k + 2) < 700);
    QCOMPARE(blob, f.state->model().cellsBlob());
}

void TestColorField::atMostOnePerTick_data()
{
    QTest::addColumn<int>("edits");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("messages");
    QTest::newRow("ten edits in one tick: one message") << 10 << 1 << 1;
    QTest::newRow("one edit, three ticks: one message") << 1 << 3 << 1;
    QTest::newRow("no edit, three ticks: none") << 0 << 3 << 0;
}

void TestColorField::atMostOnePerTick()
{
    QFETCH(int, edits);
    QFETCH(int, ticks);
    QFETCH(int, messages);
    Field f;
    QVERIFY(f.connected);
    if (edits > 0) {
        f.state->start(QPointF(40, 40), kFrame);
        for (int i = 1; i < edits; ++i)
            f.state->update(QPointF(40 + 10 * i, 40), kFrame);
        f.state->endDrag();
    }
    for (int t = 0; t < ticks; ++t)
        f.tick();
    QTRY_COMPARE(f.device.sentOn(kCells).size(), messages);
    // Nothing more follows.
    QVERIFY(test::roundTrip(f.device.sim, f.device.network));
    QCOMPARE(f.device.sentOn(kCells).size(), messages);
}

void TestColorField::nothingBeforeTheFirstEdit()
{
    Field f;
    QVERIFY(f.connected);
    QVERIFY(f.state->isBound());
    QCOMPARE(int(f.state->model().gainR().size()), 220);
    f.tick();
    f.tick();
    QVERIFY(f.device.sentOn(kCells).isEmpty());
    // Choosing a mode is an edit: the unity field goes out.
    f.state->setMode(ColorFieldMode::fill);
    f.tick();
    QTRY_COMPARE(f.device.sentOn(kCells).size(), 1);
}

void TestColorField::firstPointSwitchesTheFieldOn()
{
    Field f;
    QVERIFY(f.connected);
    auto* panel = f.device.place(new ColorFieldPanel, {QStringLiteral("send/1")});
    f.tap(QPointF(60, 60));
    f.tap(QPointF(200, 120));
    QTRY_COMPARE(f.device.sentOn(ColorFieldState::kEnableAddress).size(), 1);
    QVERIFY(test::roundTrip(f.device.sim, f.device.network));
    const auto fx = f.device.sentOn(ColorFieldState::kFxAddress);
    const auto enable = f.device.sentOn(ColorFieldState::kEnableAddress);
    QCOMPARE(fx.size(), 1);
    QCOMPARE(enable.size(), 1);
    QCOMPARE(fx[0].typeTags, QStringLiteral("i"));
    QCOMPARE(fx[0].args[0].toInt(), 0);
    QCOMPARE(enable[0].typeTags, QStringLiteral("i"));
    QCOMPARE(enable[0].args[0].toInt(), 1);
    // The echo shows at once on the panel.
    auto* toggle = test::controlOn<EffectToggle>(panel, ColorFieldState::kEnableAddress);
    QVERIFY(toggle);
    QVERIFY(toggle->isOn());
    // After a clear the next point is the first again.
    f.state->clear();
    f.tap(QPointF(60, 60));
    QTRY_COMPARE(f.device.sentOn(ColorFieldState::kEnableAddress).size(), 2);
}

void TestColorField::cellsAreNeverCachedSavedOrLogged()
{
    test::LogCapture log;
    // The link on the field's clock, so that the log's pace moves with it.
    Field f(true, true);
    QVERIFY(f.connected);
    f.tap(QPointF(60, 60));
    // A tick sends the cells, and nothing is sent behind them: the log keeps
    // only the newest of what was sent in its pace (50 ms), and a row for
    // the cells must not give way to a later one.
    f.clock->advance(90ms);
    QTRY_COMPARE(f.device.sentOn(kCells).size(), 1);
    // Rows of what was sent come at that pace, rows of what came back after
    // the frame: none is of the cells.
    f.clock->advance(50ms);
    QVERIFY(log.caughtUp());
    QVERIFY(!OscRegistry::instance().allParams().contains(kCells));
    for (const OscLogEntry& e : log.rows)
        QVERIFY2(e.address != kCells, "the cells were logged");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.json"));
    QVERIFY(OscRegistry::instance().saveToFile(path).ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("\"field\""));
    QVERIFY(!text.contains("cells"));
}

void TestColorField::refusedCellsGoOutOnceConnected()
{
    Field f(false);
    f.tap(QPointF(60, 60));
    f.tick();
    // Still waiting for a device that takes them.
    QVERIFY(f.state->model().isDirty());
    QVERIFY(f.device.connect());
    f.tick();
    QTRY_COMPARE(f.device.sentOn(kCells).size(), 1);
    QVERIFY(!f.state->model().isDirty());
}

void TestColorField::reconnectSendsTheFieldAgain()
{
    Field f;
    QVERIFY(f.connected);
    f.tap(QPointF(60, 60));
    f.tick();
    QTRY_COMPARE(f.device.sentOn(kCells).size(), 1);
    f.device.network.disconnect();
    QTRY_VERIFY(!f.device.network.isConnected());
    f.tick();
    QVERIFY(QCoro::waitFor(f.device.network.connect(QStringLiteral("127.0.0.1"), f.device.sim.port())).ok());
    QTRY_VERIFY(f.device.network.isConnected());
    f.tick();
    QTRY_COMPARE(f.device.sentOn(kCells).size(), 2);
    QCOMPARE(f.device.sentOn(kCells)[1].args[2].toByteArray(), f.state->model().cellsBlob());
}

void TestColorField::inspectorAndHeaderFollowTheSelection()
{
    Field f(false);
    ColorFieldInspector* inspector = f.canvas->colorFieldInspector();
    ColorFieldHeader* header = f.canvas->colorFieldHeader();
    QVERIFY(!inspector->isVisibleTo(f.canvas));
    QVERIFY(!header->clearButton()->isVisibleTo(f.canvas));
    f.tap(QPointF(60, 60));
    f.tap(QPointF(200, 60));
    QVERIFY(inspector->isVisibleTo(f.canvas));
    QCOMPARE(inspector->title(), QStringLiteral("Point 2"));
    QCOMPARE(inspector->sliders()[0]->value(), 47.0);
    QVERIFY(header->clearButton()->isVisibleTo(f.canvas));
    QVERIFY(header->falloffButton()->isCurrent());
    QTest::mouseClick(header->fillButton(), Qt::LeftButton);
    QCOMPARE(f.state->model().mode(), ColorFieldMode::fill);
    QVERIFY(header->fillButton()->isCurrent());

    QTest::mouseClick(inspector->deleteButton(), Qt::LeftButton);
    QVERIFY(!inspector->isVisibleTo(f.canvas));
    QCOMPARE(f.state->model().points().size(), size_t(1));
    f.tap(QPointF(60, 60));
    QTest::mouseClick(inspector->deleteButton(), Qt::LeftButton);
    QVERIFY(!header->clearButton()->isVisibleTo(f.canvas));
}

void TestColorField::panelControls_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("initial");
    QTest::addColumn<bool>("bipolar");
    QTest::newRow("Amount") << "/send/1/color/field/amount" << 0 << 127 << 127 << false;
    QTest::newRow("Amp G") << "/send/1/color/field/amp_g" << -1023 << 1023 << 0 << true;
    QTest::newRow("Freq") << "/send/1/color/field/freq" << 10 << 800 << 100 << false;
    QTest::newRow("Speed") << "/send/1/color/field/speed" << -2000 << 2000 << 0 << true;
    QTest::newRow("Center Y") << "/send/1/color/field/cy" << 0 << 1080 << 540 << false;
    QTest::newRow("Res") << "/send/1/color/field/res" << 4 << 63 << 16 << false;
    QTest::newRow("Bias") << "/send/1/color/field/bias" << 0 << 1023 << 768 << false;
}

void TestColorField::panelControls()
{
    QFETCH(QString, address);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, initial);
    QFETCH(bool, bipolar);
    SendDevice device;
    QVERIFY(device.connect());
    auto* panel = device.place(new ColorFieldPanel, {QStringLiteral("send/1")});
    auto* knob = test::controlOn<OscRotaryKnob>(panel, address);
    QVERIFY(knob);
    const RotaryKnobConfig& c = knob->config().knob;
    QCOMPARE(c.min, double(min));
    QCOMPARE(c.max, double(max));
    QCOMPARE(knob->value(), double(initial));
    QCOMPARE(c.bipolar, bipolar);
    QCOMPARE(c.snapConfig.snapPoints, std::vector<double>{double(initial)});
    knob->setValue(min - 10.0, true, true);
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    QCOMPARE(device.sentOn(address)[0].typeTags, QStringLiteral("i"));
    QCOMPARE(device.sentOn(address)[0].args[0].toInt(), min);
}

QTEST_MAIN(TestColorField)
#include "tst_color_field.moc"

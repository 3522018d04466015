// The shape canvas's device binding against the simulator over UDP on
// loopback: what it asks after its first frame, cached and received values,
// the warp-table replies and the 66 ms poll (on a fake clock), the sprite
// catalogue, the occupancy it writes, the two resets and the Return page's
// addresses.
#include "tests/send/shape/shape_canvas_fixture.h"
#include "app/controls/common/drag_area.h"
#include "tests/support/frame_wait.h"
#include "tests/support/log_capture.h"
#include "tests/support/paint_count.h"
#include "tests/support/posted_events.h"
#include "tests/support/socket_wait.h"

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <utility>

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

using namespace velto;
using namespace std::chrono_literals;
using velto::test::Canvas;
using velto::test::point;
using velto::test::textQueries;

// Drives a real canvas against the simulated device and checks both directions: messages pushed
// from the simulator must show up in the canvas's state, and what the canvas sends must show up in
// the simulator's log. Qt Test runs the private slots in order, and a slot ending in `_data`
// supplies the rows for the test of the same name. Most tests open a canvas, push a value, wait
// for the traffic to cross, then compare. The tests of polling, paced asks and painting also step
// a fake clock by hand, so a missing wait before a step or a count changes what they measure.
class TestShapeCanvasBinding : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and every data row. The registry is one instance for
    // the whole process and keeps received values, so without the reset a value pushed in one row
    // would be the cached value the next canvas opens with.
    void init() { OscRegistry::instance().resetForTesting(); }

    void queriesAfterFirstFrame_data();
    void queriesAfterFirstFrame();
    void cachedValueDrawsAtOnce();
    void deviceValues_data();
    void deviceValues();
    void extremeValuesHeldToTheControlsRanges_data();
    void extremeValuesHeldToTheControlsRanges();
    void warpTable_data();
    void warpTable();
    void warpTablePoll_data();
    void warpTablePoll();
    void spriteCatalogue();
    void occupancy_data();
    void occupancy();
    void resets_data();
    void resets();
    void outputAddresses();
    void valueDrawnAlreadyPaintsNothing_data();
    void valueDrawnAlreadyPaintsNothing();
    void valuesInOneFrameDrawnOnce_data();
    void valuesInOneFrameDrawnOnce();
    void cropRepaintsItsArea_data();
    void cropRepaintsItsArea();
};

namespace {

// Kept in microseconds, the unit of kFrameUs, so one advance of the clock is exactly one canvas
// frame with no rounding to milliseconds.
constexpr auto kFrame = std::chrono::microseconds(ShapeCanvas::kFrameUs);

// A send 1 canvas whose frames run on the fake clock, the link's clock for
// everything below the page; open, with what the first frame asked for
// answered and drawn, and no frame running.
[[nodiscard]] bool openOnFrameClock(Canvas& c)
{
    // The clock is handed over before open(), so that what the canvas starts while opening is
    // timed by the fake clock from the beginning.
    c.device.page->findChild<SharedObjects*>(QString(), Qt::FindDirectChildrenOnly)->provideClock(c.clock);
    if (!c.open(1, ShapeCanvasMode::transform) || !c.flushed() || !c.settle())
        return false;
    // Three frames are stepped one at a time, each with its paints awaited, so that drawing left
    // over from opening is not counted by a test that starts a paint counter next.
    for (int i = 0; i < 3; ++i) {
        c.clock->advance(kFrame);
        // The frame's paint lands: the window's update runs on real time
        // and leaves no state to wait on.
        if (!test::waitForQuietPaints(&c.device.root))
            return false;
    }
    return true;
}

} // namespace

// The last column is the send whose sprites are drawn over the picture. It follows the path
// segments: "send/3" gives 3, while "output" and an empty path give 1.
void TestShapeCanvasBinding::queriesAfterFirstFrame_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("overlaySend");
    QTest::newRow("send 1 also asks for the warp table") << 1 << QStringList{"send/1"} << "/send/1" << 1;
    QTest::newRow("send 3 uses 3 for its sprites") << 3 << QStringList{"send/3"} << "/send/3" << 3;
    QTest::newRow("the Return page's output uses send 1's sprites") << 0 << QStringList{"output"} << "/output" << 1;
    // Send 2 is passed with no segment and 1 is still expected, so this row tells apart a number
    // read from the path and one taken from the send argument.
    QTest::newRow("no segment: the base path is empty") << 2 << QStringList{} << "" << 1;
}

void TestShapeCanvasBinding::queriesAfterFirstFrame()
{
    QFETCH(int, send);
    QFETCH(QStringList, segments);
    QFETCH(QString, base);
    QFETCH(int, overlaySend);
    Canvas c;
    QVERIFY(c.open(send, ShapeCanvasMode::transform, segments));
    // The sprite count is the last question in the expected list, so once it has arrived the
    // earlier ones can be compared too.
    QVERIFY(test::waitOnSocket([&] { return !c.on(QStringLiteral("/assets/sprites/count")).isEmpty(); }));
    QCOMPARE(c.canvas->binding()->basePath(), base);
    QCOMPARE(c.canvas->binding()->overlaySend(), overlaySend);
    QStringList expected;
    // Only send 1 has a warp table to ask for, and that question goes out ahead of the text ones.
    // The comparison below is of whole lists, so it checks order and duplicates as well as
    // presence.
    if (send == 1)
        expected << base + QStringLiteral("/shape/warp/lut");
    expected << textQueries(base) << QStringLiteral("/assets/sprites/count");
    QCOMPARE(c.queries(), expected);
}

void TestShapeCanvasBinding::cachedValueDrawsAtOnce()
{
    // The value goes into the registry before a canvas exists and without the simulator taking
    // part, as if another control had received it earlier.
    auto& registry = OscRegistry::instance();
    registry.registerAddress(QStringLiteral("/send/1/shape/scale/x"));
    registry.dispatch(QStringLiteral("/send/1/shape/scale/x"), {2.0});
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    // Read straight after open(), with no wait for traffic: the 2.0 has to come from the registry.
    QCOMPARE(c.state().shape.scaleX, 2.0);
    // The flush comes first because an empty log proves nothing while a question could still be on
    // its way.
    QVERIFY(c.flushed());
    QVERIFY(c.on(QStringLiteral("/send/1/shape/scale/x")).isEmpty());
}

// Rows where a value is refused expect the starting value instead: 180 for rotation and 0.5 for
// position x. Such a row would prove nothing if the pushed value equalled the starting one.
void TestShapeCanvasBinding::deviceValues_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::newRow("mesh size 12 is taken as 9") << 1 << "shape/warp/mesh/size" << QVariantList{12} << "meshSize" << 9.0;
    // 3.7 separates cutting off the fraction, which gives 3, from rounding, which would give 4.
    QTest::newRow("mesh size 3.7 is taken as 3") << 1 << "shape/warp/mesh/size" << QVariantList{3.7f} << "meshSize"
                                                 << 3.0;
    // Only the first argument is taken as the size; the 5 and 6 after it must not change it.
    QTest::newRow("a mesh of [3, 5, 6] sets only the size") << 1 << "shape/warp/mesh" << QVariantList{3, 5, 6}
                                                            << "meshSize" << 3.0;
    QTest::newRow("rotation on send 1") << 1 << "shape/rotation" << QVariantList{90.0f} << "rotation" << 90.0;
    QTest::newRow("no rotation on send 2") << 2 << "shape/rotation" << QVariantList{90.0f} << "rotation" << 180.0;
    QTest::newRow("text in place of a number is ignored") << 1 << "shape/pos/x" << QVariantList{"left"} << "posX"
                                                          << 0.5;
    QTest::newRow("an integer position is taken") << 2 << "shape/pos/y" << QVariantList{1} << "posY" << 1.0;
}

void TestShapeCanvasBinding::deviceValues()
{
    QFETCH(int, send);
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    QFETCH(QString, field);
    QFETCH(double, value);
    Canvas c;
    QVERIFY(c.open(send, ShapeCanvasMode::transform, {QStringLiteral("send/%1").arg(send)}));
    QVERIFY(c.push(QStringLiteral("/send/%1/").arg(send) + key, args));
    const ShapeCanvasState& s = c.state();
    // The last branch catches every other name, so a row with a new field name needs its own
    // branch here or it will be compared with posY.
    const double got = field == QLatin1String("meshSize") ? s.meshSize
                       : field == QLatin1String("rotation") ? s.shape.rotation
                       : field == QLatin1String("posX")     ? s.shape.posX
                                                            : s.shape.posY;
    QCOMPARE(got, value);
}

// Each row sends a number far outside a control's range and expects the nearer end of that range.
// Floats and integers are both used, since a huge value has to be held before any narrowing
// conversion could spoil it.
void TestShapeCanvasBinding::extremeValuesHeldToTheControlsRanges_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    const QVariantList high{FLT_MAX};
    // The lowest float is -FLT_MAX; FLT_MIN would be the smallest positive normal number and would
    // not test the lower end.
    const QVariantList low{-FLT_MAX};
    QTest::newRow("rotation float max: 360") << "shape/rotation" << high << "rotation" << 360.0;
    QTest::newRow("rotation float lowest: 0") << "shape/rotation" << low << "rotation" << 0.0;
    QTest::newRow("rotation int max: 360") << "shape/rotation" << QVariantList{INT_MAX} << "rotation" << 360.0;
    QTest::newRow("scale float lowest: 0") << "shape/scale/x" << low << "scaleX" << 0.0;
    QTest::newRow("scale float max: 4") << "shape/scale/y" << high << "scaleY" << 4.0;
    QTest::newRow("position float max: 1") << "shape/pos/x" << high << "posX" << 1.0;
    QTest::newRow("crop float max: 0.95") << "shape/crop/left" << high << "cropLeft" << 0.95;
    QTest::newRow("keystone H float lowest: -600") << "shape/warp/key_h" << low << "keyH" << -600.0;
    QTest::newRow("keystone V float max: 400") << "shape/warp/key_v" << high << "keyV" << 400.0;
    QTest::newRow("shear Y int min: -400") << "shape/warp/shear_y" << QVariantList{INT_MIN} << "shearY" << -400.0;
    QTest::newRow("lens X float max: 960") << "shape/warp/lens_x" << high << "lensX" << 960.0;
    QTest::newRow("lens Y int min: -540") << "shape/warp/lens_y" << QVariantList{INT_MIN} << "lensY" << -540.0;
    QTest::newRow("barrel float max: 400") << "shape/warp/barrel" << high << "barrel" << 400.0;
    QTest::newRow("text X float max: 3840") << "text/region/1/pos/x" << high << "textX" << 3840.0;
    QTest::newRow("text Y float lowest: 0") << "text/region/1/pos/y" << low << "textY" << 0.0;
    QTest::newRow("text size float max: 2160") << "text/region/1/size" << high << "textSize" << 2160.0;
}

// What the canvas draws from stays inside what its controls could set, and
// the canvas paints from it without a complaint.
void TestShapeCanvasBinding::extremeValuesHeldToTheControlsRanges()
{
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    QFETCH(QString, field);
    QFETCH(double, value);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    // A text box to draw, so that its position and size are painted too.
    QVERIFY(c.push(QStringLiteral("/send/1/text/region/1/string"), {QStringLiteral("Title")}));
    QVERIFY(c.push(QStringLiteral("/send/1/") + key, args));
    const ShapeCanvasState& s = c.state();
    // Text regions count from 1 in the addresses and from 0 in the state, so region 1 is read at
    // index 0.
    const QHash<QString, double> fields{
        {"rotation", s.shape.rotation}, {"scaleX", s.shape.scaleX}, {"scaleY", s.shape.scaleY},
        {"posX", s.shape.posX},         {"cropLeft", s.shape.cropLeft}, {"keyH", s.shape.keyH},
        {"keyV", s.shape.keyV},         {"shearY", s.shape.shearY},   {"lensX", s.shape.lensX},
        {"lensY", s.shape.lensY},       {"barrel", s.barrel},         {"textX", s.textPosX[0]},
        {"textY", s.textPosY[0]},       {"textSize", s.textSizes[0]}};
    // Looking up an unknown name in the hash gives 0.0, which would let a misspelt field pass in
    // the rows that expect 0.
    QVERIFY(fields.contains(field));
    QCOMPARE(fields.value(field), value);
    // Capturing starts only now, so that warnings from opening or from receiving the value are not
    // blamed on the paint. grab() renders the widget before it returns, so its warnings are in by
    // the comparison.
    test::ConsoleCapture console;
    QVERIFY(!c.canvas->grab().isNull());
    QCOMPARE(console.warnings, QStringList());
}

// A point takes 4 bytes, two numbers in which 4096 stands for 1.0, so a table of n by n needs 4n²
// bytes: 64 for n = 4, 36 for n = 3. The point (4096, 2048) is therefore expected as (1, 0.5).
void TestShapeCanvasBinding::warpTable_data()
{
    QTest::addColumn<QVariant>("n");
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<int>("size");  // 0: ignored, the 2 × 2 table stays
    QTest::addColumn<QPointF>("first");

    const QByteArray zeros(64, '\0');
    QTest::newRow("4 x 4 in 64 bytes") << QVariant(4) << point(4096, 2048) + zeros.left(60) << 4 << QPointF(1, 0.5);
    QTest::newRow("63 bytes are too few") << QVariant(4) << zeros.left(63) << 0 << QPointF();
    // Four bytes are exactly enough for one point, so this reply is refused for its n and not for
    // its length.
    QTest::newRow("n = 1 is no table") << QVariant(1) << zeros.left(4) << 0 << QPointF();
    // 68 bytes arrive where 36 are needed. The first point also shows that coordinates outside 0
    // to 1 are kept: -4096 becomes -1 and 8192 becomes 2.
    QTest::newRow("bytes past n² points are ignored") << QVariant(3) << point(-4096, 8192) + zeros << 3
                                                      << QPointF(-1, 2);
    QTest::newRow("n as a real 3.0") << QVariant(3.0f) << zeros.left(36) << 3 << QPointF(0, 0);
    // With n = 1e9 the number of points is 10^18, far past a 32-bit integer, so a length computed
    // from it could wrap round and seem to fit.
    QTest::newRow("n = 1e9 is refused before any size check") << QVariant(1e9f) << zeros << 0 << QPointF();
    // The 64 zero bytes would make a valid 4 × 4 table, and QVariant would convert the text "4" to
    // a number, so only a check of the argument's type refuses this one.
    QTest::newRow("n that is text") << QVariant(QStringLiteral("4")) << zeros << 0 << QPointF();
}

// Each reply arrives after a good 2 × 2 table, asked for by the 66 ms poll.
void TestShapeCanvasBinding::warpTable()
{
    QFETCH(QVariant, n);
    QFETCH(QByteArray, blob);
    QFETCH(int, size);
    QFETCH(QPointF, first);
    Canvas c;
    // The table in place before the reply under test makes "ignored" visible: the size must still
    // be 2 afterwards, not merely 0 as in a canvas that never had a table.
    c.family->setWarpTable(2, {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}});
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    QVERIFY(test::waitOnSocket([&] { return c.state().lutSize == 2; }));
    // 0.9 × 4096 is 3686.4 and travels as the whole number 3686, so the point comes back as
    // 3686/4096, about 0.8999, and not as 0.9.
    QCOMPARE(c.state().lutPoints->value(3), QPointF(3686 / 4096.0, 3686 / 4096.0));

    c.family->setWarpReply(n, blob);
    // An idle canvas does not ask for the table again. Changing a shape value makes the next poll
    // send the request that fetches the prepared reply.
    QVERIFY(c.push(QStringLiteral("/send/1/shape/crop/left"), {0.1f}));
    c.clock->advance(66ms);
    QVERIFY(test::waitOnSocket([&] { return c.family->warpRequests() == 2; }));
    // A request that reached the simulator says nothing about its answer. In the rows with an
    // ignored reply the size is 2 before and after, so without this wait they would pass before
    // the reply was even read.
    QVERIFY(c.settle());
    QCOMPARE(c.state().lutSize, size == 0 ? 2 : size);
    if (size > 0) {
        QCOMPARE(c.state().lutPoints->size(), size * size);
        QCOMPARE(c.state().lutPoints->first(), first);
    }
}

// Keys and values are paired by index. The expected number leaves out the request made on opening,
// and five ticks separate a single request for a change (1) from one on every tick (5).
void TestShapeCanvasBinding::warpTablePoll_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("requests");  // over five ticks
    QTest::newRow("idle: nothing is asked") << QStringList{} << QVariantList{} << 0;
    QTest::newRow("a changed value asks once") << QStringList{"shape/scale/x"} << QVariantList{0.5f} << 1;
    // Two values change here, yet one request is expected: both arrive before the first tick,
    // which answers for them together. Amplitude 0 then leaves nothing moving that would need
    // further requests.
    QTest::newRow("field 2 with amplitude 0 asks only for the change")
        << QStringList{"shape/warp/field", "shape/warp/famp"} << QVariantList{2, 0.0f} << 1;
    QTest::newRow("field 2 with amplitude 10 asks every tick")
        << QStringList{"shape/warp/field", "shape/warp/famp"} << QVariantList{2, 10.0f} << 5;
    QTest::newRow("wobble asks every tick") << QStringList{"shape/warp/wobble"} << QVariantList{1.0f} << 5;
    QTest::newRow("roam asks every tick") << QStringList{"shape/warp/roam"} << QVariantList{3} << 5;
    QTest::newRow("mesh data does not ask") << QStringList{"shape/warp/mesh"} << QVariantList{3} << 0;
}

void TestShapeCanvasBinding::warpTablePoll()
{
    QFETCH(QStringList, keys);
    QFETCH(QVariantList, values);
    QFETCH(int, requests);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    // The opening request has to be in before the ticks start, because the count below subtracts
    // exactly one for it.
    QVERIFY(test::waitOnSocket([&] { return c.family->warpRequests() == 1; }));
    for (int i = 0; i < keys.size(); ++i)
        c.device.sim.push(QStringLiteral("/send/1/") + keys[i], {values[i]});
    // Every pushed value must have reached the canvas before the first tick, or a change could be
    // split over two ticks and ask twice.
    QVERIFY(c.settle());
    // One tick at a time, each flushed to the device before the next.
    for (int tick = 0; tick < 5; ++tick) {
        c.clock->advance(std::chrono::milliseconds(ShapeCanvasBinding::kLutPollMs));
        QVERIFY(c.flushed());
    }
    // Four seen requests in a row for five would mean a tick was lost, so the count is exact and
    // not a lower bound.
    QCOMPARE(c.family->warpRequests() - 1, requests);
    for (const sim::SimMessage& m : c.on(QStringLiteral("/send/1/shape/warp/lut")))
        QVERIFY(m.args.isEmpty());
}

// The count's reply asks for each entry, capped and a few at a time; the
// names label the boxes.
void TestShapeCanvasBinding::spriteCatalogue()
{
    Canvas c;
    c.family->setSprites({{QStringLiteral("logo"), 320, 240}, {QStringLiteral("star"), 0, 64}});
    QVERIFY(c.open(1, ShapeCanvasMode::sprites));
    // Fake time moves on by the asks' spacing until `done`.
    const auto paced = [&c](const std::function<bool()>& done) {
        // The limit of 1000 steps makes a catalogue that never fills up fail the test instead of
        // hanging it.
        for (int step = 0; step < 1000 && !done(); ++step) {
            c.clock->advance(PacedAsks::kSpacing);
            if (!c.flushed() || !c.settle())
                return false;
        }
        // Asked once more because the loop may have ended on its step limit with the condition met
        // by the last step.
        return done();
    };
    QVERIFY(paced([&] { return c.state().spriteInfo.size() == 2; }));
    QCOMPARE(c.state().spriteInfo.value(0).name, QStringLiteral("logo"));
    // The entry with width 0 is stored like any other; a size of zero does not make the canvas
    // drop it.
    QCOMPARE(c.state().spriteInfo.value(1).width, 0);
    const auto asked = c.on(QStringLiteral("/assets/sprites/info"));
    QCOMPARE(asked.size(), 2);
    // Indexes count from 0 and travel as the only argument, so the second of two entries is asked
    // for with 1.
    QCOMPARE(asked[1].args, QVariantList{1});

    // A device that claims a huge count is asked for the capped number,
    // each entry once, never more at a time than the window.
    c.device.sim.clearReceived();
    QList<sim::SimSpriteInfo> many;
    // The simulator gets 44 entries more than the cap, so it really has something to offer past
    // the point where the canvas must stop.
    for (int i = 0; i < ShapeCanvasBinding::kMaxSprites + 44; ++i)
        many.append({QStringLiteral("s%1").arg(i), 8, 8});
    c.family->setSprites(many);
    c.family->setSpriteCount(1000000);
    QVERIFY(c.push(QStringLiteral("/assets/sprites/count"), {1000000}));
    QVERIFY(c.flushed());
    // The fake clock has not moved since the count arrived, so at most the first window of
    // questions may be out.
    QVERIFY(c.on(QStringLiteral("/assets/sprites/info")).size() <= PacedAsks::kWindow);
    QVERIFY(paced([&] { return c.on(QStringLiteral("/assets/sprites/info")).size() >= ShapeCanvasBinding::kMaxSprites; }));
    // The wait above ends as soon as the cap is reached. Twenty more spacings give a question too
    // many the time to appear before the exact count is checked.
    for (int step = 0; step < 20; ++step) {
        c.clock->advance(PacedAsks::kSpacing);
        QVERIFY(c.flushed());
    }
    QSet<int> indexes;
    for (const sim::SimMessage& m : c.on(QStringLiteral("/assets/sprites/info")))
        indexes.insert(m.args.value(0).toInt());
    // Three checks work together: as many questions as the cap, all with different indexes, the
    // highest being the cap less one. That leaves each index from 0 upwards asked once. The size
    // check also ensures that the set is not empty when its largest element is read.
    QCOMPARE(c.on(QStringLiteral("/assets/sprites/info")).size(), ShapeCanvasBinding::kMaxSprites);
    QCOMPARE(indexes.size(), ShapeCanvasBinding::kMaxSprites);
    QCOMPARE(*std::max_element(indexes.cbegin(), indexes.cend()), ShapeCanvasBinding::kMaxSprites - 1);
    // An index past the cap is not stored.
    QVERIFY(c.push(QStringLiteral("/assets/sprites/info"), {5000, "far", 10, 10}));
    QVERIFY(!c.state().spriteInfo.contains(5000));
}

// In the show messages the first argument is the send and the second the region. Regions count
// from 1 while the flag lists count from 0, so region 3 sets the third flag.
void TestShapeCanvasBinding::occupancy_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QList<bool>>("text");
    QTest::addColumn<QList<bool>>("sprites");
    const QList<bool> none{false, false, false, false};
    QTest::newRow("text in region 2") << "/send/1/text/region/2/string" << QVariantList{"Hi"}
                                      << QList<bool>{false, true, false, false} << none;
    QTest::newRow("only blanks occupy nothing") << "/send/1/text/region/2/string" << QVariantList{"  \n"} << none
                                                << none;
    QTest::newRow("a sprite in region 3") << "/assets/sprites/show" << QVariantList{1, 3, 7, 100, 200} << none
                                          << QList<bool>{false, false, true, false};
    // Region 1 has a box in the state but no flag, so the test checks the box separately for this
    // row.
    QTest::newRow("a sprite in region 1 is drawn but never flagged") << "/assets/sprites/show"
                                                                     << QVariantList{1, 1, 0, 0, 0} << none << none;
    QTest::newRow("a sprite on send 2 is not this canvas's") << "/assets/sprites/show"
                                                             << QVariantList{2, 3, 7, 100, 200} << none << none;
    QTest::newRow("region 9 is no region") << "/assets/sprites/show" << QVariantList{1, 9, 7, 100, 200} << none
                                           << none;
}

void TestShapeCanvasBinding::occupancy()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    QFETCH(QList<bool>, text);
    QFETCH(QList<bool>, sprites);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    QVERIFY(c.selection());
    QVERIFY(c.push(address, args));
    // The occupancy follows after the next frame.
    const auto matches = [&] {
        for (int i = 0; i < 4; ++i) {
            if (c.selection()->textOccupied()[i] != text[i] || c.selection()->spriteOccupied()[i] != sprites[i])
                return false;
        }
        return true;
    };
    // In rows that expect no flags this can be true before the message has had any effect, so the
    // second check after the extra frame is the one that counts for them.
    QVERIFY(test::waitOnSocket(matches));
    // And it stays so: once every question and answer has crossed, and a
    // later frame has been drawn and has given the selection its flags
    // again.
    QVERIFY(c.flushed());
    QVERIFY(c.settle());
    QVERIFY(test::waitForFrame(c.canvas));
    // repaint() paints before it returns, and running the posted events afterwards delivers what
    // that paint left queued, so the flags are compared after a full second round.
    c.canvas->repaint();
    QVERIFY(test::runPosted());
    QVERIFY(matches());
    // Text rows have no second argument; value(1) then gives an invalid variant, which reads as 0
    // and skips this check.
    if (args.value(1).toInt() == 1 && address.endsWith(QLatin1String("show")))
        QVERIFY(c.state().spriteBoxes.contains(1));
}

void TestShapeCanvasBinding::resets_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("asksAgain");
    QTest::newRow("/config/reset removes the boxes and asks nothing") << "/config/reset" << false;
    QTest::newRow("/assets/presets/reset also asks everything again") << "/assets/presets/reset" << true;
}

void TestShapeCanvasBinding::resets()
{
    QFETCH(QString, address);
    QFETCH(bool, asksAgain);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::sprites));
    // The opening questions have to arrive before the log is cleared further down, or they would
    // be taken for questions asked by the reset.
    QVERIFY(test::waitOnSocket([&] { return !c.on(QStringLiteral("/assets/sprites/count")).isEmpty(); }));
    QVERIFY(c.push(QStringLiteral("/assets/sprites/show"), {1, 2, 0, 10, 10}));
    QVERIFY(!c.state().spriteBoxes.isEmpty());
    QVERIFY(c.flushed());
    c.device.sim.clearReceived();
    QVERIFY(c.push(address, {}));
    QVERIFY(c.state().spriteBoxes.isEmpty());
    QVERIFY(c.flushed());
    QStringList queries = c.queries();
    // flushed() leaves its own marker message in the log, which is no question of the canvas's.
    queries.removeAll(QStringLiteral("/test/flushed"));
    if (!asksAgain) {
        QVERIFY2(queries.isEmpty(), qPrintable(queries.join(' ')));
        return;
    }
    // This list is longer than the one after opening: the shape values are asked for as well, and
    // the warp table comes after them instead of first.
    QStringList shape;
    for (const char* key : {"scale/x", "scale/y", "pos/x", "pos/y", "crop/left", "crop/right", "crop/top",
                            "crop/bottom", "rotation", "warp/key_h", "warp/key_v", "warp/shear_x", "warp/shear_y",
                            "warp/barrel", "warp/lens_x", "warp/lens_y", "warp/mesh/size", "warp/mesh", "warp/field",
                            "warp/famp", "warp/wobble", "warp/breathe", "warp/roam", "warp/lut"})
        shape << QStringLiteral("/send/1/shape/") + QLatin1String(key);
    QCOMPARE(queries, shape + textQueries(QStringLiteral("/send/1")) + QStringList{"/assets/sprites/count"});
}

// The Return page's canvas binds the eight plain shape values under
// "/output" and sends its drags there; none of send 1's values.
void TestShapeCanvasBinding::outputAddresses()
{
    Canvas c;
    QVERIFY(c.open(0, ShapeCanvasMode::transform, {QStringLiteral("output")}));
    // The registry was emptied before the test, so an address found here was registered since this
    // canvas's test began.
    const OscParamMap& params = OscRegistry::instance().allParams();
    for (const char* key : {"scale/x", "scale/y", "pos/x", "pos/y", "crop/left", "crop/right", "crop/top",
                            "crop/bottom"})
        QVERIFY2(params.contains(QStringLiteral("/output/shape/") + QLatin1String(key)), key);
    QVERIFY(!params.contains(QStringLiteral("/output/shape/rotation")));
    QVERIFY(!params.contains(QStringLiteral("/output/shape/warp/lut")));
    QVERIFY(c.push(QStringLiteral("/output/shape/scale/x"), {0.5f}));
    QCOMPARE(c.state().shape.scaleX, 0.5);
    // The drag is given in fractions of the frame so that it does not depend on the window's size.
    // At scale 0.5, moving by 0.15 of the frame's width is expected to change the position by 0.1,
    // from 0.5 to 0.6.
    const QSizeF f = c.frame();
    const QPointF from(0.5 * f.width(), 0.6 * f.height());
    c.drag(from, from + QPointF(0.15 * f.width(), 0));
    QVERIFY(c.flushed());
    const auto got = c.on(QStringLiteral("/output/shape/pos/x"));
    // A drag may send several positions on the way, so the last one is compared. The tolerance
    // takes in the rounding of a 32-bit float.
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.last().typeTags, QStringLiteral("f"));
    QVERIFY2(std::abs(got.last().args[0].toDouble() - 0.6) < 1e-4, qPrintable(got.last().args[0].toString()));
    QVERIFY(c.on(QStringLiteral("/send/1/shape/pos/x")).isEmpty());
}

// Each row repeats what the canvas already holds. The crop row does so only after clamping: the
// test first sends 3.0, then 2.0, and both are held to 0.95.
void TestShapeCanvasBinding::valueDrawnAlreadyPaintsNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("position x 0.5") << "/send/1/shape/pos/x" << QVariantList{0.5f};
    QTest::newRow("scale y 1") << "/send/1/shape/scale/y" << QVariantList{1.0f};
    QTest::newRow("crop left 0") << "/send/1/shape/crop/left" << QVariantList{0.0f};
    QTest::newRow("crop left past the range, held to 0.95 as before") << "/send/1/shape/crop/left"
                                                                       << QVariantList{2.0f};
    QTest::newRow("mesh size 0") << "/send/1/shape/warp/mesh/size" << QVariantList{0};
    QTest::newRow("text 1 position x 100") << "/send/1/text/region/1/pos/x" << QVariantList{100};
    QTest::newRow("a sprite hidden that is not shown") << "/assets/sprites/hide" << QVariantList{1, 2};
}

void TestShapeCanvasBinding::valueDrawnAlreadyPaintsNothing()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    Canvas c;
    QVERIFY(openOnFrameClock(c));
    // Past the range once already: the canvas holds 0.95 from then on.
    if (args.value(0) == QVariant(2.0f))
        QVERIFY(c.push(address, {3.0f}));
    c.clock->advance(kFrame);
    // A paint still owed from that frame lands before the count starts.
    QVERIFY(test::waitForQuietPaints(&c.device.root));
    // Declared as a value and not a reference, so that it keeps the state from before the push.
    const ShapeCanvasState before = c.state();
    test::PaintCount counter(c.canvas);
    QVERIFY(c.push(address, args));
    // No paint is owed, before the frame or after it.
    QVERIFY(test::waitForOwedPaints());
    // Checked on both sides of the frame's end: here for a paint triggered directly by the
    // message, below for one put off until the frame.
    QCOMPARE(counter.paints, 0);
    c.clock->advance(kFrame);
    QVERIFY(test::waitForOwedPaints());
    QCOMPARE(counter.paints, 0);
    QCOMPARE(c.state().shape.cropLeft, before.shape.cropLeft);
}

// The last value in each row is neither the largest nor the smallest, so keeping the newest cannot
// be confused with keeping an extreme: 0.25 among 0.1 to 0.4, and 0.2 between 0.1 and 0.3.
void TestShapeCanvasBinding::valuesInOneFrameDrawnOnce_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QList<float>>("values");
    QTest::newRow("five positions") << "/send/1/shape/pos/x" << QList<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.25f};
    QTest::newRow("three crops") << "/send/1/shape/crop/left" << QList<float>{0.3f, 0.1f, 0.2f};
}

void TestShapeCanvasBinding::valuesInOneFrameDrawnOnce()
{
    QFETCH(QString, address);
    QFETCH(QList<float>, values);
    Canvas c;
    QVERIFY(openOnFrameClock(c));
    test::PaintCount counter(c.canvas);
    // Nothing is drawn before the frame ends, however many values came in
    // it; the canvas holds the newest at once.
    QVERIFY(c.push(address, {0.7f}));
    for (float v : values)
        c.device.sim.push(address, {v});
    QVERIFY(c.settle());
    // Widened from the same float that was sent, so both sides carry the same rounding; a literal
    // 0.2 would differ slightly.
    const double last = values.last();
    // Any address other than position x is read as the left crop, so a row for another value needs
    // a branch here.
    const double held = address.endsWith(QLatin1String("pos/x")) ? c.state().shape.posX : c.state().shape.cropLeft;
    QCOMPARE(held, last);
    // No paint is owed before the frame ends.
    QVERIFY(test::waitForOwedPaints());
    QCOMPARE(counter.paints, 0);
    // With the frame's end the canvas draws what it holds then, once, and
    // only the picture.
    c.clock->advance(kFrame);
    // The window's update runs on real time, so the paint is waited for. The second comparison,
    // after owed paints have landed, shows that it was not followed by another.
    QTRY_COMPARE(counter.paints, 1);
    QVERIFY(test::waitForOwedPaints());
    QCOMPARE(counter.paints, 1);
    // A frame with nothing new owes no paint.
    c.clock->advance(kFrame);
    QVERIFY(test::waitForOwedPaints());
    QCOMPARE(counter.paints, 1);
    // A value in a later frame is drawn with that frame, not before.
    QVERIFY(c.push(address, {0.6f}));
    QVERIFY(test::waitForOwedPaints());
    QCOMPARE(counter.paints, 1);
    c.clock->advance(kFrame);
    QTRY_COMPARE(counter.paints, 2);
}

namespace {

// The device pixels of each paint of one widget's region.
class PaintedArea : public QObject {
public:
    // Qt drops an event filter when its object is destroyed, so an instance made for one step
    // records only the paints of that step. The widget must not be null.
    explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
    QList<qint64> pixels;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            qint64 n = 0;
            // The rectangles of a QRegion do not overlap, so adding up their areas counts no pixel
            // twice. A bounding rectangle would overstate a region made of separate pieces. The
            // product is widened to 64 bits first.
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                n += qint64(r.width()) * r.height();
            pixels << n;
        }
        // Returning false passes the event on; returning true would swallow the paint being
        // measured.
        return false;
    }
};

// What the window's back buffer holds of the canvas's picture, but for the
// rows and columns the frame's edges cross part way: the canvas blends them
// over what it drew there last, every paint.
QImage onScreen(QWidget* root, QWidget* picture, const ShapeCanvasState& state)
{
    const QImage all = root->windowHandle()->screen()->grabWindow(root->winId()).toImage();
    // Widget positions and sizes are in logical pixels and the grabbed image is in device pixels,
    // hence the scaling of both the crop rectangle and the frame below.
    const qreal dpr = root->devicePixelRatioF();
    const QRect r(picture->mapTo(root, QPoint(0, 0)) * dpr, picture->size() * dpr);
    QImage shown = all.copy(r);
    QPainter p(&shown);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF frame(state.frameOrigin * dpr, state.frameSize * dpr);
    // Rounding down finds the column an edge passes through: an edge at 12.4 blacks out column 12.
    // Both images being compared get the same lines, so the blended pixels drop out of the
    // comparison.
    for (double x : {frame.left(), frame.right()})
        p.fillRect(QRect(int(std::floor(x)), 0, 1, shown.height()), Qt::black);
    for (double y : {frame.top(), frame.bottom()})
        p.fillRect(QRect(0, int(std::floor(y)), shown.width(), 1), Qt::black);
    return shown;
}

} // namespace

// The crop rows go up and down again, as in 0.2, 0.35, 0.1. A growing crop has to clear what was
// drawn, a shrinking one has to draw what was hidden, and the repainted area must cover both.
void TestShapeCanvasBinding::cropRepaintsItsArea_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QList<float>>("values");
    QTest::addColumn<bool>("partial");
    QTest::newRow("crop left") << "/send/1/shape/crop/left" << QList<float>{0.2f, 0.35f, 0.1f} << true;
    QTest::newRow("crop bottom") << "/send/1/shape/crop/bottom" << QList<float>{0.3f, 0.05f, 0.25f} << true;
    QTest::newRow("position, the whole canvas") << "/send/1/shape/pos/x" << QList<float>{0.4f, 0.55f} << false;
    QTest::newRow("rotation, the whole canvas") << "/send/1/shape/rotation" << QList<float>{200.0f} << false;
}

void TestShapeCanvasBinding::cropRepaintsItsArea()
{
    QFETCH(QString, address);
    QFETCH(QList<float>, values);
    QFETCH(bool, partial);
    Canvas c;
    QVERIFY(openOnFrameClock(c));
    // Scaled past the canvas on the right and cropped on two sides first.
    for (const auto& [at, v] : {std::pair("/send/1/shape/scale/x", 1.2f), std::pair("/send/1/shape/pos/x", 0.6f),
                                std::pair("/send/1/shape/crop/top", 0.1f), std::pair("/send/1/shape/crop/right", 0.2f)})
        c.device.sim.push(QString::fromLatin1(at), {v});
    QVERIFY(c.settle());
    c.clock->advance(kFrame);
    QVERIFY(test::waitForQuietPaints(&c.device.root));
    // The canvas's surface is the drag area, and its child is the widget that paints. The cast is
    // unchecked, so this line has to change if the surface ever becomes another type.
    QWidget* picture = static_cast<DragArea*>(c.canvas->surface())->child();
    const qint64 whole = qint64(picture->width()) * picture->height();
    for (float v : values) {
        PaintedArea painted(picture);
        QVERIFY(c.push(address, {v}));
        c.clock->advance(kFrame);
        QTRY_COMPARE(painted.pixels.size(), 1);
        QVERIFY(test::waitForQuietPaints(&c.device.root));
        // A second paint would make the first one's area meaningless as a measure, so exactly one
        // is required before the area is looked at.
        QCOMPARE(painted.pixels.size(), 1);
        if (partial)
            QVERIFY2(painted.pixels[0] < whole * 3 / 4, qPrintable(QString::number(painted.pixels[0])));
        else
            QCOMPARE(painted.pixels[0], whole);
        // What the repaint left on screen is what a whole repaint draws.
        const QImage shown = onScreen(&c.device.root, picture, c.state());
        // The forced repaint covers the whole widget and is recorded by the filter too, so it has
        // to come after the counts. If the partial paint left stale pixels outside its area, the
        // two grabs differ.
        picture->repaint();
        QCOMPARE(shown, onScreen(&c.device.root, picture, c.state()));
    }
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(TestShapeCanvasBinding)
#include "tst_shape_canvas_binding.moc"

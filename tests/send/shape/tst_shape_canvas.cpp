// The shape canvas's pointer handling against the device simulator over UDP
// on loopback: every handle drag, drags off the handles, the warp button's
// menu, the hit order, the text drag's throttle (on a fake clock), the text
// and sprite drags and their limits, taps and the header of each mode.
#include "app/send/shape/canvas_tool_chip.h"
#include "app/send/shape/shape_gestures.h"
#include "app/send/shape/warp_tool_button.h"
#include "tests/support/pointer_input.h"

#include <QApplication>
#include "tests/send/shape/shape_canvas_fixture.h"

#include <chrono>
#include <cmath>

using namespace velto;
using namespace std::chrono_literals;
using velto::test::Canvas;

// Plays pointer input on a shape canvas and checks its state, the shared selection and the
// messages that reach the device simulator. hitOrder alone works without a canvas: it fills in a
// state by hand and asks hitHandle directly. The other tests open a Canvas first, push device
// values where the scene needs them and take their pointer positions from the canvas's own
// geometry or widgets. Geometry is in frame pixels, and the fixture adds the frame's origin to
// reach surface coordinates. Messages are read only after flushed(), because they cross a UDP
// link.
class TestShapeCanvas : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void handleDrags_data();
    void handleDrags();
    void offHandleDrag_data();
    void offHandleDrag();
    void warpButton_data();
    void warpButton();
    void hitOrder_data();
    void hitOrder();
    void textDragThrottle();
    void overlayDragLimits_data();
    void overlayDragLimits();
    void spriteDrag_data();
    void spriteDrag();
    void tapSelects();
    void header_data();
    void header();
    void toolsFollowU_data();
    void toolsFollowU();
    void hover_data();
    void hover();
};

void TestShapeCanvas::handleDrags_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QPointF>("to");  // as fractions of the frame, or raster pixels from the handle
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QVariantList>("values");
    // The target is level with the frame's centre, so the angle is an exact quarter turn and does
    // not depend on the frame's aspect ratio.
    QTest::newRow("rot to the right of the centre: 90") << "rot" << QPointF(0.9, 0.5)
                                                        << QStringList{"/send/1/shape/rotation"} << "f"
                                                        << QVariantList{90.0};
    QTest::newRow("e0 to a tenth down crops the top") << "e0" << QPointF(0.5, 0.1)
                                                      << QStringList{"/send/1/shape/crop/top"} << "f"
                                                      << QVariantList{0.1};
    // Each crop is measured inward from its own edge. 0.9 across therefore gives 1 - 0.9 = 0.1 for
    // the right, and 0.8 down gives 0.2 for the bottom, while top and left equal the fraction
    // itself.
    QTest::newRow("e1 to 0.9 across crops the right") << "e1" << QPointF(0.9, 0.5)
                                                      << QStringList{"/send/1/shape/crop/right"} << "f"
                                                      << QVariantList{0.1};
    QTest::newRow("e2 to 0.8 down crops the bottom") << "e2" << QPointF(0.5, 0.8)
                                                     << QStringList{"/send/1/shape/crop/bottom"} << "f"
                                                     << QVariantList{0.2};
    QTest::newRow("e3 to a quarter across crops the left") << "e3" << QPointF(0.25, 0.5)
                                                           << QStringList{"/send/1/shape/crop/left"} << "f"
                                                           << QVariantList{0.25};
    // The corner starts 0.5 of the frame from the centre on each axis and ends 0.25 from it, so
    // both scales become 0.25 / 0.5 = 0.5.
    QTest::newRow("s2 to three quarters scales to half")
        << "s2" << QPointF(0.75, 0.75) << QStringList{"/send/1/shape/scale/x", "/send/1/shape/scale/y"} << "f"
        << QVariantList{0.5, 0.5};
    // -50.6 must become -51: rounding goes to the nearest integer, where cutting off the fraction
    // would give -50.
    QTest::newRow("lens by 100.4, -50.6 raster px goes out rounded")
        << "lens" << QPointF(100.4, -50.6) << QStringList{"/send/1/shape/warp/lens_x", "/send/1/shape/warp/lens_y"}
        << "i" << QVariantList{100, -51};
    // Mesh points are numbered row by row, so on a mesh four wide point 5 has column 5 % 4 = 1 and
    // row 5 / 4 = 1. The offset follows in raster pixels.
    QTest::newRow("w5 on a 4 x 4 mesh: column 1, row 1") << "w5" << QPointF(10, -20)
                                                        << QStringList{"/send/1/shape/warp/mesh/point"} << "iiii"
                                                        << QVariantList{1, 1, 10, -20};
}

void TestShapeCanvas::handleDrags()
{
    QFETCH(QString, handle);
    QFETCH(QPointF, to);
    QFETCH(QStringList, addresses);
    QFETCH(QString, tags);
    QFETCH(QVariantList, values);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    const QSizeF f = c.frame();
    if (handle.startsWith(QLatin1Char('w'))) {
        // The warp button's press picks the tool and a 4 × 4 mesh.
        WarpToolButton* warp = c.canvas->warpButton();
        test::tap(warp, QPointF(warp->width() / 2.0, warp->height() / 2.0));
        QCOMPARE(c.state().meshSize, 4);
    }
    // Taken after the warp tap so that it includes the new mesh. It is a copy, so the start point
    // stays put while the drag changes the state.
    const ShapeGeo geo = c.state().geo();
    QPointF from;
    // Read as fractions of the frame, which suits the rotation, edge and corner rows. The lens and
    // mesh branch below replaces it.
    QPointF target(to.x() * f.width(), to.y() * f.height());
    if (handle == QLatin1String("rot")) {
        from = geo.rotHandle;
    } else if (handle.startsWith(QLatin1Char('e'))) {
        // The edge midpoints run clockwise from the top: e0 top, e1 right, e2 bottom, e3 left.
        // Corners are numbered the same way round, with s1 at the top right and s2 at the bottom
        // right.
        from = geo.edgeMids[handle.mid(1).toInt()];
    } else if (handle.startsWith(QLatin1Char('s'))) {
        from = geo.quad[handle.mid(1).toInt()];
    } else {
        from = handle == QLatin1String("lens") ? geo.lensCenter : geo.mesh[5];
        // These rows give an offset in raster pixels, scaled here from 1920 × 1080 to the frame.
        // On a frame 800 px wide, 100.4 raster pixels are about 41.8 frame pixels.
        target = from + QPointF(to.x() / 1920 * f.width(), to.y() / 1080 * f.height());
    }
    // Handles can lie within reach of each other, so this confirms that the press will grab the
    // intended one before any message is judged.
    QCOMPARE(hitHandle(c.state(), from), handle);
    c.drag(from, target);
    QVERIFY(c.flushed());
    for (int i = 0; i < addresses.size(); ++i) {
        const auto got = c.on(addresses[i]);
        QVERIFY2(!got.isEmpty(), qPrintable(addresses[i]));
        // The drag passes through a point 25 px right and down of the start, which may send values
        // of its own. Only the last message belongs to the target.
        const sim::SimMessage& last = got.last();
        if (tags == QLatin1String("f")) {
            QCOMPARE(last.typeTags, QStringLiteral("f"));
            // The tolerance covers float32 rounding and the conversion from pixels to fractions.
            QVERIFY2(std::abs(last.args[0].toDouble() - values[i].toDouble()) < 1e-4,
                     qPrintable(last.args[0].toString()));
        } else if (tags == QLatin1String("i")) {
            QCOMPARE(last.typeTags, QStringLiteral("i"));
            QCOMPARE(last.args[0].toInt(), values[i].toInt());
        } else {
            // A mesh point goes out as one message with four arguments, so the full list is
            // compared, unlike the rows with one value per address.
            QCOMPARE(last.typeTags, tags);
            QCOMPARE(last.args, values);
        }
    }
    // The release must let go of the handle, or the state would still name a handle as being
    // dragged.
    QVERIFY(c.state().activeHandle.isEmpty());
}

void TestShapeCanvas::offHandleDrag_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("moves");
    QTest::newRow("with Move, a drag outside the shape moves it") << "move" << true;
    QTest::newRow("with Warp, it does nothing") << "warp" << false;
}

void TestShapeCanvas::offHandleDrag()
{
    QFETCH(QString, tool);
    QFETCH(bool, moves);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    // Scaled to 0.4, the centred shape spans 0.3 to 0.7 of the frame on each axis, which leaves
    // room to press outside it.
    QVERIFY(c.push(QStringLiteral("/send/1/shape/scale/x"), {0.4f}));
    QVERIFY(c.push(QStringLiteral("/send/1/shape/scale/y"), {0.4f}));
    if (tool == QLatin1String("warp")) {
        WarpToolButton* warp = c.canvas->warpButton();
        test::tap(warp, QPointF(warp->width() / 2.0, warp->height() / 2.0));
    }
    const QSizeF f = c.frame();
    // 50 px left of the shape, dragged a fifth of the centre's travel (the
    // frame plus the shape: 1.4 frame widths).
    const QPointF from(0.3 * f.width() - 50, 0.5 * f.height());
    // Position 0 to 1 covers 1.4 frame widths, so this travel of 0.28 widths adds 0.28 / 1.4 = 0.2
    // to the centred 0.5 and gives the 0.7 expected below. The start must stay out of reach of the
    // handles, or the drag would take one of them instead.
    c.drag(from, from + QPointF(0.2 * f.width() * 1.4, 0));
    // The Warp row expects silence, and an empty list proves that only once everything queued
    // earlier has reached the simulator.
    QVERIFY(c.flushed());
    const auto got = c.on(QStringLiteral("/send/1/shape/pos/x"));
    QCOMPARE(!got.isEmpty(), moves);
    if (moves)
        QVERIFY2(std::abs(got.last().args[0].toDouble() - 0.7) < 1e-4, qPrintable(got.last().args[0].toString()));
}

void TestShapeCanvas::warpButton_data()
{
    // A mesh size of 0 means that none is pushed before the press. `sent` lists the sizes the
    // gesture asks for, in order.
    QTest::addColumn<int>("meshSize");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QVariantList>("sent");
    QTest::addColumn<int>("finalSize");
    QTest::newRow("a tap without a mesh selects the tool and a 4 x 4 mesh") << 0 << "button" << QVariantList{4} << 4;
    QTest::newRow("a tap with a 6 x 6 mesh only selects the tool") << 6 << "button" << QVariantList{} << 6;
    // Without a mesh the press alone already asks for 4, and the release over the menu then asks
    // for 8. In the next row a mesh exists, so only the release sends a size.
    QTest::newRow("released over the last row: 8 x 8") << 0 << "last row" << QVariantList{4, 8} << 8;
    QTest::newRow("released over the first row: 2 x 2") << 6 << "first row" << QVariantList{2} << 2;
    // A release outside the menu does not undo the press: the 4 × 4 mesh it created stays.
    QTest::newRow("released 20 px right of the menu chooses nothing") << 0 << "right of menu" << QVariantList{4}
                                                                      << 4;
}

void TestShapeCanvas::warpButton()
{
    QFETCH(int, meshSize);
    QFETCH(QString, release);
    QFETCH(QVariantList, sent);
    QFETCH(int, finalSize);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    if (meshSize > 0)
        QVERIFY(c.push(QStringLiteral("/send/1/shape/warp/mesh/size"), {meshSize}));
    // All offsets are zero. Choosing a size must leave the points like this, which is checked
    // after the release.
    MeshPoints bent{};
    WarpToolButton* warp = c.canvas->warpButton();
    QVERIFY(warp);
    const QPointF centre(warp->width() / 2.0, warp->height() / 2.0);
    // The press alone opens the menu and selects the tool. Choosing a size is part of the same
    // gesture and happens at the release.
    test::press(warp, centre);
    QVERIFY(warp->isMenuOpen());
    QCOMPARE(c.state().tool, QStringLiteral("warp"));
    // The "button" rows keep this point and so release where they pressed.
    QPointF at = centre;
    // The menu's rectangle is in window coordinates. The move and the release go to the button
    // that took the press, even when the pointer is over the menu, so the points are mapped back
    // into the button. 8 px inside the top or bottom edge falls in the first or last row.
    const QRect menu = warp->menuRect();
    QWidget* top = warp->window();
    if (release == QLatin1String("last row"))
        at = warp->mapFrom(top, QPointF(menu.center().x(), menu.bottom() - 8));
    else if (release == QLatin1String("first row"))
        at = warp->mapFrom(top, QPointF(menu.center().x(), menu.top() + 8));
    else if (release == QLatin1String("right of menu"))
        at = warp->mapFrom(top, QPointF(menu.right() + 20, menu.center().y()));
    test::sendMouse(warp, QEvent::MouseMove, at);
    test::release(warp, at);
    QVERIFY(!warp->isMenuOpen());
    QCOMPARE(c.state().tool, QStringLiteral("warp"));
    QCOMPARE(c.state().meshSize, finalSize);
    QCOMPARE(c.state().meshPoints, bent);
    QVERIFY(c.flushed());
    QVariantList got;
    for (const sim::SimMessage& m : c.on(QStringLiteral("/send/1/shape/warp/mesh/size"))) {
        QCOMPARE(m.typeTags, QStringLiteral("i"));
        got << m.args[0];
    }
    // The link may join two sizes sent within one flush; the last one counts.
    if (!sent.isEmpty()) {
        QVERIFY(!got.isEmpty());
        QCOMPARE(got.last(), sent.last());
    } else {
        // The mesh was already there, so selecting the tool must not send its size again.
        QVERIFY(got.isEmpty());
    }
    // The Move button takes the tool back.
    test::tap(c.canvas->moveButton(), QPointF(4, 4));
    QCOMPARE(c.state().tool, QStringLiteral("move"));
}

void TestShapeCanvas::hitOrder_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<double>("frameWidth");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QString>("handle");
    QTest::newRow("rot wins over a corner in reach") << 1 << "move" << 400.0 << "rot" << QPointF(0, 0) << "rot";
    // The middle of a 3 × 3 mesh is point 1 × 3 + 1 = 4, and it lies exactly on the lens, so only
    // the order of the tests decides.
    QTest::newRow("a mesh point wins over the lens") << 1 << "warp" << 400.0 << "lens" << QPointF(0, 0) << "w4";
    QTest::newRow("the lens wins over an edge") << 1 << "move" << 400.0 << "lens" << QPointF(0, 0) << "lens";
    QTest::newRow("on send 2 the lens spot is nothing") << 2 << "move" << 400.0 << "lens" << QPointF(0, 0) << "";
    // The same point gives "rot" on send 1. On send 2 the rotation handle does not take part, so
    // the corner beneath it is found.
    QTest::newRow("on send 2 the same spot is the corner") << 2 << "move" << 400.0 << "rot" << QPointF(0, 0) << "s1";
    // The reach is 3 % of the frame's width but at least 14 px. At 400 px, 3 % would be 12, so 14
    // applies, and the two limits meet at 14 / 0.03 = 466.67 px.
    QTest::newRow("radius 14 below 466.67 px: 13.9 away hits") << 2 << "move" << 400.0 << "s1"
                                                               << QPointF(-13.9, 0) << "s1";
    // The limit itself is outside: a distance of exactly 14 no longer hits.
    QTest::newRow("radius 14 below 466.67 px: 14 away misses") << 2 << "move" << 400.0 << "s1" << QPointF(-14, 0)
                                                               << "";
    // Here 3 % is 30 px, so a point 29.9 px away hits although it is far beyond the minimum of 14.
    QTest::newRow("3 % of 1000 px: 29.9 away hits") << 2 << "move" << 1000.0 << "s1" << QPointF(-29.9, 0) << "s1";
}

// The mesh is 3 × 3 with its middle point on the lens. For the rotation
// rows, keystone and shear put the top-right corner on the rotation handle.
void TestShapeCanvas::hitOrder()
{
    QFETCH(int, send);
    QFETCH(QString, tool);
    QFETCH(double, frameWidth);
    QFETCH(QString, at);
    QFETCH(QPointF, offset);
    QFETCH(QString, handle);
    ShapeCanvasState s;
    s.send = send;
    s.tool = tool;
    // The frame keeps the 16:9 shape of the raster, so a width of 400 gives a height of 225.
    s.frameSize = QSizeF(frameWidth, frameWidth * 9 / 16);
    s.meshSize = send == 1 ? 3 : 0;
    if (at == QLatin1String("rot")) {
        s.shape.keyH = 960;
        // Converts -26 frame pixels to raster pixels, the unit of the shear. With a frame 225 px
        // high that is -26 / 225 × 1080 = -124.8.
        s.shape.shearY = -26.0 / s.frameSize.height() * 1080;
    }
    const ShapeGeo g = s.geo();
    const QPointF base = at == QLatin1String("rot") ? g.rotHandle : at == QLatin1String("lens") ? g.lensCenter : g.quad[1];
    // Guards the setup: if the corner were not within a pixel of the rotation handle, the row
    // would say nothing about which of the two wins.
    if (at == QLatin1String("rot"))
        QVERIFY(std::hypot(base.x() - g.quad[1].x(), base.y() - g.quad[1].y()) < 1);
    QCOMPARE(hitHandle(s, base + offset), handle);
}

// Moves every 10 ms for 100 ms: three positions on the way, and the last
// one at the release.
void TestShapeCanvas::textDragThrottle()
{
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::text));
    // The text comes first because the drag needs a region that has something to show. The
    // position then puts it at the middle of the raster.
    QVERIFY(c.push(QStringLiteral("/send/1/text/region/2/string"), {"Hello"}));
    QVERIFY(c.push(QStringLiteral("/send/1/text/region/2/pos/x"), {960}));
    QVERIFY(c.push(QStringLiteral("/send/1/text/region/2/pos/y"), {540}));
    // Counts changes of the position in the local registry. Messages at the simulator would not
    // do, since the link may join values sent close together.
    int echoes = 0;
    const OscListener count([&echoes](const OscArgs&) { ++echoes; });
    // Registered after the pushes above, so that the values they deliver are not counted.
    OscRegistry::instance().registerListener(QStringLiteral("/send/1/text/region/2/pos/x"), count);

    const QSizeF f = c.frame();
    // Regions are numbered from 1 in addresses and in the selection but from 0 here, so region 2
    // is index 1.
    const QPointF from = c.state().textRect(1).center();
    QWidget* s = c.canvas->surface();
    test::press(s, c.local(from));
    QPointF at = from;
    for (int step = 1; step <= 10; ++step) {
        // Time moves only through this call, so the number of updates depends on the steps and not
        // on the speed of the machine.
        c.clock->advance(10ms);
        // The first move is already 25 px from the press and the last is 20 + 5 × 10 = 70 px from
        // it.
        at = from + QPointF(20 + 5 * step, 0);
        test::sendMouse(s, QEvent::MouseMove, c.local(at));
    }
    QCOMPARE(echoes, 3);
    test::release(s, c.local(at));
    // The release adds exactly one update, so the end position goes out even when the throttle
    // held back the last moves.
    QCOMPARE(echoes, 4);
    // The listener and the counter it refers to are locals, while the registry lives on, so the
    // listener is taken out before they go.
    OscRegistry::instance().unregisterListener(QStringLiteral("/send/1/text/region/2/pos/x"), count);

    QVERIFY(c.flushed());
    // The last move's 70 frame pixels in raster units. On a frame 800 px wide that would be 960 +
    // 168 = 1128.
    const int x = int(std::lround(960 + 70 / f.width() * 1920));
    const auto sentX = c.on(QStringLiteral("/send/1/text/region/2/pos/x"));
    QVERIFY(!sentX.isEmpty());
    QCOMPARE(sentX.last().typeTags, QStringLiteral("i"));
    QCOMPARE(sentX.last().args[0].toInt(), x);
    // The drag was purely horizontal, so y must still be the pushed 540.
    QCOMPARE(c.on(QStringLiteral("/send/1/text/region/2/pos/y")).last().args[0].toInt(), 540);
    QCOMPARE(c.selection()->sel(), ShapeSel::text);
    QCOMPARE(c.selection()->index(), 2);
}

void TestShapeCanvas::overlayDragLimits_data()
{
    QTest::addColumn<ShapeCanvasMode>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("limitX");
    QTest::newRow("a text region stops at 3840") << ShapeCanvasMode::text << "/send/1/text/region/1/pos/x" << 3840;
    QTest::newRow("a sprite stops at 1920") << ShapeCanvasMode::sprites << "/assets/sprites/move" << 1920;
}

void TestShapeCanvas::overlayDragLimits()
{
    QFETCH(ShapeCanvasMode, mode);
    QFETCH(QString, address);
    QFETCH(int, limitX);
    Canvas c;
    QVERIFY(c.open(1, mode));
    // Text and sprite are set up in both rows, and the mode decides which of them the drag takes
    // hold of.
    QVERIFY(c.push(QStringLiteral("/send/1/text/region/1/string"), {"Far"}));
    QVERIFY(c.push(QStringLiteral("/assets/sprites/show"), {1, 2, 0, 100, 100}));
    const QRectF box = mode == ShapeCanvasMode::text ? c.state().textRect(0)
                                                      : c.state().spriteRect(*c.state().spriteBoxes.find(2));
    // Five frame widths are 9600 raster pixels, far beyond either limit, so the value sent is the
    // limit itself.
    c.drag(box.center(), box.center() + QPointF(5 * c.frame().width(), 0));
    QVERIFY(c.flushed());
    const auto got = c.on(address);
    QVERIFY(!got.isEmpty());
    // A text position has x as its only argument, while a sprite move carries the send and the
    // sprite before it, which puts x at index 2.
    QCOMPARE(got.last().args[mode == ShapeCanvasMode::text ? 0 : 2].toInt(), limitX);
}

void TestShapeCanvas::spriteDrag_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<int>("overlaySend");
    QTest::newRow("send 1") << 1 << QStringList{"send/1"} << 1;
    QTest::newRow("send 2") << 2 << QStringList{"send/2"} << 2;
    // The output canvas is opened with send 0, yet it shows and moves the boxes of send 1, so its
    // messages must carry 1.
    QTest::newRow("the output moves send 1's sprites") << 0 << QStringList{"output"} << 1;
}

void TestShapeCanvas::spriteDrag()
{
    QFETCH(int, send);
    QFETCH(QStringList, segments);
    QFETCH(int, overlaySend);
    Canvas c;
    QVERIFY(c.open(send, ShapeCanvasMode::sprites, segments));
    // Shown on another send first: not this canvas's.
    QVERIFY(c.push(QStringLiteral("/assets/sprites/show"), {overlaySend + 1, 3, 4, 0, 0}));
    // push() returns only after a later marker has been handled, so the missing box means the
    // message was ignored and not merely late.
    QVERIFY(c.state().spriteBoxes.isEmpty());
    QVERIFY(c.push(QStringLiteral("/assets/sprites/show"), {overlaySend, 3, 7, 100, 200}));
    QVERIFY(c.state().spriteBoxes.contains(3));
    const QSizeF f = c.frame();
    const QPointF from = c.state().spriteRect(*c.state().spriteBoxes.find(3)).center();
    // A tenth of 1920 is 192 and a fifth of 1080 is 216, so the box goes from 100, 200 to 292,
    // 416.
    c.drag(from, from + QPointF(0.1 * f.width(), 0.2 * f.height()));
    QVERIFY(c.flushed());
    const auto got = c.on(QStringLiteral("/assets/sprites/move"));
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.last().typeTags, QStringLiteral("iiii"));
    QCOMPARE(got.last().args, (QVariantList{overlaySend, 3, 292, 416}));
    // The echo rounds the box.
    QCOMPARE(c.state().spriteBoxes.find(3)->x, 292.0);
    // Dragging also selects: no separate tap is needed for the sprite to become the current item.
    QCOMPARE(c.selection()->sel(), ShapeSel::sprite);
    QCOMPARE(c.selection()->index(), 3);

    // A move with a text argument is ignored; a hide removes the box.
    QVERIFY(c.push(QStringLiteral("/assets/sprites/move"), {overlaySend, 3, "x", 0}));
    // The valid y in that message must not be taken alone; x still holds the value from the drag.
    QCOMPARE(c.state().spriteBoxes.find(3)->x, 292.0);
    QVERIFY(c.push(QStringLiteral("/assets/sprites/hide"), {overlaySend, 3}));
    QVERIFY(!c.state().spriteBoxes.contains(3));
}

void TestShapeCanvas::tapSelects()
{
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    QVERIFY(c.push(QStringLiteral("/send/1/text/region/4/string"), {"Over"}));
    QVERIFY(c.push(QStringLiteral("/send/1/text/region/4/pos/x"), {300}));
    QVERIFY(c.push(QStringLiteral("/send/1/text/region/4/pos/y"), {300}));
    // Placed at the same raster position as the text, so that both boxes cover the point tapped
    // below.
    QVERIFY(c.push(QStringLiteral("/assets/sprites/show"), {1, 2, 0, 300, 300}));
    // Kept as a copy, so the same point can be tapped again once the sprite is gone.
    const QRectF text = c.state().textRect(3);
    c.tap(text.topLeft() + QPointF(2, 2));
    // Where the two overlap, the sprite wins over the text.
    QCOMPARE(c.selection()->sel(), ShapeSel::sprite);
    QCOMPARE(c.selection()->index(), 2);
    // Below the sprite box, only the text is hit... none here: nothing changes.
    c.tap(QPointF(c.frame().width() - 5, c.frame().height() - 5));
    QCOMPARE(c.selection()->sel(), ShapeSel::sprite);
    QVERIFY(c.push(QStringLiteral("/assets/sprites/hide"), {1, 2}));
    c.tap(text.topLeft() + QPointF(2, 2));
    // The same tap now reaches the text, so it was the sprite's box that hid it before.
    QCOMPARE(c.selection()->sel(), ShapeSel::text);
    QCOMPARE(c.selection()->index(), 4);
}

void TestShapeCanvas::header_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<ShapeCanvasMode>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("warp");
    QTest::addColumn<QString>("hint");
    QTest::newRow("send 1 transform: Move and Warp") << 1 << ShapeCanvasMode::transform << "TRANSFORM" << true << "";
    QTest::newRow("send 2 transform: Move only") << 2 << ShapeCanvasMode::transform << "TRANSFORM" << false << "";
    QTest::newRow("text") << 1 << ShapeCanvasMode::text << "TEXT" << false << "drag to position";
    QTest::newRow("sprites without boxes") << 3 << ShapeCanvasMode::sprites << "SPRITES" << false
                                           << "no sprites shown";
    QTest::newRow("colour field") << 1 << ShapeCanvasMode::colorField << "COLOR FIELD" << false << "";
}

void TestShapeCanvas::header()
{
    QFETCH(int, send);
    QFETCH(ShapeCanvasMode, mode);
    QFETCH(QString, title);
    QFETCH(bool, warp);
    QFETCH(QString, hint);
    Canvas c;
    QVERIFY(c.open(send, mode, {QStringLiteral("send/%1").arg(send)}));
    QCOMPARE(c.canvas->title(), title);
    QCOMPARE(c.canvas->overlayHint(), hint);
    // isVisible() is true only when the whole chain of parents is shown, which open() has waited
    // for.
    QCOMPARE(c.canvas->moveButton()->isVisible(), mode == ShapeCanvasMode::transform);
    // The button pointer is tested before use, so a canvas without a warp button counts as not
    // showing one.
    QCOMPARE(c.canvas->warpButton() && c.canvas->warpButton()->isVisible(), warp);
}

void TestShapeCanvas::toolsFollowU_data()
{
    // The fixture starts at a width of 1200, so the two rows lie on either side of it.
    QTest::addColumn<int>("pageWidth");
    QTest::newRow("a wider page: larger tools") << 1920;
    QTest::newRow("a narrower page: smaller tools") << 800;
}

// The tools' sizes follow u after the canvas has placed them for it: each
// tool keeps its own width, the last one at the header's right end.
void TestShapeCanvas::toolsFollowU()
{
    QFETCH(int, pageWidth);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::transform));
    QWidget* move = c.canvas->moveButton();
    QWidget* warp = c.canvas->warpButton();
    // The header is two levels above the button. mapTo() needs a real ancestor, so a change in
    // that nesting must be followed here.
    QWidget* header = move->parentWidget()->parentWidget();
    // Holds when both tools have their preferred width, Move ends before Warp begins, and Warp
    // ends exactly at the header's right edge.
    const auto placed = [&] {
        const int moveLeft = move->mapTo(header, QPoint(0, 0)).x();
        const int warpLeft = warp->mapTo(header, QPoint(0, 0)).x();
        return move->width() == move->sizeHint().width() && warp->width() == warp->sizeHint().width()
               && moveLeft + move->width() <= warpLeft && warpLeft + warp->width() == header->width();
    };
    QVERIFY(placed());
    const int before = warp->sizeHint().width();

    // Only the grid tokens change and the window keeps its size, so no resize helps the tools into
    // their new places.
    c.device.page->setTokens(GridTokens(pageWidth));
    // The preferred width must change at once, and this also shows that the row really tests a
    // different size. Placement may follow on a later pass of the event loop, hence the retry
    // after it.
    QVERIFY(warp->sizeHint().width() != before);
    QTRY_VERIFY(placed());
}

void TestShapeCanvas::hover_data()
{
    QTest::addColumn<ShapeCanvasMode>("mode");
    QTest::addColumn<QString>("handle");
    QTest::newRow("transform: the corner under the pointer") << ShapeCanvasMode::transform << "s1";
    QTest::newRow("text: no handle is highlighted") << ShapeCanvasMode::text << "";
}

// A pointer moving without a button highlights the handle under it, and
// the place stays after it moves off the canvas.
void TestShapeCanvas::hover()
{
    QFETCH(ShapeCanvasMode, mode);
    QFETCH(QString, handle);
    Canvas c;
    QVERIFY(c.open(1, mode));
    QWidget* s = c.canvas->surface();
    // 3 px left of and below the top-right corner, well within the smallest reach of 14 px. Text
    // mode gets the same point, so only the mode can make the results differ.
    const QPointF at = c.local(c.state().geo().quad[1] + QPointF(-3, 3));
    test::hover(s, at);
    QCOMPARE(c.canvas->hoverHandle(), handle);
    // The pointer's place is recorded in both modes, even where no handle is highlighted.
    QVERIFY(c.state().hoverPos.has_value());
}

QTEST_MAIN(TestShapeCanvas)
#include "tst_shape_canvas.moc"

// The shape canvas's geometry and painter without a widget: device values
// to drawn points, one drag step of each handle, the 16:9 frame fit, and
// pixel probes of the painted handles.
#include "app/send/shape/shape_canvas_state.h"
#include "app/send/shape/shape_geometry.h"
#include "app/send/shape/shape_painter.h"
#include "tests/support/log_capture.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

using namespace velto;

// Checks the shape canvas's arithmetic and painting by comparing results with values worked out by
// hand. The geometry tests pass a frame size, mesh offsets and shape values to computeGeo and
// compare the points it returns; the drag tests pass one pointer position to applyDrag and compare
// the messages it would send. The pixel tests go through Painted, which paints a state into an
// image and keeps both, so a probe can be placed from the same geometry that was painted. Painting
// comes first there, because paint writes the fitted frame's origin and size into the state that
// the probes then read.
Q_DECLARE_METATYPE(velto::ShapeParams)

namespace {

// The default frame for the geometry tests, in drawn pixels. ShapePainter::kFrame, used in the
// probe rows, is a colour and has nothing to do with this size. Raster values shrink by 800 / 1920
// here, so a keyH of 480 becomes 200.
constexpr QSizeF kFrame(800, 450);
// One raster pixel is one frame pixel here, so offsets read directly.
constexpr QSizeF kRaster(1920, 1080);

// Compares each axis on its own with a strict bound. A NaN coordinate makes the comparison false,
// so such a point is never near anything and fails the check.
bool near(QPointF a, QPointF b, double eps = 1e-6)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

QString text(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

// The largest difference among red, green and blue, so one limit bounds all three channels. Alpha
// is left out: two colours that differ only in alpha have distance 0.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// One state painted once into an image of its own. The state is a copy, so the caller can change
// its original and paint again without touching an earlier result.
struct Painted {
    ShapeCanvasState state;
    QImage image;

    explicit Painted(ShapeCanvasState s, const QString& hover = {}, QSize size = QSize(800, 450))
        : state(std::move(s)), image(size, QImage::Format_ARGB32_Premultiplied)
    {
        QPainter p(&image);
        // The painter works on the member, not on the argument, which has been moved from by now.
        // What paint stores about the frame is therefore still there for at() and for callers.
        ShapePainter(state, hover).paint(p, QSizeF(size));
    }
    // Takes a point in frame coordinates and adds the origin that paint found, which matters when
    // the frame has bands beside or above it. The point must land inside the image.
    QRgb at(QPointF framePoint) const
    {
        const QPointF c = framePoint + state.frameOrigin;
        // Rounds down to the pixel that contains the point: 200.5 reads pixel 200. A plain cast
        // would instead pull a value such as -0.5 into pixel 0.
        return image.pixel(int(std::floor(c.x())), int(std::floor(c.y())));
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and calls the slot with the same name plus
// _data first to fetch the rows. Renaming a test without its _data slot cuts it off from them.
class TestShapeGeometry : public QObject {
    Q_OBJECT
private slots:
    void initialShapeIsTheFrame();
    void placement_data();
    void placement();
    void hostileValuesStayInReach_data();
    void hostileValuesStayInReach();
    void mesh_data();
    void mesh();
    void drags_data();
    void drags();
    void meshDragEnds_data();
    void meshDragEnds();
    void frameFit_data();
    void frameFit();
    void handleProbes_data();
    void handleProbes();
    void textAndSpriteBoxes();
};

void TestShapeGeometry::initialShapeIsTheFrame()
{
    const ShapeGeo g = computeGeo(kFrame, MeshPoints{}, 0, ShapeParams{});
    QVERIFY(near(g.center, {400, 225}));
    // The corner order that the other tests index by: top-left, top-right, bottom-right,
    // bottom-left. With nothing cropped, the crop corners coincide with the shape's.
    const Quad corners{QPointF(0, 0), QPointF(800, 0), QPointF(800, 450), QPointF(0, 450)};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(near(g.quad[i], corners[i]), qPrintable(text(g.quad[i])));
        QVERIFY(near(g.crop[i], corners[i]));
    }
    // The rotation handle stands 26 pixels above the middle of the top edge, so on an untouched
    // shape it lies outside the frame, at a negative y.
    QVERIFY2(near(g.rotHandle, {400, -26}), qPrintable(text(g.rotHandle)));
    QVERIFY(near(g.edgeMids[1], {800, 225}));
    QVERIFY(near(g.lensCenter, g.center));
    QVERIFY(g.mesh.isEmpty());
}

void TestShapeGeometry::hostileValuesStayInReach_data()
{
    QTest::addColumn<ShapeParams>("shape");
    QTest::addColumn<double>("meshOffset");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    // Changes a single field through a member pointer and leaves the rest at their defaults, so a
    // failing row points to one value.
    const auto with = [](double ShapeParams::*field, double v) {
        ShapeParams s;
        s.*field = v;
        return s;
    };
    QTest::newRow("rotation 1e308") << with(&ShapeParams::rotation, 1e308) << 0.0;
    QTest::newRow("rotation -1e308") << with(&ShapeParams::rotation, -1e308) << 0.0;
    QTest::newRow("rotation NaN") << with(&ShapeParams::rotation, nan) << 0.0;
    QTest::newRow("rotation infinite") << with(&ShapeParams::rotation, inf) << 0.0;
    QTest::newRow("scale NaN") << with(&ShapeParams::scaleX, nan) << 0.0;
    QTest::newRow("position double max") << with(&ShapeParams::posX, max) << 0.0;
    QTest::newRow("position double lowest") << with(&ShapeParams::posY, -max) << 0.0;
    QTest::newRow("crop double max") << with(&ShapeParams::cropLeft, max) << 0.0;
    QTest::newRow("crop NaN") << with(&ShapeParams::cropBottom, nan) << 0.0;
    QTest::newRow("keystone double max") << with(&ShapeParams::keyH, max) << 0.0;
    QTest::newRow("shear double lowest") << with(&ShapeParams::shearY, -max) << 0.0;
    QTest::newRow("lens infinite") << with(&ShapeParams::lensX, inf) << 0.0;
    // The mesh rows keep a default shape, so only the offsets can push a point out of reach.
    QTest::newRow("mesh offset double max") << ShapeParams{} << max;
    QTest::newRow("mesh offset NaN") << ShapeParams{} << nan;
}

// Whatever the values, every drawn point is finite and near the frame, so
// no painter derives pixels from an overflowed coordinate.
void TestShapeGeometry::hostileValuesStayInReach()
{
    QFETCH(ShapeParams, shape);
    QFETCH(double, meshOffset);
    MeshPoints points{};
    // Fills every offset, with opposite signs on the two axes, so one row tries both the largest
    // and the lowest value.
    points.fill(QPointF(meshOffset, -meshOffset));
    const ShapeGeo g = computeGeo(kFrame, points, 3, shape);
    // Gathers every kind of point the geometry gives: three single points, four each of corners,
    // crop corners and edge middles, and the nine of a 3 x 3 mesh. A new kind of point in ShapeGeo
    // has to be added here to be covered.
    QList<QPointF> drawn{g.center, g.rotHandle, g.lensCenter};
    for (int i = 0; i < 4; ++i)
        drawn << g.quad[i] << g.crop[i] << g.edgeMids[i];
    drawn << g.mesh;
    QCOMPARE(g.mesh.size(), 9);
    // Scale 4 at the frame's edge and offsets of a raster each way reach
    // about 5 frames out; 20 leaves room and is far inside int.
    const double reach = 20 * kFrame.width();
    for (const QPointF& p : drawn) {
        QVERIFY2(std::isfinite(p.x()) && std::isfinite(p.y()), qPrintable(text(p)));
        QVERIFY2(std::abs(p.x()) < reach && std::abs(p.y()) < reach, qPrintable(text(p)));
    }
    // The angle is not a point, so the loop above does not see it.
    QVERIFY(std::isfinite(g.angle));

    // The painter draws it without a complaint.
    ShapeCanvasState state;
    state.shape = shape;
    state.meshPoints = points;
    state.meshSize = 3;
    // Has to exist before the painting starts, or warnings given while painting would not be
    // collected.
    test::ConsoleCapture console;
    const Painted painted(state);
    QVERIFY(!painted.image.isNull());
    QCOMPARE(console.warnings, QStringList());
}

void TestShapeGeometry::placement_data()
{
    QTest::addColumn<ShapeParams>("shape");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<QPointF>("topLeft");
    QTest::addColumn<QPointF>("topRight");

    ShapeParams s;
    // Position 0 to 1 spans two frame widths with 0.5 in the middle: the centre is 400 + (0 - 0.5)
    // x 1600 = -400, which puts the right edge exactly on the frame's left edge.
    s.posX = 0;
    QTest::newRow("posX 0 puts the shape left of the frame") << s << QPointF(-400, 225) << QPointF(-800, 0)
                                                             << QPointF(0, 0);
    s = {};
    s.posX = 1;
    QTest::newRow("posX 1 puts it right of the frame") << s << QPointF(1200, 225) << QPointF(800, 0)
                                                       << QPointF(1600, 0);
    s = {};
    // The limit shows in the half width: 400 x 0.05 = 20, hence 380 and 420. At the other end 400
    // x 4 = 1600 gives -1200 and 2000.
    s.scaleX = 0;
    QTest::newRow("scale 0 is drawn as 0.05") << s << QPointF(400, 225) << QPointF(380, 0) << QPointF(420, 0);
    s = {};
    s.scaleX = 10;
    QTest::newRow("scale 10 is drawn as 4") << s << QPointF(400, 225) << QPointF(-1200, 0) << QPointF(2000, 0);
    s = {};
    // The value 180 stands upright and the drawn turn is 180 minus the value, clockwise on screen.
    // For 90 the top-left corner's offset (-400, -225) turns into (225, -400), which is (625,
    // -175) from the centre (400, 225).
    s.rotation = 90;
    QTest::newRow("rotation 90 turns a quarter clockwise")
        << s << QPointF(400, 225) << QPointF(625, -175) << QPointF(625, 625);
    s = {};
    s.rotation = 270;
    QTest::newRow("rotation 270 turns a quarter anticlockwise")
        << s << QPointF(400, 225) << QPointF(175, 625) << QPointF(175, -175);
    s = {};
    // Given in raster pixels: 480 / 1920 is a quarter of the width, so the top corners move from 0
    // and 800 to 200 and 600.
    s.keyH = 480;
    QTest::newRow("keyH 480 moves each top corner in by W/4") << s << QPointF(400, 225) << QPointF(200, 0)
                                                              << QPointF(600, 0);
    s = {};
    s.keyV = 270;
    QTest::newRow("keyV 270 moves the top-left corner down by H/4") << s << QPointF(400, 225) << QPointF(0, 112.5)
                                                                    << QPointF(800, 0);
    s = {};
    // 192 / 1920 is a tenth of the width, so both top corners move left by 80 and the top edge
    // keeps its length.
    s.shearX = 192;
    QTest::newRow("shearX moves the top corners left") << s << QPointF(400, 225) << QPointF(-80, 0)
                                                       << QPointF(720, 0);
}

void TestShapeGeometry::placement()
{
    QFETCH(ShapeParams, shape);
    QFETCH(QPointF, center);
    QFETCH(QPointF, topLeft);
    QFETCH(QPointF, topRight);
    const ShapeGeo g = computeGeo(kFrame, MeshPoints{}, 0, shape);
    QVERIFY2(near(g.center, center), qPrintable(text(g.center)));
    QVERIFY2(near(g.quad[0], topLeft, 1e-4), qPrintable(text(g.quad[0])));
    QVERIFY2(near(g.quad[1], topRight, 1e-4), qPrintable(text(g.quad[1])));
}

void TestShapeGeometry::mesh_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("points");
    QTest::newRow("size 0: no mesh") << 0 << 0;
    QTest::newRow("size 1: no mesh") << 1 << 0;
    QTest::newRow("size 4: 16 points") << 4 << 16;
    QTest::newRow("size 9: 81 points") << 9 << 81;
    // The geometry limits too large a size to 9. A drag treats the same size differently and ends,
    // as the meshDragEnds rows show.
    QTest::newRow("size 12 is taken as 9") << 12 << 81;
}

// The mesh spans the cropped shape and reads only the first n² offsets.
void TestShapeGeometry::mesh()
{
    QFETCH(int, size);
    QFETCH(int, points);
    MeshPoints offsets{};
    // Index 1 is row 0, column 1, since the points run along each row first. The offset is in
    // raster pixels and is halved by the shape's scale to 48 and 27.
    offsets[1] = {96, 54};
    offsets[16] = {500, 500};  // past a 4 x 4 mesh: never read there
    ShapeParams s;
    s.scaleX = 0.5;
    s.scaleY = 0.5;
    s.cropLeft = 0.5;
    // Uses the raster as the frame, so no second scaling mixes into the expected numbers. At half
    // scale the shape spans x 480 to 1440, and the left crop of 0.5 moves its start to 960.
    const ShapeGeo g = computeGeo(kRaster, offsets, size, s);
    QCOMPARE(g.mesh.size(), points);
    if (size == 4) {
        // Point 1 sits a third across the cropped shape (x 960 … 1440), moved
        // by the offset scaled to the shape (half the raster).
        QVERIFY2(near(g.mesh[1], {960 + 480.0 / 3 + 48, 270 + 27}, 1e-6), qPrintable(text(g.mesh[1])));
        // The last point has no offset, so it must lie exactly on the cropped area's bottom-right
        // corner.
        QVERIFY(near(g.mesh[15], g.crop[2]));
    }
}

void TestShapeGeometry::drags_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<ShapeParams>("shape");
    QTest::addColumn<QList<ShapeSend>>("sends");

    const ShapeParams s;
    // Two makers, because the argument's type is part of what is checked: a real and a whole
    // number of equal value are different messages. Rotation, position, crop and scale go out as
    // reals, lens and mesh values as whole numbers.
    const auto real = [](const char* key, double v) { return ShapeSend{QString::fromLatin1(key), {v}}; };
    const auto whole = [](const char* key, int v) { return ShapeSend{QString::fromLatin1(key), {v}}; };
    // The centre of the raster-sized frame is (960, 540).
    QTest::newRow("rot straight above the centre: 180")
        << "rot" << QPointF(960, 100) << s << QList<ShapeSend>{real("shape/rotation", 180)};
    QTest::newRow("rot right of the centre: 90")
        << "rot" << QPointF(1500, 540) << s << QList<ShapeSend>{real("shape/rotation", 90)};
    QTest::newRow("rot left of the centre: 270")
        << "rot" << QPointF(10, 540) << s << QList<ShapeSend>{real("shape/rotation", 270)};
    QTest::newRow("rot straight below: 0")
        << "rot" << QPointF(960, 1000) << s << QList<ShapeSend>{real("shape/rotation", 0)};
    // Measured from the press at (1000, 500), with position 0.5 on both axes: 384 / (2 x 1920) =
    // 0.1 is added to x and 216 / (2 x 1080) = 0.1 is taken from y.
    QTest::newRow("body by 384 px right and 216 up")
        << "body" << QPointF(1384, 284) << s
        << QList<ShapeSend>{real("shape/pos/x", 0.6), real("shape/pos/y", 0.4)};
    QTest::newRow("body stops at the position's ends")
        << "body" << QPointF(9000, -9000) << s << QList<ShapeSend>{real("shape/pos/x", 1), real("shape/pos/y", 0)};
    QTest::newRow("e0 crops the top") << "e0" << QPointF(960, 108) << s
                                      << QList<ShapeSend>{real("shape/crop/top", 0.1)};
    // Each edge measures from its own side of the frame: (1920 - 1728) / 1920 = 0.1. For e2 the
    // pointer is so far above that 1580 / 1080 would result, which is held at 0.95.
    QTest::newRow("e1 crops the right") << "e1" << QPointF(1728, 500) << s
                                        << QList<ShapeSend>{real("shape/crop/right", 0.1)};
    QTest::newRow("e2 stops at 0.95") << "e2" << QPointF(960, -500) << s
                                      << QList<ShapeSend>{real("shape/crop/bottom", 0.95)};
    QTest::newRow("e3 stops at 0") << "e3" << QPointF(-100, 500) << s
                                   << QList<ShapeSend>{real("shape/crop/left", 0)};
    QTest::newRow("e4 is no edge") << "e4" << QPointF(100, 100) << s << QList<ShapeSend>{};
    // The pointer is left of and below the centre, yet both scales are positive: distances from
    // the centre count without their sign, 480 / 960 and 270 / 540.
    QTest::newRow("s2 scales from either corner")
        << "s2" << QPointF(960 - 480, 540 + 270) << s
        << QList<ShapeSend>{real("shape/scale/x", 0.5), real("shape/scale/y", 0.5)};
    // The lens is measured from the frame's centre: 970.5 - 960 = 10.5 and 519.5 - 540 = -20.5.
    // Halves go away from zero; the 2.5 row tells this apart from rounding to the even neighbour,
    // which would give 2.
    QTest::newRow("lens 10.5, -20.5 goes out as 11, -21")
        << "lens" << QPointF(970.5, 519.5) << s
        << QList<ShapeSend>{whole("shape/warp/lens_x", 11), whole("shape/warp/lens_y", -21)};
    QTest::newRow("lens 2.5, -2.5 rounds away from zero")
        << "lens" << QPointF(962.5, 537.5) << s
        << QList<ShapeSend>{whole("shape/warp/lens_x", 3), whole("shape/warp/lens_y", -3)};
    QTest::newRow("lens stops at the raster's half")
        << "lens" << QPointF(9000, -9000) << s
        << QList<ShapeSend>{whole("shape/warp/lens_x", 960), whole("shape/warp/lens_y", -540)};
    ShapeParams turned;
    turned.rotation = 90;
    // The pointer is 20 below the centre. Rotation 90 draws the shape a quarter turn clockwise, so
    // down on screen is the shape's own positive x, and the result is 20, 0.
    QTest::newRow("lens on a turned shape is measured along the shape")
        << "lens" << QPointF(960, 560) << turned
        << QList<ShapeSend>{whole("shape/warp/lens_x", 20), whole("shape/warp/lens_y", 0)};
    // Index 5 is column 5 % 4 = 1 and row 5 / 4 = 1, at rest at (640, 360). The pointer at (650,
    // 340) gives the offset 10, -20, sent after column and row.
    QTest::newRow("w5 on a 4 x 4 mesh sends column 1, row 1")
        << "w5" << QPointF(650, 340) << s
        << QList<ShapeSend>{ShapeSend{QStringLiteral("shape/warp/mesh/point"), {1, 1, 10, -20}}};
    QTest::newRow("an unknown handle changes nothing") << "x" << QPointF(1, 1) << s << QList<ShapeSend>{};
}

void TestShapeGeometry::drags()
{
    QFETCH(QString, handle);
    QFETCH(QPointF, pointer);
    QFETCH(ShapeParams, shape);
    QFETCH(QList<ShapeSend>, sends);
    MeshPoints mesh{};
    // Where the press happened and the position the shape had then. The body rows count from it;
    // the other rows get their results from the pointer and the frame.
    const DragAnchor anchor{QPointF(1000, 500), 0.5, 0.5};
    const DragStep step = applyDrag(handle, pointer, kRaster, anchor, {shape, mesh, 4});
    QVERIFY(!step.ended);
    // Checked before the loop, since the loop indexes both lists by the expected count.
    QCOMPARE(step.sends.size(), sends.size());
    for (int i = 0; i < sends.size(); ++i) {
        QCOMPARE(step.sends[i].key, sends[i].key);
        QCOMPARE(step.sends[i].args.size(), sends[i].args.size());
        for (int j = 0; j < sends[i].args.size(); ++j) {
            const OscArg& got = step.sends[i].args[j];
            const OscArg& want = sends[i].args[j];
            // Compared before the value, so a whole number sent in place of a real fails even when
            // the two are equal.
            QCOMPARE(got.kind(), want.kind());
            if (want.isReal())
                QVERIFY2(std::abs(got.toReal() - want.toReal()) < 1e-9, qPrintable(got.toText()));
            else
                QCOMPARE(got, want);
        }
    }
    // A mesh drag also writes the new offset into the caller's points, besides sending it.
    if (handle == QLatin1String("w5"))
        QCOMPARE(mesh[5], QPointF(10, -20));
}

void TestShapeGeometry::meshDragEnds_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<int>("meshSize");
    QTest::newRow("the mesh went below 2") << "w5" << 1;
    QTest::newRow("no mesh at all") << "w0" << 0;
    // A 4 x 4 mesh has the indices 0 to 15, so 16 is the first one outside.
    QTest::newRow("the point left the mesh") << "w16" << 4;
    QTest::newRow("a size past 9") << "w5" << 12;
}

// A held mesh point that the mesh no longer has ends the drag, unchanged.
void TestShapeGeometry::meshDragEnds()
{
    QFETCH(QString, handle);
    QFETCH(int, meshSize);
    ShapeParams s;
    MeshPoints mesh{};
    const DragStep step = applyDrag(handle, {100, 100}, kRaster, {}, {s, mesh, meshSize});
    QVERIFY(step.ended);
    // Ending must leave no trace: no message goes out and the caller's offsets stay all zero.
    QVERIFY(step.sends.isEmpty());
    QCOMPARE(mesh, MeshPoints{});
}

void TestShapeGeometry::frameFit_data()
{
    QTest::addColumn<QSizeF>("canvas");
    QTest::addColumn<QRectF>("frame");
    // The height decides: 300 x 16 / 9 = 1600 / 3 wide, and half of the remaining width, 400 / 3,
    // lies on each side.
    QTest::newRow("800 x 300: height-bound") << QSizeF(800, 300) << QRectF(400.0 / 3, 0, 1600.0 / 3, 300);
    // The width decides: 800 x 9 / 16 = 450 high, with (600 - 450) / 2 = 75 above and below.
    QTest::newRow("800 x 600: width-bound") << QSizeF(800, 600) << QRectF(0, 75, 800, 450);
    QTest::newRow("800 x 450: exact") << QSizeF(800, 450) << QRectF(0, 0, 800, 450);
}

void TestShapeGeometry::frameFit()
{
    QFETCH(QSizeF, canvas);
    QFETCH(QRectF, frame);
    Painted painted(ShapeCanvasState{}, {}, canvas.toSize());
    // Reads what paint stored in the state. Comparing two opposite corners covers both origin and
    // size.
    const QRectF got(painted.state.frameOrigin, painted.state.frameSize);
    QVERIFY2(near(got.topLeft(), frame.topLeft(), 1e-9) && near(got.bottomRight(), frame.bottomRight(), 1e-9),
             qPrintable(text(got.topLeft()) + text(got.bottomRight())));
}

void TestShapeGeometry::handleProbes_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("probe");
    // Rows must supply exactly the column's type, hence the uint casts on the painter's colours.
    // The mode travels as an int and is turned back in the test.
    QTest::addColumn<uint>("colour");

    const int transform = int(ShapeCanvasMode::transform);
    const uint corner = ShapePainter::kCorner, accent = ShapePainter::kAccent, white = 0xFFFFFFFF;
    QTest::newRow("corner s0") << 1 << "move" << transform << "" << "s0" << corner;
    QTest::newRow("corner s0 hovered is white") << 1 << "move" << transform << "s0" << "s0" << white;
    QTest::newRow("edge e1") << 1 << "move" << transform << "" << "e1" << accent;
    QTest::newRow("edge e1 hovered is white") << 1 << "move" << transform << "e1" << "e1" << white;
    QTest::newRow("lens dot") << 1 << "move" << transform << "" << "lens" << uint(ShapePainter::kLens);
    QTest::newRow("lens ring") << 1 << "move" << transform << "" << "lens ring" << uint(ShapePainter::kLens);
    QTest::newRow("lens ring hovered is white and wider") << 1 << "move" << transform << "lens"
                                                          << "lens ring hovered" << white;
    QTest::newRow("rotation handle's middle is the frame colour") << 1 << "move" << transform << "" << "rot"
                                                                   << uint(ShapePainter::kFrame);
    QTest::newRow("mesh dot") << 1 << "warp" << transform << "" << "w5" << uint(ShapePainter::kMesh);
    QTest::newRow("mesh dot hovered is white") << 1 << "warp" << transform << "w5" << "w5" << white;
}

// With the shape at half size and centred, each handle's centre pixel.
void TestShapeGeometry::handleProbes()
{
    QFETCH(int, send);
    QFETCH(QString, tool);
    QFETCH(int, mode);
    QFETCH(QString, hover);
    QFETCH(QString, probe);
    QFETCH(uint, colour);

    ShapeCanvasState s;
    s.send = send;
    s.tool = tool;
    s.mode = ShapeCanvasMode(mode);
    s.shape.scaleX = 0.5;
    s.shape.scaleY = 0.5;
    s.shape.lensX = 480;
    // Mesh dots sit on the corners, so only the mesh rows have one.
    s.meshSize = tool == QLatin1String("warp") ? 4 : 0;
    Painted painted(s, hover);
    // Taken from the painted state, so the points belong to the frame that paint fitted.
    const ShapeGeo g = painted.state.geo();
    QPointF at;
    // Half a pixel inward from the corner: (200, 112.5) becomes (200.5, 113), and the probe reads
    // pixel (200, 113).
    if (probe == QLatin1String("s0"))
        at = g.quad[0] + QPointF(0.5, 0.5);
    else if (probe == QLatin1String("e1"))
        at = g.edgeMids[1];
    else if (probe == QLatin1String("lens"))
        at = g.lensCenter;
    else if (probe == QLatin1String("lens ring"))
        at = g.lensCenter + QPointF(11, 0);
    else if (probe == QLatin1String("lens ring hovered"))
        at = g.lensCenter + QPointF(13, 0);
    else if (probe == QLatin1String("rot"))
        at = g.rotHandle;
    else
        at = g.mesh[5];
    const QRgb got = painted.at(at);
    QVERIFY2(distance(got, colour) <= 24, qPrintable(QStringLiteral("%1 at %2").arg(got, 8, 16).arg(text(at))));
}

// The overlay boxes: a blank string draws nothing; sizes in raster pixels.
void TestShapeGeometry::textAndSpriteBoxes()
{
    ShapeCanvasState s;
    s.frameSize = kRaster;
    s.textStrings[0] = QStringLiteral("a\nabc");
    s.textSizes[0] = 40;
    s.textStrings[1] = QStringLiteral("  \n ");
    // The widest line has three characters and there are two lines: at size 40 the box is 66 wide
    // and 96 high. Its top-left is the default text position.
    QCOMPARE(s.textRect(0), QRectF(100, 100, 66, 96));
    QVERIFY(!s.hasText(1));
    const SpriteBox box{5, 200, 300};
    // Nothing is known about sprite 5 yet, so its box takes the fallback size of 160 x 160.
    QCOMPARE(s.spriteRect(box), QRectF(200, 300, 160, 160));
    s.spriteInfo.insert(5, CanvasSpriteInfo{32, QStringLiteral("star"), 64});
    // Once the sprite's details are entered under the same number, they give the size: 64 wide and
    // 32 high, the height being the first field.
    QCOMPARE(s.spriteRect(box), QRectF(200, 300, 64, 32));
    s.frameSize = QSizeF(192, 108);
    // At a tenth of the raster the box would be 6.4 x 3.2, so each side is raised to the minimum
    // of 12.
    QCOMPARE(s.spriteRect(box).size(), QSizeF(12, 12));

    // A held text box is white in text mode, and dimmed in transform mode.
    ShapeCanvasState t;
    t.textStrings[2] = QStringLiteral("Hello");
    t.textPosX[2] = 960;
    t.textPosY[2] = 540;
    t.activeHandle = QStringLiteral("t2");
    t.mode = ShapeCanvasMode::text;
    Painted lit(t);
    // Changes only t; lit holds its own copy and its finished image.
    t.mode = ShapeCanvasMode::transform;
    Painted dim(t);
    // The text position (960, 540) is the frame's centre, (400, 225), and forms the box's
    // top-left. This point is on the left edge, 10 pixels down.
    const QPointF edge(400, 225 + 10);
    QVERIFY2(distance(lit.at(edge), 0xFFFFFFFF) <= 24, qPrintable(QString::number(lit.at(edge), 16)));
    QVERIFY2(distance(dim.at(edge), 0xFFFFFFFF) > 120, qPrintable(QString::number(dim.at(edge), 16)));
}

// Provides main and the application object that drawing text needs.
QTEST_MAIN(TestShapeGeometry)
#include "tst_shape_geometry.moc"

// The shape canvas keeps what a drag leaves as it is (the bands, the frame,
// the picture area, the colour field's cells, the dimmed groups) as images
// between paints. Every frame of a drag put together from them must be the
// picture a paint from nothing gives, pixel for pixel, whatever lies under
// the canvas and wherever the frame's edges fall between device pixels.
#include "app/send/shape/shape_moving_target.h"
#include "app/send/shape/shape_painter.h"
#include "tests/send/shape/shape_scene.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <functional>

using namespace velto;

namespace {

struct Frame {
    ShapeCanvasState state;
    QString hover;
    std::optional<ColorFieldPicture> field;
};

// One frame painted as the canvas paints it, over `under`, into an image of
// `format` as the canvas's backing store.
QImage paint(Frame frame, QSize size, qreal dpr, QColor under,
             QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage img(size * dpr, format);
    img.setDevicePixelRatio(dpr);
    img.fill(under);
    QPainter p(&img);
    ShapePainter(frame.state, frame.hover, {}, frame.field ? &*frame.field : nullptr).paint(p, QSizeF(size));
    p.end();
    return img;
}

using Drag = std::function<void(Frame&, int step)>;

// What each frame of a stream is painted over.
enum class Under {
    // A new image of one colour.
    fresh,
    // A new image of another colour every frame.
    changing,
    // The frame before, as an opaque widget's backing store keeps it.
    frameBefore,
};

// How the canvas meets the image a stream is painted into.
struct Placing {
    Under under = Under::fresh;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    // Where the canvas's top-left is in the image, in its device pixels,
    // as a widget's in its window's backing store: the engine's clip is the
    // canvas then.
    QPoint offset;
};

// Paints the frames of `walk` one after the other into images as the canvas
// paints into its backing store; of each, the canvas's device pixels.
QList<QImage> paintStream(Frame frame, const QList<ShapeParams>& walk, QSize size, qreal dpr, const Placing& placing)
{
    const QList<QColor> unders{QColor(0x30, 0x40, 0x50), QColor(0x90, 0x20, 0x10), QColor(0x10, 0x80, 0x20)};
    const QRect canvas(placing.offset, size * dpr);
    QImage img;
    QList<QImage> shown;
    for (qsizetype step = 0; step < walk.size(); ++step) {
        frame.state.shape = walk.at(step);
        if (img.isNull() || placing.under != Under::frameBefore) {
            img = QImage(canvas.size() + QSize(placing.offset.x(), placing.offset.y()) + QSize(3, 2), placing.format);
            img.setDevicePixelRatio(dpr);
            img.fill(unders.at(placing.under == Under::changing ? step % unders.size() : 0));
        }
        if (!placing.offset.isNull())
            img.paintEngine()->setSystemClip(QRegion(canvas));
        {
            QPainter p(&img);
            p.translate(QPointF(placing.offset) / dpr);
            ShapePainter(frame.state, frame.hover).paint(p, QSizeF(size));
        }
        img.paintEngine()->setSystemClip(QRegion());
        shown << img.copy(canvas);
    }
    return shown;
}

} // namespace

Q_DECLARE_METATYPE(Placing)

Q_DECLARE_METATYPE(velto::ShapeCanvasMode)
Q_DECLARE_METATYPE(Drag)

class TestShapePainter : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ShapePainter::setKeepsLayersForTesting(true); }
    void dragFramesMatchAFullPaint_data();
    void dragFramesMatchAFullPaint();
    // The same where the backing store is opaque.
    void dragFramesOnAnOpaqueCanvasMatchAFullPaint_data() { dragFramesMatchAFullPaint_data(); }
    void dragFramesOnAnOpaqueCanvasMatchAFullPaint();
    void cropRepaintsOfPartMatchAFullPaint_data();
    void cropRepaintsOfPartMatchAFullPaint();
    void everyFrameOfALongStreamMatchesAFullPaint_data();
    void everyFrameOfALongStreamMatchesAFullPaint();
};

void TestShapePainter::dragFramesMatchAFullPaint_data()
{
    QTest::addColumn<ShapeCanvasMode>("mode");
    QTest::addColumn<Drag>("drag");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QColor>("under");

    const Drag meshPoint = [](Frame& f, int step) { f.state.meshPoints[12] = {3.0 * step, -2.0 * step}; };
    const Drag corner = [](Frame& f, int step) { f.state.shape.scaleX = 0.8 - 0.02 * step; };
    const Drag grow = [](Frame& f, int step) {
        f.state.shape.scaleX = 1.4 + 0.02 * step;
        f.state.shape.scaleY = 1.3;
    };
    const Drag table = [](Frame& f, int step) { (*f.state.lutPoints)[12] = QPointF(0.5 + 0.01 * step, 0.5); };
    const Drag textBox = [](Frame& f, int step) {
        f.state.textStrings[0] = QStringLiteral("Hello %1").arg(step);
        f.state.activeHandle = QStringLiteral("t0");
    };
    // Values streamed from the device with the move tool: the thirds of the
    // cropped area are drawn, and the shape stays clear of the frame's edges
    // or crosses them.
    const Drag cropStream = [](Frame& f, int step) {
        f.state.tool = QStringLiteral("move");
        f.state.lutPoints.reset();
        f.state.shape.rotation = 180 + 3 * step;
        f.state.shape.scaleX = 0.55 + 0.03 * step;
        f.state.shape.cropLeft = 0.05 * step;
        f.state.shape.posY = 0.45 + 0.01 * step;
    };
    const Drag wideStream = [cropStream](Frame& f, int step) {
        cropStream(f, step);
        f.state.shape.scaleX = 1.2;
        f.state.shape.scaleY = 1.1;
    };
    const Drag edgeStream = [cropStream](Frame& f, int step) {
        cropStream(f, step);
        f.state.shape.rotation = 180;
        f.state.shape.scaleX = 1;
        f.state.shape.scaleY = 0.8;
    };
    // Upright, moved and scaled past the canvas on every side: its lines lie
    // along rows and columns and the canvas cuts them.
    const Drag uprightPast = [cropStream](Frame& f, int step) {
        cropStream(f, step);
        f.state.shape.rotation = 180;
        f.state.shape.scaleX = 1.3 + 0.05 * step;
        f.state.shape.scaleY = 1.25;
        f.state.shape.posX = 0.5 + 0.01 * step;
    };
    // Upright inside the canvas, cropped on every side and moved by parts of
    // a pixel: the area's inside, clear of its lines, is taken whole.
    const Drag uprightStream = [cropStream](Frame& f, int step) {
        cropStream(f, step);
        f.state.shape.rotation = 180;
        f.state.shape.scaleY = 0.7 + 0.013 * step;
        f.state.shape.posX = 0.47 + 0.0037 * step;
        f.state.shape.cropTop = 0.02 * step;
        f.state.shape.cropRight = 0.03 * step;
        f.state.shape.cropBottom = 0.01 * step;
    };
    // Cropped so thin or so flat that the area's strokes and its thirds lie
    // a pixel or two apart.
    const Drag uprightThin = [uprightStream](Frame& f, int step) {
        uprightStream(f, step);
        f.state.shape.cropLeft = 0.45;
        f.state.shape.cropRight = 0.543 + 0.001 * step;
    };
    const Drag uprightFlat = [uprightStream](Frame& f, int step) {
        uprightStream(f, step);
        f.state.shape.cropTop = 0.47;
        f.state.shape.cropBottom = 0.523 + 0.001 * step;
    };
    const Drag uprightWarp = [uprightStream](Frame& f, int step) {
        uprightStream(f, step);
        f.state.tool = QStringLiteral("warp");
    };
    // A table of straight rows and columns from the device, reaching past
    // the canvas on the left and at the bottom.
    const Drag straightTable = [](Frame& f, int step) {
        f.state.tool = QStringLiteral("move");
        f.state.shape.rotation = 180;
        const int n = f.state.lutSize;
        QList<QPointF> grid;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c)
                grid << QPointF(-0.2 + 0.01 * step + 1.1 * c / (n - 1), 0.15 + 1.0 * r / (n - 1));
        }
        f.state.lutPoints = grid;
    };
    // The outline upright and the table's lines bent, and the other way
    // round: one set of lines can be drawn a band at a time, the other not.
    const Drag bentTableUpright = [table](Frame& f, int step) {
        table(f, step);
        f.state.tool = QStringLiteral("move");
        f.state.shape.rotation = 180;
    };
    const Drag straightTableTurned = [straightTable](Frame& f, int step) {
        straightTable(f, step);
        f.state.shape.rotation = 183 + step;
    };
    const Drag fieldPoint = [](Frame& f, int step) { f.field->points[1].x = 0.5 + 0.03 * step; };
    const Drag fieldGain = [](Frame& f, int step) { f.field->gainG[30] = 100 * step; };
    const QColor grey(0x30, 0x40, 0x50);

    // 800 x 450 is the frame exactly; 803 x 457 puts every frame edge inside
    // a pixel; 1000 x 450 gives side bands on whole pixels.
    QTest::newRow("mesh point, frame on whole pixels") << ShapeCanvasMode::transform << meshPoint << QSize(800, 450)
                                                       << 1.0 << grey;
    QTest::newRow("mesh point, edges inside pixels") << ShapeCanvasMode::transform << meshPoint << QSize(803, 457)
                                                     << 1.0 << grey;
    QTest::newRow("mesh point, edges inside pixels, ratio 2") << ShapeCanvasMode::transform << meshPoint
                                                              << QSize(803, 457) << 2.0 << QColor(Qt::transparent);
    QTest::newRow("mesh point over transparency") << ShapeCanvasMode::transform << meshPoint << QSize(1000, 450)
                                                  << 1.0 << QColor(Qt::transparent);
    QTest::newRow("shape scaled") << ShapeCanvasMode::transform << corner << QSize(803, 457) << 1.0 << grey;
    QTest::newRow("shape past the frame's edges") << ShapeCanvasMode::transform << grow << QSize(803, 457) << 1.0
                                                  << grey;
    QTest::newRow("warp table from the device") << ShapeCanvasMode::transform << table << QSize(803, 457) << 2.0
                                                << grey;
    QTest::newRow("device values, thirds shown") << ShapeCanvasMode::transform << cropStream << QSize(800, 450)
                                                 << 1.0 << grey;
    QTest::newRow("device values, thirds shown, ratio 2") << ShapeCanvasMode::transform << cropStream
                                                          << QSize(803, 457) << 2.0 << grey;
    QTest::newRow("device values, edges inside pixels") << ShapeCanvasMode::transform << cropStream
                                                        << QSize(803, 457) << 1.0 << grey;
    QTest::newRow("device values past the frame's edges") << ShapeCanvasMode::transform << wideStream
                                                          << QSize(803, 457) << 1.0 << grey;
    // 1000 x 457: the frame's left and right edges fall inside pixels.
    QTest::newRow("device values on the partly covered lines") << ShapeCanvasMode::transform << edgeStream
                                                               << QSize(1000, 457) << 1.0 << grey;
    QTest::newRow("device values on the partly covered lines, ratio 2")
        << ShapeCanvasMode::transform << edgeStream << QSize(1001, 457) << 2.0 << QColor(Qt::transparent);
    QTest::newRow("upright past the canvas") << ShapeCanvasMode::transform << uprightPast << QSize(803, 457) << 1.0
                                             << grey;
    QTest::newRow("upright past the canvas, ratio 2") << ShapeCanvasMode::transform << uprightPast << QSize(803, 457)
                                                      << 2.0 << QColor(Qt::transparent);
    QTest::newRow("upright device values") << ShapeCanvasMode::transform << uprightStream << QSize(800, 450) << 1.0
                                           << grey;
    QTest::newRow("upright device values, edges inside pixels") << ShapeCanvasMode::transform << uprightStream
                                                                << QSize(803, 457) << 1.0 << grey;
    QTest::newRow("upright device values, ratio 2") << ShapeCanvasMode::transform << uprightStream << QSize(803, 457)
                                                    << 2.0 << QColor(Qt::transparent);
    QTest::newRow("upright device values, side bands, ratio 2") << ShapeCanvasMode::transform << uprightStream
                                                                << QSize(1001, 457) << 2.0 << grey;
    QTest::newRow("upright device values, thin") << ShapeCanvasMode::transform << uprightThin << QSize(803, 457)
                                                 << 1.0 << grey;
    QTest::newRow("upright device values, flat") << ShapeCanvasMode::transform << uprightFlat << QSize(803, 457)
                                                 << 1.0 << grey;
    QTest::newRow("upright device values, warp tool") << ShapeCanvasMode::transform << uprightWarp
                                                      << QSize(803, 457) << 1.0 << grey;
    QTest::newRow("upright device values, warp tool, ratio 2") << ShapeCanvasMode::transform << uprightWarp
                                                               << QSize(640, 363) << 2.0 << grey;
    QTest::newRow("upright device values, handles dimmed") << ShapeCanvasMode::text << uprightStream
                                                           << QSize(776, 441) << 1.0 << grey;
    QTest::newRow("straight warp table past the canvas") << ShapeCanvasMode::transform << straightTable
                                                         << QSize(800, 450) << 1.0 << grey;
    QTest::newRow("bent warp table, upright outline") << ShapeCanvasMode::transform << bentTableUpright
                                                      << QSize(803, 457) << 1.0 << grey;
    QTest::newRow("straight warp table, turned outline") << ShapeCanvasMode::transform << straightTableTurned
                                                         << QSize(803, 457) << 1.0 << grey;
    QTest::newRow("text box, handles dimmed") << ShapeCanvasMode::text << textBox << QSize(803, 457) << 1.0 << grey;
    QTest::newRow("mesh point while texts are shown") << ShapeCanvasMode::text << meshPoint << QSize(640, 400) << 2.0
                                                      << grey;
    QTest::newRow("sprites shown, mesh point") << ShapeCanvasMode::sprites << meshPoint << QSize(803, 457) << 1.0
                                               << grey;
    QTest::newRow("colour field point") << ShapeCanvasMode::colorField << fieldPoint << QSize(803, 457) << 1.0
                                        << grey;
    QTest::newRow("colour field gain, ratio 2") << ShapeCanvasMode::colorField << fieldGain << QSize(803, 457) << 2.0
                                                << QColor(Qt::transparent);
    QTest::newRow("odd ratio paints from nothing") << ShapeCanvasMode::transform << meshPoint << QSize(803, 457)
                                                   << 1.25 << grey;
}

namespace {

void checkDragFrames(QImage::Format format)
{
    QFETCH(ShapeCanvasMode, mode);
    QFETCH(Drag, drag);
    QFETCH(QSize, size);
    QFETCH(qreal, dpr);
    QFETCH(QColor, under);

    Frame frame{test::warpScene(5, 12), QStringLiteral("w12"), std::nullopt};
    frame.state.mode = mode;
    if (mode == ShapeCanvasMode::colorField)
        frame.field = test::fieldScene();
    QImage last;
    for (int step = 0; step < 4; ++step) {
        drag(frame, step);
        last = paint(frame, size, dpr, under, format);
    }
    ShapePainter::setKeepsLayersForTesting(false);
    const QImage reference = paint(frame, size, dpr, under, format);
    QCOMPARE(last, reference);

    // And the kept pictures follow a step back.
    ShapePainter::setKeepsLayersForTesting(true);
    drag(frame, 1);
    const QImage back = paint(frame, size, dpr, under, format);
    ShapePainter::setKeepsLayersForTesting(false);
    QCOMPARE(back, paint(frame, size, dpr, under, format));
}

} // namespace

void TestShapePainter::dragFramesMatchAFullPaint()
{
    checkDragFrames(QImage::Format_ARGB32_Premultiplied);
}

void TestShapePainter::dragFramesOnAnOpaqueCanvasMatchAFullPaint()
{
    checkDragFrames(QImage::Format_RGB32);
}

void TestShapePainter::cropRepaintsOfPartMatchAFullPaint_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QPoint>("offset");

    const QString move = QStringLiteral("move");
    const QImage::Format alpha = QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("move tool") << QSize(800, 450) << 1.0 << move << alpha << QPoint();
    QTest::newRow("move tool, ratio 2") << QSize(800, 450) << 2.0 << move << alpha << QPoint();
    QTest::newRow("move tool, side bands") << QSize(1000, 450) << 1.0 << move << alpha << QPoint();
    QTest::newRow("warp tool, ratio 2") << QSize(640, 360) << 2.0 << QStringLiteral("warp") << alpha << QPoint();
    QTest::newRow("move tool, edges inside pixels, opaque image")
        << QSize(803, 457) << 1.0 << move << QImage::Format_RGB32 << QPoint();
    QTest::newRow("move tool, placed in a larger image") << QSize(803, 457) << 1.0 << move << alpha << QPoint(37, 21);
    QTest::newRow("move tool, placed in a larger opaque image, ratio 2")
        << QSize(501, 291) << 2.0 << move << QImage::Format_RGB32 << QPoint(37, 21);
}

// A crop from the device repaints only what the crop moves, as Qt repaints
// part of a widget: the rest stays from the frame before. Put together so,
// the canvas is the picture a whole paint from nothing gives.
void TestShapePainter::cropRepaintsOfPartMatchAFullPaint()
{
    QFETCH(QSize, size);
    QFETCH(qreal, dpr);
    QFETCH(QString, tool);
    QFETCH(QImage::Format, format);
    QFETCH(QPoint, offset);

    const QColor grey(0x30, 0x40, 0x50);
    Frame frame{test::warpScene(5, 12), QString(), std::nullopt};
    frame.state.tool = tool;
    frame.state.lutPoints.reset();
    frame.state.meshSize = 0;
    frame.state.shape.rotation = 180;
    frame.state.shape.posX = 0.47;
    frame.state.shape.scaleX = 0.7;
    // The canvas at `offset` in its window's backing store.
    const QRect canvas(offset, size * dpr);
    QImage shown(canvas.size() + QSize(offset.x(), offset.y()) + QSize(3, 2), format);
    shown.setDevicePixelRatio(dpr);
    shown.fill(grey);
    const auto paintShown = [&](const QRegion& device) {
        shown.paintEngine()->setSystemClip(device.translated(offset) & canvas);
        {
            QPainter p(&shown);
            p.translate(QPointF(offset) / dpr);
            ShapePainter(frame.state, frame.hover).paint(p, QSizeF(size));
        }
        shown.paintEngine()->setSystemClip(QRegion());
    };
    paintShown(QRegion(QRect(QPoint(0, 0), canvas.size())));
    for (int step = 1; step < 5; ++step) {
        const ShapeCanvasState was = frame.state;
        frame.state.shape.cropLeft = 0.04 * step;
        frame.state.shape.cropBottom = 0.03 * step;
        const std::optional<QRegion> area = cropRepaintArea(was, frame.state);
        QVERIFY(area);
        QRegion device;
        for (const QRect& r : *area)
            device += QRect(r.topLeft() * dpr, r.size() * dpr);
        QVERIFY(device.rectCount() > 1);
        paintShown(device);
    }
    ShapePainter::setKeepsLayersForTesting(false);
    QCOMPARE(shown.copy(canvas), paint(frame, size, dpr, grey, format));
}

void TestShapePainter::everyFrameOfALongStreamMatchesAFullPaint_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<Placing>("placing");

    const Placing fresh;
    const Placing opaque{Under::fresh, QImage::Format_RGB32, {}};
    const Placing changing{Under::changing, QImage::Format_ARGB32_Premultiplied, {}};
    const Placing before{Under::frameBefore, QImage::Format_ARGB32_Premultiplied, {}};
    const Placing placed{Under::frameBefore, QImage::Format_ARGB32_Premultiplied, QPoint(37, 21)};
    QTest::newRow("ratio 1") << QSize(776, 441) << 1.0 << false << fresh;
    QTest::newRow("ratio 1, handle highlighted") << QSize(803, 457) << 1.0 << true << fresh;
    QTest::newRow("ratio 1.25") << QSize(640, 363) << 1.25 << false << fresh;
    QTest::newRow("ratio 2") << QSize(500, 290) << 2.0 << true << fresh;
    QTest::newRow("opaque image") << QSize(803, 457) << 1.0 << false << opaque;
    QTest::newRow("opaque image, ratio 1.25") << QSize(640, 363) << 1.25 << false << opaque;
    QTest::newRow("opaque image, ratio 2") << QSize(500, 290) << 2.0 << true << opaque;
    QTest::newRow("another colour under every frame") << QSize(803, 457) << 1.0 << false << changing;
    QTest::newRow("another colour under every frame, ratio 2") << QSize(501, 291) << 2.0 << false << changing;
    QTest::newRow("over the frame before") << QSize(803, 457) << 1.0 << true << before;
    QTest::newRow("over the frame before, ratio 2") << QSize(501, 291) << 2.0 << false << before;
    QTest::newRow("placed in a larger image") << QSize(803, 457) << 1.0 << false << placed;
    QTest::newRow("placed in a larger image, ratio 2") << QSize(501, 291) << 2.0 << false << placed;
}

// A device streams position, scale and crop: the lines and edges of each
// frame fall at every fraction of a pixel, a pixel apart or on top of each
// other, and past the canvas. Every frame, not only the last, must be the
// picture a paint from nothing gives.
void TestShapePainter::everyFrameOfALongStreamMatchesAFullPaint()
{
    QFETCH(QSize, size);
    QFETCH(qreal, dpr);
    QFETCH(bool, highlight);
    QFETCH(Placing, placing);

    Frame frame{test::warpScene(5, 12), highlight ? QStringLiteral("e1") : QString(), std::nullopt};
    frame.state.tool = QStringLiteral("move");
    frame.state.lutPoints.reset();
    frame.state.meshSize = 0;
    frame.state.shape.rotation = 180;
    // A fixed walk through values that repeat no pixel phase.
    quint32 seed = 12345;
    const auto next = [&seed](double from, double to) {
        seed = seed * 1664525u + 1013904223u;
        return from + (to - from) * double(seed >> 8) / double(1u << 24);
    };
    QList<ShapeParams> walk;
    for (int step = 0; step < 24; ++step) {
        ShapeParams shape = frame.state.shape;
        shape.posX = next(0.2, 0.8);
        shape.posY = next(0.2, 0.8);
        shape.scaleX = next(0.05, 1.6);
        shape.scaleY = next(0.05, 1.6);
        shape.cropLeft = step % 3 == 0 ? 0.0 : next(0.0, 0.5);
        shape.cropRight = step % 4 == 0 ? 0.0 : next(0.0, 0.5);
        shape.cropTop = next(0.0, 0.3);
        shape.cropBottom = step % 5 == 0 ? 0.0 : next(0.0, 0.3);
        walk << shape;
    }
    // The frames one after the other, as the canvas paints them.
    const QList<QImage> shown = paintStream(frame, walk, size, dpr, placing);
    ShapePainter::setKeepsLayersForTesting(false);
    const QList<QImage> whole = paintStream(frame, walk, size, dpr, placing);
    for (qsizetype step = 0; step < walk.size(); ++step) {
        if (shown.at(step) != whole.at(step))
            QFAIL(qPrintable(QStringLiteral("frame %1 differs from a full paint").arg(step)));
    }
}

QTEST_MAIN(TestShapePainter)
#include "tst_shape_painter.moc"

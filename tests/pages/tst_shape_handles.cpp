// The shape canvas's handles on the left and right sides of its frame, as
// the program shows them: the Send 1 and Return pages in the shell's shown
// window, at the smallest window and a larger one, the device connected
// after the window is up. Each handle is drawn whole on screen, and a press
// a few pixels to either side of its centre lands on the canvas and drags it.
#include "app/link/osc_registry.h"
#include "app/send/shape/shape_canvas.h"
#include "app/send/shape/shape.h"
#include "app/send/shape/shape_gestures.h"
#include "tests/support/frame_wait.h"
#include "tests/support/pointer_input.h"
#include "tests/support/shell_window.h"
#include "tests/support/socket_wait.h"

#include <QScrollArea>
#include <QTest>

#include <cmath>

using namespace velto;

namespace {

struct Handle {
    const char* name;
    const char* key;  // the address the drag sends on, below the page's path
};
// The frame's left and right sides: two corners and a crop edge each.
constexpr Handle kSideHandles[] = {
    {"s0", "shape/scale/x"}, {"s3", "shape/scale/x"}, {"e3", "shape/crop/left"},
    {"s1", "shape/scale/x"}, {"s2", "shape/scale/x"}, {"e1", "shape/crop/right"},
};

QPointF centreOf(const ShapeGeo& geo, const QString& handle)
{
    const int i = handle.mid(1).toInt();
    return handle.startsWith(QLatin1Char('s')) ? geo.quad[i] : geo.edgeMids[i];
}

// Alike but for the antialiasing of an edge that falls between pixels.
bool near(const QColor& a, const QColor& c)
{
    return std::abs(a.red() - c.red()) <= 24 && std::abs(a.green() - c.green()) <= 24 &&
           std::abs(a.blue() - c.blue()) <= 24;
}

} // namespace

class ShapeHandlesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void sideHandlesAreWhole_data();
    void sideHandlesAreWhole();
};

void ShapeHandlesTest::sideHandlesAreWhole_data()
{
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QSize>("window");
    for (const QSize size : {QSize(1200, 800), QSize(1400, 1000)}) {
        const QString at = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        QTest::addRow("Send 1, %s", qPrintable(at)) << 1 << "/send/1/" << size;
        QTest::addRow("Return, %s", qPrintable(at)) << 5 << "/output/" << size;
    }
}

void ShapeHandlesTest::sideHandlesAreWhole()
{
    QFETCH(int, pageIndex);
    QFETCH(QString, base);
    QFETCH(QSize, window);
    test::ShellWindow w;
    QVERIFY(w.show(pageIndex, window));
    QVERIFY(w.connect());
    auto* shape = w.page(pageIndex)->findChild<Shape*>();
    QVERIFY(shape);
    ShapeCanvas* canvas = shape->canvas();
    QVERIFY(canvas);
    if (auto* scroll = w.page(pageIndex)->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(canvas, 0, 0);
    QWidget* surface = canvas->surface();
    QVERIFY(QTest::qWaitFor([&] { return canvas->state().frameSize.width() > 0; }, test::kSocketWaitMs));

    for (const Handle& h : kSideHandles) {
        const QString handle = QString::fromLatin1(h.name);
        const QString address = base + QLatin1String(h.key);
        // The device's own values: the full shape, nothing cropped.
        for (const char* key : {"shape/scale/x", "shape/scale/y"})
            w.sim.push(base + QLatin1String(key), {1.0});
        for (const char* key : {"shape/crop/left", "shape/crop/right"})
            w.sim.push(base + QLatin1String(key), {0.0});
        QVERIFY2(QTest::qWaitFor([&] {
            const ShapeCanvasState& s = canvas->state();
            return s.shape.scaleX == 1 && s.shape.scaleY == 1 && s.shape.cropLeft == 0 && s.shape.cropRight == 0;
        }, 5000), qPrintable(QStringLiteral("%1 %2 %3 %4").arg(canvas->state().shape.scaleX).arg(canvas->state().shape.scaleY).arg(canvas->state().shape.cropLeft).arg(canvas->state().shape.cropRight)));
        // What is on screen now shows these values, drawn on the frame.
        QVERIFY(test::waitForFrame(canvas));
        w.root.repaint();

        const ShapeCanvasState& s = canvas->state();
        const QPointF centre = centreOf(s.geo(), handle) + s.frameOrigin;
        // On screen: either side of the centre shows what the centre shows,
        // the handle (corner discs are 6 px round, the crop bars 6 px thick).
        const bool corner = handle.startsWith(QLatin1Char('s'));
        const QImage shot = w.onScreen();
        const QRect onScreen = w.onScreenRect(surface);
        const double dpr = w.root.devicePixelRatioF();
        const QColor drawn = shot.pixelColor(onScreen.topLeft() + (centre * dpr).toPoint());
        for (double side : {-(corner ? 4.0 : 2.0), corner ? 4.0 : 2.0}) {
            const QPoint at = onScreen.topLeft() + ((centre + QPointF(side, 0)) * dpr).toPoint();
            QVERIFY2(onScreen.contains(at), qPrintable(QStringLiteral("%1: %2 lies off the canvas").arg(handle).arg(side)));
            const QColor got = shot.pixelColor(at);
            QVERIFY2(near(got, drawn),
                     qPrintable(QStringLiteral("%1 at %2: %3, %4 at its centre").arg(handle).arg(side).arg(got.name(), drawn.name())));
        }
        // A press 5 px to either side reaches the canvas and takes the handle.
        for (double dx : {-5.0, 5.0}) {
            const QPointF from = centre + QPointF(dx, 0);
            QWidget* hit = w.root.childAt(surface->mapTo(&w.root, from.toPoint()));
            QVERIFY2(hit == surface || (hit && surface->isAncestorOf(hit)),
                     qPrintable(QStringLiteral("%1 %2 px across: %3").arg(handle).arg(dx).arg(hit ? hit->metaObject()->className() : "nothing")));
            QCOMPARE(hitHandle(s, from - s.frameOrigin), handle);
        }
        const int before = int(w.sim.receivedOn(address).size());
        const QPointF from = centre + QPointF(centre.x() < surface->width() / 2.0 ? -5 : 5, 0);
        const QPointF middle = s.frameOrigin + QPointF(s.frameSize.width() / 2, s.frameSize.height() / 2);
        test::press(surface, from);
        test::sendMouse(surface, QEvent::MouseMove, from + (middle - from) / 4);
        test::sendMouse(surface, QEvent::MouseMove, from + (middle - from) / 2);
        test::release(surface, from + (middle - from) / 2);
        // Everything the drag sent has reached the device once a marker
        // sent behind it has.
        QVERIFY(w.network.sendOscMessage(QStringLiteral("/test/flushed"), {handle}));
        QVERIFY(QTest::qWaitFor([&] {
            const auto got = w.sim.receivedOn(QStringLiteral("/test/flushed"));
            return !got.isEmpty() && got.last().args.value(0).toString() == handle;
        }, 5000));
        QVERIFY2(w.sim.receivedOn(address).size() > before, qPrintable(handle + QStringLiteral(": nothing on ") + address));
    }
}

QTEST_MAIN(ShapeHandlesTest)
#include "tst_shape_handles.moc"

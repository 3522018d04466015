// The drag area's gesture: press, tap, the 18 px threshold, drag and cancel;
// and its child's size as its own.
#include "app/controls/common/drag_area.h"
#include "tests/support/pointer_input.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace velto;

namespace {

// Records every callback as one line.
struct Recorder {
    QStringList log;
    // The callbacks keep this recorder's address, so the recorder has to outlive the gesture that
    // holds them and must stay where it is.
    DragGesture::Callbacks callbacks()
    {
        // Makes a callback that logs its name, the local position and the window position. Numbers
        // take QString's default of six significant digits: 1018.01 is logged in full, a longer
        // coordinate would be rounded and miss its expected line.
        auto point = [this](const char* name) {
            return [this, name](const QPointF& l, const QPointF& w) {
                log << QStringLiteral("%1 %2,%3 %4,%5")
                           .arg(QLatin1String(name))
                           .arg(l.x())
                           .arg(l.y())
                           .arg(w.x())
                           .arg(w.y());
            };
        };
        return {.onDown = point("down"),
                .onDragStart = point("start"),
                .onDragUpdate = point("update"),
                .onDragEnd = [this] { log << QStringLiteral("end"); },
                .onTap = point("tap")};
    }
};

// A child whose size hint the test changes.
class Sized : public QWidget {
public:
    QSize hint{40, 20};
    QSize sizeHint() const override { return hint; }
    void setHint(QSize s)
    {
        hint = s;
        // A layout reads the hint only when it is told to look again, so without this call the new
        // size would go unnoticed.
        updateGeometry();
    }
};

} // namespace

class TestDragArea : public QObject {
    Q_OBJECT
private slots:
    void gesture_data();
    void gesture();
    void missingCallbacksAreSkipped();
    void widgetFeedsTheGesture();
    void childsNewSizeHintReachesTheLayout();
};

void TestDragArea::gesture_data()
{
    // Steps: "p x y" press, "m x y" move, "r x y" release, "c" cancel. The
    // window position is the local one plus (1000, 0).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("press and release: a tap")
        << QStringList{"p 10 10", "r 10 10"} << QStringList{"down 10,10 1010,10", "tap 10,10 1010,10"};
    QTest::newRow("exactly 18 px is still a tap")
        << QStringList{"p 0 0", "m 18 0", "r 18 0"} << QStringList{"down 0,0 1000,0", "tap 18,0 1018,0"};
    // The one move that crosses the threshold gives two lines: a start at the press position, then
    // an update at the pointer, so the first 18.01 px are not lost to the drag.
    QTest::newRow("18.01 px starts a drag with the press position")
        << QStringList{"p 0 0", "m 18.01 0", "r 18.01 0"}
        << QStringList{"down 0,0 1000,0", "start 0,0 1000,0", "update 18.01,0 1018.01,0", "end"};
    // The distance is the straight line, not the larger axis: (12, 12) is about 16.97 px away and
    // starts nothing, (13, 13) is about 18.38 px away and does.
    QTest::newRow("diagonal beyond 18 px")
        << QStringList{"p 0 0", "m 12 12", "m 13 13"}
        << QStringList{"down 0,0 1000,0", "start 0,0 1000,0", "update 13,13 1013,13"};
    QTest::newRow("back inside the threshold keeps updating")
        << QStringList{"p 0 0", "m 30 0", "m 5 0", "r 5 0"}
        << QStringList{"down 0,0 1000,0", "start 0,0 1000,0", "update 30,0 1030,0", "update 5,0 1005,0", "end"};
    QTest::newRow("cancel after a drag ends it")
        << QStringList{"p 0 0", "m 0 40", "c"} << QStringList{"down 0,0 1000,0", "start 0,0 1000,0", "update 0,40 1000,40", "end"};
    // The release after the cancel must not count as a tap, although it is within the threshold.
    QTest::newRow("cancel without a drag calls nothing")
        << QStringList{"p 0 0", "m 3 3", "c", "r 3 3"} << QStringList{"down 0,0 1000,0"};
    // Measured from the first press the move to (60, 50) would be about 78 px and a drag; from the
    // second it is 10 px, so the release is a tap.
    QTest::newRow("a second press restarts from its position")
        << QStringList{"p 0 0", "p 50 50", "m 60 50", "r 60 50"}
        << QStringList{"down 0,0 1000,0", "down 50,50 1050,50", "tap 60,50 1060,50"};
    QTest::newRow("moves without a press do nothing") << QStringList{"m 40 40", "r 40 40"} << QStringList{};
}

void TestDragArea::gesture()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, log);
    Recorder rec;
    DragGesture g(rec.callbacks());
    for (const QString& step : steps) {
        const QStringList f = step.split(QLatin1Char(' '));
        // Only "c" has no coordinates; it gets (0, 0), which cancel() does not take.
        const QPointF l = f.size() == 3 ? QPointF(f[1].toDouble(), f[2].toDouble()) : QPointF();
        const QPointF w = l + QPointF(1000, 0);
        if (f[0] == QLatin1String("p"))
            g.press(l, w);
        else if (f[0] == QLatin1String("m"))
            g.move(l, w);
        else if (f[0] == QLatin1String("r"))
            g.release(l, w);
        else
            g.cancel();
    }
    QCOMPARE(rec.log, log);
    // A release or a cancel has to leave no drag behind. Only a row whose last step is a move,
    // such as the diagonal one, may end while still dragging.
    QVERIFY(!g.isDragging() || steps.last().startsWith(QLatin1Char('m')));
}

void TestDragArea::missingCallbacksAreSkipped()
{
    int updates = 0;
    // Only the update callback is set. The first press, move and release also reach the start and
    // end of a drag, and the second pair is a tap, so the unset callbacks are each due at some
    // point.
    DragGesture g({.onDragUpdate = [&](const QPointF&, const QPointF&) { ++updates; }});
    g.press({0, 0}, {0, 0});
    g.move({40, 0}, {40, 0});
    g.release({40, 0}, {40, 0});
    g.press({0, 0}, {0, 0});
    g.release({0, 0}, {0, 0});
    QCOMPARE(updates, 1);
    DragGesture none;
    none.press({0, 0}, {0, 0});
    none.move({40, 0}, {40, 0});
    none.cancel();
}

void TestDragArea::widgetFeedsTheGesture()
{
    Recorder rec;
    auto* child = new QWidget;
    // At (100, 200) in its window, so that local and window positions differ.
    QWidget window;
    window.resize(400, 400);
    // Declared after the window, the area is destroyed first and leaves its parent, so the
    // window's destructor does not try to delete an object on the stack.
    DragArea area(rec.callbacks(), child);
    area.setParent(&window);
    area.setGeometry(100, 200, 200, 100);
    window.show();
    QCoreApplication::processEvents();
    QCOMPARE(child->geometry(), area.rect());
    QVERIFY(child->testAttribute(Qt::WA_TransparentForMouseEvents));
    test::sendMouse(&area, QEvent::MouseButtonPress, {10, 10});
    // 28.01 - 10 = 18.01 px, just past the threshold. The update's window position is 100 + 28.01
    // = 128.01 and 200 + 10 = 210.
    test::sendMouse(&area, QEvent::MouseMove, {28.01, 10});
    test::sendMouse(&area, QEvent::MouseButtonRelease, {28.01, 10});
    QCOMPARE(rec.log, (QStringList{"down 10,10 110,210", "start 10,10 110,210", "update 28.01,10 128.01,210", "end"}));

    // Hidden mid-drag: the gesture is cancelled.
    rec.log.clear();
    test::sendMouse(&area, QEvent::MouseButtonPress, {10, 10});
    test::sendMouse(&area, QEvent::MouseMove, {60, 10});
    area.hide();
    QCOMPARE(rec.log.last(), QStringLiteral("end"));
    QVERIFY(!area.gesture().isPressed());
}

void TestDragArea::childsNewSizeHintReachesTheLayout()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* child = new Sized;
    auto* area = new DragArea({}, child);
    // The alignment keeps the area at its size hint; without it the column would stretch the area
    // across the window's 300 px.
    column->addWidget(area, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(area->size(), QSize(40, 20));

    child->setHint({90, 50});
    // The child's request reaches the area, the area's the window's layout.
    for (int i = 0; i < 2; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(area->size(), QSize(90, 50));
    QCOMPARE(child->geometry(), area->rect());
}

QTEST_MAIN(TestDragArea)
#include "tst_drag_area.moc"

// The kit's release watch on a slider: which pointer steps count as letting
// go, that the call comes on the turn after the event, and that a widget
// gone before that turn takes the call with it.
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/inputs/release_watch.h"
#include "tests/support/pointer_input.h"

#include <QApplication>
#include <QPointingDevice>
#include <QTest>
#include <QTouchEvent>

#include <memory>

using namespace velto;

namespace {

// The point is fixed, so a "move" step sent through here carries no travel; the tests look at the
// kind of event alone.
void mouse(QWidget* widget, QEvent::Type type)
{
    test::sendMouse(widget, type, QPointF(50, 10));
}

} // namespace

class TestReleaseWatch : public QObject {
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void theCallComesAfterTheEvent();
    void aWidgetGoneTakesTheCall();
};

void TestReleaseWatch::steps_data()
{
    // "press", "move", "release" with the mouse; "touch", "slide", "lift"
    // and "cancel" with a finger.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("calls");
    QTest::newRow("mouse drag") << QStringList{"press", "move", "release"} << 1;
    QTest::newRow("mouse still held") << QStringList{"press", "move"} << 0;
    QTest::newRow("finger lifted") << QStringList{"touch", "slide", "lift"} << 1;
    QTest::newRow("finger still down") << QStringList{"touch", "slide"} << 0;
    QTest::newRow("touch cancelled") << QStringList{"touch", "cancel"} << 1;
    // One mouse release and one finger lift count separately, so the same watch calls twice.
    QTest::newRow("two drags") << QStringList{"press", "release", "touch", "lift"} << 2;
}

void TestReleaseWatch::steps()
{
    QFETCH(QStringList, steps);
    QFETCH(int, calls);
    // Ours to delete, after the slider that saw it.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    NeumorphicSlider slider({.length = 200});
    int called = 0;
    new ReleaseWatch(&slider, [&called] { ++called; });
    slider.show();
    // QTest hands touches to the widget's window, so the slider has to be on screen before a
    // finger step is sent.
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    const QPoint p(50, slider.height() / 2);
    for (const QString& step : steps) {
        if (step == "press")
            mouse(&slider, QEvent::MouseButtonPress);
        else if (step == "move")
            mouse(&slider, QEvent::MouseMove);
        else if (step == "release")
            mouse(&slider, QEvent::MouseButtonRelease);
        else if (step == "touch")
            QTest::touchEvent(&slider, device.get()).press(0, p);
        else if (step == "slide")
            QTest::touchEvent(&slider, device.get()).move(0, p + QPoint(20, 0));
        else if (step == "lift")
            QTest::touchEvent(&slider, device.get()).release(0, p + QPoint(20, 0));
        else if (step == "cancel") {
            // QTest's touch sequence has press, move, stationary and release but no cancel, so
            // this event is built by hand and sent straight to the slider.
            QTouchEvent e(QEvent::TouchCancel, device.get());
            QApplication::sendEvent(&slider, &e);
        } else
            QFAIL(qPrintable(step));
    }
    // Runs a call that the last step left in the queue; without this the count could be read too
    // early.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(called, calls);
}

void TestReleaseWatch::theCallComesAfterTheEvent()
{
    NeumorphicSlider slider;
    int called = 0;
    new ReleaseWatch(&slider, [&called] { ++called; });
    mouse(&slider, QEvent::MouseButtonPress);
    mouse(&slider, QEvent::MouseButtonRelease);
    // Still zero here: both mouse events have been delivered, but the posted events have not been
    // run since.
    QCOMPARE(called, 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(called, 1);
}

void TestReleaseWatch::aWidgetGoneTakesTheCall()
{
    // Declared before the slider because the callback keeps a reference to it.
    int called = 0;
    auto slider = std::make_unique<NeumorphicSlider>();
    new ReleaseWatch(slider.get(), [&called] { ++called; });
    mouse(slider.get(), QEvent::MouseButtonRelease);
    // The order is the test: the release comes first, the slider is destroyed next, and the queue
    // runs last, when the widget is already gone.
    slider.reset();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(called, 0);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestReleaseWatch)
#include "tst_release_watch.moc"

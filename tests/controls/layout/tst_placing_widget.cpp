// The kit's base for widgets that place their children themselves: which
// events place them again, and which first tell the parent of a new size.
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/placing_widget.h"

#include <QtTest>

using namespace velto;

// QTest keeps table values in QVariant, so both types must be declared as metatypes before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(QEvent::Type)
Q_DECLARE_METATYPE(PlacingWidget::Also)

namespace {

class Placing : public PlacingWidget {
public:
    explicit Placing(QWidget* parent, Also also = Also::childHint) : PlacingWidget(parent, also) {}
    int places = 0;

protected:
    // Only counts and moves nothing, so a test sees how often the base class asks for placing and
    // no geometry change feeds back into the count.
    void place() override { ++places; }
};

// Counts the layout requests that reach a widget.
class RequestCounter : public QObject {
public:
    explicit RequestCounter(QWidget* target) { target->installEventFilter(this); }
    int requests = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++requests;
        // Returning false lets the event go on to the widget, so counting does not change what it
        // does.
        return false;
    }
};

} // namespace

class TestPlacingWidget : public QObject {
    Q_OBJECT
private slots:
    void events_data();
    void events();
    void aResizePlaces();
};

void TestPlacingWidget::events_data()
{
    using Also = PlacingWidget::Also;
    QTest::addColumn<Also>("also");
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<bool>("placed");
    QTest::newRow("u changed above") << Also::childHint << GridProvider::changeEventType() << true;
    QTest::newRow("a child's size hint changed") << Also::childHint << QEvent::LayoutRequest << true;
    // These events must not place the children: a needless pass would also send a layout request
    // up to the parent.
    QTest::newRow("polished") << Also::childHint << QEvent::Polish << false;
    QTest::newRow("moved to another parent") << Also::childHint << QEvent::ParentChange << false;
    QTest::newRow("enabled changed") << Also::childHint << QEvent::EnabledChange << false;
    QTest::newRow("following its parent: u changed above") << Also::newParent << GridProvider::changeEventType()
                                                            << true;
    QTest::newRow("following its parent: moved to another parent") << Also::newParent << QEvent::ParentChange
                                                                   << true;
    // The reverse of the childHint rows: here a new parent places the children and a child's size
    // hint does not.
    QTest::newRow("following its parent: a child's size hint changed") << Also::newParent << QEvent::LayoutRequest
                                                                       << false;
}

void TestPlacingWidget::events()
{
    QFETCH(PlacingWidget::Also, also);
    QFETCH(QEvent::Type, type);
    QFETCH(bool, placed);
    QWidget parent;
    parent.resize(200, 100);
    auto* w = new Placing(&parent, also);
    w->setGeometry(10, 10, 100, 50);
    parent.show();
    // The first show brings its own resize and layout events. They are let through before the
    // counter is attached and places is set back, or they would count as results.
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCoreApplication::sendPostedEvents();
    RequestCounter counter(&parent);
    w->places = 0;

    // Only the bare event is delivered; no parent, hint or state really changes. It is sent, not
    // posted, because it lives on the stack and the event queue would delete it.
    QEvent e(type);
    QCoreApplication::sendEvent(w, &e);
    // A layout request for the parent is posted, so it reaches the counter only when the queue is
    // emptied.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(w->places, placed ? 1 : 0);
    // The parent hears of the new size hint before the children move; a
    // widget that follows its parent has no hint of its own to tell.
    QCOMPARE(counter.requests, placed && also == PlacingWidget::Also::childHint ? 1 : 0);
}

void TestPlacingWidget::aResizePlaces()
{
    QWidget parent;
    auto* w = new Placing(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCoreApplication::sendPostedEvents();
    w->places = 0;
    // The widget is visible, so the resize event arrives inside this call and no event loop turn
    // is needed.
    w->resize(120, 40);
    QCOMPARE(w->places, 1);
    // Qt sends no resize event for an unchanged size, so the count stays at 1.
    w->resize(120, 40);
    QCOMPARE(w->places, 1);
}

QTEST_MAIN(TestPlacingWidget)
#include "tst_placing_widget.moc"

// A control's one-time binding: whichever of its polish, the next turn of
// the event loop and an early request comes first runs it, and nothing
// after runs it again.
#include "app/send/bind_once.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

using namespace velto;

namespace {

class BoundWidget : public QWidget {
public:
    BoundWidget() { m_bindOnce.arm(this); }

    int runs = 0;
    BindOnce m_bindOnce{[this] { ++runs; }};
};

enum class Trigger { polish, nextTurn, request };

void fire(BoundWidget& w, Trigger t)
{
    switch (t) {
    case Trigger::polish:
        w.show();
        break;
    case Trigger::nextTurn:
        QCoreApplication::processEvents();
        break;
    case Trigger::request:
        w.m_bindOnce.run();
        break;
    }
}

} // namespace

class TestBindOnce : public QObject {
    Q_OBJECT
private slots:
    void firstTriggerBindsAndNoneAfter_data()
    {
        QTest::addColumn<Trigger>("first");
        QTest::newRow("polish, then the next turn and a request") << Trigger::polish;
        QTest::newRow("the next turn, then a polish and a request") << Trigger::nextTurn;
        QTest::newRow("a request, then a polish and the next turn") << Trigger::request;
    }

    void firstTriggerBindsAndNoneAfter()
    {
        QFETCH(Trigger, first);
        BoundWidget w;
        QCOMPARE(w.runs, 0);
        QVERIFY(!w.m_bindOnce.hasRun());
        fire(w, first);
        QCOMPARE(w.runs, 1);
        QVERIFY(w.m_bindOnce.hasRun());
        for (Trigger t : {Trigger::polish, Trigger::nextTurn, Trigger::request})
            fire(w, t);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        QCOMPARE(w.runs, 1);
    }

    // A control that goes before the next turn never binds.
    void goneBeforeTheNextTurnNeverBinds()
    {
        int runs = 0;
        {
            QWidget w;
            BindOnce bindOnce([&runs] { ++runs; });
            bindOnce.arm(&w);
        }
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestBindOnce)
#include "tst_bind_once.moc"

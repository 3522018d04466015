// The kit's repaint-on-change setter: a new value is taken and painted, the
// value the widget already holds costs no paint.
#include "app/controls/common/repaint_on_change.h"

#include <QtTest>

using namespace velto;

namespace {

class Counting : public QWidget {
public:
    int value = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class TestRepaintOnChange : public QObject {
    Q_OBJECT
private slots:
    void setter_data();
    void setter();
};

void TestRepaintOnChange::setter_data()
{
    // Each value is set in turn on a widget that starts at 0; every step is
    // given its paints before the next.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("paints");
    QTest::newRow("the value held") << QList<int>{0} << 0;
    QTest::newRow("a new value") << QList<int>{3} << 1;
    QTest::newRow("a new value, then again") << QList<int>{3, 3} << 1;
    QTest::newRow("there and back") << QList<int>{3, 0} << 2;
    QTest::newRow("there, again and on") << QList<int>{3, 3, -1} << 2;
}

void TestRepaintOnChange::setter()
{
    QFETCH(QList<int>, values);
    QFETCH(int, paints);
    QWidget window;
    window.resize(80, 20);
    auto* w = new Counting;
    w->setParent(&window);
    w->setGeometry(0, 0, 40, 20);
    // A repaint asked of the window after the setter's: the window paints
    // everything asked of it so far in one pass, so once this one has
    // painted, a repaint the setter asked for has too.
    auto* marker = new Counting;
    marker->setParent(&window);
    marker->setGeometry(50, 0, 20, 20);
    const auto paintsAskedSoFar = [marker] {
        const int before = marker->paints;
        marker->update();
        return QTest::qWaitFor([&] { return marker->paints > before; });
    };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(w->paints > 0);
    // Paints still owed from showing land before the count starts.
    QVERIFY(paintsAskedSoFar());
    w->paints = 0;

    for (int v : values) {
        repaintOnChange(w, w->value, v);
        QCOMPARE(w->value, v);
        QVERIFY(paintsAskedSoFar());
    }
    QCOMPARE(w->paints, paints);
}

QTEST_MAIN(TestRepaintOnChange)
#include "tst_repaint_on_change.moc"

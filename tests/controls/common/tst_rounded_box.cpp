// The kit's rounded box: each corner rounds by its own radius or stays
// square, the outline keeps to its rectangle, and the open trace ends where
// the closed box begins.
#include "app/controls/common/rounded_box.h"

#include <QtTest>

#include <array>

using namespace velto;

using Radii = std::array<double, 4>;  // top-left, top-right, bottom-right, bottom-left
Q_DECLARE_METATYPE(Radii)

class TestRoundedBox : public QObject {
    Q_OBJECT
private slots:
    void corners_data();
    void corners();
};

void TestRoundedBox::corners_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<Radii>("radii");
    const QRectF r(10, 20, 100, 40);
    QTest::newRow("square") << r << Radii{0, 0, 0, 0};
    QTest::newRow("every corner alike") << r << Radii{6, 6, 6, 6};
    QTest::newRow("pill, rounder on the left") << r << Radii{14, 6, 6, 14};
    QTest::newRow("a tab: top-left and bottom-left") << r << Radii{8, 0, 0, 8};
    QTest::newRow("all but the bottom-left") << r << Radii{8, 8, 8, 0};
    QTest::newRow("at a fraction of a pixel") << QRectF(0.5, 0.5, 30.25, 12) << Radii{3, 3, 3, 3};
}

void TestRoundedBox::corners()
{
    QFETCH(QRectF, rect);
    QFETCH(Radii, radii);
    const auto [tl, tr, br, bl] = radii;
    const QPainterPath box = roundedBox(rect, tl, tr, br, bl);
    QCOMPARE(box.boundingRect(), rect);

    // A point half a pixel inside each corner is inside only where the
    // corner stays square.
    const std::array<QPointF, 4> corners{rect.topLeft() + QPointF(0.5, 0.5), rect.topRight() + QPointF(-0.5, 0.5),
                                         rect.bottomRight() + QPointF(-0.5, -0.5),
                                         rect.bottomLeft() + QPointF(0.5, -0.5)};
    for (size_t i = 0; i < 4; ++i)
        QCOMPARE(box.contains(corners[i]), radii[i] == 0);
    QVERIFY(box.contains(rect.center()));

    // Traced from a point on the top edge, the open outline comes round to
    // the end of the top-left corner, where a gap in the edge can start.
    QPainterPath traced;
    traced.moveTo(rect.center().x(), rect.top());
    traceRoundedBox(traced, rect, tl, tr, br, bl);
    QCOMPARE(traced.currentPosition(), QPointF(rect.left() + tl, rect.top()));
    QCOMPARE(traced.boundingRect(), rect);
}

QTEST_MAIN(TestRoundedBox)
#include "tst_rounded_box.moc"

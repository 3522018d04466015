// The emblem's light phases and routes, the spinner, and the arrow geometry.
#include "app/controls/common/arrows_painter.h"
#include "app/controls/common/ve_spinner.h"

#include <QPainter>
#include <QtTest>

using namespace velto;

namespace {

// The tolerance is absolute and inclusive. A NaN on either side makes the comparison false, so a
// phase that came out as NaN fails its check.
bool near(qreal a, qreal b, qreal eps = 1e-3)
{
    return qAbs(a - b) <= eps;
}

// Each axis is held to the tolerance by itself. The default of 0.01 leaves room for the expected
// arrow points, which are rounded to three decimals.
bool nearPoint(QPointF a, QPointF b, qreal eps = 1e-2)
{
    return near(a.x(), b.x(), eps) && near(a.y(), b.y(), eps);
}

// The emblem drawn at one point of its cycle, at design scale (100 x 60).
QImage markAt(qreal progress)
{
    QImage img(100, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without the fill the pixels outside the painted
    // shape would be random.
    img.fill(Qt::transparent);
    QPainter p(&img);
    VeMarkPainter(progress).paint(p, QSizeF(100, 60));
    return img;
}

// How amber a pixel is: red well above blue.
bool amber(QRgb c)
{
    // Grey has equal red and blue and a transparent pixel reads as 0 for both, so neither passes.
    // Only a clear surplus of red counts, which keeps faint edge blending out.
    return qRed(c) - qBlue(c) > 60;
}

// A point a fraction along the main route, in image coordinates.
QPointF onMain(qreal t)
{
    // The route's own coordinates begin 5 short of the drawn ones on both axes. At design scale
    // one unit is one pixel, so the shifted point can be used directly as a pixel position.
    return VeMarkPainter::mainRoute().pointAtPercent(t) + QPointF(5, 5);
}

} // namespace

class TestVeMark : public QObject {
    Q_OBJECT
private slots:
    void phases_data();
    void phases();
    void routesStayInTheirBox();
    void litPixelsFollowTheHead();
    void fadeDimsTheLight();
    void spinnerSize();
    void spinnerKeepsItsPlateSharpInALargerImage_data();
    void spinnerKeepsItsPlateSharpInALargerImage();
    void arrowGeometry_data();
    void arrowGeometry();
    void arrowPainterRepaintsOnANewList();
};

void TestVeMark::phases_data()
{
    QTest::addColumn<qreal>("progress");
    QTest::addColumn<qreal>("head");
    QTest::addColumn<qreal>("fade");
    QTest::addColumn<qreal>("main");
    QTest::addColumn<qreal>("branch");
    // The expected values follow from three ramps. The head is progress / 0.8, the main route is
    // head / 0.66, and the branches are (head - 0.66) / 0.34, each held within 0..1. For progress
    // 0.664 the head is 0.83, the main route is full and the branches are 0.17 / 0.34 = 0.5. After
    // 0.8 only the fade moves, as (1 - progress) / 0.2, so 0.9 gives 0.5.
    QTest::newRow("0: dark") << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("0.264: half the main route") << 0.264 << 0.33 << 1.0 << 0.5 << 0.0;
    QTest::newRow("0.528: main route done") << 0.528 << 0.66 << 1.0 << 1.0 << 0.0;
    QTest::newRow("0.664: branches half lit") << 0.664 << 0.83 << 1.0 << 1.0 << 0.5;
    QTest::newRow("0.8: all lit, full opacity") << 0.8 << 1.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("0.9: opacity 0.5") << 0.9 << 1.0 << 0.5 << 1.0 << 1.0;
    QTest::newRow("1: faded out") << 1.0 << 1.0 << 0.0 << 1.0 << 1.0;
    // NaN must land on the same phases as 0 and not spread into the fractions, which are later
    // used to cut the routes.
    QTest::newRow("NaN: dark") << qQNaN() << 0.0 << 1.0 << 0.0 << 0.0;
}

void TestVeMark::phases()
{
    QFETCH(qreal, progress);
    QFETCH(qreal, head);
    QFETCH(qreal, fade);
    QFETCH(qreal, main);
    QFETCH(qreal, branch);
    const auto ph = VeMarkPainter::phases(progress);
    QVERIFY2(near(ph.head, head), qPrintable(QString::number(ph.head)));
    QVERIFY2(near(ph.fade, fade), qPrintable(QString::number(ph.fade)));
    QVERIFY2(near(ph.mainFraction, main), qPrintable(QString::number(ph.mainFraction)));
    QVERIFY2(near(ph.branchFraction, branch), qPrintable(QString::number(ph.branchFraction)));
}

void TestVeMark::routesStayInTheirBox()
{
    // Shifted by (5, 5) the routes span 10..90 across and 10..50 down.
    const QRectF box = VeMarkPainter::fullRoute().boundingRect().translated(5, 5);
    QVERIFY(nearPoint(box.topLeft(), QPointF(10, 10)));
    QVERIFY(nearPoint(box.bottomRight(), QPointF(90, 50)));
    // The branches start at the main route's end and mirror each other.
    const QPointF junction = VeMarkPainter::mainRoute().currentPosition();
    QVERIFY(nearPoint(VeMarkPainter::leftBranch().elementAt(0), junction));
    QVERIFY(nearPoint(VeMarkPainter::rightBranch().elementAt(0), junction));
    const QRectF left = VeMarkPainter::leftBranch().boundingRect();
    const QRectF right = VeMarkPainter::rightBranch().boundingRect();
    // The mirror check compares how far each branch reaches sideways from the junction. Together
    // with the equal bottoms it catches a branch that is longer or lower than its twin.
    QVERIFY(near(junction.x() - left.left(), right.right() - junction.x()));
    QVERIFY(near(left.bottom(), right.bottom()));
    // Fractions cut by length; nothing for 0 or less, all for 1 or more.
    QVERIFY(VeMarkPainter::mainRoute(0).isEmpty());
    QVERIFY(VeMarkPainter::mainRoute(-1).isEmpty());
    QCOMPARE(VeMarkPainter::mainRoute(2).length(), VeMarkPainter::mainRoute(1).length());
    // Cutting a curved route by length is an approximation, hence the wider tolerance of 0.05 in
    // place of the default.
    QVERIFY(near(VeMarkPainter::mainRoute(0.5).length(), VeMarkPainter::mainRoute().length() / 2, 0.05));
}

void TestVeMark::litPixelsFollowTheHead()
{
    // Three moments of one cycle are compared: nothing lit, the main route lit to exactly its
    // half, and all routes lit with no fade yet. The samples at 0.1 and 0.4 lie behind the head of
    // the second image, those at 0.6 and 0.9 ahead of it.
    const QImage dark = markAt(0);
    const QImage half = markAt(0.264);
    const QImage full = markAt(0.8);
    for (qreal t : {0.1, 0.4, 0.6, 0.9})
        QVERIFY(!amber(dark.pixel(onMain(t).toPoint())));
    QVERIFY(amber(half.pixel(onMain(0.1).toPoint())));
    QVERIFY(amber(half.pixel(onMain(0.4).toPoint())));
    QVERIFY(!amber(half.pixel(onMain(0.6).toPoint())));
    QVERIFY(!amber(half.pixel(onMain(0.9).toPoint())));
    // The branch is sampled a little short of its tip. It must stay dark while the light is still
    // on the main route and be lit once the head has run through.
    const QPointF branchEnd = VeMarkPainter::leftBranch().pointAtPercent(0.9) + QPointF(5, 5);
    QVERIFY(!amber(half.pixel(branchEnd.toPoint())));
    QVERIFY(amber(full.pixel(branchEnd.toPoint())));
    QVERIFY(amber(full.pixel(onMain(0.9).toPoint())));
}

void TestVeMark::fadeDimsTheLight()
{
    const QPoint at = onMain(0.5).toPoint();
    const QRgb lit = markAt(0.8).pixel(at);
    // At 0.8 and 0.9 the routes are lit to the same extent, so the fade of 0.5 is the only
    // difference. With a lit red of 250 and a dark one of 40, for example, the faded red should be
    // near 145, give or take 8 for blending and rounding.
    const QRgb faded = markAt(0.9).pixel(at);
    const QRgb dark = markAt(0.0).pixel(at);
    // Half way between the groove and the full light.
    QVERIFY(qAbs(qRed(faded) - (qRed(lit) + qRed(dark)) / 2) <= 8);
}

void TestVeMark::spinnerSize()
{
    VeSpinner spinner;
    // The design's 100 x 60 at a width of 84 gives a height of 50.4, which the hint rounds up to
    // 51 so that the plate's last part row is not cut off.
    QCOMPARE(spinner.sizeHint(), QSize(84, 51));
    QVERIFY(spinner.progress() >= 0 && spinner.progress() < 1);
    // The design space is scaled by width / 100.
    QImage img(84, 51, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    VeMarkPainter(0).paint(p, QSizeF(84, 50.4));
    // Row 49 is the last one that a plate 50.4 high covers in full. Row 50 is covered by less than
    // half and would be too faint for this limit.
    QVERIFY(qAlpha(img.pixel(42, 49)) > 200);
    QCOMPARE(qAlpha(img.pixel(83, 0)), 0); // the plate's rounded corner
}

void TestVeMark::spinnerKeepsItsPlateSharpInALargerImage_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1:1") << 1.0;
    QTest::newRow("2:1") << 2.0;
    QTest::newRow("3:1") << 3.0;
}

// A grab or a rendering at a larger scale than the screen's (a screenshot,
// the gallery) draws the plate at that scale, not a blown-up copy of the
// screen's.
void TestVeMark::spinnerKeepsItsPlateSharpInALargerImage()
{
    QFETCH(qreal, ratio);
    VeSpinner spinner;
    // The spinner is never shown or laid out here, so it has to be given its size by hand before
    // its box and the image sizes are taken from it.
    spinner.resize(spinner.sizeHint());
    // Both images come from this one lambda, so they agree in size and scale. At a ratio of 2 the
    // image has 168 x 102 pixels, while painters on it still work in the widget's 84 x 51 units.
    const auto image = [&] {
        QImage img(spinner.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::transparent);
        return img;
    };
    QImage rendered = image();
    // With DrawChildren alone the window background is left out, so the area outside the plate's
    // rounded corner stays transparent as in the reference image.
    spinner.render(&rendered, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage plate = image();
    {
        // The reference is the plate alone, drawn straight at the image's scale. The inner scope
        // ends the painter before the pixels are compared.
        QPainter p(&plate);
        VeMarkPainter(0).paintBase(p, spinner.box());
    }
    // The upper left corner, which the light never reaches.
    const int side = int(12 * ratio);
    int worst = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb a = rendered.pixel(x, y);
            const QRgb b = plate.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b))});
        }
    }
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("differs by %1").arg(worst)));
}

void TestVeMark::arrowGeometry_data()
{
    QTest::addColumn<Arrow>("arrow");
    QTest::addColumn<qreal>("theta");
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<QPointF>("c1");
    QTest::addColumn<QPointF>("c2");
    const qreal pi2 = M_PI / 2;
    // The head is 12 wide and 12 * cos 30° = 10.392 long. Its base lies that far back from the end
    // point, here at 100 - 10.392 = 89.608, with p1 and p2 6 to either side. The controls keep the
    // x of the start and of the base, at the height half way between the two: 89.608 / 2 = 44.804.
    QTest::newRow("straight down: base at 89.61")
        << Arrow{{0, 0}, {0, 100}, 0} << pi2 << QPointF(-6, 89.608) << QPointF(6, 89.608) << QPointF(0, 44.804)
        << QPointF(0, 44.804);
    QTest::newRow("down and right: S-curve")
        << Arrow{{0, 0}, {100, 50}, 0} << pi2 << QPointF(94, 39.608) << QPointF(106, 39.608) << QPointF(0, 19.804)
        << QPointF(100, 19.804);
    // The corners are the base plus and minus 6 * (-sin theta, cos theta), so p1 changes from the
    // left to the right side when the head points up. Their order matters to this comparison.
    QTest::newRow("up: head points up")
        << Arrow{{0, 100}, {50, 0}, 0} << -pi2 << QPointF(56, 10.392) << QPointF(44, 10.392) << QPointF(0, 55.196)
        << QPointF(50, 55.196);
    // A cubic curve whose two controls lie 40 above level ends rises to 3/4 of that at its middle,
    // which is the lift of 30. The controls are therefore raised by 30 * 4 / 3.
    QTest::newRow("lift 30: controls 40 above")
        << Arrow{{0, 50}, {200, 50}, 30} << 0.0 << QPointF(189.608, 56) << QPointF(189.608, 44) << QPointF(0, 10)
        << QPointF(189.608, 10);
    // With no height difference and no lift, the direction depends on the side of the end point.
    // Leftwards the head points down, so its base lies above the end, at y = -10.392.
    QTest::newRow("end left of start: head down")
        << Arrow{{100, 0}, {0, 0}, 0} << pi2 << QPointF(-6, -10.392) << QPointF(6, -10.392) << QPointF(100, -5.196)
        << QPointF(0, -5.196);
    // Without any distance there is no direction to derive, and the head falls back to theta 0.
    // The base then lies to the left of the start, at 10 - 10.392 = -0.392.
    QTest::newRow("end equals start: head right")
        << Arrow{{10, 10}, {10, 10}, 0} << 0.0 << QPointF(-0.392, 16) << QPointF(-0.392, 4) << QPointF(10, 10)
        << QPointF(-0.392, 10);
}

void TestVeMark::arrowGeometry()
{
    QFETCH(Arrow, arrow);
    QFETCH(qreal, theta);
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    QFETCH(QPointF, c1);
    QFETCH(QPointF, c2);
    const auto g = ArrowsPainter::geometry(arrow);
    QVERIFY(near(g.theta, theta));
    QVERIFY2(nearPoint(g.p1, p1), qPrintable(QStringLiteral("p1 %1, %2").arg(g.p1.x()).arg(g.p1.y())));
    QVERIFY2(nearPoint(g.p2, p2), qPrintable(QStringLiteral("p2 %1, %2").arg(g.p2.x()).arg(g.p2.y())));
    // The base has no column of its own because it is the middle of the head's back edge.
    QVERIFY(nearPoint(g.base, (p1 + p2) / 2));
    QVERIFY2(nearPoint(g.c1, c1), qPrintable(QStringLiteral("c1 %1, %2").arg(g.c1.x()).arg(g.c1.y())));
    QVERIFY2(nearPoint(g.c2, c2), qPrintable(QStringLiteral("c2 %1, %2").arg(g.c2.x()).arg(g.c2.y())));
}

void TestVeMark::arrowPainterRepaintsOnANewList()
{
    auto list = std::make_shared<QList<Arrow>>(QList<Arrow>{{{20, 10}, {20, 90}, 0}});
    ArrowsPainter a(list);
    ArrowsPainter same(list);
    // This list has equal contents but is another object. That it asks for a repaint, while the
    // shared one does not, shows that the lists are compared by identity. A caller that changes
    // its arrows must hand over a new list.
    ArrowsPainter other(std::make_shared<const QList<Arrow>>(*list));
    QVERIFY(!same.shouldRepaint(a));
    QVERIFY(other.shouldRepaint(a));
    list->append(Arrow{{0, 0}, {1, 1}, 0}); // changed in place: not noticed
    QVERIFY(!same.shouldRepaint(a));

    // The shaft is drawn grey down the middle, the head at the end.
    QImage img(40, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    ArrowsPainter(std::make_shared<const QList<Arrow>>(QList<Arrow>{{{20, 10}, {20, 90}, 0}})).paint(p, QSizeF(40, 100));
    p.end();
    QCOMPARE(qAlpha(img.pixel(20, 40)), 255);
    QVERIFY(qAbs(qRed(img.pixel(20, 40)) - 0x90) < 0x20);
    // The head's base is at y = 79.6 and its tip at 90. In row 82 it is still about 4.3 wide to
    // each side of x = 20, so column 16 is inside it.
    QVERIFY(qAlpha(img.pixel(16, 82)) > 200); // in the head, beside the shaft
    QVERIFY(qAlpha(img.pixel(2, 40)) < 40);
}

QTEST_MAIN(TestVeMark)
#include "tst_ve_mark.moc"

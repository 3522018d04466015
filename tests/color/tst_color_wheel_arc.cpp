// The wheel-and-arc control under a pointer: which zone a press takes, the
// arc's gap snapping, the wheel's rim, owner moves during a drag, a second
// pointer, and the double tap in the order Qt delivers it to widgets.
#include "app/color/color_wheel_arc.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

using velto::ColorWheelArc;
using velto::ColorWheelArcConfig;
using velto::ColorWheelArcPaintValues;
using velto::WheelArcDragMode;

namespace {

constexpr double kSide = 200; // wheel radius 89, centre (100, 100)

// The control with every signal written down in order, as text.
struct ArcFixture {
    // The callbacks below hold a raw pointer to this fixture, so it has to stay where it was
    // built; the tests keep it as a local and never move it.
    std::unique_ptr<ColorWheelArc> arc;
    // Holds signals only. Values set by the owner leave no entry here, so such changes are read
    // through wheel() and arcValue() instead.
    QStringList calls;
    std::vector<ColorWheelArcPaintValues> painted;

    explicit ArcFixture(double wheelX = 0.1, double wheelY = -0.2, double arcValue = 0.25)
    {
        ColorWheelArcConfig config;
        config.side = kSide;
        config.initialWheelX = wheelX;
        config.initialWheelY = wheelY;
        config.initialArcValue = arcValue;
        // Runs when the control asks for a painter. It stores the values handed over and returns a
        // callback that draws nothing, so a render leaves a record and no pixels to compare.
        config.painterBuilder = [this](const ColorWheelArcPaintValues& v) {
            painted.push_back(v);
            return [](QPainter&, const QSizeF&) {};
        };
        arc = std::make_unique<ColorWheelArc>(std::move(config));
        // The lambda is called directly during the emit, so the order of entries in calls is the
        // order of emission, also across the three signals.
        QObject::connect(arc.get(), &ColorWheelArc::wheelChanged, [this](QPointF p) {
            calls << QString("wheel %1 %2").arg(p.x(), 0, 'f', 3).arg(p.y(), 0, 'f', 3);
        });
        QObject::connect(arc.get(), &ColorWheelArc::arcChanged,
                         [this](double v) { calls << QString("arc %1").arg(v, 0, 'f', 4); });
        QObject::connect(arc.get(), &ColorWheelArc::doubleTapped, [this] { calls << "double tap"; });
    }

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(arc.get(), button, {}, at); }
    void move(QPoint at) { QTest::mouseMove(arc.get(), at); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(arc.get(), button, {}, at);
    }
    // Reads the control's state rather than the last signal, which keeps the two independent: a
    // value can be right while its signal is wrong, and the other way round.
    QPointF wheel() const { return arc->state().wheelPosition(); }
    double arcValue() const { return arc->state().arcValue(); }
};

// An absolute margin, because several expected values are 0 and QCOMPARE's relative comparison of
// doubles would turn down a tiny rounding residue there. NaN fails too, as its comparison is
// false.
bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }

} // namespace

// Each test builds its own ArcFixture, so no drag state or recorded signal passes from one test or
// data row to the next.
class ColorWheelArcTest : public QObject {
    Q_OBJECT
private slots:
    void arcPress_data();
    void arcPress();
    void wheelPress_data();
    void wheelPress();
    void dragKeepsItsZone();
    void settersAreDroppedDuringADrag();
    void secondPointerChangesNothing();
    void hidingEndsTheDrag();
    void doubleTapOrder();
    void newConfigurationKeepsTheValues();
    void painterIsBuiltFromTheCurrentValues();
};

void ColorWheelArcTest::arcPress_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<double>("expected");
    // Angles run clockwise from straight down. The arc starts at 45 degrees and spans 270, so up
    // is (180 - 45) / 270 = 0.5, left (90 - 45) / 270 = 1/6 and right (270 - 45) / 270 = 5/6.
    QTest::newRow("straight up -> 0.5") << QPoint(100, 5) << 0.5;
    QTest::newRow("straight left -> 1/6") << QPoint(5, 100) << 1.0 / 6;
    QTest::newRow("straight right -> 5/6") << QPoint(195, 100) << 5.0 / 6;
    // The 90 degrees around straight down belong to no arc value, so a press there snaps to the
    // nearer end. Dead centre is a tie and goes to the start; one pixel to either side decides it.
    QTest::newRow("straight down, middle of the gap -> start") << QPoint(100, 195) << 0.0;
    QTest::newRow("just right of down -> end") << QPoint(101, 195) << 1.0;
    QTest::newRow("just left of down -> start") << QPoint(99, 195) << 0.0;
    // Equal offsets of 67 put this at 315 degrees, exactly the arc's end, and about 94.8 from the
    // centre, so outside the wheel.
    QTest::newRow("lower right, inside the arc") << QPoint(167, 167) << 1.0;
    // The distance is 90 against a wheel radius of 89. Its counterpart in wheelPress_data sits at
    // exactly 89 and takes the wheel.
    QTest::newRow("just outside the wheel radius") << QPoint(100, 10) << 0.5;
}

void ColorWheelArcTest::arcPress()
{
    QFETCH(QPoint, at);
    QFETCH(double, expected);
    ArcFixture f;
    f.press(at);
    // The zone is settled by the press itself, before any move, and the value is already updated
    // and reported once.
    QCOMPARE(f.arc->dragMode(), WheelArcDragMode::arc);
    QVERIFY2(near(f.arcValue(), expected), qPrintable(QString::number(f.arcValue(), 'g', 17)));
    QCOMPARE(f.calls, QStringList{QString("arc %1").arg(expected, 0, 'f', 4)});
    f.release(at);
    QCOMPARE(f.arc->dragMode(), WheelArcDragMode::none);
}

void ColorWheelArcTest::wheelPress_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("centre -> (0, 0)") << QPoint(100, 100) << QPointF(0, 0);
    QTest::newRow("on the wheel radius takes the wheel") << QPoint(100, 11) << QPointF(0, -1);
    // The offsets 44 and 60 are divided by the radius 89, not by half the side, so 1 means the rim
    // of the wheel and not the edge of the control.
    QTest::newRow("down and right, y grows down") << QPoint(144, 160) << QPointF(44 / 89.0, 60 / 89.0);
}

void ColorWheelArcTest::wheelPress()
{
    QFETCH(QPoint, at);
    QFETCH(QPointF, expected);
    ArcFixture f;
    f.press(at);
    QCOMPARE(f.arc->dragMode(), WheelArcDragMode::wheel);
    QVERIFY2(near(f.wheel().x(), expected.x()) && near(f.wheel().y(), expected.y()),
             qPrintable(QString("%1 %2").arg(f.wheel().x()).arg(f.wheel().y())));
    // One signal for one press: the wheel reports and the arc stays silent.
    QCOMPARE(f.calls.size(), 1);
}

void ColorWheelArcTest::dragKeepsItsZone()
{
    ArcFixture f;
    f.press({100, 100});
    // Far beyond the ring: still a wheel drag, normalised onto the rim.
    f.move({400, 100});
    QVERIFY(near(f.wheel().x(), 1) && near(f.wheel().y(), 0));
    // The offset (300, 400) has length 500, so the direction survives as (0.6, 0.8). Clamping x
    // and y separately would give (1, 1) instead.
    f.move({100 + 300, 100 + 400});
    QVERIFY(near(f.wheel().x(), 0.6) && near(f.wheel().y(), 0.8));
    QCOMPARE(f.arcValue(), 0.25);
    f.release({400, 500});

    // An arc drag that crosses the wheel stays an arc drag.
    f.calls.clear();
    f.press({100, 5});
    f.move({5, 100});
    QVERIFY(near(f.arcValue(), 1.0 / 6));
    QCOMPARE(f.calls, (QStringList{"arc 0.5000", "arc 0.1667"}));
}

void ColorWheelArcTest::settersAreDroppedDuringADrag()
{
    ArcFixture f;
    f.press({100, 100});
    // All three setters are tried, with values that differ from both the initial and the dragged
    // ones, so a single one getting through would show in the state.
    f.arc->setPosition(0.5, 0.5, 0.9);
    f.arc->setWheelPosition(-0.5, 0.5);
    f.arc->setArcValue(0.7);
    f.move({189, 100});
    f.release({189, 100});
    // Dropped, not deferred: the dragged values stay after the release.
    QVERIFY(near(f.wheel().x(), 1) && near(f.wheel().y(), 0));
    QCOMPARE(f.arcValue(), 0.25);
    // Two entries, from the press and the move. The release at the last dragged point adds none.
    QCOMPARE(f.calls, (QStringList{"wheel 0.000 0.000", "wheel 1.000 0.000"}));

    // The same call that was ignored during the drag now takes effect, which shows that the
    // release has ended the lockout.
    f.arc->setPosition(0.5, -0.5, 0.9);
    QCOMPARE(f.wheel(), QPointF(0.5, -0.5));
    QCOMPARE(f.arcValue(), 0.9);
    f.arc->setArcValue(0.1);
    QCOMPARE(f.arcValue(), 0.1);
    QCOMPARE(f.calls.size(), 2); // the setters report nothing
}

void ColorWheelArcTest::secondPointerChangesNothing()
{
    ArcFixture f;
    f.press({100, 100});
    // A second button going down on the arc stands for the second pointer. Were it taken as a new
    // press, the mode would turn to arc and the value to 0.5.
    f.press({100, 5}, Qt::RightButton);
    QCOMPARE(f.arc->dragMode(), WheelArcDragMode::wheel);
    QCOMPARE(f.arcValue(), 0.25);
    // Only the button that began the drag may end it; if this release did, the move that follows
    // would be lost.
    f.release({100, 5}, Qt::RightButton);
    QCOMPARE(f.arc->dragMode(), WheelArcDragMode::wheel);
    f.move({189, 100});
    QVERIFY(near(f.wheel().x(), 1));
    f.release({189, 100});
    QCOMPARE(f.arc->dragMode(), WheelArcDragMode::none);
    QCOMPARE(f.calls, (QStringList{"wheel 0.000 0.000", "wheel 1.000 0.000"}));
}

void ColorWheelArcTest::hidingEndsTheDrag()
{
    ArcFixture f;
    // Qt sends a hide event only to a widget that was visible, so the control has to be shown
    // first for hide() to reach it.
    f.arc->show();
    f.press({100, 100});
    // No release reaches a hidden widget; the owner must not stay locked out.
    f.arc->hide();
    QCOMPARE(f.arc->dragMode(), WheelArcDragMode::none);
    f.arc->setArcValue(0.6);
    QCOMPARE(f.arcValue(), 0.6);
}

void ColorWheelArcTest::doubleTapOrder()
{
    ArcFixture f(0.1, -0.2, 0.25);
    const QPoint at(189, 100);
    // What a widget receives: no second press, the double-click stands in.
    QTest::mousePress(f.arc.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f.arc.get(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.arc.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f.arc.get(), Qt::LeftButton, {}, at);
    // The second press is reported like an ordinary one before the reset, so the rim position
    // appears twice. The initial wheel and arc values follow, and the double tap comes last, when
    // a listener has already been told of both.
    QCOMPARE(f.calls, (QStringList{"wheel 1.000 0.000", "wheel 1.000 0.000", "wheel 0.100 -0.200", "arc 0.2500",
                                   "double tap"}));
    QCOMPARE(f.wheel(), QPointF(0.1, -0.2));
    QCOMPARE(f.arc->dragMode(), WheelArcDragMode::none);

    // The rest of the double-click's press drags nothing, and the owner
    // may move the control straight away.
    f.calls.clear();
    QTest::mouseDClick(f.arc.get(), Qt::LeftButton, {}, QPoint(100, 5));
    // Without the reset ending the drag, this move would report arc 0.1667.
    QTest::mouseMove(f.arc.get(), QPoint(5, 100));
    QTest::mouseRelease(f.arc.get(), Qt::LeftButton, {}, QPoint(5, 100));
    QCOMPARE(f.calls, (QStringList{"arc 0.5000", "wheel 0.100 -0.200", "arc 0.2500", "double tap"}));
    f.arc->setArcValue(0.75);
    QCOMPARE(f.arcValue(), 0.75);
}

void ColorWheelArcTest::newConfigurationKeepsTheValues()
{
    ArcFixture f(0.1, -0.2, 0.25);
    // Starts from the configuration in use, so the side and the painter builder stay as they were
    // and only the initial values differ.
    ColorWheelArcConfig next = f.arc->config();
    next.initialWheelX = -0.3;
    next.initialWheelY = 0.4;
    next.initialArcValue = 0.8;
    f.arc->setConfig(next);
    QCOMPARE(f.wheel(), QPointF(0.1, -0.2));
    QCOMPARE(f.arcValue(), 0.25);
    // Only a double tap brings in the new initial values. The point itself would give (0, 0), so
    // the result can't come from the press.
    QTest::mouseDClick(f.arc.get(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(f.wheel(), QPointF(-0.3, 0.4));
    QCOMPARE(f.arcValue(), 0.8);
}

void ColorWheelArcTest::painterIsBuiltFromTheCurrentValues()
{
    ArcFixture f(0.1, -0.2, 0.25);
    QImage target(200, 200, QImage::Format_ARGB32_Premultiplied);
    // Rendering works on a widget that was never shown and makes it paint at once. The image isn't
    // filled first because only the recorded values are read.
    f.arc->render(&target);
    QVERIFY(!f.painted.empty());
    const ColorWheelArcPaintValues v = f.painted.back();
    QCOMPARE(v.wheelX, 0.1);
    QCOMPARE(v.wheelY, -0.2);
    QCOMPARE(v.arcValue, 0.25);
    // Radius and centre follow from the configured side of 200, the numbers that the pointer tests
    // rely on.
    QCOMPARE(v.wheelRadius, 89.0);
    QCOMPARE(v.center, QPointF(100, 100));
    QCOMPARE(f.arc->size(), QSize(200, 200));
}

QTEST_MAIN(ColorWheelArcTest)
#include "tst_color_wheel_arc.moc"

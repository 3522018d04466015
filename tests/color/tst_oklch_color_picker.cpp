// The OKLCH picker as a widget: colours pushed in from outside, drags that
// outside colours must not disturb, and what onChanged hears from a double
// tap delivered in Qt's order.
#include "app/color/color_wheel_arc.h"
#include "app/color/oklch_color_picker.h"
#include "tests/support/pointer_input.h"

#include <QApplication>
#include <QTest>

#include <memory>

using namespace velto;

namespace {

constexpr double kSide = 200; // wheel radius 89, centre (100, 100)

struct PickerFixture {
    QList<QColor> changes;
    std::unique_ptr<OklchColorPicker> picker;

    explicit PickerFixture(const QColor& start)
    {
        picker = std::make_unique<OklchColorPicker>(OklchColorPickerConfig{
            start, [this](const QColor& c) { changes << c; }, kSide});
    }
    ColorWheelArc* arc() const { return picker->control(); }
};

int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

class TestOklchColorPicker : public QObject {
    Q_OBJECT
private slots:
    void setColorMovesWithoutReporting_data();
    void setColorMovesWithoutReporting();
    void setColorDuringADragIsDropped();
    void dragReportsEachChange();
    void doubleTapReturnsToTheConfiguredColour();
    void doubleTapUsesTheConfigurationInForce();
};

void TestOklchColorPicker::setColorMovesWithoutReporting_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("amber") << QColor(0xF0, 0xB8, 0x30);
    QTest::newRow("teal") << QColor(12, 200, 180);
    QTest::newRow("black") << QColor(0, 0, 0);
    QTest::newRow("near white") << QColor(250, 250, 245);
}

void TestOklchColorPicker::setColorMovesWithoutReporting()
{
    QFETCH(QColor, colour);
    PickerFixture f(QColor(255, 0, 0));
    f.picker->setColor(colour);
    QVERIFY2(channelDistance(f.picker->currentColor(), colour) <= 2, qPrintable(f.picker->currentColor().name()));
    QVERIFY(f.changes.isEmpty());
}

void TestOklchColorPicker::setColorDuringADragIsDropped()
{
    PickerFixture f(QColor(128, 128, 128));
    test::sendMouse(f.arc(), QEvent::MouseButtonPress, QPointF(150, 100));
    QVERIFY(f.picker->isDragging());
    const QColor dragged = f.picker->currentColor();
    f.picker->setColor(QColor(0, 0, 255));
    QCOMPARE(f.picker->currentColor(), dragged);
    test::sendMouse(f.arc(), QEvent::MouseButtonRelease, QPointF(150, 100));
    QVERIFY(!f.picker->isDragging());
    // Dropped, not kept for later.
    QCOMPARE(f.picker->currentColor(), dragged);
    f.picker->setColor(QColor(0, 0, 255));
    QVERIFY(channelDistance(f.picker->currentColor(), QColor(0, 0, 255)) <= 2);
}

void TestOklchColorPicker::dragReportsEachChange()
{
    PickerFixture f(QColor(128, 128, 128));
    // The right rim at the grey's lightness, then the top of the arc.
    test::sendMouse(f.arc(), QEvent::MouseButtonPress, QPointF(189, 100));
    test::sendMouse(f.arc(), QEvent::MouseButtonRelease, QPointF(189, 100));
    test::sendMouse(f.arc(), QEvent::MouseButtonPress, QPointF(100, 5));
    test::sendMouse(f.arc(), QEvent::MouseButtonRelease, QPointF(100, 5));
    const double L = OklchColorPicker::colorToWheelPos(QColor(128, 128, 128)).arcValue;
    QCOMPARE(f.changes, (QList<QColor>{OklchColorPicker::wheelPosToColor(1, 0, L),
                                       OklchColorPicker::wheelPosToColor(1, 0, 0.5)}));
}

void TestOklchColorPicker::doubleTapReturnsToTheConfiguredColour()
{
    const QColor start(0xF0, 0xB8, 0x30);
    PickerFixture f(start);
    const OklchWheelPosition home = OklchColorPicker::colorToWheelPos(start);
    const QColor homeColour = OklchColorPicker::wheelPosToColor(home.x, home.y, home.arcValue);
    test::doubleTap(f.arc(), QPointF(60, 120));

    // The first press and the double-click each move the wheel to the
    // tap; then the wheel, the arc and the tap itself each report home.
    QCOMPARE(f.changes.size(), 5);
    const QColor tapped = f.changes[0];
    QCOMPARE(f.changes[1], tapped);
    QCOMPARE(f.changes.mid(2), (QList<QColor>{homeColour, homeColour, homeColour}));
    QCOMPARE(f.picker->currentColor(), homeColour);
    QVERIFY(!f.picker->isDragging());
}

void TestOklchColorPicker::doubleTapUsesTheConfigurationInForce()
{
    PickerFixture f(QColor(255, 0, 0));
    const QColor blue(0, 0, 255);
    OklchColorPickerConfig config = f.picker->config();
    config.color = blue;
    f.picker->setConfig(config);
    // A rebuild does not move the picker ...
    QVERIFY(channelDistance(f.picker->currentColor(), QColor(255, 0, 0)) <= 2);
    // ... but the next double tap goes to the new colour.
    test::doubleTap(f.arc(), QPointF(100, 100));
    QVERIFY(channelDistance(f.picker->currentColor(), blue) <= 2);
    QVERIFY(channelDistance(f.changes.last(), blue) <= 2);
}

QTEST_MAIN(TestOklchColorPicker)
#include "tst_oklch_color_picker.moc"

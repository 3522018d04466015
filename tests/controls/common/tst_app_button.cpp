// The application button: colours, sizes, states and taps.
#include "app/controls/common/app_button.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "tests/support/pointer_input.h"

#include <QtTest>

using namespace velto;

namespace {

void enter(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TestAppButton : public QObject {
    Q_OBJECT
private slots:
    void faceColour_data();
    void faceColour();
    void foregroundColour_data();
    void foregroundColour();
    void sizesFromUnit_data();
    void sizesFromUnit();
    void tapRunsTheActionOnce();
    void pressThenLeaveDoesNotAct();
    void disabledHasNoAction();
    void depthAndScaleByState();
    void tooltipIsPlainText();
};

void TestAppButton::faceColour_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QColor>("face");
    const QColor none;
    QTest::newRow("disabled") << false << true << true << QColor(0xF0, 0xB8, 0x30) << QColor(0x2C, 0x2C, 0x31);
    QTest::newRow("selected, no accent") << true << true << false << none << QColor(0x45, 0x45, 0x4B);
    QTest::newRow("selected, amber: about 116, 98, 56")
        << true << true << false << QColor(0xF0, 0xB8, 0x30) << QColor(116, 98, 56);
    QTest::newRow("hovered") << true << false << true << none << QColor(0x3B, 0x3B, 0x42);
    QTest::newRow("idle, accent does not tint") << true << false << false << QColor(0xF0, 0xB8, 0x30)
                                                << QColor(0x34, 0x34, 0x3A);
}

void TestAppButton::faceColour()
{
    QFETCH(bool, enabled);
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    QFETCH(QColor, accent);
    QFETCH(QColor, face);
    const auto a = accent.isValid() ? std::optional(accent) : std::nullopt;
    QCOMPARE(AppButton::face(enabled, selected, hovered, a).rgba(), face.rgba());
}

void TestAppButton::foregroundColour_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QColor>("text");
    const QColor light(0xF5, 0xF5, 0xF8), dark(0x1A, 0x1A, 0x1A);
    QTest::newRow("disabled") << false << false << QColor() << QColor(0x74, 0x74, 0x7C);
    QTest::newRow("selected amber, luminance 0.530: light") << true << true << QColor(0xF0, 0xB8, 0x30) << light;
    QTest::newRow("selected mint, luminance above 0.55: dark") << true << true << QColor(0x9C, 0xF0, 0xC8) << dark;
    QTest::newRow("selected without accent: grey is dark enough") << true << true << QColor() << light;
    QTest::newRow("selected white accent") << true << true << QColor(Qt::white) << dark;
    QTest::newRow("not selected: the accent") << true << false << QColor(0xF0, 0xB8, 0x30) << QColor(0xF0, 0xB8, 0x30);
    QTest::newRow("not selected, no accent") << true << false << QColor() << QColor(0xE6, 0xE6, 0xEA);
}

void TestAppButton::foregroundColour()
{
    QFETCH(bool, enabled);
    QFETCH(bool, selected);
    QFETCH(QColor, accent);
    QFETCH(QColor, text);
    const auto a = accent.isValid() ? std::optional(accent) : std::nullopt;
    QCOMPARE(AppButton::foreground(enabled, selected, a).rgba(), text.rgba());
    QVERIFY(qAbs(AppButton::relativeLuminance(QColor(0xF0, 0xB8, 0x30)) - 0.530) < 0.001);
    // The threshold itself: exactly 0.55 is not above it.
    QVERIFY(AppButton::relativeLuminance(QColor(0x8A, 0x8A, 0x92)) < 0.55);
}

void TestAppButton::sizesFromUnit_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("icon");
    QTest::addColumn<qreal>("text");
    QTest::addColumn<qreal>("side");
    QTest::newRow("compact, u = 10") << 1000.0 << true << 21.5 << 11.5 << 9.5 << 8.5;
    QTest::newRow("regular, u = 10") << 1000.0 << false << 28.5 << 14.0 << 10.5 << 13.0;
    QTest::newRow("compact, u = 20") << 2000.0 << true << 43.0 << 23.0 << 19.0 << 17.0;
}

void TestAppButton::sizesFromUnit()
{
    QFETCH(qreal, width);
    QFETCH(bool, compact);
    QFETCH(qreal, height);
    QFETCH(qreal, icon);
    QFETCH(qreal, text);
    QFETCH(qreal, side);
    const AppButton::Metrics m = AppButton::metricsFor(GridTokens(width).u(), compact);
    QVERIFY(qFuzzyCompare(m.height, height));
    QVERIFY(qFuzzyCompare(m.iconSize, icon));
    QVERIFY(qFuzzyCompare(m.textSize, text));
    QVERIFY(qFuzzyCompare(m.sideSpace, side));

    // In a widget: an icon-only button is a square of the height.
    GridProvider provider;
    provider.setTokens(GridTokens(width));
    QPixmap pm(8, 8);
    pm.fill(Qt::white);
    auto* iconOnly = new AppButton({.onPressed = [] {}, .icon = QIcon(pm), .compact = compact}, &provider);
    const int px = int(std::ceil(height - 1e-6));
    QCOMPARE(iconOnly->sizeHint(), QSize(px, px));
    auto* labelled = new AppButton({.onPressed = [] {}, .label = QStringLiteral("Apply"), .compact = compact}, &provider);
    QCOMPARE(labelled->sizeHint().height(), px);
    QVERIFY(labelled->sizeHint().width() > 2 * side);
}

void TestAppButton::tapRunsTheActionOnce()
{
    int runs = 0;
    bool pressedDuringAction = true;
    AppButton* button = nullptr;
    button = new AppButton({.onPressed = [&] {
        ++runs;
        pressedDuringAction = button->isPressed();
    },
                            .label = QStringLiteral("OK")});
    std::unique_ptr<AppButton> owner(button);
    button->resize(80, 30);
    enter(button);
    test::sendMouse(button, QEvent::MouseButtonPress, {10, 10});
    QVERIFY(button->isPressed());
    QVERIFY(button->hasPressedLook());
    QCOMPARE(runs, 0);
    test::sendMouse(button, QEvent::MouseMove, {20, 12});
    test::sendMouse(button, QEvent::MouseButtonRelease, {20, 12});
    QCOMPARE(runs, 1);
    QVERIFY(!pressedDuringAction);
    QVERIFY(!button->isPressed());
    QVERIFY(button->isHovered());
}

void TestAppButton::pressThenLeaveDoesNotAct()
{
    int runs = 0;
    AppButton button({.onPressed = [&] { ++runs; }, .label = QStringLiteral("Delete")});
    button.resize(80, 30);
    // Off the button while held: Qt sends no leave, the move ends the tap.
    enter(&button);
    test::sendMouse(&button, QEvent::MouseButtonPress, {10, 10});
    test::sendMouse(&button, QEvent::MouseMove, {120, 10});
    QVERIFY(!button.isPressed());
    QVERIFY(!button.isHovered());
    test::sendMouse(&button, QEvent::MouseButtonRelease, {120, 10});
    QCOMPARE(runs, 0);
    // And with a leave event.
    enter(&button);
    test::sendMouse(&button, QEvent::MouseButtonPress, {10, 10});
    leave(&button);
    QVERIFY(!button.isPressed());
    test::sendMouse(&button, QEvent::MouseButtonRelease, {10, 10});
    QCOMPARE(runs, 0);
}

void TestAppButton::disabledHasNoAction()
{
    AppButton button({.label = QStringLiteral("Apply"), .accent = QColor(0xF0, 0xB8, 0x30)});
    button.resize(80, 30);
    QVERIFY(!button.hasAction());
    QCOMPARE(button.faceColor().rgba(), 0xFF2C2C31u);
    QCOMPARE(button.foregroundColor().rgba(), 0xFF74747Cu);
    QCOMPARE(button.depth(), 2.0);
    QCOMPARE(button.surfaceKind(), SurfaceKind::raised);
    QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
    enter(&button);
    QCOMPARE(button.faceColor().rgba(), 0xFF2C2C31u); // hover shows nothing
    test::sendMouse(&button, QEvent::MouseButtonPress, {10, 10});
    QVERIFY(!button.isPressed());
    QVERIFY(!button.hasPressedLook());

    int runs = 0;
    button.setOnPressed([&] { ++runs; });
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button.depth(), 6.0); // still hovered
}

void TestAppButton::depthAndScaleByState()
{
    AppButton button({.onPressed = [] {}, .label = QStringLiteral("Show")});
    button.resize(80, 30);
    QCOMPARE(button.depth(), 4.0);
    QCOMPARE(button.targetScale(), 1.0);
    enter(&button);
    QCOMPARE(button.depth(), 6.0);
    test::sendMouse(&button, QEvent::MouseButtonPress, {10, 10});
    QCOMPARE(button.surfaceKind(), SurfaceKind::sunken);
    QCOMPARE(button.depth(), 3.0);
    QCOMPARE(button.targetScale(), AppButton::kPressedScale);
    // The press sinks over 110 ms.
    QTRY_COMPARE_WITH_TIMEOUT(button.currentScale(), AppButton::kPressedScale, 1000);
    test::sendMouse(&button, QEvent::MouseButtonRelease, {10, 10});
    QCOMPARE(button.depth(), 6.0);

    // Selected stays sunk whatever the pointer does.
    button.setSelected(true);
    leave(&button);
    QCOMPARE(button.surfaceKind(), SurfaceKind::sunken);
    QCOMPARE(button.targetScale(), AppButton::kPressedScale);
}

void TestAppButton::tooltipIsPlainText()
{
    AppButton button({.onPressed = [] {}, .label = QStringLiteral("Copy"),
                      .tooltip = QStringLiteral("<b>bold</b>")});
    QVERIFY(button.toolTip().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));
    QCOMPARE(button.options().tooltip.value_or(QString()), QStringLiteral("<b>bold</b>"));
}

QTEST_MAIN(TestAppButton)
#include "tst_app_button.moc"

// The lighting model, the resize flag and rectangle tracking.
#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/shell/app_root.h"
#include "app/link/network.h"
#include "tests/support/fake_clock.h"

#include <QCryptographicHash>
#include <QtTest>

#include <chrono>

using namespace velto;
using namespace std::chrono_literals;

namespace {

// The tolerance is absolute because the expected values are rounded to four decimals, and a
// relative comparison breaks down around zero. NaN is never near anything.
bool near(qreal a, qreal b, qreal eps = 1e-4)
{
    return qAbs(a - b) <= eps;
}

// Puts all shadows, in order, into one string with fixed decimals, so a single comparison covers
// colour, offset, blur and spread and a failure prints them all.
QString describe(const QList<BoxShadow>& shadows)
{
    QStringList parts;
    for (const BoxShadow& s : shadows)
        parts << QStringLiteral("%1 (%2, %3) blur %4 spread %5")
                     .arg(s.color.name(QColor::HexArgb))
                     .arg(s.offset.x(), 0, 'f', 3)
                     .arg(s.offset.y(), 0, 'f', 3)
                     .arg(s.blurRadius, 0, 'f', 3)
                     .arg(s.spread, 0, 'f', 1);
    return parts.join(QStringLiteral("; "));
}

} // namespace

class TestLighting : public QObject {
    Q_OBJECT
private slots:
    void lightDirection();
    void phongGradient_data();
    void phongGradient();
    void rectanglelessGradient_data();
    void rectanglelessGradient();
    void shadows_data();
    void shadows();
    void resizeLook();
    void resizeFlagSettles();
    void resizeOfTheRootWidgetCounts();
    void noiseIsDeterministic();
    void noiseArrivesOnceWithOneNotification();
    void lookupUsesTheRootsInstance();
    void trackingMeasuresWindowRectangle();
    void trackingIgnoresHiddenAndDeletedWidgets();
    void windowResizeSettlesOnTheRootsClock();
};

void TestLighting::lightDirection()
{
    LightingSettings l;
    const QPointF d = l.lightDir2D();
    // The azimuth is a quarter turn, and its cosine is not exactly zero in floating point, hence a
    // bound instead of an equality. The y part has the size of the sine of the polar angle, 320
    // degrees: 0.6428.
    QVERIFY(qAbs(d.x()) < 1e-12);
    QVERIFY(near(d.y(), 0.6427876096865396, 1e-12));
    QCOMPARE(l.lightAzimuth(), 1.5707963267948966);
    QCOMPARE(l.lightPolar(), 5.585053606381854);
    QCOMPARE(l.lightDistance(), 2.0);
}

void TestLighting::phongGradient_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qreal>("intensity");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<QPointF>("center");
    // The expected centres fit a light at (600, 914.2), measured from the box's middle in half
    // widths and half heights. This box has its middle at (600, 400) and a half height of 50, so y
    // would be 10.28 and is clamped to 3.
    QTest::newRow("card in the middle: radius and centre clamped")
        << QRectF(QPointF(500, 350), QPointF(700, 450)) << 0.8727 << 4.0 << QPointF(0, 3);
    QTest::newRow("whole reference window")
        << QRectF(0, 0, 1200, 800) << 0.8727 << 2.3385 << QPointF(0, 1.2856);
    // The middle is (500, 500) and each half side 500: x is 100 / 500 = 0.2 and y is 414.2 / 500 =
    // 0.8285. The radius equals that of the 1200 by 800 box, whose sides have the same mean.
    QTest::newRow("box at the top left")
        << QRectF(0, 0, 1000, 1000) << 0.9073 << 2.3385 << QPointF(0.2, 0.8285);
    // The middle is (3500, 1000), so x is -2900 / 1500 = -1.9333 and y is -85.8 / 1000. Negative
    // values mean that the light lies to the left of the middle and above it.
    QTest::newRow("far right of a wide window")
        << QRectF(2000, 0, 3000, 2000) << 0.3020 << 1.2354 << QPointF(-1.9333, -0.0858);
    QTest::newRow("huge box: radius floor") << QRectF(0, 0, 7000, 7000) << 0.2302 << 0.8 << QPointF(-0.8286, -0.7388);
    // x would be 2550 / 50 = 51 and is clamped to 3, while y stays inside the range and is kept:
    // each axis is clamped by itself.
    QTest::newRow("left of the window: centre clamped")
        << QRectF(-2000, 900, 100, 100) << 0.3391 << 4.0 << QPointF(3, -0.7154);
}

void TestLighting::phongGradient()
{
    QFETCH(QRectF, rect);
    QFETCH(qreal, intensity);
    QFETCH(qreal, radius);
    QFETCH(QPointF, center);
    LightingSettings l;
    const QColor base(0x32, 0x32, 0x36);
    const SurfaceGradient g = l.createPhongSurfaceGradient(base, 0.035, rect);
    QCOMPARE(g.kind, SurfaceGradient::Kind::radial);
    // The optional is tested before it is read; the message prints -1 when there is no intensity.
    QVERIFY2(g.intensity && near(*g.intensity, intensity), qPrintable(QString::number(g.intensity.value_or(-1))));
    QVERIFY2(near(g.radius, radius), qPrintable(QString::number(g.radius)));
    QVERIFY2(near(g.center.x(), center.x()) && near(g.center.y(), center.y()),
             qPrintable(QStringLiteral("%1, %2").arg(g.center.x()).arg(g.center.y())));
    QCOMPARE(g.stops, (QList<qreal>{0, 0.7, 1}));
    QCOMPARE(g.colors[1], base);
    // The highlight scales with the intensity and stops at 0.07, twice the strength passed in: an
    // intensity of 0.8727 mixes in about 0.061 of white.
    const QColor lit = lerpColor(base, Qt::white, std::clamp(*g.intensity * 0.07, 0.0, 0.07));
    QCOMPARE(g.colors[0], lit);
    QVERIFY(g.colors[0].lightness() > base.lightness());
    // Equality is allowed because the darkening can be less than one colour step: at an intensity
    // of 0.2302 it is about 0.005 of a channel value of 50.
    QVERIFY(g.colors[2].lightness() <= base.lightness());
    QCOMPARE(g.colors[2], lerpColor(base, Qt::black, std::clamp(*g.intensity * 0.021, 0.0, 0.035)));
}

void TestLighting::rectanglelessGradient_data()
{
    QTest::addColumn<bool>("hasRect");
    QTest::addColumn<QRectF>("rect");
    // A missing rectangle and one without a positive width and height take the same path. The
    // inverted one has a width and height of -40, so a test for zero alone would not catch it.
    QTest::newRow("no rectangle") << false << QRectF();
    QTest::newRow("zero width") << true << QRectF(10, 10, 0, 50);
    QTest::newRow("zero height") << true << QRectF(10, 10, 50, 0);
    QTest::newRow("inverted") << true << QRectF(QPointF(50, 50), QPointF(10, 10));
}

void TestLighting::rectanglelessGradient()
{
    QFETCH(bool, hasRect);
    QFETCH(QRectF, rect);
    LightingSettings l;
    const QColor base(0x2A, 0x2A, 0x2C);
    const SurfaceGradient g = l.createPhongSurfaceGradient(base, 0.035, hasRect ? std::optional(rect) : std::nullopt);
    QCOMPARE(g.kind, SurfaceGradient::Kind::radial);
    // With no box to measure against the light there is no intensity, so centre, radius and
    // colours are fixed: the full strength in white and half of it, 0.0175, in black.
    QVERIFY(!g.intensity);
    QVERIFY(near(g.center.x(), 0) && near(g.center.y(), 1));
    QCOMPARE(g.radius, 1.5);
    QCOMPARE(g.stops, (QList<qreal>{0, 0.6, 1}));
    QCOMPARE(g.colors[0], lerpColor(base, Qt::white, 0.035));
    QCOMPARE(g.colors[2], lerpColor(base, Qt::black, 0.0175));
}

void TestLighting::shadows_data()
{
    QTest::addColumn<qreal>("depth");
    QTest::addColumn<bool>("inset");
    QTest::addColumn<QString>("expected");
    // Offsets are the depth times 0.6428: 4 gives 2.571. The blurs are 1.2 and 0.75 times the
    // depth. The dark shadow goes up and the light one down, since the light comes from below.
    QTest::newRow("raised 4") << 4.0 << false
                              << "#38000000 (0.000, -2.571) blur 4.800 spread 0.0; "
                                 "#0bffffff (0.000, 2.571) blur 3.000 spread 0.0";
    QTest::newRow("raised 2") << 2.0 << false
                              << "#38000000 (0.000, -1.286) blur 2.400 spread 0.0; "
                                 "#0bffffff (0.000, 1.286) blur 1.500 spread 0.0";
    QTest::newRow("raised 6") << 6.0 << false
                              << "#38000000 (0.000, -3.857) blur 7.200 spread 0.0; "
                                 "#0bffffff (0.000, 3.857) blur 4.500 spread 0.0";
    // An inset surface swaps the directions and halves the offset: 2 * 0.6428 / 2 = 0.643. The
    // blurs are 1.15 and 0.9 times the depth, and the spread is -1 at both depths.
    QTest::newRow("inset 2") << 2.0 << true
                             << "#47000000 (0.000, 0.643) blur 2.300 spread -1.0; "
                                "#12ffffff (0.000, -0.643) blur 1.800 spread -1.0";
    QTest::newRow("inset 3") << 3.0 << true
                             << "#47000000 (0.000, 0.964) blur 3.450 spread -1.0; "
                                "#12ffffff (0.000, -0.964) blur 2.700 spread -1.0";
}

void TestLighting::shadows()
{
    QFETCH(qreal, depth);
    QFETCH(bool, inset);
    QFETCH(QString, expected);
    LightingSettings l;
    const QList<BoxShadow> s = l.createNeumorphicShadows(depth, inset);
    // The tiny x part of the light direction can come out as a negative zero once it is rounded,
    // which prints a sign. It is removed so that the text does not depend on that.
    QCOMPARE(describe(s).replace(QStringLiteral("-0.000"), QStringLiteral("0.000")), expected);
    // The exact alphas behind the rounded hex values.
    QVERIFY(near(s[0].color.alphaF(), inset ? 0.28 : 0.22, 1e-3));
    QVERIFY(near(s[1].color.alphaF(), inset ? 0.07 : 0.045, 1e-3));
}

void TestLighting::resizeLook()
{
    auto clock = std::make_shared<test::FakeClock>();
    LightingSettings l;
    // The clock is set before the first metrics change, so the wait that this change starts runs
    // on the fake clock and ends only through advance().
    l.setClock(clock);
    l.handleMetricsChanged();
    QVERIFY(l.isResizing());
    const QList<BoxShadow> raised = l.createNeumorphicShadows(4);
    // While resizing, a raised surface gets one fixed shadow instead of the pair that follows the
    // light, and an inset one gets none.
    QCOMPARE(raised.size(), 1);
    QVERIFY(near(raised[0].color.alphaF(), 0.16, 1e-3));
    QCOMPARE(raised[0].offset, QPointF(0, 1));
    QCOMPARE(raised[0].blurRadius, 2.0);
    QVERIFY(l.createNeumorphicShadows(2, true).isEmpty());

    const QColor base(0x32, 0x32, 0x36);
    // This rectangle is valid and would normally give a radial gradient; the resize flag alone
    // switches it to the linear one, whose colour shares stay at 0.018 and 0.014 although 0.04 is
    // asked for.
    const SurfaceGradient g = l.createPhongSurfaceGradient(base, 0.04, QRectF(0, 0, 100, 100));
    QCOMPARE(g.kind, SurfaceGradient::Kind::linear);
    QVERIFY(near(g.begin.y(), 0.35 * 0.6427876) && near(g.end.y(), -0.35 * 0.6427876));
    QCOMPARE(g.stops, (QList<qreal>{0, 0.55, 1}));
    QCOMPARE(g.colors[0], lerpColor(base, Qt::white, 0.018));
    QCOMPARE(g.colors[2], lerpColor(base, Qt::black, 0.014));
    QCoreApplication::processEvents(); // the noise arrives, but is withheld while resizing
    QVERIFY(l.noiseImage().isNull());
    clock->advance(220ms);
    QVERIFY(!l.isResizing());
    QVERIFY(!l.noiseImage().isNull());
    // Once the flag has dropped the full pair is back without any further call.
    QCOMPARE(l.createNeumorphicShadows(2, true).size(), 2);
}

void TestLighting::resizeFlagSettles()
{
    auto clock = std::make_shared<test::FakeClock>();
    LightingSettings l;
    l.setClock(clock);
    // The notification has to pass before the spy is attached, or it would count as a change of
    // the resize flag.
    QCoreApplication::processEvents(); // the noise texture's notification
    GlobalRectResizeSignal* shared = GlobalRectResizeSignal::instance();
    shared->setClock(clock);
    QSignalSpy changed(&l, &LightingSettings::changed);
    QSignalSpy settled(shared, &GlobalRectResizeSignal::settled);

    // A drag of the window edge: a change every 100 ms for a second.
    for (int i = 0; i <= 10; ++i) {
        // Each change starts the 220 ms wait again, so steps of 100 ms never let it run out.
        l.handleMetricsChanged();
        shared->handleMetricsChanged();
        QVERIFY(l.isResizing());
        clock->advance(100ms);
    }
    // Eleven changes give one notification, for the flag going up; repeats while it is up are
    // silent.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settled.count(), 0);
    clock->advance(119ms); // 219 ms after the last change
    QVERIFY(l.isResizing());
    QCOMPARE(changed.count(), 1);
    clock->advance(1ms);
    QVERIFY(!l.isResizing());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(settled.count(), 1);
    // The wait fires once and does not repeat, so a further second adds nothing.
    clock->advance(1s);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(settled.count(), 1);
    // The shared signal outlives this test, so it is put back on the system clock; on the fake one
    // it would wait for an advance() that no longer comes.
    shared->setClock(systemNetworkClock());
}

void TestLighting::resizeOfTheRootWidgetCounts()
{
    auto clock = std::make_shared<test::FakeClock>();
    QWidget root;
    // Nothing calls handleMetricsChanged() in this test: the settings have to notice the resize of
    // their parent by themselves.
    auto* l = new LightingSettings(&root);
    l->setClock(clock);
    root.resize(300, 200);
    root.show();
    QCoreApplication::processEvents();
    QVERIFY(l->isResizing());
    clock->advance(220ms);
    QVERIFY(!l->isResizing());
    // The root is visible by now, so its resize event arrives within this call and the flag is up
    // at once.
    root.resize(400, 200);
    QVERIFY(l->isResizing());
}

void TestLighting::noiseIsDeterministic()
{
    const QImage a = LightingSettings::makeNoiseImage();
    const QImage b = LightingSettings::makeNoiseImage();
    QCOMPARE(a.size(), QSize(256, 256));
    QCOMPARE(a, b);
    int lo = 255, hi = 0;
    for (int y = 0; y < 256; ++y) {
        const uchar* line = a.constScanLine(y);
        for (int x = 0; x < 256; ++x) {
            const uchar* px = line + 4 * x;
            // Equal colour channels make the noise pure grey, so the check holds whichever order
            // the format stores red and blue in. The fourth byte is the alpha, and it is opaque.
            QCOMPARE(px[0], px[1]);
            QCOMPARE(px[1], px[2]);
            QCOMPARE(px[3], uchar(255));
            lo = std::min(lo, int(px[0]));
            hi = std::max(hi, int(px[0]));
        }
    }
    // Bounds rather than exact extremes: the grey stays within 128 to 137, and the next check
    // rules out a flat image.
    QVERIFY(lo >= 128 && hi <= 137);
    QVERIFY(hi > lo);
    // Fixed for every run and every platform.
    QByteArray bytes;
    // Lines are added one by one with exactly 1024 bytes each, so padding at the end of a scan
    // line could not get into the hash.
    for (int y = 0; y < 256; ++y)
        bytes.append(reinterpret_cast<const char*>(a.constScanLine(y)), 256 * 4);
    QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), QByteArray("7549fbe3a57ab0e202e6dece4e690330d13dbfa804269d7e97a25c841bf0401d"));
}

void TestLighting::noiseArrivesOnceWithOneNotification()
{
    LightingSettings l;
    // The work is under way as soon as the object exists, but the image is delivered through the
    // event loop, so it is still null here.
    QVERIFY(l.isGeneratingNoise());
    QVERIFY(l.noiseImage().isNull());
    QSignalSpy changed(&l, &LightingSettings::changed);
    // Runs the event loop until the image is there, or fails after a time limit.
    QTRY_VERIFY(!l.noiseImage().isNull());
    QVERIFY(!l.isGeneratingNoise());
    // One more turn gives a second notification the chance to show up before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    // Shared by reference: the same image every time.
    QCOMPARE(l.noiseImage().cacheKey(), l.noiseImage().cacheKey());
}

void TestLighting::lookupUsesTheRootsInstance()
{
    QWidget loose;
    // Neither a widget outside an AppRoot nor a null pointer has a root to ask, so both get the
    // same shared instance.
    LightingSettings* shared = LightingSettings::of(&loose);
    QVERIFY(shared);
    QCOMPARE(LightingSettings::of(nullptr), shared);

    // Declared before the root, so it is destroyed after it and the root's pointer stays valid
    // throughout.
    Network network;
    AppRoot root(&network);
    auto* inside = new QWidget;
    root.setContent(inside);
    LightingSettings* own = LightingSettings::of(inside);
    QVERIFY(own != shared);
    QCOMPARE(own, root.lighting());
    QCOMPARE(own->parent(), &root);
}

void TestLighting::trackingMeasuresWindowRectangle()
{
    QWidget window;
    window.resize(400, 300);
    auto* holder = new QWidget(&window);
    holder->setGeometry(30, 40, 300, 200);
    auto* surface = new QWidget(holder);
    surface->setGeometry(10, 20, 100, 50);
    auto* tracking = new GlobalRectTracking(surface);
    // The constructor does not measure; the first rectangle appears once the window is shown and
    // the event loop has run.
    QVERIFY(!tracking->globalRect());
    QSignalSpy changed(tracking, &GlobalRectTracking::globalRectChanged);
    window.show();
    QCoreApplication::processEvents();
    // Positions add up along the parents: (30, 40) of the holder and (10, 20) of the surface give
    // (40, 60) in the window.
    QCOMPARE(tracking->globalRect().value_or(QRectF()), QRectF(40, 60, 100, 50));
    QCOMPARE(changed.count(), 1);

    // Scheduling again without a change measures once and changes nothing.
    tracking->scheduleGlobalRectUpdate();
    tracking->scheduleGlobalRectUpdate();
    // Both calls leave a single pending measurement, which clears the flag when it runs.
    QVERIFY(tracking->isUpdateScheduled());
    QCoreApplication::processEvents();
    QVERIFY(!tracking->isUpdateScheduled());
    QCOMPARE(changed.count(), 1);

    // The surface's own move schedules a measurement without a call from here: 30 + 50 gives x =
    // 80.
    surface->move(50, 20);
    QCoreApplication::processEvents();
    QCOMPARE(tracking->globalRect().value_or(QRectF()), QRectF(80, 60, 100, 50));
    QCOMPARE(changed.count(), 2);

    // An ancestor's move is noticed after a window resize settles.
    holder->move(0, 0);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 2);
    // Emitted by hand in place of a real window resize, so the test needs no clock. The
    // measurement that follows is deferred, hence the turn after it.
    emit GlobalRectResizeSignal::instance()->settled();
    QCoreApplication::processEvents();
    QCOMPARE(tracking->globalRect().value_or(QRectF()), QRectF(50, 20, 100, 50));
}

void TestLighting::trackingIgnoresHiddenAndDeletedWidgets()
{
    QWidget window;
    window.resize(400, 300);
    auto* surface = new QWidget(&window);
    surface->setGeometry(10, 10, 50, 50);
    auto* tracking = new GlobalRectTracking(surface);
    window.show();
    QCoreApplication::processEvents();
    const auto before = tracking->globalRect();
    QVERIFY(before);

    surface->hide();
    // Even an explicit request does not measure a hidden widget; the last rectangle seen stays,
    // not one at (100, 100).
    surface->move(100, 100);
    tracking->scheduleGlobalRectUpdate();
    QCoreApplication::processEvents();
    QCOMPARE(tracking->globalRect(), before);

    // Gone before its deferred measurement runs: nothing happens.
    tracking->scheduleGlobalRectUpdate();
    delete surface;
    // There is nothing left to compare: the test passes if this turn does not call into the
    // deleted object.
    QCoreApplication::processEvents();
}

void TestLighting::windowResizeSettlesOnTheRootsClock()
{
    auto clock = std::make_shared<test::FakeClock>();
    Network network;
    AppRoot root(&network, nullptr, clock);
    auto* content = new QWidget;
    root.setContent(content);
    auto* holder = new QWidget(content);
    holder->setGeometry(30, 40, 300, 200);
    auto* surface = new QWidget(holder);
    surface->setGeometry(20, 10, 100, 50);
    auto* tracking = new GlobalRectTracking(surface);
    root.lighting(); // made at first use, as a surface makes it
    root.resize(400, 300);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // Lets the resize from the first show settle, so that the wait measured below starts with the
    // second resize.
    clock->advance(1s);
    QCoreApplication::processEvents();
    QCOMPARE(tracking->globalRect().value_or(QRectF()), QRectF(50, 50, 100, 50));

    // The resize moves an ancestor but not the surface itself: only the
    // settling, on the root's clock, measures it again.
    holder->move(0, 0);
    // This starts the 220 ms wait. The old rectangle must still stand after 219 ms, and one more
    // millisecond replaces it with (20, 10), the surface's place once the holder is at the origin.
    root.resize(500, 300);
    QCoreApplication::processEvents();
    clock->advance(219ms);
    QCoreApplication::processEvents();
    QCOMPARE(tracking->globalRect().value_or(QRectF()), QRectF(50, 50, 100, 50));
    clock->advance(1ms);
    // The settling only schedules the measurement, so the event loop has to turn once more before
    // the rectangle is read.
    QCoreApplication::processEvents();
    QCOMPARE(tracking->globalRect().value_or(QRectF()), QRectF(20, 10, 100, 50));
    // The root put the process-wide signal on its own clock, so the system clock is restored for
    // whatever runs after this test.
    GlobalRectResizeSignal::instance()->setClock(systemNetworkClock());
}

QTEST_MAIN(TestLighting)
#include "tst_lighting.moc"

// What device values cost the bound controls of a shown window: a value a
// control already shows costs no paint, no layout and no frame, and is
// logged as any other; a page's own setting of a control does not survive
// the device's value; a stream within one
// frame reaches the control once, on the frame, and it ends on the last
// value; a control that is not shown takes each value at once and paints
// nothing.
#include "app/controls/card/osc_value_label.h"
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/link/debug_log.h"
#include "app/link/frame_tick.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "tests/support/fake_clock.h"
#include "tests/support/frame_wait.h"
#include "tests/support/log_capture.h"
#include "tests/support/paint_count.h"
#include "tests/support/simulated_device.h"

#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace velto;

namespace {

const QString kAddress = QStringLiteral("/t/v");

// A control bound to kAddress and what it shows.
struct Bound {
    QWidget* control = nullptr;
    std::function<QString()> shown;
};

using Make = std::function<Bound()>;

Bound knob()
{
    OscRotaryKnobConfig c;
    c.knob.min = 0;
    c.knob.max = 1;
    auto* k = new OscRotaryKnob(c);
    auto* segment = new OscPathSegment(QStringLiteral("v"), k);
    return {segment, [k] { return QString::number(k->value()); }};
}

Bound checkbox()
{
    auto* box = new OscCheckbox(OscCheckboxConfig{});
    auto* segment = new OscPathSegment(QStringLiteral("v"), box);
    return {segment, [box] { return QString::number(box->value()); }};
}

Bound dropdown()
{
    auto* d = new OscDropdown<QString>({.label = QStringLiteral("v"), .items = {"a", "b", "c", "d"}, .value = "a"});
    return {d, [d] { return d->selected(); }};
}

Bound label()
{
    auto* l = new OscValueLabel(QStringLiteral("V"), QStringLiteral("-"));
    auto* segment = new OscPathSegment(QStringLiteral("v"), l);
    return {segment, [l] { return l->value(); }};
}

// The control under "/t", in a shown window on the fake clock.
struct Window {
    test::SimulatedDevice device{{.time = test::SimulatedDevice::FakeTime::Root}};
    QWidget* holder = nullptr;
    Bound bound;

    bool open(const Make& make)
    {
        QVBoxLayout* column = device.showColumn({500, 400});
        bound = make();
        holder = new OscPathSegment(QStringLiteral("t"), bound.control);
        column->addWidget(holder);
        column->addStretch(1);
        OscBinding::bindTree(holder);
        for (auto* b : holder->findChildren<OscBinding*>())
            if (b->oscAddress() != kAddress)
                return false;
        // The log's rows come on the same frames.
        setDebugLogClock(device.clock);
        return QTest::qWaitForWindowExposed(&device.root);
    }
    // Nothing under the window waits for a frame.
    bool noFrameAsked() const { return FrameTick::of(device.clock)->isIdle(); }
    void frame() { device.clock->advance(FrameTick::kFrame); }
    // Runs the frames and paints that are due.
    void settle()
    {
        frame();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

Q_DECLARE_METATYPE(Make)

class BoundValuesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void sameValueCostsNothing_data() { rows(); }
    void sameValueCostsNothing();
    void streamWithinAFrameReachesTheControlOnce_data() { rows(); }
    void streamWithinAFrameReachesTheControlOnce();
    void hiddenControlTakesEachValueAtOnce_data() { rows(); }
    void hiddenControlTakesEachValueAtOnce();
    void refusedLastValueLeavesTheOneBefore();
    void deviceValueUndoesTheSetOfThePage();

private:
    static void rows();
};

void BoundValuesTest::rows()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<OscArgs>("first");
    QTest::addColumn<OscArgs>("last");
    QTest::newRow("knob") << Make(knob) << OscArgs{0.25} << OscArgs{0.75};
    QTest::newRow("checkbox") << Make(checkbox) << OscArgs{true} << OscArgs{false};
    QTest::newRow("dropdown") << Make(dropdown) << OscArgs{QStringLiteral("b")} << OscArgs{QStringLiteral("d")};
    QTest::newRow("label") << Make(label) << OscArgs{QStringLiteral("x")} << OscArgs{QStringLiteral("y")};
}

void BoundValuesTest::sameValueCostsNothing()
{
    QFETCH(Make, make);
    QFETCH(OscArgs, first);
    Window w;
    QVERIFY(w.open(make));
    auto& registry = OscRegistry::instance();
    registry.dispatch(kAddress, first);
    // The frame that shows it, and the one that logs it.
    w.settle();
    w.settle();
    const QString shown = w.bound.shown();
    test::PaintCount costs(w.bound.control);
    test::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        registry.dispatch(kAddress, first);
        QVERIFY2(w.noFrameAsked(), qPrintable(QStringLiteral("value %1").arg(i)));
        w.settle();
    }
    QCOMPARE(w.bound.shown(), shown);
    QCOMPARE(costs.paints, 0);
    QCOMPARE(costs.layouts, 0);
    // Each value is still logged, once.
    QCOMPARE(log.rows.size(), 3);
    for (const OscLogEntry& row : log.rows)
        QCOMPARE(row.address, kAddress);
}

void BoundValuesTest::streamWithinAFrameReachesTheControlOnce()
{
    QFETCH(Make, make);
    QFETCH(OscArgs, first);
    QFETCH(OscArgs, last);
    Window w;
    QVERIFY(w.open(make));
    auto& registry = OscRegistry::instance();
    registry.dispatch(kAddress, last);
    w.settle();
    const QString lastShown = w.bound.shown();
    registry.dispatch(kAddress, first);
    w.settle();
    const QString before = w.bound.shown();
    QVERIFY(before != lastShown);

    test::PaintCount costs(w.bound.control);
    for (int i = 0; i < 20; ++i)
        registry.dispatch(kAddress, i % 2 ? first : last);
    registry.dispatch(kAddress, last);
    QCoreApplication::processEvents();
    // Nothing reaches the control before the frame; the registry has it all.
    QCOMPARE(w.bound.shown(), before);
    QCOMPARE(costs.paints, 0);
    QCOMPARE(registry.allParams().find(kAddress)->value(), last);
    w.settle();
    QCOMPARE(w.bound.shown(), lastShown);
    const int paints = costs.paints;
    QVERIFY(paints >= 1);
    // Each widget of the control painted at most once.
    QVERIFY2(paints <= 1 + int(w.bound.control->findChildren<QWidget*>().size()), qPrintable(QString::number(paints)));
    w.settle();
    QCOMPARE(costs.paints, paints);
}

void BoundValuesTest::hiddenControlTakesEachValueAtOnce()
{
    QFETCH(Make, make);
    QFETCH(OscArgs, first);
    QFETCH(OscArgs, last);
    Window w;
    QVERIFY(w.open(make));
    w.holder->hide();
    test::PaintCount costs(w.bound.control);
    auto& registry = OscRegistry::instance();
    const auto tick = FrameTick::of(SharedObjects::clockOf(w.bound.control));
    registry.dispatch(kAddress, first);
    const QString firstShown = w.bound.shown();
    registry.dispatch(kAddress, last);
    QVERIFY(w.bound.shown() != firstShown);
    QVERIFY(tick->isIdle());
    w.settle();
    QCOMPARE(costs.paints, 0);
}

// A refused value at the end of a frame does not undo the one before it.
void BoundValuesTest::refusedLastValueLeavesTheOneBefore()
{
    Window w;
    QVERIFY(w.open(dropdown));
    auto& registry = OscRegistry::instance();
    registry.dispatch(kAddress, {QStringLiteral("c")});
    registry.dispatch(kAddress, {QStringLiteral("not an item")});
    w.settle();
    QCOMPARE(w.bound.shown(), QStringLiteral("c"));
}

// A page sets a knob without the binding (as the ADC cards do); the device
// repeating the value the knob took before still puts the knob back on it,
// at once.
void BoundValuesTest::deviceValueUndoesTheSetOfThePage()
{
    Window w;
    QVERIFY(w.open(knob));
    auto* k = w.bound.control->findChild<OscRotaryKnob*>();
    QVERIFY(k);
    auto& registry = OscRegistry::instance();
    registry.dispatch(kAddress, {0.25});
    w.settle();
    QCOMPARE(k->value(), 0.25);
    k->setValue(0.6, false);
    QCOMPARE(k->value(), 0.6);
    registry.dispatch(kAddress, {0.25});
    QVERIFY(w.noFrameAsked());
    QCOMPARE(k->value(), 0.25);
}

QTEST_MAIN(BoundValuesTest)
#include "tst_bound_values.moc"

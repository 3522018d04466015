// A send the codec refuses, from the kit's bound controls on a shown page
// over a connected link: the binding prints its one line, nothing goes out
// or is echoed, and each control's own callback still runs after the send.
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "engine/error_guard.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/menu_choice.h"
#include "tests/support/pointer_input.h"
#include "tests/support/simulated_device.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velto;

namespace {

// "#" may not stand in an OSC address, so every send below it fails.
const QString kBadSegment = QStringLiteral("fx#");

// The value last stored for `address`; a failed send echoes nothing there.
OscArgs storedAt(const QString& address)
{
    const OscParam* p = OscRegistry::instance().allParams().find(address);
    return p ? p->value() : OscArgs{};
}

} // namespace

class SendFailureTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }
    void cleanup() { engine::setZoneErrorHandler(nullptr); }

    void failedSendIsOneLineAndTheCallbackRuns_data();
    void failedSendIsOneLineAndTheCallbackRuns();
};

void SendFailureTest::failedSendIsOneLineAndTheCallbackRuns_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("callbacks");
    QTest::newRow("checkbox tap: sent, then onChanged(true)")
        << "checkbox" << "/fx#" << QStringList{"true"};
    QTest::newRow("dropdown choice: sent, then onChanged(2)")
        << "dropdown" << "/fx#/mode" << QStringList{"2"};
    QTest::newRow("knob drag to 12: onChanged(12), then sent")
        << "knob" << "/fx#/gain" << QStringList{"12"};
}

void SendFailureTest::failedSendIsOneLineAndTheCallbackRuns()
{
    QFETCH(QString, control);
    QFETCH(QString, address);
    QFETCH(QStringList, callbacks);

    test::SimulatedDevice device;
    QVERIFY(device.connect());
    QVBoxLayout* column = device.showColumn(QSize(600, 400));
    QStringList seen;
    QWidget* built = nullptr;
    OscCheckbox* checkbox = nullptr;
    OscDropdown<int>* dropdown = nullptr;
    OscRotaryKnob* knob = nullptr;
    if (control == "checkbox") {
        checkbox = new OscCheckbox({.onChanged = [&seen](bool v) { seen << (v ? "true" : "false"); }});
        built = checkbox;
    } else if (control == "dropdown") {
        dropdown = new OscDropdown<int>({.label = "Mode",
                                         .items = {0, 1, 2},
                                         .onChanged = [&seen](const int& v) { seen << QString::number(v); }});
        built = dropdown;
    } else {
        OscRotaryKnobConfig config;
        config.knob.min = 0;
        config.knob.max = 100;
        config.knob.integer = true;
        config.onChanged = [&seen](double v) { seen << QString::number(v); };
        knob = new OscRotaryKnob(config);
        knob->setClock(std::make_shared<test::FakeClock>());
        built = new OscPathSegment(QStringLiteral("gain"), knob);
    }
    column->addWidget(new OscPathSegment(kBadSegment, built));
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    QTRY_COMPARE(OscRegistry::instance().allParams().contains(address), true);

    // What escapes a control goes to the guard, as in the program.
    QStringList escaped;
    engine::setZoneErrorHandler([&escaped](const QString& error, const QString&) { escaped << error; });
    test::ConsoleCapture console;
    engine::guarded([&] {
        if (checkbox) {
            test::tap(checkbox, QRectF(checkbox->rect()).center());
        } else if (dropdown) {
            test::chooseFromMenu(dropdown->dropdown(), 2);
        } else {
            // 4 px of drag a unit on a 0..100 knob.
            RotaryKnob* face = knob->knob();
            const QPointF grip(10, 4);
            test::press(face, grip);
            test::sendMouse(face, QEvent::MouseMove, grip + QPointF(48, 0));
            test::release(face, grip + QPointF(48, 0));
        }
    });

    QCOMPARE(escaped, QStringList{});
    QCOMPARE(console.lines.filter(QStringLiteral("OSC send failed")),
             QStringList{QStringLiteral("OSC send failed: Invalid address: ") + address});
    QCOMPARE(seen, callbacks);
    QCOMPARE(storedAt(address), OscArgs{});
    if (checkbox)
        QVERIFY(checkbox->value());
    if (dropdown)
        QCOMPARE(dropdown->selected(), 2);
    if (knob)
        QCOMPARE(knob->value(), 12.0);
}

QTEST_MAIN(SendFailureTest)
#include "tst_send_failure.moc"

#pragma once

// What the send suites share: the program's root over a link to the device
// simulator, a page path to build cards under, and pointer input on knobs.
#include "app/controls/knob/knob_gesture.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/send/shape/shape_selection.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pointer_input.h"
#include "tests/support/socket_wait.h"
#include "tests/support/simulated_device.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

namespace velto::test {

struct SendDevice : test::SimulatedDevice {
    // Grid tokens of a 1200-wide page (u = 12) above every card.
    GridProvider* page = new GridProvider(&root);
    // What a Shape card hands to everything below it.
    ShapeSelection* shapeSelection = new ShapeSelection(page);

    explicit SendDevice(Options options = {})
        : SimulatedDevice(options)
    {
        (new SharedObjects(page))->provide<ShapeSelection>(shapeSelection);
        page->setTokens(GridTokens(1200));
        root.setContent(page);
    }

    // `card` below the page's segments ("send/1", or "output"), bound and
    // polished as a shown page would be.
    template <class W>
    W* place(W* card, const QStringList& segments)
    {
        QWidget* parent = page;
        for (const QString& s : segments) {
            auto* segment = new OscPathSegment(s);
            segment->setParent(parent);
            parent = segment;
        }
        card->setParent(parent);
        OscBinding::bindTree(&root);
        root.ensurePolished();
        return card;
    }

    QList<sim::SimMessage> sentOn(const QString& address) const { return sim.receivedOn(address); }
};

// The bound control of type T on `address` below `root`, or null.
template <class T>
T* controlOn(const QWidget* root, const QString& address)
{
    // findChildren matches by meta-object, and a class template such as
    // OscDropdown<int> has none of its own: check the real type too.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        T* c = dynamic_cast<T*>(w);
        if (c && c->binding()->oscAddress() == address)
            return c;
    }
    return nullptr;
}

// Left-button drags on a knob, in pixels of sideways travel from the press.
struct KnobHand {
    RotaryKnob* knob;
    QPointF grip{10, 4};

    void press() { test::press(knob, grip); }
    void moveTo(double dx, Qt::KeyboardModifiers modifiers = {})
    {
        sendMouse(knob, QEvent::MouseMove, grip + QPointF(dx, 0), modifiers);
    }
    void release(double dx) { test::release(knob, grip + QPointF(dx, 0)); }
    // Pressed, moved through each travel and released at the last.
    void drag(const QList<double>& travels, Qt::KeyboardModifiers modifiers = {})
    {
        press();
        for (double dx : travels)
            moveTo(dx, modifiers);
        release(travels.isEmpty() ? 0 : travels.last());
    }
    // Held still until the long press comes, then released; false when it
    // never came (then held the whole time, for a knob that must hear none).
    // A root on a fake clock is moved past the long-press time instead.
    [[nodiscard]] bool longPress()
    {
        QSignalSpy held(knob->findChild<KnobGesture*>(), &KnobGesture::longPressed);
        press();
        bool came = false;
        if (auto fake = std::dynamic_pointer_cast<FakeClock>(SharedObjects::clockOf(knob))) {
            fake->advance(std::chrono::milliseconds(KnobGesture::kLongPressMs));
            came = !held.isEmpty();
        } else {
            came = held.wait(KnobGesture::kLongPressMs + 150);
        }
        release(0);
        return came;
    }
};

// Pixels of sideways travel that take a knob of `min` … `max` from `from`
// to `to` (400 px for the whole range).
inline double travelFor(double min, double max, double from, double to)
{
    return (to - from) * RotaryKnob::kDragPixels / (max - min);
}

} // namespace velto::test

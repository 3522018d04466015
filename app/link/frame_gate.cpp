#include "app/link/frame_gate.h"

#include "app/link/frame_tick.h"
#include "app/link/shared_objects.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace velto {
namespace {

struct Slot {
    OscListener listener;
    OscArgs args;
    bool waiting = false;
    // What the listener took last: the same again needs no frame.
    std::optional<OscArgs> taken;

    void hand(const OscArgs& value)
    {
        taken = value;
        listener(value);
    }
};

} // namespace

struct FrameGate::State : std::enable_shared_from_this<State> {
    QPointer<QWidget> owner;
    // Only the wrapped listener owns its slot: one removed from the
    // registry is skipped here.
    std::vector<std::weak_ptr<Slot>> waiting;
    std::unique_ptr<FrameRequest> frame;
    std::shared_ptr<NetworkClock> clock;

    // The owner's window when it was last found shown, and the owner's
    // parent then: walking up to the window for every value cost a stream
    // on a page not shown more than the values' own work.
    QPointer<QWidget> shownWindow;
    QPointer<QWidget> shownParent;

    // Whether the owner's window is shown.
    bool shown()
    {
        if (owner->isVisible())
            return true;
        // Only a new parent of the owner itself is noticed here, not a
        // whole card moved to another window while this one stays shown.
        if (shownWindow && shownWindow->isVisible() && shownParent && owner->parentWidget() == shownParent)
            return true;
        QWidget* window = owner->window();
        if (!window->isVisible())
            return false;
        shownWindow = window;
        shownParent = owner->parentWidget();
        return true;
    }

    void take(const std::shared_ptr<Slot>& slot, const OscArgs& args)
    {
        if (!owner || !shown()) {
            // Newer than anything held for it.
            slot->waiting = false;
            slot->args.clear();
            slot->hand(args);
            return;
        }
        // It shows this already, unless its owner set it meanwhile: handed
        // over at once, that costs a compare and no frame.
        if (!slot->waiting && slot->taken == args) {
            slot->hand(args);
            return;
        }
        slot->args = args;
        if (!slot->waiting) {
            slot->waiting = true;
            waiting.push_back(slot);
        }
        // The owner's clock is looked up once, not once a frame.
        if (!clock)
            clock = SharedObjects::clockOf(owner);
        if (!frame->isPending())
            frame->request(clock);
    }

    void run()
    {
        // A listener may end the gate, or hand it values for the next frame.
        const std::shared_ptr<State> keep = shared_from_this();
        const std::vector<std::weak_ptr<Slot>> now = std::exchange(waiting, {});
        for (const std::weak_ptr<Slot>& weak : now) {
            const std::shared_ptr<Slot> slot = weak.lock();
            if (!slot || !slot->waiting)
                continue;
            slot->waiting = false;
            slot->hand(std::exchange(slot->args, {}));
        }
    }
};

FrameGate::FrameGate(QWidget* owner)
    : m_state(std::make_shared<State>())
{
    m_state->owner = owner;
    m_state->frame = std::make_unique<FrameRequest>([weak = std::weak_ptr<State>(m_state)] {
        if (const std::shared_ptr<State> state = weak.lock())
            state->run();
    });
}

FrameGate::~FrameGate()
{
    m_state->frame->cancel();
    m_state->waiting.clear();
    m_state->owner = nullptr;
}

OscListener FrameGate::wrap(OscListener listener) const
{
    auto slot = std::make_shared<Slot>();
    slot->listener = std::move(listener);
    return OscListener([weak = std::weak_ptr<State>(m_state), slot](const OscArgs& args) {
        if (const std::shared_ptr<State> state = weak.lock(); state && state->owner)
            state->take(slot, args);
        else
            slot->listener(args);
    });
}

bool FrameGate::isWaiting() const
{
    for (const std::weak_ptr<Slot>& weak : m_state->waiting) {
        if (const std::shared_ptr<Slot> slot = weak.lock(); slot && slot->waiting)
            return true;
    }
    return false;
}

} // namespace velto

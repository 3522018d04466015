#pragma once

// Device values for a widget's own listeners, bounded by the frame.
#include "app/link/osc_listener.h"

#include <memory>

class QWidget;

namespace velto {

// While the owner's window is shown, each listener behind the gate takes the
// newest value of a frame on the frame tick of the owner's clock, in the
// order the frame's first values came; a stream then costs one change and
// one paint a frame, and the last value wins. That holds for an owner on a
// page not shown too: it paints nothing, but each change costs its work.
// Before the window is shown, each value is taken at once; so is, with
// nothing waiting, the value a listener took last, which a steady stream
// repeats.
class FrameGate {
public:
    explicit FrameGate(QWidget* owner);
    ~FrameGate();
    FrameGate(const FrameGate&) = delete;
    FrameGate& operator=(const FrameGate&) = delete;

    // `listener` behind the gate. A listener that outlives the gate takes
    // its values at once; one removed from the registry takes no more.
    OscListener wrap(OscListener listener) const;
    // Whether a value waits for the frame.
    bool isWaiting() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace velto

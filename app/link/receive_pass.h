#pragma once

// When a request waiting for its reply goes on. The reply reaches it inside
// the registry's dispatch of a received datagram; going on right there would
// let it send its next request, add or remove listeners while the registry
// walks them, or end the object whose listener is running, and a second copy
// of the reply later in the same batch would then be taken for the next
// request. So the waiting request goes on once the receive pass that brought
// its reply has handled its whole batch, in the same turn of the event loop.
// Without an open pass (a time-out, a value the program dispatches itself)
// it goes on at the loop's next turn.
//
// Everything here runs on the one thread of the event loop.
#include <QtGlobal>

#include <coroutine>
#include <memory>
#include <vector>

class QObject;

namespace velto {

class ReceivePass;

// One waiting coroutine, resumed once no dispatch is running. Withdrawn
// when it goes before that.
class DeferredResume {
public:
    DeferredResume() = default;
    ~DeferredResume();
    DeferredResume(const DeferredResume&) = delete;
    DeferredResume& operator=(const DeferredResume&) = delete;

    // Resumes `continuation` at the end of the open receive pass, or at the
    // loop's next turn when none is open. One continuation at a time.
    void schedule(std::coroutine_handle<> continuation);

private:
    friend class ReceivePass;
    void resume();
    void post();

    std::coroutine_handle<> m_continuation;
    ReceivePass* m_pass = nullptr;
    std::unique_ptr<QObject> m_posted;
};

// The handling of one batch of received datagrams; what is scheduled while
// it runs is resumed, in order, when it ends. It collects only in the loop
// turn that opened it: should a listener run a nested loop (a dialog, a
// blocking wait), what it holds goes to that loop, so that nothing waits for
// the code that runs it.
class ReceivePass {
public:
    ReceivePass();
    ~ReceivePass();
    ReceivePass(const ReceivePass&) = delete;
    ReceivePass& operator=(const ReceivePass&) = delete;

private:
    friend class DeferredResume;
    // Turns of the event loop so far, counted from the first pass on.
    static quint64 loopTurns();
    static void loopTurned();
    bool collects() const;
    void handOver();

    ReceivePass* m_outer;
    quint64 m_turn;
    std::vector<DeferredResume*> m_ready;
};

} // namespace velto

#pragma once

// The display frame of one clock. Work that many events ask for within a
// frame runs once, when the frame ends, so a stream of device values costs
// one change and one paint a frame however fast it comes.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velto {

class FrameRequest;
class NetworkClock;
class NetworkTimer;

class FrameTick {
public:
    // About 60 a second, as the display.
    static constexpr std::chrono::microseconds kFrame{16'667};

    // The tick of `clock`, shared by every request on it; made at first use.
    static std::shared_ptr<FrameTick> of(const std::shared_ptr<NetworkClock>& clock);
    ~FrameTick();

    // Nothing waits for the next frame.
    bool isIdle() const { return m_waiting.empty(); }
    const std::shared_ptr<NetworkClock>& clock() const { return m_clock; }

private:
    friend class FrameRequest;
    explicit FrameTick(std::shared_ptr<NetworkClock> clock);
    void add(FrameRequest* request);
    void remove(FrameRequest* request);
    void run();

    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_timer;
    std::vector<FrameRequest*> m_waiting;
    std::vector<FrameRequest*>* m_running = nullptr;
};

// One owner's job at the next frame of a clock. Asking again before that
// frame adds nothing; destroying the request withdraws it.
class FrameRequest {
public:
    explicit FrameRequest(std::function<void()> job);
    ~FrameRequest();
    FrameRequest(const FrameRequest&) = delete;
    FrameRequest& operator=(const FrameRequest&) = delete;

    // Runs the job at the end of the current frame of `clock`'s tick. A
    // request waiting on another clock moves to this one.
    void request(const std::shared_ptr<NetworkClock>& clock);
    void cancel();
    bool isPending() const { return m_pending; }

private:
    friend class FrameTick;
    std::function<void()> m_job;
    std::shared_ptr<FrameTick> m_tick;
    bool m_pending = false;
};

} // namespace velto

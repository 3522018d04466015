/*
 * Runs waiting jobs once, at the end of the current frame of a clock. A request joins the tick its
 * clock shares, the first to wait arms a one-shot timer, and when that fires the list is taken
 * whole and run in order. Requests keep the tick alive, while the tick holds bare pointers to
 * them, so a request withdraws itself before it dies.
 */
#include "app/link/frame_tick.h"

#include "app/link/network_clock.h"

#include <algorithm>
#include <map>

namespace velto {
namespace {

// One tick per clock while anyone holds it.
std::map<const NetworkClock*, std::weak_ptr<FrameTick>>& ticks()
{
    static std::map<const NetworkClock*, std::weak_ptr<FrameTick>> map;
    return map;
}

} // namespace

std::shared_ptr<FrameTick> FrameTick::of(const std::shared_ptr<NetworkClock>& clock)
{
    auto& map = ticks();
    if (std::shared_ptr<FrameTick> tick = map[clock.get()].lock())
        return tick;
    std::shared_ptr<FrameTick> tick(new FrameTick(clock));
    map[clock.get()] = tick;
    return tick;
}

FrameTick::FrameTick(std::shared_ptr<NetworkClock> clock)
    : m_clock(std::move(clock))
    , m_timer(m_clock->createTimer([this] { run(); }))
{
}

FrameTick::~FrameTick()
{
    auto& map = ticks();
    auto it = map.find(m_clock.get());
    // An entry that has not expired belongs to a newer tick of this clock and stays.
    if (it != map.end() && it->second.expired())
        map.erase(it);
}

void FrameTick::add(FrameRequest* request)
{
    m_waiting.push_back(request);
    if (m_timer->isActive())
        return;
    // Frames fall on the clock's own grid, so values that arrive within
    // one frame are applied together, whenever the first of them came.
    const auto now = m_clock->now();
    // At 40'000 µs the remainder is 6'666, so the wait is 10'001, up to 50'001, three whole
    // frames. Exactly on the grid it is a full frame, not zero.
    m_timer->start(kFrame - now % kFrame, false);
}

void FrameTick::remove(FrameRequest* request)
{
    std::erase(m_waiting, request);
    // During run() the list has moved there, so a withdrawn request is blanked and skipped.
    if (m_running)
        std::replace(m_running->begin(), m_running->end(), request, static_cast<FrameRequest*>(nullptr));
    if (m_waiting.empty())
        m_timer->stop();
}

void FrameTick::run()
{
    // Jobs may ask for the next frame, or destroy other requests.
    std::vector<FrameRequest*> now;
    now.swap(m_waiting);
    m_running = &now;
    for (FrameRequest*& request : now) {
        if (!request)
            continue;
        FrameRequest* r = request;
        request = nullptr;
        // Cleared before the job, which may then ask for the next frame.
        r->m_pending = false;
        if (r->m_job)
            r->m_job();
    }
    m_running = nullptr;
}

FrameRequest::FrameRequest(std::function<void()> job)
    : m_job(std::move(job))
{
}

FrameRequest::~FrameRequest()
{
    cancel();
}

void FrameRequest::request(const std::shared_ptr<NetworkClock>& clock)
{
    if (m_tick && m_tick->clock() != clock) {
        cancel();
        m_tick.reset();
    }
    if (!m_tick)
        m_tick = FrameTick::of(clock);
    if (m_pending)
        return;
    m_pending = true;
    m_tick->add(this);
}

void FrameRequest::cancel()
{
    if (m_pending && m_tick)
        m_tick->remove(this);
    m_pending = false;
}

} // namespace velto

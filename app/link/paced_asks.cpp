/*
 * Moves a cursor over the indices, one ask per askMore() call; start(), answered() and the timer
 * all lead there, and the window and the spacing decide whether it asks.
 */
#include "app/link/paced_asks.h"

namespace velto {

void PacedAsks::start(const std::shared_ptr<NetworkClock>& clock, int count, Have have)
{
    if (clock != m_clock) {
        m_pace.reset();
        m_clock = clock;
        if (m_clock)
            m_pace = m_clock->createTimer([this] { askMore(); });
    }
    m_have = std::move(have);
    m_count = count;
    m_asked.clear();
    m_cursor = 0;
    askMore();
}

void PacedAsks::answered(int index)
{
    if (m_asked.remove(index))
        askMore();
}

void PacedAsks::stop()
{
    m_count = 0;
    m_asked.clear();
    if (m_pace)
        m_pace->stop();
}

void PacedAsks::askMore()
{
    if (!m_clock || m_asked.size() >= kWindow)
        return;
    const std::chrono::microseconds now = m_clock->now();
    // m_lastAsk survives start() and stop(), so a restart keeps the spacing: 4 ms after an ask,
    // the timer gets the remaining 6 ms.
    if (m_lastAsk && now - *m_lastAsk < kSpacing) {
        if (!m_pace->isActive())
            m_pace->start(kSpacing - (now - *m_lastAsk), false);
        return;
    }
    while (m_cursor < m_count && (m_asked.contains(m_cursor) || (m_have && m_have(m_cursor))))
        ++m_cursor;
    if (m_cursor >= m_count)
        return;
    const int index = m_cursor++;
    // Recorded before m_ask runs, so an answer arriving inside that call still frees its place.
    m_asked.insert(index);
    m_lastAsk = now;
    m_ask(index);
    if (m_asked.size() < kWindow)
        m_pace->start(kSpacing, false);
}

} // namespace velto

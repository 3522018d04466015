#pragma once

// How long the event loop goes without turning: a timer due every few
// milliseconds notes the longest gap between its firings. A turn that a
// click would wait behind shows as a gap as long.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace velto::test {

class StallWatch {
public:
    StallWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs() const { return std::max(m_longest, m_since.elapsed()); }
    void reset()
    {
        m_longest = 0;
        m_since.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace velto::test

#pragma once

// Asks a device for numbered entries (0 to count − 1) a few at a time and
// spaced out on the link's clock, however many it claims, so that one count
// reply cannot flood the link. An answer frees its place for the next ask;
// an answer that never comes holds its place until the asking starts again.
#include "app/link/network_clock.h"

#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velto {

class PacedAsks {
public:
    using Ask = std::function<void(int index)>;
    using Have = std::function<bool(int index)>;

    static constexpr int kWindow = 8;
    static constexpr std::chrono::milliseconds kSpacing{10};

    explicit PacedAsks(Ask ask) : m_ask(std::move(ask)) {}

    // Asks, from the first on, for every index below `count` that `have`
    // does not hold; what was being asked before is forgotten.
    void start(const std::shared_ptr<NetworkClock>& clock, int count, Have have);
    // An answer for `index` arrived.
    void answered(int index);
    void stop();
    int inFlight() const { return int(m_asked.size()); }

private:
    void askMore();

    Ask m_ask;
    Have m_have;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_pace;
    QSet<int> m_asked;
    int m_count = 0;
    int m_cursor = 0;  // every index below it is held or asked for
    std::optional<std::chrono::microseconds> m_lastAsk;
};

} // namespace velto

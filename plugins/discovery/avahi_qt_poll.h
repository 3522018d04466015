#pragma once

// Avahi's main-loop abstraction on top of the Qt event loop: file
// descriptors through QSocketNotifier, time-outs through QTimer.
#include <avahi-common/watch.h>

namespace velto::plugins::dnssd {

class AvahiQtPoll {
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    // Valid as long as this object; the client using it must go first.
    const AvahiPoll* api() const { return &m_api; }

private:
    AvahiPoll m_api;
};

} // namespace velto::plugins::dnssd

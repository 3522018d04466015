#pragma once

#include "plugins/discovery/avahi_qt_poll.h"
#include "plugins/discovery/dns_sd_backend.h"

#include <map>
#include <memory>
#include <vector>

#include <avahi-client/client.h>

namespace velto::plugins::dnssd {

// DNS-SD through the Avahi daemon, on the Qt event loop. The client is made
// on the first browse and waits for the daemon when it is not there yet;
// browses started meanwhile begin once it runs, and are begun again after
// the daemon comes back.
class AvahiBackend : public Backend {
public:
    // Anyone on the network can announce services. Past these caps new ones
    // are ignored, so a flood grows neither memory nor the list pushed on
    // every change; a real network holds a handful of devices.
    static constexpr size_t kMaxServices = 64;
    // Interface and protocol pairs of one service, two resolvers each.
    static constexpr size_t kMaxPlacesPerService = 8;

    AvahiBackend();
    ~AvahiBackend() override;

    uint64_t startBrowse(const std::string& serviceType, Changed changed) override;
    void stopBrowse(uint64_t id) override;

    struct Session;

private:
    static void onClientState(AvahiClient* client, AvahiClientState state, void* userdata);
    bool ensureClient();
    void clientLost();
    void beginBrowse(Session& session);
    void freeRetired();

    AvahiQtPoll m_poll;
    AvahiClient* m_client = nullptr;
    std::vector<AvahiClient*> m_retired;  // failed clients, freed outside their callbacks
    bool m_running = false;
    uint64_t m_nextId = 1;
    std::map<uint64_t, std::unique_ptr<Session>> m_sessions;
};

} // namespace velto::plugins::dnssd

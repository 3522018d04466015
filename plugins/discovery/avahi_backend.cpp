/*
 * Keeps a live list of the network services of a requested type and hands the whole list to a
 * callback when it changes. The Avahi client drives it: once the daemon runs, each session gets a
 * browser, onBrowse turns announcements into entries with resolvers, and onResolved fills in host,
 * port and address. Both then ask the session for a report, which a timer delivers from the event
 * loop. Avahi holds raw pointers to sessions and resolvers, so their Avahi objects have to be
 * freed before the memory goes, and before the client they belong to.
 */
#include "plugins/discovery/avahi_backend.h"

#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>

#include <net/if.h>

#include <algorithm>
#include <list>

namespace velto::plugins::dnssd {

namespace {

constexpr int kFirstReportMs = 1000;
constexpr size_t kMaxServices = AvahiBackend::kMaxServices;
constexpr size_t kMaxPlacesPerService = AvahiBackend::kMaxPlacesPerService;

struct Entry;

// One resolver: a found service on one interface and protocol, asked for one
// address family. It stays open and reports changes.
struct Resolver {
    Entry* entry = nullptr;
    AvahiIfIndex interface = AVAHI_IF_UNSPEC;
    AvahiProtocol protocol = AVAHI_PROTO_UNSPEC;
    AvahiServiceResolver* handle = nullptr;
    // Both flags are false until the first answer; after that onResolved keeps exactly one of them
    // true.
    bool found = false;
    bool failed = false;
    std::string hostName;
    uint16_t port = 0;
    Address address;
};

// One service instance (name, type, domain), as seen on any number of
// interfaces and protocols.
struct Entry {
    AvahiBackend::Session* session = nullptr;
    std::string name, type, domain;
    // A list, because Avahi holds the address of each Resolver as userdata and each Resolver
    // points back at its Entry. A container that moves its elements would leave those pointers
    // dangling.
    std::list<Resolver> resolvers;
};

// Adds the interface name as a zone to link-local IPv6 addresses, such as "fe80::1%eth0". The test
// covers fe80::/10: only the top two bits of the second byte count, so 0xbf passes (0xbf & 0xc0 is
// 0x80) and 0xc0 does not. If the interface has no name any more, the address is returned without
// a zone.
Address addressText(const AvahiAddress* a, AvahiIfIndex interface)
{
    char buf[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(buf, sizeof buf, a);
    Address out;
    out.ipv6 = a->proto == AVAHI_PROTO_INET6;
    out.text = buf;
    // A link-local IPv6 address is only reachable through its interface.
    if (out.ipv6 && a->data.ipv6.address[0] == 0xfe && (a->data.ipv6.address[1] & 0xc0) == 0x80) {
        char name[IF_NAMESIZE] = {};
        if (interface >= 0 && if_indextoname(unsigned(interface), name))
            out.text += std::string("%") + name;
    }
    return out;
}

} // namespace

// State of one browse. The browser and the timers' handlers keep its address, so it is held by
// unique_ptr and stays in place while the map changes. It has no destructor that frees Avahi
// objects: whoever drops a session that has them calls freeAvahiObjects first.
struct AvahiBackend::Session {
    AvahiBackend* backend = nullptr;
    uint64_t id = 0;
    std::string type;
    Changed changed;
    AvahiServiceBrowser* browser = nullptr;
    std::list<Entry> entries;
    QTimer notify;  // several changes in one turn give one report
    // The first report waits until the daemon's first answers are in and
    // resolved, so that devices already on the network show up together
    // rather than one by one (the first alone would look like the only
    // device). It waits at most kFirstReportMs.
    bool holding = true;
    // Set when the browser says it has delivered what it knows at present; until then an empty or
    // short list proves nothing.
    bool allForNow = false;
    QTimer holdCap;

    // Ends the hold once every entry is settled. One found resolver settles an entry, so an IPv4
    // answer does not wait for IPv6; without one, all its resolvers must have failed. With no
    // entries at all the hold ends at once and an empty list is reported.
    void checkSettled()
    {
        if (!holding || !allForNow)
            return;
        for (const Entry& e : entries) {
            const bool resolved = std::any_of(e.resolvers.begin(), e.resolvers.end(), [](const Resolver& r) { return r.found; });
            const bool gaveUp = std::all_of(e.resolvers.begin(), e.resolvers.end(), [](const Resolver& r) { return r.failed; });
            if (!resolved && !gaveUp)
                return;
        }
        release();
    }

    // Ends the hold for good, as nothing sets it again: browses begun after a daemon restart
    // report changes directly. The flag is cleared before scheduleReport, which would otherwise go
    // back to checkSettled instead of starting the timer.
    void release()
    {
        holding = false;
        holdCap.stop();
        scheduleReport();
    }

    // Must run while the client still exists, since freeing a client also frees its browsers and
    // resolvers. Clearing the entries and the browser pointer makes a second call harmless and
    // marks the session as needing a new browser.
    void freeAvahiObjects()
    {
        for (Entry& e : entries)
            for (Resolver& r : e.resolvers)
                if (r.handle)
                    avahi_service_resolver_free(r.handle);
        entries.clear();
        if (browser)
            avahi_service_browser_free(browser);
        browser = nullptr;
    }

    // A zero timer fires once control is back in the event loop, and the isActive test lets later
    // changes join the report already pending. During the hold a change only prompts a check
    // whether the hold can end.
    void scheduleReport()
    {
        if (holding) {
            checkSettled();
            return;
        }
        if (!notify.isActive())
            notify.start(0);
    }

    std::vector<Service> snapshot() const
    {
        std::vector<Service> out;
        for (const Entry& e : entries) {
            Service s;
            s.instanceName = e.name;
            for (const Resolver& r : e.resolvers) {
                if (!r.found)
                    continue;
                if (!s.port) {
                    s.port = r.port;
                    s.hostName = r.hostName;
                }
                if (std::find(s.addresses.begin(), s.addresses.end(), r.address) == s.addresses.end())
                    s.addresses.push_back(r.address);
            }
            out.push_back(std::move(s));
        }
        return out;
    }
};

namespace {

// Runs again whenever the answer changes, overwriting the earlier one. After a failure the old
// host and address stay in place but are ignored, because snapshot skips resolvers that are not
// found.
void onResolved(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                const char*, const char*, const char* hostName, const AvahiAddress* address, uint16_t port,
                AvahiStringList*, AvahiLookupResultFlags, void* userdata)
{
    auto* r = static_cast<Resolver*>(userdata);
    if (event == AVAHI_RESOLVER_FOUND && address) {
        r->found = true;
        r->failed = false;
        r->hostName = hostName ? hostName : "";
        r->port = port;
        r->address = addressText(address, r->interface);
    } else {
        // A failed resolve stays unresolved; the browse being started again
        // tries once more.
        r->found = false;
        r->failed = true;
    }
    r->entry->session->scheduleReport();
}

// Opens one resolver per address family. The protocol is the one the service was announced over,
// the family is the kind of address wanted, so a service seen over IPv4 can still yield an IPv6
// address.
void addResolvers(AvahiClient* client, Entry& e, AvahiIfIndex interface, AvahiProtocol protocol)
{
    for (AvahiProtocol family : {AVAHI_PROTO_INET, AVAHI_PROTO_INET6}) {
        Resolver& r = e.resolvers.emplace_back();
        r.entry = &e;
        r.interface = interface;
        r.protocol = protocol;
        r.handle = avahi_service_resolver_new(client, interface, protocol, e.name.c_str(), e.type.c_str(),
                                              e.domain.c_str(), family, AvahiLookupFlags(0), onResolved, &r);
    }
}

// The same service is announced once for each interface and protocol. Those announcements share
// one entry, matched by name, type and domain, and differ only in their resolvers.
void onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
              const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata)
{
    auto* s = static_cast<AvahiBackend::Session*>(userdata);
    auto same = [&](const Entry& e) { return e.name == name && e.type == type && e.domain == domain; };
    switch (event) {
    case AVAHI_BROWSER_NEW: {
        auto it = std::find_if(s->entries.begin(), s->entries.end(), same);
        if (it == s->entries.end()) {
            if (s->entries.size() >= kMaxServices)
                break;
            Entry& e = s->entries.emplace_back();
            e.session = s;
            e.name = name;
            e.type = type;
            e.domain = domain;
            it = std::prev(s->entries.end());
        }
        const bool known = std::any_of(it->resolvers.begin(), it->resolvers.end(), [&](const Resolver& r) {
            return r.interface == interface && r.protocol == protocol;
        });
        // Each place adds two resolvers, hence the doubled limit: with 8 places allowed, the
        // eighth finds 14 and is added, the ninth finds 16 and is ignored.
        if (!known && it->resolvers.size() < 2 * kMaxPlacesPerService)
            addResolvers(avahi_service_browser_get_client(browser), *it, interface, protocol);
        s->scheduleReport();
        break;
    }
    case AVAHI_BROWSER_REMOVE: {
        auto it = std::find_if(s->entries.begin(), s->entries.end(), same);
        if (it == s->entries.end())
            break;
        // Withdraws one place only. The handle is freed before its Resolver goes, as Avahi would
        // otherwise call back with a pointer to freed memory.
        it->resolvers.remove_if([&](Resolver& r) {
            if (r.interface != interface || r.protocol != protocol)
                return false;
            if (r.handle)
                avahi_service_resolver_free(r.handle);
            return true;
        });
        // The service leaves the list only when its last tracked place is gone.
        if (it->resolvers.empty())
            s->entries.erase(it);
        s->scheduleReport();
        break;
    }
    // The session's timer is the context object of the delayed call, so Qt drops the call if the
    // session is destroyed first. The release afterwards reports the now empty list.
    case AVAHI_BROWSER_FAILURE:
        // Freed later: this is the browser's own callback.
        QTimer::singleShot(0, &s->notify, [s] {
            s->freeAvahiObjects();
            s->release();
        });
        break;
    // Resolvers may still be waiting at this point, so the hold ends here only if each entry is
    // settled; otherwise a later answer or the time limit ends it.
    case AVAHI_BROWSER_ALL_FOR_NOW:
        s->allForNow = true;
        s->checkSettled();
        break;
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
        break;
    }
}

} // namespace

AvahiBackend::AvahiBackend() = default;

// Sessions go first, then the client they use, then the retired clients. All of this happens in
// the body because m_poll, through which the clients release their watches and time-outs, is
// destroyed after it.
AvahiBackend::~AvahiBackend()
{
    for (auto& [id, session] : m_sessions)
        session->freeAvahiObjects();
    m_sessions.clear();
    if (m_client)
        avahi_client_free(m_client);
    freeRetired();
}

// Call this outside client callbacks, since a retired client may be the one calling.
void AvahiBackend::freeRetired()
{
    for (AvahiClient* c : m_retired)
        avahi_client_free(c);
    m_retired.clear();
}

void AvahiBackend::onClientState(AvahiClient* client, AvahiClientState state, void* userdata)
{
    auto* self = static_cast<AvahiBackend*>(userdata);
    // The first call comes from inside avahi_client_new, before m_client is set.
    self->m_client = client;
    switch (state) {
    // Starts the sessions that were opened before the daemon ran and those emptied by clientLost;
    // sessions that already have a browser are left alone.
    case AVAHI_CLIENT_S_RUNNING:
        self->m_running = true;
        for (auto& [id, session] : self->m_sessions)
            if (!session->browser)
                self->beginBrowse(*session);
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        break;
    case AVAHI_CLIENT_CONNECTING:
        // The daemon went away; the client waits for it to come back.
        self->clientLost();
        break;
    case AVAHI_CLIENT_FAILURE:
        self->clientLost();
        // The client cannot be freed inside its own callback; the next
        // browse makes a new one.
        self->m_retired.push_back(client);
        self->m_client = nullptr;
        break;
    }
}

// The sessions stay in the map without a browser, which is what makes the next running state start
// them again. Releasing them after the clean-up tells listeners that the list is now empty.
void AvahiBackend::clientLost()
{
    m_running = false;
    for (auto& [id, session] : m_sessions) {
        session->freeAvahiObjects();
        session->release();
    }
}

bool AvahiBackend::ensureClient()
{
    if (m_client)
        return true;
    freeRetired();
    int error = 0;
    // With the no-fail flag a missing daemon is not an error: the client is made anyway and waits
    // in the connecting state, so m_running can be false after success.
    AvahiClient* c = avahi_client_new(m_poll.api(), AVAHI_CLIENT_NO_FAIL, onClientState, this, &error);
    if (!c)
        return false;
    m_client = c;
    m_running = avahi_client_get_state(c) == AVAHI_CLIENT_S_RUNNING;
    return true;
}

// Browses all interfaces and protocols in the default domain. On failure the session's browser
// stays null, which startBrowse checks.
void AvahiBackend::beginBrowse(Session& session)
{
    session.browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, session.type.c_str(),
                                                nullptr, AvahiLookupFlags(0), onBrowse, &session);
}

// Returns 0 on failure; real ids start at 1. While the daemon is not running the session is stored
// without a browser and still gets an id.
uint64_t AvahiBackend::startBrowse(const std::string& serviceType, Changed changed)
{
    if (!ensureClient())
        return 0;
    auto session = std::make_unique<Session>();
    session->backend = this;
    session->id = m_nextId++;
    session->type = serviceType;
    session->changed = std::move(changed);
    session->notify.setSingleShot(true);
    Session* s = session.get();
    QObject::connect(&s->notify, &QTimer::timeout, [s] {
        if (s->changed)
            s->changed(s->snapshot());
    });
    s->holdCap.setSingleShot(true);
    QObject::connect(&s->holdCap, &QTimer::timeout, [s] { s->release(); });
    // Starts before the browser does, so with no daemon present the listener still gets an empty
    // list after a second.
    s->holdCap.start(kFirstReportMs);
    if (m_running) {
        beginBrowse(*s);
        // The session is not in the map yet, so returning here destroys it together with its
        // timers.
        if (!s->browser)
            return 0;
    }
    m_sessions.emplace(s->id, std::move(session));
    return s->id;
}

// An unknown id is ignored. Stopping the timer discards a report that is already pending.
void AvahiBackend::stopBrowse(uint64_t id)
{
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return;
    it->second->notify.stop();
    it->second->freeAvahiObjects();
    m_sessions.erase(it);
}

} // namespace velto::plugins::dnssd

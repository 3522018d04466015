// DNS-SD on Windows through the system's DNS API (DnsServiceBrowse and
// DnsServiceResolve, Windows 10 and later). The system calls back on its own
// threads; every result is copied there and handed to the owning thread
// through Backend::Post, where the lists live.
#ifndef UNICODE
#define UNICODE
#endif
#include "plugins/discovery/dns_sd_backend.h"

#include <winsock2.h>
#include <windows.h>
#include <windns.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

// Not in every SDK's headers (mingw-w64's lacks it).
#ifndef DNS_REQUEST_PENDING
#define DNS_REQUEST_PENDING 9506L
#endif

namespace velto::plugins::dnssd {
namespace {

// With a length of -1 the system counts the terminator too: "abc" gives n = 4, the string gets 3
// characters, and the second call writes its final null onto the string's own terminator.
std::string utf8(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 means the conversion failed and 1 means only a terminator; both end as empty text.
    if (n <= 1)
        return {};
    std::string out(size_t(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// The reverse of utf8, with the same counting of the terminator.
std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 1)
        return {};
    std::wstring out(size_t(n - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    return out;
}

// Between the back end and the system's callbacks. Callbacks post only
// while the gate is open; the back end closes it before it goes, so nothing
// is posted after that. Posted tasks look up `owner` on the owning thread.
class WindowsBackend;
// Held by shared_ptr from the back end, from every CallContext and from each posted task, so a
// late system callback still finds a valid mutex and flag after the back end has gone.
struct Gate : std::enable_shared_from_this<Gate> {
    std::mutex mutex;
    bool open = true;
    Backend::Post post;
    WindowsBackend* owner = nullptr;  // read and written on the owning thread only

    void send(std::function<void(WindowsBackend&)> task);
};

// What one callback needs; the callback frees it once the call is over.
struct CallContext {
    std::shared_ptr<Gate> gate;
    uint64_t browse = 0;
    // Also the storage behind the request's QueryName, see resolve.
    std::wstring name;  // the instance being resolved
};

// A copy of what one record says, since the records are freed before the posted task runs.
struct Found {
    std::wstring name;
    bool removed = false;
};

// One service of a browse. The full name is its key, compared without regard to case; `service` is
// the part that is reported.
struct Instance {
    std::wstring fullName;
    Service service;
    DNS_SERVICE_CANCEL resolveCancel{};
    // True from a started resolve until its result or failure arrives; only then may resolveCancel
    // be used.
    bool resolving = false;
};

struct Browse {
    std::string type;
    Backend::Changed changed;
    // Filled by DnsServiceBrowse and needed again to cancel. Map elements do not move, so its
    // address holds until the entry is erased.
    DNS_SERVICE_CANCEL cancel{};
    std::vector<Instance> instances;  // in the order they were found
};

// "Name._velto._udp.local" -> "Name".
std::string instanceLabel(const std::wstring& fullName, const std::string& type)
{
    const std::wstring suffix = L"." + wide(type) + L".local";
    std::wstring name = fullName;
    // The size must be strictly greater, so at least one character of the label remains. A name
    // with another ending is returned whole.
    if (name.size() > suffix.size() && _wcsicmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0)
        name.resize(name.size() - suffix.size());
    return utf8(name.c_str());
}

VOID WINAPI onBrowse(DWORD status, PVOID context, PDNS_RECORD records);
VOID WINAPI onResolved(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE instance);

class WindowsBackend : public Backend {
public:
    explicit WindowsBackend(Post post)
        : m_gate(std::make_shared<Gate>())
    {
        m_gate->post = std::move(post);
        // Set before any browse can start, so no task ever runs ahead of it.
        m_gate->owner = this;
    }

    ~WindowsBackend() override
    {
        {
            // Taking the mutex waits for a callback that is in the middle of send; after this
            // block no callback can post.
            std::lock_guard<std::mutex> lock(m_gate->mutex);
            m_gate->open = false;
        }
        // Tasks already queued run later, find no owner and do nothing.
        m_gate->owner = nullptr;
        // Cancelling comes last, so whatever the system still calls back with meets a closed gate.
        for (auto& [id, browse] : m_browses)
            cancel(browse);
    }

    uint64_t startBrowse(const std::string& serviceType, Changed changed) override
    {
        // Ids start at 1, which leaves 0 free for failure, and count up without reuse, so a late
        // result cannot reach a newer browse.
        const uint64_t id = m_nextId++;
        // The entry must exist before the system call, which writes the cancel handle into it. A
        // result arriving at once on another thread is only posted, so it does not touch the map
        // here.
        Browse& b = m_browses[id];
        b.type = serviceType;
        b.changed = std::move(changed);
        const std::wstring query = wide(serviceType) + L".local";
        auto* context = new CallContext{m_gate, id, {}};
        DNS_SERVICE_BROWSE_REQUEST request{};
        request.Version = DNS_QUERY_REQUEST_VERSION1;
        request.InterfaceIndex = 0;
        request.QueryName = query.c_str();
        request.pBrowseCallback = onBrowse;
        request.pQueryContext = context;
        // Pending is the one successful answer. With any other no callback will come to free the
        // context, so it is freed here and the entry is taken back.
        if (DnsServiceBrowse(&request, &b.cancel) != DNS_REQUEST_PENDING) {
            delete context;
            m_browses.erase(id);
            return 0;
        }
        return id;
    }

    void stopBrowse(uint64_t id) override
    {
        const auto it = m_browses.find(id);
        if (it == m_browses.end())
            return;
        // Cancel first: the handles it needs live in the entry being erased.
        cancel(it->second);
        m_browses.erase(it);
    }

    // Runs on the owning thread with one batch of names. A batch posted before stopBrowse finds no
    // entry and is dropped, which keeps the promise that `changed` stays silent afterwards.
    void browseResult(uint64_t id, const std::vector<Found>& found)
    {
        const auto it = m_browses.find(id);
        if (it == m_browses.end())
            return;
        Browse& b = it->second;
        for (const Found& f : found) {
            // DNS names ignore case, so "Printer" and "printer" are one instance.
            auto same = [&](const Instance& i) { return _wcsicmp(i.fullName.c_str(), f.name.c_str()) == 0; };
            auto at = std::find_if(b.instances.begin(), b.instances.end(), same);
            if (f.removed) {
                if (at != b.instances.end()) {
                    // A resolve result that was already posted finds no instance of this name in
                    // resolveResult and changes nothing.
                    if (at->resolving)
                        DnsServiceResolveCancel(&at->resolveCancel);
                    b.instances.erase(at);
                }
                continue;
            }
            // Repeated announcements keep the existing entry, with its resolved host, port and
            // addresses, and start no second resolve.
            if (at != b.instances.end())
                continue;
            Instance& inst = b.instances.emplace_back();
            inst.fullName = f.name;
            inst.service.instanceName = instanceLabel(f.name, b.type);
            // The new service is reported below with its name only; host, port and addresses
            // follow in a second report from resolveResult.
            resolve(id, inst);
        }
        // One report for the whole batch, not one per record.
        report(b);
    }

    // Looks the instance up by name because the list may have changed between the request and its
    // result.
    void resolveResult(uint64_t id, const std::wstring& name, const Service& service)
    {
        const auto it = m_browses.find(id);
        if (it == m_browses.end())
            return;
        Browse& b = it->second;
        for (Instance& inst : b.instances) {
            if (_wcsicmp(inst.fullName.c_str(), name.c_str()) != 0)
                continue;
            inst.resolving = false;
            inst.service.hostName = service.hostName;
            inst.service.port = service.port;
            inst.service.addresses = service.addresses;
            // onResolved leaves this name empty, so the label made in browseResult stays.
            if (!service.instanceName.empty())
                inst.service.instanceName = service.instanceName;
            report(b);
            return;
        }
    }

    // The service stays listed without host or port. Nothing visible has changed, so there is no
    // report.
    void resolveFailed(uint64_t id, const std::wstring& name)
    {
        const auto it = m_browses.find(id);
        if (it == m_browses.end())
            return;
        for (Instance& inst : it->second.instances)
            if (_wcsicmp(inst.fullName.c_str(), name.c_str()) == 0)
                inst.resolving = false;
    }

private:
    void resolve(uint64_t id, Instance& inst)
    {
        auto* context = new CallContext{m_gate, id, inst.fullName};
        DNS_SERVICE_RESOLVE_REQUEST request{};
        request.Version = DNS_QUERY_REQUEST_VERSION1;
        request.InterfaceIndex = 0;
        // QueryName wants a writable pointer; the context's own copy of the name supplies it and
        // lives until onResolved frees the context.
        request.QueryName = context->name.data();
        request.pResolveCompletionCallback = onResolved;
        request.pQueryContext = context;
        if (DnsServiceResolve(&request, &inst.resolveCancel) == DNS_REQUEST_PENDING)
            inst.resolving = true;
        else
            delete context;
    }

    // Leaves the entry in place; the caller erases it or is being destroyed.
    void cancel(Browse& b)
    {
        for (Instance& inst : b.instances)
            if (inst.resolving)
                DnsServiceResolveCancel(&inst.resolveCancel);
        DnsServiceBrowseCancel(&b.cancel);
    }

    static void report(const Browse& b)
    {
        // Copies out the public part of each instance, in the order found, without the Windows
        // handles.
        std::vector<Service> services;
        for (const Instance& inst : b.instances)
            services.push_back(inst.service);
        if (b.changed)
            b.changed(services);
    }

    std::shared_ptr<Gate> m_gate;
    uint64_t m_nextId = 1;
    std::map<uint64_t, Browse> m_browses;
};

void Gate::send(std::function<void(WindowsBackend&)> task)
{
    // The lock is held across post, not just for the test of `open`. Otherwise the back end could
    // close the gate between the two and a task would be posted after its destructor had passed.
    std::lock_guard<std::mutex> lock(mutex);
    if (!open)
        return;
    // The task keeps the gate alive; the back end may be gone by the time
    // it runs, and then `owner` says so.
    post([self = shared_from_this(), task = std::move(task)] {
        if (self->owner)
            task(*self->owner);
    });
}

VOID WINAPI onBrowse(DWORD status, PVOID raw, PDNS_RECORD records)
{
    auto* context = static_cast<CallContext*>(raw);
    // A browse calls back many times with the same context, so only the cancelled call, its last,
    // may free it.
    if (status == ERROR_CANCELLED) {
        if (records)
            DnsRecordListFree(records, DnsFreeRecordList);
        delete context;
        return;
    }
    std::vector<Found> found;
    for (PDNS_RECORD r = records; r; r = r->pNext) {
        // Browse answers are PTR records whose target is the full instance name; other record
        // types are passed over.
        if (r->wType != DNS_TYPE_PTR || !r->Data.PTR.pNameHost)
            continue;
        // A record with no time to live says the service has gone.
        found.push_back(Found{r->Data.PTR.pNameHost, r->dwTtl == 0});
    }
    if (records)
        DnsRecordListFree(records, DnsFreeRecordList);
    const uint64_t id = context->browse;
    // The names travel by value. The context is kept for the next callback.
    context->gate->send([id, found](WindowsBackend& b) { b.browseResult(id, found); });
}

VOID WINAPI onResolved(DWORD status, PVOID raw, PDNS_SERVICE_INSTANCE instance)
{
    // A resolve calls back once, so the context is freed on every way out of here.
    std::unique_ptr<CallContext> context(static_cast<CallContext*>(raw));
    const uint64_t id = context->browse;
    const std::wstring name = context->name;
    if (status != ERROR_SUCCESS || !instance) {
        if (instance)
            DnsServiceFreeInstance(instance);
        // After a cancel the instance or its browse is already gone, so there is nothing to mark.
        if (status != ERROR_CANCELLED)
            context->gate->send([id, name](WindowsBackend& b) { b.resolveFailed(id, name); });
        return;
    }
    Service s;
    s.hostName = utf8(instance->pszHostName);
    s.port = instance->wPort;
    // Large enough for the longest IPv6 text, so IPv4 shares it.
    char text[INET6_ADDRSTRLEN] = {};
    if (instance->ip4Address) {
        IN_ADDR a{};
        a.S_un.S_addr = *instance->ip4Address;
        if (inet_ntop(AF_INET, &a, text, sizeof text))
            s.addresses.push_back(Address{false, text});
    }
    if (instance->ip6Address) {
        IN6_ADDR a{};
        std::copy(std::begin(instance->ip6Address->IP6Byte), std::end(instance->ip6Address->IP6Byte), a.u.Byte);
        if (inet_ntop(AF_INET6, &a, text, sizeof text)) {
            std::string t = text;
            // A link-local address is only reachable through its interface.
            if (a.u.Byte[0] == 0xfe && (a.u.Byte[1] & 0xc0) == 0x80 && instance->dwInterfaceIndex)
                t += "%" + std::to_string(instance->dwInterfaceIndex);
            s.addresses.push_back(Address{true, t});
        }
    }
    // Only after the last read of the instance; `s` holds copies by now.
    DnsServiceFreeInstance(instance);
    context->gate->send([id, name, s](WindowsBackend& b) { b.resolveResult(id, name, s); });
}

} // namespace

std::unique_ptr<Backend> makePlatformBackend(Backend::Post post)
{
    return std::make_unique<WindowsBackend>(std::move(post));
}

} // namespace velto::plugins::dnssd

#pragma once

// The platform's DNS-SD browser behind the discovery plugin. Plain C++ so the
// Windows back end builds without Qt; everything it reports arrives on the
// thread that owns the back end.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::plugins::dnssd {

struct Address {
    bool ipv6 = false;
    std::string text;  // numeric, with "%scope" for IPv6 link-local
    bool operator==(const Address&) const = default;
};

struct Service {
    std::string instanceName;
    std::string hostName;        // empty until resolved
    std::optional<uint16_t> port;  // none until resolved
    std::vector<Address> addresses;
};

class Backend {
public:
    // Gets the whole list of a browse after every change.
    using Changed = std::function<void(const std::vector<Service>& services)>;
    // Runs `task` on the owning thread, later; callable from any thread.
    using Post = std::function<void(std::function<void()> task)>;

    virtual ~Backend() = default;

    // A browse of `serviceType` with every service resolved for both address
    // families. Returns its id, or 0 when it cannot be started.
    virtual uint64_t startBrowse(const std::string& serviceType, Changed changed) = 0;
    // `changed` is not called again for `id` once this returns.
    virtual void stopBrowse(uint64_t id) = 0;
};

// Avahi on Linux, the system's DNS-SD API on Windows.
std::unique_ptr<Backend> makePlatformBackend(Backend::Post post);

} // namespace velto::plugins::dnssd

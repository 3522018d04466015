#include "plugins/discovery/avahi_backend.h"

namespace velto::plugins::dnssd {

std::unique_ptr<Backend> makePlatformBackend(Backend::Post)
{
    // Avahi calls back on the event loop already; nothing needs posting.
    return std::make_unique<AvahiBackend>();
}

} // namespace velto::plugins::dnssd

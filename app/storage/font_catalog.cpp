/*
 * Fills a table of the device's fonts by asking for their count and then for each entry, and
 * answers lookups from that table. A poll repeats the count request until the table is loaded.
 * Replies arrive through the subscriptions and lead back to askMore, which limits how many
 * requests are open and how closely they follow each other.
 */
#include "app/storage/font_catalog.h"

#include "app/link/device_requests.h"
#include "app/link/osc_registry.h"

#include <algorithm>

namespace velto {

FontCatalog::FontCatalog(QObject* parent) : QObject(parent) {}

FontCatalog::~FontCatalog() = default;

void FontCatalog::loadWith(Network* network)
{
    m_network = network;
    // Bound once only; a second loadWith would otherwise have every reply handled twice.
    if (m_subscriptions.isEmpty()) {
        OscRegistry& registry = OscRegistry::instance();
        registry.registerAddress(fontAddresses::kCount);
        registry.registerAddress(fontAddresses::kInfo);
        m_subscriptions.add(fontAddresses::kCount, OscListener::bind(this, &FontCatalog::onCount));
        m_subscriptions.add(fontAddresses::kInfo, OscListener::bind(this, &FontCatalog::onInfo));
    }
    m_table.clear();
    // Lets the first request after a reload go out without waiting for the spacing.
    m_lastAsk.reset();

    // The timers were created by the clock, so they are dropped before it.
    m_poll.reset();
    m_pace.reset();
    m_clock.reset();
    if (network) {
        m_clock = network->clock();
        m_poll = m_clock->createTimer([this] { onTick(); });
        m_pace = m_clock->createTimer([this] { askMore(); });
    }
    requestCount();
    if (m_poll)
        m_poll->start(kPollInterval, true);
}

void FontCatalog::onTick()
{
    if (!isLoaded() && m_network) {
        requestCount();
        return;
    }
    if (m_poll)
        m_poll->stop();
}

void FontCatalog::requestCount()
{
    if (m_network && m_network->isConnected())
        (void)DeviceRequests(m_network).query(fontAddresses::kCount);
}

void FontCatalog::onCount(const OscArgs& args)
{
    const FontTable::Taken taken = m_table.takeCount(args);
    if (taken == FontTable::Taken::ignored)
        return;
    if (taken == FontTable::Taken::changed)
        emit changed();
    // Also runs when the count is unchanged: askMore gives up without a timer while the link is
    // down, and a later count reply sets it going again.
    askMore();
}

void FontCatalog::askMore()
{
    if (!m_network || !m_network->isConnected() || !m_clock || m_table.inFlight() >= kMaxInFlight)
        return;
    const std::chrono::microseconds now = m_clock->now();
    if (m_lastAsk && now - *m_lastAsk < kAskSpacing) {
        // A wait already running is left alone. With a spacing of 20 ms and the last request 5 ms
        // ago, the timer would get 15 ms.
        if (!m_pace->isActive())
            m_pace->start(kAskSpacing - (now - *m_lastAsk), false);
        return;
    }
    const std::optional<int> next = m_table.nextToAsk();
    if (!next)
        return;
    m_lastAsk = now;
    (void)DeviceRequests(m_network).query(fontAddresses::kInfo, {*next});
    // Keeps requests coming without a reply until the limit is reached; after that, onInfo asks
    // for the next.
    if (m_table.inFlight() < kMaxInFlight)
        m_pace->start(kAskSpacing, false);
}

void FontCatalog::onInfo(const OscArgs& args)
{
    if (m_table.takeInfo(args) == FontTable::Taken::ignored)
        return;
    emit changed();
    askMore();
}

bool FontCatalog::isLoaded() const
{
    return m_table.isLoaded();
}

QList<FontEntry> FontCatalog::entries() const
{
    return m_table.entries();
}

QStringList FontCatalog::families() const
{
    QStringList out;
    // Families keep the order in which they first appear among the entries.
    for (const FontEntry& e : entries()) {
        if (!out.contains(e.family))
            out.append(e.family);
    }
    return out;
}

QList<FontEntry> FontCatalog::variantsOf(const QString& family) const
{
    QList<FontEntry> out;
    for (const FontEntry& e : entries()) {
        if (e.family == family)
            out.append(e);
    }
    return out;
}

std::optional<FontEntry> FontCatalog::entryByIndex(int index) const
{
    return m_table.entryByIndex(index);
}

} // namespace velto

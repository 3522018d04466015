#include "app/storage/font_catalog.h"

#include "app/link/osc_registry.h"
#include "app/link/osc_request.h"

#include <algorithm>

namespace velto {
namespace {

const QChar kUnitSeparator(0x1F);

} // namespace

FontCatalog::FontCatalog(QObject* parent) : QObject(parent) {}

FontCatalog::~FontCatalog()
{
    if (m_wired) {
        OscRegistry::instance().unregisterListener(kCountAddress, m_countListener);
        OscRegistry::instance().unregisterListener(kInfoAddress, m_infoListener);
    }
}

void FontCatalog::loadWith(Network* network)
{
    m_network = network;
    if (!m_wired) {
        OscRegistry& registry = OscRegistry::instance();
        registry.registerAddress(kCountAddress);
        registry.registerAddress(kInfoAddress);
        m_countListener = OscListener::bind(this, &FontCatalog::onCount);
        m_infoListener = OscListener::bind(this, &FontCatalog::onInfo);
        registry.registerListener(kCountAddress, m_countListener);
        registry.registerListener(kInfoAddress, m_infoListener);
        m_wired = true;
    }
    m_countReceived = false;
    m_count = 0;
    m_present = 0;
    m_problem.reset();
    m_table.clear();
    m_inFlight.clear();
    m_cursor = 0;
    m_lastAsk.reset();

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
        (void)sendRequest(m_network, kCountAddress, {}, false);
}

void FontCatalog::onCount(const OscArgs& args)
{
    if (args.isEmpty() || !args[0].isInt() || args[0].toInt() < 0)
        return;
    m_countReceived = true;
    // A count the store's 16-bit field cannot hold says nothing about the
    // fonts; asking for every place it claims would flood the link.
    if (args[0].toInt() > kMaxFonts) {
        m_problem = QStringLiteral("font list unreadable: the device reports %1 fonts; its store holds at most %2")
                        .arg(args[0].toInt())
                        .arg(kMaxFonts);
        m_count = 0;
        m_present = 0;
        m_table.clear();
        m_inFlight.clear();
        emit changed();
        return;
    }
    const bool hadProblem = m_problem.has_value();
    m_problem.reset();
    const int count = int(args[0].toInt());
    if (count != m_count || count != m_table.size()) {
        m_count = count;
        m_present = 0;
        m_table = QList<std::optional<FontEntry>>(count);
    }
    if (count == 0 || hadProblem)
        emit changed();
    // Every info still missing is asked for again, from the first place on.
    m_inFlight.clear();
    m_cursor = 0;
    askMore();
}

std::optional<int> FontCatalog::nextMissing()
{
    if (m_present + m_inFlight.size() >= m_table.size())
        return std::nullopt;
    for (; m_cursor < m_table.size(); ++m_cursor) {
        if (!m_table[m_cursor] && !m_inFlight.contains(m_cursor))
            return m_cursor++;
    }
    return std::nullopt;
}

void FontCatalog::askMore()
{
    if (!m_network || !m_network->isConnected() || !m_clock || m_inFlight.size() >= kMaxInFlight)
        return;
    const std::chrono::microseconds now = m_clock->now();
    if (m_lastAsk && now - *m_lastAsk < kAskSpacing) {
        if (!m_pace->isActive())
            m_pace->start(kAskSpacing - (now - *m_lastAsk), false);
        return;
    }
    const std::optional<int> next = nextMissing();
    if (!next)
        return;
    m_inFlight.insert(*next);
    m_lastAsk = now;
    (void)sendRequest(m_network, kInfoAddress, {*next}, false);
    if (m_inFlight.size() < kMaxInFlight)
        m_pace->start(kAskSpacing, false);
}

void FontCatalog::onInfo(const OscArgs& args)
{
    if (args.size() < 2 || !args[0].isInt() || !args[1].isString())
        return;
    const QStringList fields = args[1].toString().split(kUnitSeparator);
    if (fields.size() < 3)
        return;
    const qint64 index = args[0].toInt();
    if (index < 0 || index >= m_table.size())
        return;
    QList<int> sizes;
    for (const QString& item : fields[2].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int v = item.toInt();  // 0 when it does not parse
        if (v > 0)
            sizes.append(v);
    }
    std::optional<FontEntry>& place = m_table[qsizetype(index)];
    if (!place)
        ++m_present;
    place = FontEntry{int(index), fields[0], fields[1], sizes};
    m_inFlight.remove(int(index));
    emit changed();
    askMore();
}

bool FontCatalog::isLoaded() const
{
    return m_countReceived && !m_problem && m_present == m_count;
}

QList<FontEntry> FontCatalog::entries() const
{
    QList<FontEntry> out;
    for (const auto& e : m_table) {
        if (e)
            out.append(*e);
    }
    return out;
}

QStringList FontCatalog::families() const
{
    QStringList out;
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
    if (index < 0 || index >= m_table.size())
        return std::nullopt;
    return m_table[index];
}

} // namespace velto

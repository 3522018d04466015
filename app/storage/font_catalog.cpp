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
    m_table.clear();
    requestCount();

    m_poll.reset();
    if (network) {
        m_poll = network->clock()->createTimer([this] { onTick(); });
        m_poll->start(kPollInterval, true);
    }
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
    const int count = int(std::min<qint64>(args[0].toInt(), kMaxFonts));
    m_countReceived = true;
    if (count != m_count || count != m_table.size()) {
        m_count = count;
        m_table = QList<std::optional<FontEntry>>(count);
    }
    if (count == 0) {
        emit changed();
        return;
    }
    for (int i = 0; i < m_table.size(); ++i) {
        if (!m_table[i] && m_network && m_network->isConnected())
            (void)sendRequest(m_network, kInfoAddress, {i}, false);
    }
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
    m_table[qsizetype(index)] = FontEntry{int(index), fields[0], fields[1], sizes};
    emit changed();
}

int FontCatalog::presentCount() const
{
    return int(std::count_if(m_table.cbegin(), m_table.cend(), [](const auto& e) { return e.has_value(); }));
}

bool FontCatalog::isLoaded() const
{
    return m_countReceived && presentCount() == m_count;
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

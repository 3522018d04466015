/*
 * Keeps the device's font list as a row of places that takeCount makes, takeInfo fills and
 * nextToAsk hands out for requests. A count has to come first: until then there are no places and
 * every info is ignored. The cursor moves only forward until a count reply or clear() sends it
 * back to the start.
 */
#include "app/formats/font_table.h"

#include <QStringList>

namespace velto {
namespace {

const QChar kUnitSeparator(0x1F);

} // namespace

void FontTable::clear()
{
    *this = FontTable();
}

FontTable::Taken FontTable::takeCount(const OscArgs& args)
{
    if (args.isEmpty() || !args[0].isInt() || args[0].toInt() < 0)
        return Taken::ignored;
    m_countReceived = true;
    // Forgets earlier requests, so a place whose reply never came is handed out again even when
    // the count is the same.
    m_inFlight.clear();
    m_cursor = 0;
    // A count the store's 16-bit field cannot hold says nothing about the
    // fonts; asking for every place it claims would flood the link.
    if (args[0].toInt() > kMaxFonts) {
        m_problem = QStringLiteral("font list unreadable: the device reports %1 fonts; its store holds at most %2")
                        .arg(args[0].toInt())
                        .arg(kMaxFonts);
        m_present = 0;
        m_table.clear();
        return Taken::changed;
    }
    const bool hadProblem = m_problem.has_value();
    m_problem.reset();
    const int count = int(args[0].toInt());
    if (count != m_table.size()) {
        m_present = 0;
        m_table = QList<std::optional<FontEntry>>(count);
    }
    // A count of 0 is reported as a change at once because no info will follow it; after a
    // problem, the message has just gone away.
    return count == 0 || hadProblem ? Taken::changed : Taken::quiet;
}

FontTable::Taken FontTable::takeInfo(const OscArgs& args)
{
    if (args.size() < 2 || !args[0].isInt() || !args[1].isString())
        return Taken::ignored;
    const QStringList fields = args[1].toString().split(kUnitSeparator);
    if (fields.size() < 3)
        return Taken::ignored;
    const qint64 index = args[0].toInt();
    if (index < 0 || index >= m_table.size())
        return Taken::ignored;
    QList<int> sizes;
    // Items that are empty, unreadable or not positive are dropped: "12,x,,24" gives 12 and 24.
    for (const QString& item : fields[2].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int v = item.toInt();  // 0 when it does not parse
        if (v > 0)
            sizes.append(v);
    }
    std::optional<FontEntry>& place = m_table[qsizetype(index)];
    // A repeated info replaces the entry without being counted twice, which keeps m_present equal
    // to the number of filled places, as isLoaded() needs.
    if (!place)
        ++m_present;
    place = FontEntry{int(index), fields[0], fields[1], sizes};
    m_inFlight.remove(int(index));
    return Taken::changed;
}

std::optional<int> FontTable::nextToAsk()
{
    // A place is never in both counts, since takeInfo removes what it fills from m_inFlight. With
    // 5 places, 3 filled and 2 asked for, there is nothing to scan.
    if (m_present + m_inFlight.size() >= m_table.size())
        return std::nullopt;
    for (; m_cursor < m_table.size(); ++m_cursor) {
        if (!m_table[m_cursor] && !m_inFlight.contains(m_cursor)) {
            m_inFlight.insert(m_cursor);
            return m_cursor++;
        }
    }
    return std::nullopt;
}

// In index order with missing places left out, so a position in this list may differ from the
// font's index.
QList<FontEntry> FontTable::entries() const
{
    QList<FontEntry> out;
    for (const auto& e : m_table) {
        if (e)
            out.append(*e);
    }
    return out;
}

std::optional<FontEntry> FontTable::entryByIndex(int index) const
{
    if (index < 0 || index >= m_table.size())
        return std::nullopt;
    return m_table[index];
}

} // namespace velto

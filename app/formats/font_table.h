#pragma once

// What the device's replies say about its fonts, apart from when to ask: the
// places its count makes, the infos that fill them, and which place to ask
// for next. It reads the device's bytes and nothing else, so a fuzzer can
// run it alone.
#include "app/formats/osc_types.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velto {

struct FontEntry {
    int index = 0;  // the font's place in the device's font directory
    QString family;
    QString variant;
    QList<int> sizes;

    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

class FontTable {
public:
    // The font store's count is 16 bits; a larger report is refused before
    // any place is made or asked for.
    static constexpr int kMaxFonts = 0xFFFF;

    enum class Taken {
        ignored,  // not a reply of that kind, or for no place there is
        quiet,    // taken; the list as shown stays as it was
        changed,  // taken; the list as shown changed
    };

    // A count reply: a new count drops every entry. Either way every place
    // still missing is to be asked for again.
    Taken takeCount(const OscArgs& args);
    Taken takeInfo(const OscArgs& args);
    // The next place neither filled nor asked for, now counted as asked for.
    std::optional<int> nextToAsk();
    int inFlight() const { return int(m_inFlight.size()); }
    void clear();

    bool countReceived() const { return m_countReceived; }
    bool isLoaded() const { return m_countReceived && !m_problem && m_present == m_table.size(); }
    QList<FontEntry> entries() const;
    std::optional<FontEntry> entryByIndex(int index) const;
    // Why the list cannot be read, when the device's count is not one its
    // font store could hold; nothing otherwise.
    const std::optional<QString>& problem() const { return m_problem; }

private:
    QList<std::optional<FontEntry>> m_table;
    int m_present = 0;
    bool m_countReceived = false;
    std::optional<QString> m_problem;
    QSet<int> m_inFlight;
    int m_cursor = 0;  // every place below it is present or asked for
};

} // namespace velto

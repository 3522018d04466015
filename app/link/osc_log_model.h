#pragma once

// The rows of the OSC log, its filters, and the runs that fold consecutive
// rows on one address into one item. Plain data: the page paints from it.
#include "app/link/osc_log_records.h"

#include <QSet>

#include <deque>
#include <vector>

namespace velto {

// Consecutive shown rows that all have the same address. Rows are named by
// their sequence number, which counts every row ever appended, so trimming
// the front leaves the numbers of the others alone.
struct OscLogRun {
    qint64 firstSeq = 0;
    qint64 lastSeq = 0;
    int count = 0;
};

// One line of the list as painted.
struct OscLogLine {
    enum class Kind {
        single,         // a run of one row
        collapsed,      // a folded run: its newest row stands for it
        expandedFirst,  // the first (oldest) row of an unfolded run
        expanded,       // any later row of an unfolded run
    };
    int run = 0;
    int row = 0;  // position in the run, oldest first
    Kind kind = Kind::single;
};

// The rows, oldest first, in slots that are taken again once the log is
// full: a new row goes where the oldest was, so a full log allocates no
// room for its rows.
class OscLogRing {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const OscLogEntry& operator[](size_t index) const { return m_slots[slot(index)]; }
    OscLogEntry& operator[](size_t index) { return m_slots[slot(index)]; }
    OscLogEntry& front() { return m_slots[m_head]; }
    OscLogEntry& back() { return m_slots[slot(m_size - 1)]; }

    void push_back(OscLogEntry&& entry);
    // The oldest row's texts go at once; its slot waits for a new row.
    void pop_front();
    // The same for a row that comes at once: its slot keeps the old texts
    // until the new row is moved into it, which frees them.
    void popFrontForPush();
    void clear();

private:
    size_t slot(size_t index) const
    {
        const size_t at = m_head + index;
        return at < m_slots.size() ? at : at - m_slots.size();
    }

    std::vector<OscLogEntry> m_slots;
    size_t m_head = 0;
    size_t m_size = 0;
};

class OscLogModel {
public:
    static constexpr int kMaxEntries = 5000;

    // Appends one row; beyond the cap the oldest rows go.
    void append(OscLogEntry entry);
    // Appends the rows, oldest first, as if one by one.
    void append(OscLogRows rows);
    // Empties the rows and the unfolded set; the filters stay.
    void clear();

    int size() const { return int(m_entries.size()); }
    // Bytes the rows keep of what their previews cut; at most kMaxWholeBytes.
    qsizetype wholeBytes() const { return m_wholeBytes; }
    // The row at `index`, oldest first.
    const OscLogEntry& entry(int index) const { return m_entries[size_t(index)]; }

    bool statusShown(OscStatus status) const { return m_statusMask & bit(status); }
    bool directionShown(Direction direction) const { return m_directionMask & bit(direction); }
    void setStatusShown(OscStatus status, bool shown);
    void setDirectionShown(Direction direction, bool shown);
    bool shows(const OscLogEntry& e) const { return statusShown(e.status) && directionShown(e.direction); }

    int runCount() const { return int(m_runs.size()); }
    const OscLogRun& run(int index) const { return m_runs[size_t(index)]; }
    // The row at `position` (oldest first) of a run.
    const OscLogEntry& runEntry(int runIndex, int position) const;

    // Unfolded runs, remembered by position only: after the front is trimmed
    // or a filter changes, a position may name another run.
    const QSet<int>& expandedGroups() const { return m_expanded; }
    bool isExpanded(int runIndex) const;
    void setExpanded(int runIndex, bool expanded);

    // The list's lines: one per run, or one per row for unfolded runs.
    int lineCount() const;
    OscLogLine line(int index) const;
    // The row a line shows.
    const OscLogEntry& lineEntry(const OscLogLine& line) const;
    // The first line of a run.
    int firstLineOfRun(int runIndex) const;

private:
    static unsigned bit(OscStatus s) { return 1u << unsigned(s); }
    static unsigned bit(Direction d) { return 1u << unsigned(d); }
    bool filtering() const { return m_statusMask != kAllStatuses || m_directionMask != kAllDirections; }
    const OscLogEntry& bySeq(qint64 seq) const { return m_entries[size_t(seq - m_firstSeq)]; }
    void push(OscLogEntry&& entry);
    void trim();
    void addToRuns(qint64 seq);
    // The oldest row goes, to make room for the one that push() adds next.
    void dropOldestForPush();
    void rebuildRuns();
    void updateLines() const;

    static constexpr unsigned kAllStatuses = 0b111;
    static constexpr unsigned kAllDirections = 0b11;

    OscLogRing m_entries;
    qint64 m_firstSeq = 0;  // sequence number of m_entries.front()
    // The rows that keep a packed whole, oldest first, and its bytes.
    std::deque<qint64> m_wholeSeqs;
    qsizetype m_wholeBytes = 0;
    unsigned m_statusMask = kAllStatuses;
    unsigned m_directionMask = kAllDirections;
    std::deque<OscLogRun> m_runs;
    QSet<int> m_expanded;

    // m_lineStart[i] is the first line of run i; one more entry at the end
    // holds the line count. Rebuilt when asked for after a change.
    mutable std::vector<int> m_lineStart;
    mutable bool m_linesDirty = true;
};

} // namespace velto

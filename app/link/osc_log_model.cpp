#include "app/link/osc_log_model.h"

#include <algorithm>

namespace velto {
namespace {

// Whether the mask changed.
bool setBit(unsigned& mask, unsigned bit, bool on)
{
    const unsigned next = on ? (mask | bit) : (mask & ~bit);
    if (next == mask)
        return false;
    mask = next;
    return true;
}

} // namespace

void OscLogRing::push_back(OscLogEntry&& entry)
{
    if (m_size < m_slots.size()) {
        m_slots[slot(m_size)] = std::move(entry);
    } else {
        // Growing: the slots are made oldest first again before one is added.
        std::rotate(m_slots.begin(), m_slots.begin() + qsizetype(m_head), m_slots.end());
        m_head = 0;
        // Room for a full log at once, so that filling it moves no rows;
        // its pages are touched only as rows come.
        if (m_slots.capacity() == 0)
            m_slots.reserve(size_t(OscLogModel::kMaxEntries));
        m_slots.push_back(std::move(entry));
    }
    ++m_size;
}

void OscLogRing::pop_front()
{
    m_slots[m_head] = OscLogEntry();
    m_head = slot(1);
    --m_size;
}

void OscLogRing::popFrontForPush()
{
    m_head = slot(1);
    --m_size;
}

void OscLogRing::clear()
{
    // The room stays for the rows to come.
    m_slots.clear();
    m_head = 0;
    m_size = 0;
}

void OscLogModel::append(OscLogEntry entry)
{
    push(std::move(entry));
    trim();
    m_linesDirty = true;
}

void OscLogModel::append(OscLogRows rows)
{
    // The oldest rows make room as each comes; the oldest wholes go once
    // for all of them, exactly as they would one row at a time.
    for (OscLogEntry& entry : rows)
        push(std::move(entry));
    trim();
    m_linesDirty = true;
}

void OscLogModel::push(OscLogEntry&& entry)
{
    // The oldest row makes room before the new one comes, so the rows never
    // pass the cap.
    if (m_entries.size() >= size_t(kMaxEntries))
        dropOldestForPush();
    const qint64 seq = m_firstSeq + qint64(m_entries.size());
    m_entries.push_back(std::move(entry));
    if (!m_entries.back().whole.isEmpty()) {
        m_wholeSeqs.push_back(seq);
        m_wholeBytes += m_entries.back().whole.size();
    }
    if (shows(m_entries.back()))
        addToRuns(seq);
}

void OscLogModel::trim()
{
    // Past the budget the oldest rows keep their previews only.
    while (m_wholeBytes > kMaxWholeBytes && !m_wholeSeqs.empty()) {
        QByteArray& whole = m_entries[size_t(m_wholeSeqs.front() - m_firstSeq)].whole;
        m_wholeBytes -= whole.size();
        whole = QByteArray();
        m_wholeSeqs.pop_front();
    }
}

void OscLogModel::clear()
{
    m_firstSeq += qint64(m_entries.size());
    m_entries.clear();
    m_wholeSeqs.clear();
    m_wholeBytes = 0;
    m_runs.clear();
    m_expanded.clear();
    m_linesDirty = true;
}

void OscLogModel::addToRuns(qint64 seq)
{
    if (!m_runs.empty() && sameAddressText(bySeq(m_runs.back().lastSeq).address, bySeq(seq).address)) {
        OscLogRun& last = m_runs.back();
        last.lastSeq = seq;
        ++last.count;
        return;
    }
    m_runs.push_back({seq, seq, 1});
}

void OscLogModel::dropOldestForPush()
{
    const bool shown = shows(m_entries.front());
    // A shown oldest row is always the first row of the first run.
    if (shown) {
        OscLogRun& first = m_runs.front();
        if (--first.count == 0) {
            m_runs.pop_front();
        } else {
            qint64 next = first.firstSeq + 1;
            while (!shows(bySeq(next)))
                ++next;
            first.firstSeq = next;
        }
    }
    if (!m_wholeSeqs.empty() && m_wholeSeqs.front() == m_firstSeq) {
        m_wholeBytes -= m_entries.front().whole.size();
        m_wholeSeqs.pop_front();
    }
    m_entries.popFrontForPush();
    ++m_firstSeq;
}

void OscLogModel::rebuildRuns()
{
    m_runs.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (shows(m_entries[i]))
            addToRuns(m_firstSeq + qint64(i));
    }
    m_linesDirty = true;
}

void OscLogModel::setStatusShown(OscStatus status, bool shown)
{
    if (setBit(m_statusMask, bit(status), shown))
        rebuildRuns();
}

void OscLogModel::setDirectionShown(Direction direction, bool shown)
{
    if (setBit(m_directionMask, bit(direction), shown))
        rebuildRuns();
}

const OscLogEntry& OscLogModel::runEntry(int runIndex, int position) const
{
    const OscLogRun& r = run(runIndex);
    if (position <= 0)
        return bySeq(r.firstSeq);
    if (position >= r.count - 1)
        return bySeq(r.lastSeq);
    if (!filtering())
        return bySeq(r.firstSeq + position);
    // Hidden rows may sit between the run's rows; they are skipped.
    qint64 seq = r.firstSeq;
    for (int k = 0; k < position; ++k) {
        ++seq;
        while (!shows(bySeq(seq)))
            ++seq;
    }
    return bySeq(seq);
}

bool OscLogModel::isExpanded(int runIndex) const
{
    return m_expanded.contains(runIndex);
}

void OscLogModel::setExpanded(int runIndex, bool expanded)
{
    if (expanded)
        m_expanded.insert(runIndex);
    else
        m_expanded.remove(runIndex);
    m_linesDirty = true;
}

void OscLogModel::updateLines() const
{
    if (!m_linesDirty)
        return;
    m_linesDirty = false;
    m_lineStart.clear();
    if (m_expanded.isEmpty())
        return;  // one line per run; no table needed
    m_lineStart.reserve(m_runs.size() + 1);
    int line = 0;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        m_lineStart.push_back(line);
        const int n = m_runs[i].count;
        line += (n >= 2 && m_expanded.contains(int(i))) ? n : 1;
    }
    m_lineStart.push_back(line);
}

int OscLogModel::lineCount() const
{
    updateLines();
    return m_lineStart.empty() ? runCount() : m_lineStart.back();
}

int OscLogModel::firstLineOfRun(int runIndex) const
{
    updateLines();
    return m_lineStart.empty() ? runIndex : m_lineStart[size_t(runIndex)];
}

OscLogLine OscLogModel::line(int index) const
{
    updateLines();
    OscLogLine l;
    if (m_lineStart.empty()) {
        l.run = index;
    } else {
        auto it = std::upper_bound(m_lineStart.begin(), m_lineStart.end() - 1, index);
        l.run = int(it - m_lineStart.begin()) - 1;
        l.row = index - m_lineStart[size_t(l.run)];
    }
    const OscLogRun& r = run(l.run);
    if (r.count < 2)
        l.kind = OscLogLine::Kind::single;
    else if (!m_expanded.contains(l.run))
        l.kind = OscLogLine::Kind::collapsed;
    else
        l.kind = l.row == 0 ? OscLogLine::Kind::expandedFirst : OscLogLine::Kind::expanded;
    return l;
}

const OscLogEntry& OscLogModel::lineEntry(const OscLogLine& l) const
{
    switch (l.kind) {
    case OscLogLine::Kind::single: return bySeq(run(l.run).firstSeq);
    case OscLogLine::Kind::collapsed: return bySeq(run(l.run).lastSeq);
    case OscLogLine::Kind::expandedFirst:
    case OscLogLine::Kind::expanded: return runEntry(l.run, l.row);
    }
    return bySeq(run(l.run).firstSeq);
}

} // namespace velto

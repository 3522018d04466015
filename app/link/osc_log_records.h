#pragma once

// The one way into the OSC log. Callers log through logOscMessage; the log
// page's state makes itself the current state of oscLogKey() and receives
// every entry. Without a current state nothing is logged.
#include "app/formats/osc_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <deque>
#include <limits>

namespace velto {

// When a row was logged, as milliseconds since the epoch: read from the
// system clock for every row, which is cheap; a QDateTime is made only
// where the time is shown.
class OscLogTime {
public:
    OscLogTime() = default;
    // Rows may be stamped with a moment; an invalid one gives no time.
    OscLogTime(const QDateTime& moment)
        : m_ms(moment.isValid() ? moment.toMSecsSinceEpoch() : kNone)
    {
    }
    static OscLogTime now();
    static OscLogTime fromMSecsSinceEpoch(qint64 ms)
    {
        OscLogTime t;
        t.m_ms = ms;
        return t;
    }

    bool isValid() const { return m_ms != kNone; }
    qint64 toMSecsSinceEpoch() const { return m_ms; }
    // In UTC.
    QDateTime toDateTime() const;
    QDateTime toLocalTime() const { return toDateTime().toLocalTime(); }
    operator QDateTime() const { return toDateTime(); }

private:
    static constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    qint64 m_ms = kNone;
};

// One row of the log.
struct OscLogEntry {
    OscStatus status = OscStatus::ok;
    Direction direction = Direction::received;
    // Taken without reading the zone's rules; shown in local time.
    OscLogTime time;
    QString address;   // at most kMaxAddressChars, then "…"
    QString argsText;  // a preview of the arguments, at most about kMaxArgsChars
    QByteArray bytes;  // empty, except one zero byte on rows the registry adds
    // The address and arguments packed whole, kept only where the preview
    // cuts them and only while the log's budget for them lasts.
    QByteArray whole;
};

// A row shows a bounded preview: a device may send 64 KiB datagrams, and
// the log holds thousands of rows. What a preview cuts is kept packed, the
// newest rows first, up to kMaxWholeBytes in the log and as much again in
// the rows waiting for a frame; a click formats it whole.
constexpr int kMaxArgsChars = 300;
constexpr int kMaxAddressChars = 512;
constexpr qsizetype kMaxWholeBytes = qsizetype(4) << 20;
// Deferred rows waiting for their frame, at most as many as the log keeps.
constexpr int kMaxPendingRows = 5000;

// The arguments as the log shows them: each argument's text form joined with
// ", ", as long as it fits in kMaxArgsChars. Past that a blob shows its first
// bytes and its size ("[1, 2, 3, … 8192 bytes]"), a text its start and "…",
// and a list that does not fit ends in "… <n> arguments".
QString oscArgsPreview(const OscArgs& args);

// Whether two addresses read alike. The rows and look-ups of one stream
// mostly hold the very same string, which needs no compare.
inline bool sameAddressText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}
// The address, cut to kMaxAddressChars with "…".
QString oscAddressPreview(const QString& address);

// A row as logged now. `whole` holds what the previews cut, if anything.
OscLogEntry makeOscLogEntry(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status);
// The address and the arguments text in full, as a click copies them; the
// preview when the row no longer keeps them whole.
QString oscLogWholeAddress(const OscLogEntry& entry);
QString oscLogWholeArgsText(const OscLogEntry& entry);

// Rows in the order they were logged.
using OscLogRows = std::deque<OscLogEntry>;

// What the log page's state implements.
class OscLogSink {
public:
    virtual void appendOscLogEntry(const OscLogEntry& entry) = 0;
    // The rows of one frame, oldest first; a state that takes them together
    // changes and shows itself once for all of them.
    virtual void appendOscLogEntries(OscLogRows rows)
    {
        for (const OscLogEntry& entry : rows)
            appendOscLogEntry(entry);
    }

protected:
    ~OscLogSink() = default;
};

// The process-wide key whose current state is the log page's state.
class OscLogKey {
public:
    OscLogSink* currentState() const { return m_state; }
    // The log page attaches itself when it is built...
    void attach(OscLogSink* state) { m_state = state; }
    // ...and detaches when it goes. Detaching a state that is not current
    // changes nothing.
    void detach(OscLogSink* state)
    {
        if (m_state == state)
            m_state = nullptr;
    }

private:
    OscLogSink* m_state = nullptr;
};

// Created on first use, lives until the process ends.
OscLogKey& oscLogKey();

// Adds one row, stamped with the current local time, when the log exists.
// Never fails.
void logOscMessage(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status);
// A single value that is not an argument list is logged as its own text form.
void logOscMessage(const QString& address, const OscArg& value, const QByteArray& bytes,
    Direction direction, OscStatus status);

// The same, after the frame, for callers that may run while a frame is
// being built: the rows of one frame reach the log together when it ends,
// on the frames' grid (frame_tick.h) of the console's clock (debug_log.h).
// No paint is asked for. At most kMaxPendingRows wait; beyond that the oldest go, as
// the log would drop them anyway.
void logOscMessageAfterFrame(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status);
// Rows made by logOscMessageAfterFrame that have not reached the log yet.
int pendingOscLogRows();

// "OK", "ERROR", "FAIL".
QString oscStatusName(OscStatus status);
// "SENT", "RECEIVED".
QString directionName(Direction direction);

} // namespace velto

#pragma once

// The one way into the OSC log. Callers log through logOscMessage; the log
// page's state makes itself the current state of oscLogKey() and receives
// every entry. Without a current state nothing is logged.
#include "app/link/osc_types.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>

namespace velto {

// One row of the log.
struct OscLogEntry {
    OscStatus status = OscStatus::ok;
    Direction direction = Direction::received;
    QDateTime time;
    QString address;
    QString argsText;  // each argument's text form, joined with ", "
    QByteArray bytes;  // empty, except one zero byte on rows the registry adds
};

// What the log page's state implements.
class OscLogSink {
public:
    virtual void appendOscLogEntry(const OscLogEntry& entry) = 0;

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

// The same, in a callback after the next frame, for callers that may run
// while a frame is being built. Without an engine view (tests, tools) the
// callback is queued on the event loop instead.
void logOscMessageAfterFrame(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status);

// "OK", "ERROR", "FAIL".
QString oscStatusName(OscStatus status);
// "SENT", "RECEIVED".
QString directionName(Direction direction);
// The status dot: ok green, error red, fail yellow.
QColor oscStatusColor(OscStatus status);

} // namespace velto

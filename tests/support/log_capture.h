#pragma once

// Every entry the OSC log is handed while the capture lives.
#include "app/link/osc_log_records.h"

#include <QList>

namespace velto::test {

class LogCapture : public OscLogSink {
public:
    LogCapture() { oscLogKey().attach(this); }
    ~LogCapture() { oscLogKey().detach(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void appendOscLogEntry(const OscLogEntry& e) override { rows << e; }

    QList<OscLogEntry> rows;
};

} // namespace velto::test

#pragma once

// Every entry the OSC log is handed while the capture lives, and every line
// the debug console and Qt's warnings print while a console capture lives.
#include "app/link/osc_log_records.h"

#include <QList>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

#include <algorithm>

namespace velto::test {

class LogCapture : public OscLogSink {
public:
    LogCapture() { oscLogKey().attach(this); }
    ~LogCapture() { oscLogKey().detach(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void appendOscLogEntry(const OscLogEntry& e) override { rows << e; }

    // Until every row logged so far has arrived, those that wait for the end
    // of their frame too: a marker row logged now arrives behind them. The
    // marker is not kept. Rows the link logs at its own pace (what it sent)
    // are not waited for.
    [[nodiscard]] bool caughtUp()
    {
        const QString marker = QStringLiteral("/test/log_marker");
        logOscMessageAfterFrame(marker, {}, {}, Direction::received, OscStatus::ok);
        const auto isMarker = [&marker](const OscLogEntry& e) { return e.address == marker; };
        const bool arrived = QTest::qWaitFor([&] { return std::any_of(rows.cbegin(), rows.cend(), isMarker); });
        rows.removeIf(isMarker);
        return arrived;
    }

    QList<OscLogEntry> rows;
};

class ConsoleCapture {
public:
    ConsoleCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&ConsoleCapture::handle);
    }
    ~ConsoleCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    int count(const QString& prefix) const
    {
        return int(std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(prefix); }));
    }

    QStringList lines;     // debug-console lines, in order
    QStringList warnings;  // Qt's warnings and worse, in order

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (!s_current)
            return;
        if (type == QtDebugMsg || type == QtInfoMsg)
            s_current->lines << text;
        else
            s_current->warnings << text;
    }
    static inline ConsoleCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace velto::test

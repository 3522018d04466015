#pragma once

// The device's diagnostics family for the simulator:
//   /device/shell_info []  ->  /device/shell_info [seq, index, count, data]  (one message per chunk)
// Each request gets the next sequence number. The text is cut into chunks
// of a set size and sent as strings or as blobs. Faults: no answer, answers
// held back until released (late), a reply one argument short, chunks in
// reverse order, every chunk twice.
#include "tests/support/device_sim.h"

#include <QByteArray>
#include <QList>
#include <QObject>

namespace velto::sim {

class SimDiagnostics : public QObject {
    Q_OBJECT
public:
    enum class Fault { none, never, late, shortReply, reversed, duplicated };

    explicit SimDiagnostics(QObject* parent = nullptr);

    void setText(const QByteArray& text) { m_text = text; }
    void setChunkSize(int size) { m_chunkSize = size > 0 ? size : 1; }
    void setAsBlobs(bool on) { m_blobs = on; }
    // The number the next answer carries.
    void setNextSequence(int seq) { m_sequence = seq; }
    void setFault(Fault fault) { m_fault = fault; }

    int requests() const { return m_requests; }
    // Sends what a late fault held back, in order.
    void releaseHeld();
    int held() const { return int(m_held.size()); }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    QByteArray m_text = QByteArrayLiteral("uptime 42 s\n");
    int m_chunkSize = 64;
    bool m_blobs = false;
    int m_sequence = 0;
    Fault m_fault = Fault::none;
    int m_requests = 0;
    DeviceSim* m_sim = nullptr;
    QList<std::pair<SimMessage, QVariantList>> m_held;
};

// Adds the diagnostics family to `sim`; the family belongs to the simulator.
SimDiagnostics* installDiagnosticsHandlers(DeviceSim& sim);

} // namespace velto::sim

#pragma once

// A hostile device for the simulator. It completes the handshake like any
// device, then answers every query and every set with hostile content and,
// on a timer, sends the same kinds unasked: wrong types, NaN, ±Inf, 2^31 − 1
// and −2^31, counts of 10^9, blobs of 0 and 65,000 bytes, 60 KB strings,
// invalid UTF-8, lists where a scalar belongs, nested and truncated bundles,
// unknown type tags, and diagnostics text of thousands of coloured runs on
// one line. Everything comes from one seed, so a run can be repeated.
//
// Packets are built byte by byte here rather than with liblo: liblo refuses
// to write most of what this family sends.
#include "tests/support/device_sim.h"

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

namespace velto::sim {

class SimHostile : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        wrongType,       // a string or blob where a number belongs
        notANumber,      // float and double NaN
        infinity,        // +Inf and -Inf, float and double
        intExtremes,     // 2^31 - 1 and -2^31
        hugeCount,       // 10^9 as int and as float
        emptyBlob,
        hugeBlob,        // 65,000 bytes
        hugeString,      // 60 KB
        invalidUtf8,
        listForScalar,   // hundreds of arguments
        nestedBundle,    // bundles eight deep
        truncatedBundle, // an element that claims more than is there
        unknownTag,      // a type tag nobody knows, then data
        colouredRuns,    // diagnostics: thousands of coloured runs, one line
        count
    };
    static constexpr int kKinds = int(Kind::count);

    explicit SimHostile(DeviceSim& sim, quint32 seed, QObject* parent = nullptr);

    // Unasked datagrams per second to the peer (0: none), each a kind in
    // turn on an address the program used or one made up.
    void setStormRate(int perSecond);
    // That many unasked datagrams now, as the storm sends them; for a test
    // whose time is its own.
    void burst(int datagrams);
    // After this many unasked datagrams the storm stops (0: never).
    void setStormLimit(qint64 datagrams) { m_stormLimit = datagrams; }
    // Made-up addresses the storm also uses, beside those the program sent.
    void setInventedAddresses(int count);

    qint64 stormSent() const { return m_stormSent; }
    qint64 stormBytes() const { return m_stormBytes; }
    qint64 answers() const { return m_answers; }
    // Addresses the program has sent on, in the order first heard.
    const QStringList& heardAddresses() const { return m_heard; }

    // One hostile datagram of `kind` on `address`; the seed picks the rest.
    QByteArray datagram(Kind kind, const QString& address);
    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    void stormTick();
    QByteArray message(Kind kind, const QByteArray& address);
    QString pickAddress();

    DeviceSim& m_sim;
    QRandomGenerator m_random;
    QTimer m_storm;
    int m_perTick = 0;
    qint64 m_stormLimit = 0;
    qint64 m_stormSent = 0;
    qint64 m_stormBytes = 0;
    qint64 m_answers = 0;
    qint64 m_diagnosticsSequence = 0;
    int m_nextKind = 0;
    QStringList m_heard;
    QStringList m_invented;
};

// Adds the hostile family to `sim`, answering every address that no other
// family handles; the family belongs to the simulator.
SimHostile* installHostileHandlers(DeviceSim& sim, quint32 seed);

} // namespace velto::sim

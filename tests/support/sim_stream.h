#pragma once

// Values the device sends unasked at a steady rate, as it does while a
// front-panel knob turns or an input's signal changes: each stream is one
// address, a rate and the values it goes through. Given as text, the way
// velto-sim's --stream takes it:
//   address:rate[:values]
// where values is
//   lo..hi      a real that sweeps lo to hi and back in 100 steps, so every
//               message differs from the last (the default, 0..1);
//   x           one real, sent unchanged;
//   a,b,...     a list gone through in turn, each a real when it reads as
//               one and a string otherwise.
// A stream starts once the simulator has heard from a client and sends to
// the last one heard; what it sends is also the simulator's held value.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <optional>
#include <vector>

namespace velto::sim {

class DeviceSim;

struct StreamSpec {
    QString address;
    double perSecond = 0;
    // A sweep when `values` is empty.
    double lo = 0;
    double hi = 1;
    QVariantList values;

    // The message number `n` of the stream carries this.
    QVariant valueAt(qint64 n) const;
    // Nothing when the text is not a stream.
    static std::optional<StreamSpec> parse(const QString& text);
};

class SimStream : public QObject {
public:
    explicit SimStream(DeviceSim& sim, QObject* parent = nullptr);

    void add(const StreamSpec& spec);
    qint64 sent() const { return m_sent; }

private:
    void tick();

    struct Running {
        StreamSpec spec;
        qint64 sent = 0;
    };
    DeviceSim& m_sim;
    std::vector<Running> m_streams;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_sent = 0;
};

} // namespace velto::sim

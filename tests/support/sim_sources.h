#pragma once

// The device's video sources and picture-in-picture mixer for the simulator.
//   "/input/<i>/<key>" []       -> the input's held value (connected,
//                                  resolution, framerate, bit_depth,
//                                  colorspace, chroma_subsampling,
//                                  interlaced, label)
//   "/analog_format/<key>" []   -> the analog format's held value
//   "/send/<n>/input" [i]       -> stored; answered with the value in force
//   "/send/<s>/pip/<l>/<key>" [v] -> stored as the device keeps it (alpha
//                                  within 0 … 1, keys within their ranges,
//                                  blend within 0 … 2) and answered with that
// Answers can be held back (late, on the simulator's delay clock) or
// withheld per address.
#include "tests/support/device_sim.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <optional>

namespace velto::sim {

struct SimInputFormat {
    bool connected = true;
    QString resolution = QStringLiteral("1920x1080");
    double framerate = 59.94;
    int bitDepth = 10;
    QString colorspace = QStringLiteral("YUV");
    QString chroma = QStringLiteral("4:2:2");
    bool interlaced = false;
};

class SimSources : public QObject {
    Q_OBJECT
public:
    explicit SimSources(QObject* parent = nullptr);

    // Holds the input's format (inputs 1 to 4) and pushes it to the peer.
    void setInput(int input, const SimInputFormat& format, DeviceSim& sim, bool push = true);
    // Sends a send's source as the device would after a change on its panel.
    void pushSendInput(DeviceSim& sim, int send, const QVariant& value);

    // The source the device uses for a send; absent until set.
    std::optional<int> sendInput(int send) const;
    // The value the device keeps for a pair's key; null until set.
    QVariant pip(int send, int layer, const QString& key) const;
    // Every pip set, in arrival order, as "/send/s/pip/l/key".
    const QStringList& pipLog() const { return m_pipLog; }

    // Sets of a send's source are answered with this value instead (the
    // device's panel wins).
    void setForcedSendInput(int send, std::optional<int> value);
    // No answer at all on these addresses.
    void setSilent(const QString& address, bool silent);
    void setSilentAll(bool silent) { m_silentAll = silent; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    bool handlePip(DeviceSim& sim, const SimMessage& message, int send, int layer, const QString& key);
    void answer(DeviceSim& sim, const SimMessage& request, const QString& address, const QVariantList& args);

    QHash<QString, QVariantList> m_held;
    QHash<int, int> m_sendInputs;
    QHash<int, int> m_forced;
    QHash<QString, QVariant> m_pip;
    QStringList m_pipLog;
    QSet<QString> m_silent;
    bool m_silentAll = false;
};

// Adds the family to `sim`, seeded with four connected 1080p59.94 inputs and
// the analog format 1920x1080, 60, YUV, progressive (nothing pushed yet).
SimSources* installSourceHandlers(DeviceSim& sim);

} // namespace velto::sim

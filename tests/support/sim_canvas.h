#pragma once

// The shape canvas's side of the simulator: the warp-table query
// "<base>/shape/warp/lut" [] answered with [n, 0, 0, blob of n·n points of
// two little-endian int16 in 1/4096 of the frame], and the sprite
// catalogue: "/assets/sprites/count" [] → [n] and "/assets/sprites/info" [i]
// → [i, name, width, height]. Faults: a table of another size than its
// blob holds, a short blob, no answer.
#include "tests/support/device_sim.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

namespace velto::sim {

struct SimSpriteInfo {
    QString name;
    int width = 0;
    int height = 0;
};

class SimCanvas : public QObject {
    Q_OBJECT
public:
    explicit SimCanvas(QObject* parent = nullptr) : QObject(parent) {}

    // The table as fractions of the frame (row-major, n × n points).
    void setWarpTable(int n, const QList<QPointF>& points);
    // Exact bytes and size to answer with, whatever they hold.
    void setWarpReply(QVariant n, const QByteArray& blob);
    void setAnswerWarp(bool on) { m_answerWarp = on; }
    int warpRequests() const { return m_warpRequests; }

    void setSprites(const QList<SimSpriteInfo>& sprites) { m_sprites = sprites; }
    // A count other than the catalogue's length (a device that lies).
    void setSpriteCount(int count) { m_count = count; }

    // The blob of n × n points, as the device packs them.
    static QByteArray packTable(const QList<QPointF>& points);

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    QVariant m_n = 0;
    QByteArray m_blob;
    bool m_answerWarp = true;
    int m_warpRequests = 0;
    QList<SimSpriteInfo> m_sprites;
    int m_count = -1;
};

// Adds the canvas family to `sim`.
SimCanvas* installCanvasHandlers(DeviceSim& sim);

} // namespace velto::sim

/*
 * Answers the warp-table and sprite queries from values set beforehand. The setters fill members
 * that handle() reads when a message arrives, so a change shows from the next query on.
 * installCanvasHandlers() registers one handler under several prefixes, and handle() narrows by
 * address and argument count, returning false for the rest.
 */
#include "tests/support/sim_canvas.h"

#include <QPointer>

#include <cmath>

namespace velto::sim {

QByteArray SimCanvas::packTable(const QList<QPointF>& points)
{
    QByteArray blob;
    for (const QPointF& p : points) {
        for (double v : {p.x(), p.y()}) {
            // Rounds to steps of 1/4096 and keeps the two's complement bits, low byte first: 0.5
            // gives 2048 and bytes 00 08, -0.25 gives -1024 and bytes 00 FC. Only values from -8
            // to just under 8 fit.
            const auto raw = quint16(qint16(std::lround(v * 4096)));
            blob.append(char(raw & 0xFF));
            blob.append(char(raw >> 8));
        }
    }
    return blob;
}

void SimCanvas::setWarpTable(int n, const QList<QPointF>& points)
{
    m_n = n;
    m_blob = packTable(points);
}

void SimCanvas::setWarpReply(QVariant n, const QByteArray& blob)
{
    m_n = std::move(n);
    m_blob = blob;
}

bool SimCanvas::handle(DeviceSim& sim, const SimMessage& m)
{
    if (m.address.endsWith(QLatin1String("/shape/warp/lut")) && m.args.isEmpty()) {
        // Counted before the answer is decided, so withheld answers count too.
        ++m_warpRequests;
        if (m_answerWarp && !m_blob.isEmpty())
            sim.reply(m, m.address, {m_n, 0, 0, m_blob});
        return true;
    }
    if (m.address == QLatin1String("/assets/sprites/count") && m.args.isEmpty()) {
        sim.reply(m, m.address, {m_count >= 0 ? m_count : int(m_sprites.size())});
        return true;
    }
    if (m.address == QLatin1String("/assets/sprites/info") && m.args.size() == 1) {
        const int i = m.args.first().toInt();
        // An index outside the catalogue is still taken as handled, but gets no reply.
        if (i >= 0 && i < m_sprites.size()) {
            const SimSpriteInfo& s = m_sprites[i];
            sim.reply(m, m.address, {i, s.name, s.width, s.height});
        }
        return true;
    }
    return false;
}

SimCanvas* installCanvasHandlers(DeviceSim& sim)
{
    auto* canvas = new SimCanvas(&sim);
    QPointer<SimCanvas> guard(canvas);
    const auto handler = [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); };
    for (const char* prefix : {"/send/", "/output/", "/shape/", "/assets/sprites/count", "/assets/sprites/info"})
        sim.addHandler(QString::fromLatin1(prefix), handler);
    return canvas;
}

} // namespace velto::sim

/*
 * Answers a shell-info request with a text cut into numbered chunks. handle() first builds the
 * complete list of replies, then applies the fault to that list by reversing, doubling or holding
 * it. Held replies keep their request with them, so releaseHeld() can answer it later through the
 * simulator remembered from the last request.
 */
#include "tests/support/sim_diagnostics.h"

#include <QPointer>

#include <algorithm>

namespace velto::sim {
namespace {

const QString kAddress = QStringLiteral("/device/shell_info");

} // namespace

SimDiagnostics::SimDiagnostics(QObject* parent) : QObject(parent) {}

bool SimDiagnostics::handle(DeviceSim& sim, const SimMessage& message)
{
    if (message.address != kAddress)
        return false;
    ++m_requests;
    m_sim = &sim;
    if (m_fault == Fault::never)
        return true;
    // A request silenced by the never fault has already returned, so it counts in requests() but
    // uses up no sequence number.
    const int seq = m_sequence++;
    const qsizetype size = m_text.size();
    // Rounds up: 130 bytes in chunks of 64 give 193 / 64 = 3, with parts of 64, 64 and 2 bytes. An
    // empty text gives 0, raised to 1, so one message with empty data still goes out.
    const int count = std::max<int>(1, int((size + m_chunkSize - 1) / m_chunkSize));
    QList<QVariantList> replies;
    for (int i = 0; i < count; ++i) {
        const QByteArray part = m_text.mid(qsizetype(i) * m_chunkSize, m_chunkSize);
        QVariantList args{seq, i, count};
        if (m_fault != Fault::shortReply)
            args << (m_blobs ? QVariant(part) : QVariant(QString::fromLatin1(part)));
        replies << args;
    }
    // Only the sending order changes; each message keeps its own index.
    if (m_fault == Fault::reversed)
        std::reverse(replies.begin(), replies.end());
    for (const QVariantList& args : replies) {
        const int times = m_fault == Fault::duplicated ? 2 : 1;
        for (int t = 0; t < times; ++t) {
            if (m_fault == Fault::late)
                m_held.append({message, args});
            else
                sim.reply(message, kAddress, args);
        }
    }
    return true;
}

void SimDiagnostics::releaseHeld()
{
    const auto held = std::exchange(m_held, {});
    if (!m_sim)
        return;
    for (const auto& [request, args] : held)
        m_sim->reply(request, kAddress, args);
}

SimDiagnostics* installDiagnosticsHandlers(DeviceSim& sim)
{
    auto* family = new SimDiagnostics(&sim);
    QPointer<SimDiagnostics> guard(family);
    sim.addHandler(kAddress, [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); });
    return family;
}

} // namespace velto::sim

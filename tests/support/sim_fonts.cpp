/*
 * Answers font count and info requests from an in-memory list whose entries are stored ready to
 * send. Overrides and silences change only the replies, not the list, and a request on either
 * address counts as handled even when nothing is sent back.
 */
#include "tests/support/sim_fonts.h"

#include <QMetaType>
#include <QPointer>

namespace velto::sim {

void SimFonts::addFont(const QString& family, const QString& variant, const QString& sizes)
{
    m_infos << family + QChar(0x1F) + variant + QChar(0x1F) + sizes;
}

void SimFonts::setSilentIndex(int index, bool silent)
{
    if (silent)
        m_silent.insert(index);
    else
        m_silent.remove(index);
}

bool SimFonts::handle(DeviceSim& sim, const SimMessage& m)
{
    if (m.address == QLatin1String("/assets/fonts/count")) {
        if (!m_countSilent && m_countOverride)
            sim.reply(m, m.address, {*m_countOverride});
        else if (!m_countSilent)
            sim.reply(m, m.address, {int(m_infos.size())});
        return true;
    }
    if (m.address == QLatin1String("/assets/fonts/info")) {
        // Counted before the checks, so silenced, malformed and out-of-range requests are
        // included.
        ++m_infoRequests;
        if (m.args.isEmpty() || m.args[0].typeId() != QMetaType::Int)
            return true;
        const int i = m.args[0].toInt();
        if (i >= 0 && i < m_infos.size() && !m_silent.contains(i))
            sim.reply(m, m.address, {i, m_infos[i]});
        return true;
    }
    return false;
}

SimFonts* installFontHandlers(DeviceSim& sim)
{
    auto* fonts = new SimFonts(&sim);
    QPointer<SimFonts> guard(fonts);
    // Both addresses share this handler; once the font object is destroyed the guard is null and
    // it returns false.
    const auto handler = [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); };
    sim.addHandler(QStringLiteral("/assets/fonts/count"), handler);
    sim.addHandler(QStringLiteral("/assets/fonts/info"), handler);
    return fonts;
}

} // namespace velto::sim

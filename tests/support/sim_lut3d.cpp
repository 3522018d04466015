/*
 * Simulates applying, querying and switching a 3D LUT whose data lies in the simulated flash.
 * Apply reads the blob's header from flash and takes over its name, status reports the name and
 * active flag, and enable changes the flag alone.
 */
#include "tests/support/sim_lut3d.h"

#include "tests/support/sim_flash.h"

namespace velto::sim {
namespace {

const QString kLutPrefix = QStringLiteral("/send/1/color/lut3d/");

} // namespace

SimLut3d::SimLut3d(SimFlash* flash, QObject* parent)
    : QObject(parent)
    , m_flash(flash)
{
}

void SimLut3d::setActive(bool active, const QString& name)
{
    m_active = active;
    m_name = name;
}

bool SimLut3d::handle(DeviceSim& sim, const SimMessage& m)
{
    const QString verb = m.address.mid(kLutPrefix.size());
    if (verb == QLatin1String("apply")) {
        ++m_applies;
        // A destroyed flash object yields an empty header and so the same -1 as a wrong signature.
        // Either failure counts as an apply but keeps the previous name and active state.
        const QByteArray header = m_flash ? m_flash->bytes(kAddress, 40) : QByteArray();
        if (!header.startsWith("LUT3")) {
            sim.reply(m, m.address, {-1});
            return true;
        }
        // The name field: up to 32 bytes, zero-filled.
        const QByteArray field = header.mid(8, 32);
        // Cuts at the first zero: "Film" and 28 zeros give 4 characters, while a name filling the
        // field has no zero and keeps all 32.
        m_name = QString::fromLatin1(field.left(field.indexOf('\0') < 0 ? 32 : field.indexOf('\0')));
        m_active = true;
        sim.reply(m, m.address, {0});
        return true;
    }
    if (verb == QLatin1String("status")) {
        if (!m_statusSilent)
            sim.reply(m, m.address, {m_active ? 1 : 0, m_name});
        return true;
    }
    if (verb == QLatin1String("enable")) {
        if (!m.args.isEmpty())
            m_active = m.args.first().toInt() != 0;
        return true;
    }
    return false;
}

SimLut3d* installLut3dHandlers(DeviceSim& sim, SimFlash* flash)
{
    auto* lut = new SimLut3d(flash, &sim);
    QPointer<SimLut3d> guard(lut);
    sim.addHandler(kLutPrefix, [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); });
    return lut;
}

} // namespace velto::sim

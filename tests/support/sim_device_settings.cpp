/*
 * Keeps network and front-panel settings in memory, storing what messages set and answering
 * front-panel queries. handle() logs each message it takes, then either stores its first argument
 * or passes a query's result to answer(), where the chosen fault decides what goes out. Late
 * answers wait in m_held until releaseHeld() sends them through the simulator that handle() last
 * saw.
 */
#include "tests/support/sim_device_settings.h"

#include <QPointer>

namespace velto::sim {
namespace {

const QString kNetwork = QStringLiteral("/network/");
const QString kBrightness = QStringLiteral("/device/led_brightness");
const QString kLocked = QStringLiteral("/device/buttons_locked");

} // namespace

SimDeviceSettings::SimDeviceSettings(QObject* parent) : QObject(parent) {}

bool SimDeviceSettings::handle(DeviceSim& sim, const SimMessage& message)
{
    m_sim = &sim;
    const bool query = message.args.isEmpty();
    // Network messages are never answered, with or without a value; one without a value is only
    // logged, unless it is an apply.
    if (message.address.startsWith(kNetwork)) {
        m_log << message.address + (query ? QStringLiteral("?") : QString());
        const QString key = message.address.mid(kNetwork.size());
        // Tested before the query case, so apply works with or without an argument and is not
        // stored as a key. It copies the whole table, so values stored later stay out of applied()
        // until the next apply.
        if (key == QLatin1String("apply"))
            m_applied = m_network;
        else if (!query)
            m_network.insert(key, message.args.first());
        return true;
    }
    if (message.address != kBrightness && message.address != kLocked)
        return false;
    m_log << message.address + (query ? QStringLiteral("?") : QString());
    const bool brightness = message.address == kBrightness;
    if (!query) {
        if (brightness)
            m_brightness = message.args.first().toDouble();
        else
            m_locked = message.args.first().toBool();
        return true;
    }
    answer(sim, message, {brightness ? QVariant(float(m_brightness)) : QVariant(m_locked)});
    return true;
}

void SimDeviceSettings::answer(DeviceSim& sim, const SimMessage& message, const QVariantList& args)
{
    // Only front-panel queries get here, so a fault never stops a value from being set.
    switch (m_fault) {
    case Fault::never:
        return;
    case Fault::late:
        m_held.append({message, args});
        return;
    case Fault::shortReply:
        sim.reply(message, message.address, {});
        return;
    case Fault::none:
        sim.reply(message, message.address, args);
        return;
    }
}

void SimDeviceSettings::releaseHeld()
{
    // The list is emptied before sending, so an answer held back during the loop waits for the
    // next release.
    const auto held = std::exchange(m_held, {});
    if (!m_sim)
        return;
    for (const auto& [request, args] : held)
        m_sim->reply(request, request.address, args);
}

SimDeviceSettings* installDeviceSettingsHandlers(DeviceSim& sim)
{
    auto* family = new SimDeviceSettings(&sim);
    QPointer<SimDeviceSettings> guard(family);
    const auto handler = [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); };
    sim.addHandler(kNetwork, handler);
    sim.addHandler(kBrightness, handler);
    sim.addHandler(kLocked, handler);
    return family;
}

} // namespace velto::sim

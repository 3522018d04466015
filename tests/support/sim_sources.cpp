/*
 * Holds the state of video inputs, the analog format, each send's selected input and its
 * picture-in-picture layers, and answers queries and sets on them. A message without arguments is
 * a query, one with arguments a set that is checked where needed, stored and echoed as stored.
 * Tests can also change values from the device's side, with or without a push. Replies go through
 * answer(), which can hold them back without undoing the change.
 */
#include "tests/support/sim_sources.h"

#include <QMetaType>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velto::sim {
namespace {

// Tests the stored type rather than whether a conversion would succeed, since QVariant would also
// turn a string such as "5" or a bool into a number.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isWhole(const QVariant& v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
}

QString inputAddress(int input, const char* key)
{
    return QStringLiteral("/input/%1/").arg(input) + QLatin1String(key);
}

} // namespace

SimSources::SimSources(QObject* parent)
    : QObject(parent)
{
    // Queries for values that aren't held get no reply, so these defaults make the analog format
    // answerable from the start.
    m_held.insert(QStringLiteral("/analog_format/resolution"), {QStringLiteral("1920x1080")});
    m_held.insert(QStringLiteral("/analog_format/framerate"), {60.0});
    m_held.insert(QStringLiteral("/analog_format/colorspace"), {QStringLiteral("YUV")});
    m_held.insert(QStringLiteral("/analog_format/interlaced"), {false});
}

void SimSources::setInput(int input, const SimInputFormat& f, DeviceSim& sim, bool push)
{
    const std::pair<const char*, QVariant> values[] = {
        {"connected", f.connected},   {"resolution", f.resolution}, {"framerate", f.framerate},
        {"bit_depth", f.bitDepth},    {"colorspace", f.colorspace}, {"chroma_subsampling", f.chroma},
        {"interlaced", f.interlaced},
    };
    for (const auto& [key, value] : values) {
        const QString address = inputAddress(input, key);
        // Stored before the push, so a query that follows the push gets the same value.
        m_held.insert(address, {value});
        if (push)
            sim.push(address, {value});
    }
}

void SimSources::pushSendInput(DeviceSim& sim, int send, const QVariant& value)
{
    // A value of another type is still pushed, but the recorded input stays, so a later query
    // returns the last whole number.
    if (isWhole(value))
        m_sendInputs.insert(send, value.toInt());
    sim.push(QStringLiteral("/send/%1/input").arg(send), {value});
}

std::optional<int> SimSources::sendInput(int send) const
{
    if (!m_sendInputs.contains(send))
        return std::nullopt;
    return m_sendInputs.value(send);
}

QVariant SimSources::pip(int send, int layer, const QString& key) const
{
    // Builds the same key that handlePip() stores under: send 2, layer 3, "alpha" reads
    // "/send/2/pip/3/alpha". A key that was never set gives an invalid QVariant.
    return m_pip.value(QStringLiteral("/send/%1/pip/%2/").arg(send).arg(layer) + key);
}

// Takes effect at the next set from the program; the input held now stays. With 2 forced, a
// request for 3 stores and reports 2.
void SimSources::setForcedSendInput(int send, std::optional<int> value)
{
    if (value)
        m_forced.insert(send, *value);
    else
        m_forced.remove(send);
}

void SimSources::setSilent(const QString& address, bool silent)
{
    if (silent)
        m_silent.insert(address);
    else
        m_silent.remove(address);
}

void SimSources::answer(DeviceSim& sim, const SimMessage& request, const QString& address, const QVariantList& args)
{
    // Matched on the request's address, after the handler has already stored any new value.
    if (m_silentAll || m_silent.contains(request.address))
        return;
    sim.reply(request, address, args);
}

bool SimSources::handle(DeviceSim& sim, const SimMessage& m)
{
    // The anchors and ranges limit matches to sends 1 to 3 and layers 1 to 4; "/send/4/input"
    // falls through to false.
    static const QRegularExpression sendInput(QStringLiteral("^/send/([1-3])/input$"));
    static const QRegularExpression pipKey(QStringLiteral("^/send/([1-3])/pip/([1-4])/([a-z_]+)$"));

    if (m.address.startsWith(QLatin1String("/input/")) || m.address.startsWith(QLatin1String("/analog_format/"))) {
        if (m.args.isEmpty()) {
            if (m_held.contains(m.address))
                answer(sim, m, m.address, m_held.value(m.address));
            return true;
        }
        // The whole argument list is kept without a type check and returned as it came.
        m_held.insert(m.address, m.args);
        answer(sim, m, m.address, m.args);
        return true;
    }
    if (const auto match = sendInput.match(m.address); match.hasMatch()) {
        const int send = match.captured(1).toInt();
        if (m.args.isEmpty()) {
            if (m_sendInputs.contains(send))
                answer(sim, m, m.address, {m_sendInputs.value(send)});
            return true;
        }
        // The device takes whole numbers only; anything else leaves it as is.
        if (isWhole(m.args.first()))
            m_sendInputs.insert(send, m_forced.value(send, m.args.first().toInt()));
        // Answers with the held value, not the requested one, so after a refused or forced set the
        // sender learns what really applies. If nothing was ever held there is no reply.
        if (m_sendInputs.contains(send))
            answer(sim, m, m.address, {m_sendInputs.value(send)});
        return true;
    }
    if (const auto match = pipKey.match(m.address); match.hasMatch())
        return handlePip(sim, m, match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3));
    return false;
}

// A query for an unset key is handled silently. A set of the wrong type is dropped with no reply,
// store or log entry, while a set on an unknown key returns false.
bool SimSources::handlePip(DeviceSim& sim, const SimMessage& m, int send, int layer, const QString& key)
{
    if (m.args.isEmpty()) {
        if (m_pip.contains(m.address))
            answer(sim, m, m.address, {m_pip.value(m.address)});
        return true;
    }
    const QVariant& v = m.args.first();
    QVariant kept;
    if (key == QLatin1String("enabled")) {
        if (v.typeId() != QMetaType::Bool)
            return true;
        kept = v;
    } else if (key == QLatin1String("alpha")) {
        if (!isNumber(v))
            return true;
        // Out-of-range values are clamped rather than refused, and the reply carries the result:
        // 1.7 is stored and echoed as 1.0.
        kept = std::clamp(v.toDouble(), 0.0, 1.0);
    } else if (key == QLatin1String("opaque_blend") || key == QLatin1String("opaque_thres_y") ||
               key == QLatin1String("opaque_thres_c")) {
        if (!isWhole(v))
            return true;
        // The upper limit depends on the key, so 5000 becomes 4095 for "opaque_thres_y" but 255
        // for "opaque_thres_c".
        const int max = key == QLatin1String("opaque_blend") ? 2 : key == QLatin1String("opaque_thres_y") ? 4095 : 255;
        kept = std::clamp(v.toInt(), 0, max);
    } else {
        return false;
    }
    // Send and layer are already part of the address, which serves as the key.
    Q_UNUSED(send);
    Q_UNUSED(layer);
    m_pip.insert(m.address, kept);
    m_pipLog << m.address;
    answer(sim, m, m.address, {kept});
    return true;
}

SimSources* installSourceHandlers(DeviceSim& sim)
{
    auto* sources = new SimSources(&sim);
    for (int i = 1; i <= 4; ++i)
        sources->setInput(i, SimInputFormat{}, sim, false);
    QPointer<SimSources> guard(sources);
    auto handler = [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); };
    sim.addHandler(QStringLiteral("/input/"), handler);
    sim.addHandler(QStringLiteral("/analog_format/"), handler);
    // This prefix also covers send addresses other than input and pip; for those handle() returns
    // false.
    sim.addHandler(QStringLiteral("/send/"), handler);
    return sources;
}

} // namespace velto::sim

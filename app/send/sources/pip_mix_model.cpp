#include "app/send/sources/pip_mix_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto {
namespace {

QString textOf(const OscArg& a)
{
    return a.isString() ? a.toString() : a.toText();
}

bool changes(double& field, double value)
{
    if (std::abs(field - value) <= PipMixModel::kEpsilon)
        return false;
    field = value;
    return true;
}

// Halves away from zero, on a value already clamped to a small range.
qint64 roundedKey(double v)
{
    return qint64(std::llround(v));
}

} // namespace

double parseOscDouble(const OscArgs& args, double fallback)
{
    if (args.isEmpty())
        return fallback;
    const OscArg& a = args.first();
    double v = 0;
    if (a.isNumber()) {
        v = a.toReal();
    } else {
        bool ok = false;
        v = textOf(a).trimmed().toDouble(&ok);
        if (!ok)
            return fallback;
    }
    return std::isfinite(v) ? v : fallback;
}

qint64 parseOscInt(const OscArgs& args, qint64 fallback)
{
    if (args.isEmpty())
        return fallback;
    const OscArg& a = args.first();
    if (a.isInt())
        return a.toInt();
    if (a.isReal()) {
        const double v = std::trunc(a.toReal());
        // Beyond what a whole number holds is unreadable, not a wrap-around.
        if (!std::isfinite(v) || std::abs(v) > 9.0e15)
            return fallback;
        return qint64(v);
    }
    bool ok = false;
    const qint64 v = textOf(a).trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

QString PipMixModel::keyName(Key key)
{
    switch (key) {
    case Key::enabled: return QStringLiteral("enabled");
    case Key::opaqueBlend: return QStringLiteral("opaque_blend");
    case Key::alpha: return QStringLiteral("alpha");
    case Key::yKey: return QStringLiteral("opaque_thres_y");
    case Key::cKey: return QStringLiteral("opaque_thres_c");
    }
    return {};
}

QString PipMixModel::addressFor(int send, int layer, Key key)
{
    return QStringLiteral("/send/%1/pip/%2/").arg(send).arg(layer) + keyName(key);
}

int PipMixModel::blend() const
{
    if (!keyed())
        return 0;
    return m_keyReverse ? 2 : 1;
}

QList<PipMixModel::Message> PipMixModel::allMessages() const
{
    return {
        {Key::enabled, OscArg(hasMix() || keyed())},
        {Key::opaqueBlend, OscArg(blend())},
        {Key::alpha, OscArg(effectiveAlpha())},
        {Key::yKey, OscArg(roundedKey(m_yKey))},
        {Key::cKey, OscArg(roundedKey(m_cKey))},
    };
}

QList<PipMixModel::Message> PipMixModel::alphaMessages() const
{
    return {
        {Key::enabled, OscArg(hasMix() || keyed())},
        {Key::alpha, OscArg(effectiveAlpha())},
    };
}

bool PipMixModel::setAlpha(double v)
{
    return changes(m_alpha, std::clamp(v, 0.0, 1.0));
}

bool PipMixModel::setYKey(double v)
{
    return changes(m_yKey, std::clamp(v, 0.0, kMaxYKey));
}

bool PipMixModel::setCKey(double v)
{
    return changes(m_cKey, std::clamp(v, 0.0, kMaxCKey));
}

bool PipMixModel::setKeyReverse(bool on)
{
    if (on == m_keyReverse)
        return false;
    m_keyReverse = on;
    return true;
}

PipMixModel::Resend PipMixModel::setMix(double weight, bool inGroup)
{
    const double w = std::isfinite(weight) ? std::clamp(weight, 0.0, 1.0) : m_weight;
    const bool membershipChanged = inGroup != m_inGroup;
    // Measured from the weight the device last got, not from the previous
    // configuration: steps below the tolerance still add up, so a fade
    // whose last step is tiny leaves the device at its end value.
    // An end of the crossfade (0 or 1) goes out however close the last
    // step came to it, so the device ends where the page shows it.
    const bool atEnd = (w == 0.0 || w == 1.0) && w != m_sentWeight;
    const bool weightChanged = atEnd || std::abs(w - m_sentWeight) > kEpsilon;
    m_inGroup = inGroup;
    m_weight = w;
    if (membershipChanged || weightChanged)
        m_sentWeight = w;
    if (membershipChanged)
        return Resend::all;
    return weightChanged ? Resend::alphaOnly : Resend::nothing;
}

bool PipMixModel::receiveBlend(const OscArgs& args)
{
    if (args.isEmpty())
        return false;
    const qint64 v = std::clamp<qint64>(parseOscInt(args, m_lastBlend), 0, 2);
    m_lastBlend = int(v);
    return setKeyReverse(v == 2);
}

bool PipMixModel::receiveAlpha(const OscArgs& args)
{
    if (args.isEmpty())
        return false;
    const double v = std::clamp(parseOscDouble(args, m_lastAlpha), 0.0, 1.0);
    m_lastAlpha = v;
    if (std::abs(v - effectiveAlpha()) < kAlphaTolerance)
        return false;
    // In a group the device's alpha is the weight times the cell's own; with
    // no weight there is nothing to learn from it.
    if (m_weight <= kEpsilon)
        return false;
    return changes(m_alpha, std::clamp(v / m_weight, 0.0, 1.0));
}

bool PipMixModel::receiveYKey(const OscArgs& args)
{
    return receiveKey(args, kMaxYKey, m_lastYKey, m_yKey);
}

bool PipMixModel::receiveCKey(const OscArgs& args)
{
    return receiveKey(args, kMaxCKey, m_lastCKey, m_cKey);
}

bool PipMixModel::receiveKey(const OscArgs& args, double max, double& lastHeard, double& shown)
{
    if (args.isEmpty())
        return false;
    lastHeard = std::clamp(parseOscDouble(args, lastHeard), 0.0, max);
    return changes(shown, lastHeard);
}

} // namespace velto

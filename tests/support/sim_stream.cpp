#include "tests/support/sim_stream.h"

#include "tests/support/device_sim.h"

#include <QStringList>

#include <cmath>

namespace velto::sim {
namespace {

// Steps of a sweep one way; a whole cycle is twice as many messages.
constexpr int kSweepSteps = 100;
// Often enough that 1000 messages a second leave evenly, a few per tick.
constexpr int kStreamTickMs = 2;

} // namespace

QVariant StreamSpec::valueAt(qint64 n) const
{
    if (!values.isEmpty())
        return values[qsizetype(n % values.size())];
    const qint64 phase = n % (2 * kSweepSteps);
    const qint64 step = phase <= kSweepSteps ? phase : 2 * kSweepSteps - phase;
    // The device speaks float32.
    return QVariant(float(lo + (hi - lo) * double(step) / kSweepSteps));
}

std::optional<StreamSpec> StreamSpec::parse(const QString& text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3 || !parts[0].startsWith(u'/'))
        return std::nullopt;
    StreamSpec spec;
    spec.address = parts[0];
    bool ok = false;
    spec.perSecond = parts[1].toDouble(&ok);
    if (!ok || !(spec.perSecond > 0) || spec.perSecond > 100000)
        return std::nullopt;
    if (parts.size() < 3 || parts[2].isEmpty())
        return spec;
    const QString values = parts[2];
    const qsizetype range = values.indexOf(QLatin1String(".."));
    if (range > 0 && !values.contains(u',')) {
        bool loOk = false;
        bool hiOk = false;
        spec.lo = values.left(range).toDouble(&loOk);
        spec.hi = values.mid(range + 2).toDouble(&hiOk);
        if (!loOk || !hiOk || !std::isfinite(spec.lo) || !std::isfinite(spec.hi))
            return std::nullopt;
        return spec;
    }
    for (const QString& v : values.split(u',')) {
        // A device sends flags and whole numbers too: T and F are booleans,
        // a number ending in i an int32.
        if (v == QLatin1String("T") || v == QLatin1String("F")) {
            spec.values << QVariant(v == QLatin1String("T"));
            continue;
        }
        if (v.endsWith(u'i')) {
            const int whole = v.chopped(1).toInt(&ok);
            if (ok) {
                spec.values << QVariant(whole);
                continue;
            }
        }
        const double real = v.toDouble(&ok);
        spec.values << (ok ? QVariant(float(real)) : QVariant(v));
    }
    return spec;
}

SimStream::SimStream(DeviceSim& sim, QObject* parent)
    : QObject(parent)
    , m_sim(sim)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kStreamTickMs);
    connect(&m_timer, &QTimer::timeout, this, &SimStream::tick);
}

void SimStream::add(const StreamSpec& spec)
{
    m_streams.push_back({spec});
    m_timer.start();
}

void SimStream::tick()
{
    if (!m_sim.hasPeer())
        return;
    // Each stream keeps to its rate since the first client, whatever the
    // timer's jitter: the messages due by now go out now.
    if (!m_clock.isValid())
        m_clock.start();
    const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
    for (Running& s : m_streams) {
        const auto due = qint64(seconds * s.spec.perSecond) + 1;
        for (; s.sent < due; ++s.sent, ++m_sent) {
            const QVariantList args{s.spec.valueAt(s.sent)};
            m_sim.setValue(s.spec.address, args);
            m_sim.push(s.spec.address, args);
        }
    }
}

} // namespace velto::sim

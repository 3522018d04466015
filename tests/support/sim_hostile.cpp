/*
 * Builds malformed or extreme OSC datagrams and sends them both as replies and as unasked traffic.
 * A request records its address and gets one datagram back; the timer or a direct burst sends more
 * to the peer, on recorded or invented addresses. Both paths advance the same kind counter and
 * draw from the same random generator, so a run repeats only if the seed and the order of calls
 * and requests are the same.
 */
#include "tests/support/sim_hostile.h"

#include <QPointer>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>

namespace velto::sim {
namespace {

constexpr int kTickMs = 20;
constexpr int kMaxHeard = 4096;
const QString kDiagnostics = QStringLiteral("/device/shell_info");

// OSC strings end in at least one zero and fill a multiple of four bytes. The first zero is added
// unconditionally, so 3 bytes become 4, but 4 bytes become 8.
QByteArray padded(QByteArray text)
{
    text.append('\0');
    while (text.size() % 4)
        text.append('\0');
    return text;
}

template<typename T>
QByteArray bigEndian(T value)
{
    QByteArray out(sizeof(T), Qt::Uninitialized);
    qToBigEndian(value, out.data());
    return out;
}

// One message, its type tags and data written as given.
struct Packet {
    QByteArray tags = ",";
    QByteArray data;

    void add(char tag, const QByteArray& bytes)
    {
        tags += tag;
        data += bytes;
    }
    void i(qint32 v) { add('i', bigEndian(v)); }
    void h(qint64 v) { add('h', bigEndian(v)); }
    void f(float v) { add('f', bigEndian(std::bit_cast<quint32>(v))); }
    void d(double v) { add('d', bigEndian(std::bit_cast<quint64>(v))); }
    void s(const QByteArray& text) { add('s', padded(text)); }
    // The length written is that of the unpadded bytes. Padding by the size of all data works
    // because each earlier argument also ends on a four-byte boundary; an empty blob is just its
    // four-byte zero length.
    void b(const QByteArray& bytes)
    {
        tags += 'b';
        data += bigEndian(qint32(bytes.size()));
        data += bytes;
        while (data.size() % 4)
            data.append('\0');
    }
    QByteArray bytes(const QByteArray& address) const { return padded(address) + padded(tags) + data; }
};

QByteArray bundle(const QList<QByteArray>& elements)
{
    // The explicit length keeps the terminating zero in the header. The time tag 1 that follows
    // means "immediately" in OSC.
    QByteArray out("#bundle\0", 8);
    out += bigEndian(quint64(1));
    for (const QByteArray& e : elements) {
        out += bigEndian(qint32(e.size()));
        out += e;
    }
    return out;
}

QByteArray randomBytes(QRandomGenerator& random, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out)
        c = char(random.bounded(256));
    return out;
}

QByteArray printable(QRandomGenerator& random, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out)
        c = char(' ' + random.bounded(95));
    return out;
}

} // namespace

SimHostile::SimHostile(DeviceSim& sim, quint32 seed, QObject* parent)
    : QObject(parent)
    , m_sim(sim)
    , m_random(seed)
{
    m_storm.setInterval(kTickMs);
    connect(&m_storm, &QTimer::timeout, this, &SimHostile::stormTick);
    setInventedAddresses(64);
}

void SimHostile::setStormRate(int perSecond)
{
    // Integer division rounds down to whole datagrams per 20 ms tick: 120 per second gives 2 per
    // tick, so 100 are sent. A positive rate below 50 would give 0 and is raised to one per tick.
    m_perTick = std::max(0, perSecond) * kTickMs / 1000;
    if (perSecond > 0 && m_perTick == 0)
        m_perTick = 1;
    if (m_perTick > 0)
        m_storm.start();
    else
        m_storm.stop();
}

// Replaces the earlier list and takes one random draw per address, so calling this also shifts
// every later random choice of the run.
void SimHostile::setInventedAddresses(int count)
{
    m_invented.clear();
    for (int i = 0; i < count; ++i)
        m_invented << QStringLiteral("/hostile/%1/value%2").arg(i).arg(m_random.bounded(1000));
}

QString SimHostile::pickAddress()
{
    const qsizetype all = m_heard.size() + m_invented.size();
    if (all == 0)
        return QStringLiteral("/hostile");
    const qsizetype k = m_random.bounded(int(all));
    // One index runs over both lists, heard addresses first: with 3 heard, k = 5 picks
    // m_invented[2].
    return k < m_heard.size() ? m_heard[k] : m_invented[k - m_heard.size()];
}

QByteArray SimHostile::message(Kind kind, const QByteArray& address)
{
    Packet p;
    switch (kind) {
    case Kind::wrongType:
        switch (m_random.bounded(3)) {
        case 0: p.s("not a number"); break;
        case 1: p.b(randomBytes(m_random, 8)); break;
        // This tag has no argument data, so only the type tags grow.
        default: p.tags += 'T'; break;
        }
        break;
    case Kind::notANumber:
        p.f(std::numeric_limits<float>::quiet_NaN());
        p.d(std::numeric_limits<double>::quiet_NaN());
        break;
    case Kind::infinity: {
        const bool negative = m_random.bounded(2);
        const float fi = std::numeric_limits<float>::infinity();
        p.f(negative ? -fi : fi);
        p.d(negative ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
        break;
    }
    case Kind::intExtremes:
        p.i(std::numeric_limits<qint32>::max());
        p.i(std::numeric_limits<qint32>::min());
        p.h(std::numeric_limits<qint64>::min());
        break;
    case Kind::hugeCount:
        p.i(1'000'000'000);
        p.f(1.0e9f);
        break;
    case Kind::emptyBlob: p.b({}); break;
    case Kind::hugeBlob: p.b(randomBytes(m_random, 65000)); break;
    case Kind::hugeString: p.s(printable(m_random, 60000)); break;
    case Kind::invalidUtf8: {
        QByteArray text("\xC3\x28 \xFF\xFE \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82", 17);
        // Random zeros are replaced because a zero inside the text would end the OSC string early
        // and leave the rest to be read as other arguments.
        text += randomBytes(m_random, 32).replace('\0', '\x80');
        p.s(text);
        break;
    }
    case Kind::listForScalar:
        for (int k = 0; k < 300; ++k) {
            if (k % 2)
                p.i(qint32(m_random.generate()));
            else
                p.f(float(m_random.generateDouble() * 2e6 - 1e6));
        }
        break;
    // A reader that doesn't know the tag can't tell how long its data is, and so can't find where
    // the float after it begins.
    case Kind::unknownTag:
        p.i(7);
        p.tags += 'X';
        p.data += randomBytes(m_random, 8);
        p.f(1.0f);
        break;
    case Kind::colouredRuns: {
        // Thousands of runs on one line: the cost of a text view that lays
        // out run by run.
        const int runs = 1000 + m_random.bounded(1001);
        QByteArray text;
        // Colours cycle through codes 31 to 37 and every third run is also bold: run 0 starts with
        // "31;1m", run 1 with "32m".
        for (int k = 0; k < runs; ++k)
            text += "\x1B[" + QByteArray::number(31 + k % 7) + (k % 3 ? "m" : ";1m") + "run" + QByteArray::number(k);
        text += "\x1B[0m\r\n";
        p.i(qint32(m_diagnosticsSequence++));
        p.i(0);
        p.i(1);
        p.s(text);
        // Leaves early because this kind goes out on the diagnostics address, whatever address was
        // passed in.
        return p.bytes(kDiagnostics.toUtf8());
    }
    // Bundles are assembled in datagram(), which calls this only for the plain messages inside
    // them; here these values just yield a valid int.
    case Kind::nestedBundle:
    case Kind::truncatedBundle:
    case Kind::count: p.i(0); break;
    }
    return p.bytes(address);
}

QByteArray SimHostile::datagram(Kind kind, const QString& address)
{
    const QByteArray path = address.toUtf8();
    if (kind == Kind::nestedBundle) {
        // The bound keeps the innermost kind below nestedBundle, so it is a plain message. Each of
        // the eight rounds then wraps the result together with a second message.
        QByteArray inner = message(Kind(m_random.bounded(int(Kind::nestedBundle))), path);
        for (int depth = 0; depth < 8; ++depth)
            inner = bundle({inner, message(Kind::intExtremes, path)});
        return inner;
    }
    if (kind == Kind::truncatedBundle) {
        QByteArray out = bundle({message(Kind::hugeCount, path)});
        // After one complete element comes a length of 100000 with only 10 bytes behind it, so a
        // reader that trusts the length would run past the end of the datagram.
        out += bigEndian(qint32(100000));
        out += message(Kind::infinity, path).left(10);
        return out;
    }
    return message(kind, path);
}

void SimHostile::stormTick()
{
    burst(m_perTick);
}

void SimHostile::burst(int datagrams)
{
    // Without a peer nothing is sent and neither the kind counter nor the random generator moves.
    if (!m_sim.hasPeer())
        return;
    for (int k = 0; k < datagrams; ++k) {
        // The total covers timer and direct bursts alike and isn't reset here, so once the limit
        // is reached further bursts send nothing until it is raised or set to 0.
        if (m_stormLimit > 0 && m_stormSent >= m_stormLimit) {
            m_storm.stop();
            return;
        }
        const Kind kind = Kind(m_nextKind++ % kKinds);
        const QByteArray bytes = datagram(kind, pickAddress());
        m_sim.sendRaw(m_sim.peer(), m_sim.peerPort(), bytes);
        ++m_stormSent;
        m_stormBytes += bytes.size();
    }
}

bool SimHostile::handle(DeviceSim& sim, const SimMessage& message)
{
    // Declined so that the handshake can complete; these addresses are also kept out of the heard
    // list.
    if (message.address == QLatin1String("/sync") || message.address == QLatin1String("/ack"))
        return false;
    // Past the cap new addresses are still answered, just not remembered for the storm.
    if (m_heard.size() < kMaxHeard && !m_heard.contains(message.address))
        m_heard << message.address;
    ++m_answers;
    // Diagnostics requests leave the kind counter where it is. Other requests cycle through the
    // kinds before colouredRuns, which would otherwise reply on a different address from the one
    // asked.
    const Kind kind = message.address == kDiagnostics ? Kind::colouredRuns
                                                      : Kind(m_nextKind++ % int(Kind::colouredRuns));
    sim.sendRaw(message.from, message.fromPort, datagram(kind, message.address));
    return true;
}

SimHostile* installHostileHandlers(DeviceSim& sim, quint32 seed)
{
    auto* family = new SimHostile(sim, seed, &sim);
    QPointer<SimHostile> guard(family);
    sim.addHandler(QStringLiteral("/"), [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); });
    return family;
}

} // namespace velto::sim

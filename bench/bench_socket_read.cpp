// Reading waiting datagrams off a UDP socket on loopback, the way the link's
// intake reads them (a read, then a look whether another waits): the link's
// socket beside a QUdpSocket read the same way, for bursts of 1, 17 (a
// frame's worth at 1000 a second) and 64 (a pass) datagrams of 28 bytes from
// one sender. Only the reads are timed; reported: ns per datagram.
#include "app/link/network_socket.h"
#include "bench/support/bench_main.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qsizetype kMessageSize = 28;

// The reads as they were through QUdpSocket: straight into kept storage.
class QtReader {
public:
    QtReader() { bound = m_socket.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress); }
    quint16 port() const { return m_socket.localPort(); }
    int readWaiting()
    {
        int read = 0;
        for (;;) {
            m_datagram.data.resize(65536);
            const qint64 got = m_socket.readDatagram(m_datagram.data.data(), m_datagram.data.size(),
                                                     &m_datagram.sender, &m_datagram.senderPort);
            if (got < 0)
                break;
            m_datagram.data.resize(got);
            ++read;
            if (!m_socket.hasPendingDatagrams())
                break;
        }
        return read;
    }
    bool bound = false;

private:
    QUdpSocket m_socket;
    velto::ReceivedDatagram m_datagram;
};

class LinkReader {
public:
    LinkReader() { bound = m_socket->bind(QAbstractSocket::IPv4Protocol); }
    quint16 port() const { return m_socket->localPort(); }
    int readWaiting()
    {
        int read = 0;
        while (m_socket->readDatagram(&m_datagram)) {
            ++read;
            if (!m_socket->hasPendingDatagrams())
                break;
        }
        return read;
    }
    bool bound = false;

private:
    std::unique_ptr<velto::DatagramSocket> m_socket = velto::createUdpDatagramSocket();
    velto::ReceivedDatagram m_datagram;
};

template <class Reader>
void BM_ReadBurst(benchmark::State& state)
{
    const int burst = int(state.range(0));
    Reader reader;
    QUdpSocket sender;
    if (!reader.bound || !sender.bind(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot bind on loopback");
        return;
    }
    const QByteArray message(kMessageSize, 'v');
    qint64 datagrams = 0;
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i)
            sender.writeDatagram(message, QHostAddress::LocalHost, reader.port());
        QElapsedTimer timer;
        timer.start();
        int read = reader.readWaiting();
        const qint64 ns = timer.nsecsElapsed();
        // Loopback hands a datagram over within its send; should one lag,
        // it is read untimed.
        while (read < burst)
            read += reader.readWaiting();
        state.SetIterationTime(double(ns) / 1e9);
        datagrams += burst;
    }
    state.counters["ns_per_datagram"] =
        benchmark::Counter(double(datagrams), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadBurst<QtReader>)->Name("QUdpSocket")->Arg(1)->Arg(17)->Arg(64)->UseManualTime();
BENCHMARK(BM_ReadBurst<LinkReader>)->Name("the link's socket")->Arg(1)->Arg(17)->Arg(64)->UseManualTime();

} // namespace

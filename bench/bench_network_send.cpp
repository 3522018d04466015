// The cost of one sendOscMessage into the 33 ms queue: the refusal checks,
// building the message, the sent-message log and the append. The link is
// connected through a socket that drops what it is given, and its clock stands
// still, so no flush runs inside the timed part.
#include "app/link/network.h"
#include "app/formats/osc_codec.h"
#include "tests/support/fake_clock.h"


#include <benchmark/benchmark.h>

#include <deque>

namespace {

class SinkSocket final : public velto::DatagramSocket {
public:
    std::deque<velto::ReceivedDatagram> incoming;

    bool bind(QAbstractSocket::NetworkLayerProtocol) override { return true; }
    quint16 localPort() const override { return 40000; }
    qint64 writeDatagram(const QByteArray& d, const QHostAddress&, quint16) override { return d.size(); }
    bool hasPendingDatagrams() const override { return !incoming.empty(); }
    bool readDatagram(velto::ReceivedDatagram* out) override
    {
        if (incoming.empty())
            return false;
        *out = incoming.front();
        incoming.pop_front();
        return true;
    }
    void setWriteNotificationsEnabled(bool) override {}
    QString errorString() const override { return {}; }
    void close() override {}
};

struct ConnectedLink {
    std::shared_ptr<velto::test::FakeClock> clock = std::make_shared<velto::test::FakeClock>();
    SinkSocket* socket = nullptr;
    velto::Network net{velto::NetworkServices{clock, nullptr, [this] {
        auto s = std::make_unique<SinkSocket>();
        socket = s.get();
        return s;
    }}};

    bool connect()
    {
        net.setAutoReconnect(false);
        auto task = net.connect(QStringLiteral("127.0.0.1"), 9000);
        if (!socket)
            return false;
        deviceAck();
        return net.isConnected();
    }
    // The device answers, so the watchdog keeps the link up.
    void deviceAck()
    {
        auto ack = velto::OscMessage::build(QStringLiteral("/ack"));
        socket->incoming.push_back(velto::ReceivedDatagram{ack.value().bytes(), QHostAddress::LocalHost, 9000});
        emit socket->readyRead();
    }
};

template <class MakeArgs>
void sendIntoQueue(benchmark::State& state, const QString& address, MakeArgs makeArgs)
{
    ConnectedLink link;
    if (!link.connect()) {
        state.SkipWithError("link did not connect");
        return;
    }
    // The first message after a quiet spell flushes at once; from here on
    // every message waits for the timer, which this clock never runs.
    (void)link.net.sendOscMessage(address, makeArgs(0));
    int i = 0;
    for (auto _ : state) {
        bool taken = link.net.sendOscMessage(address, makeArgs(++i)).ok();
        benchmark::DoNotOptimize(taken);
        // Keep the queue from growing without bound; the flush is not timed.
        if ((i & 1023) == 0) {
            state.PauseTiming();
            link.clock->advance(std::chrono::milliseconds(33));
            link.deviceAck();
            state.ResumeTiming();
        }
    }
    if (!link.net.isConnected())
        state.SkipWithError("the link dropped during the run");
    state.SetItemsProcessed(state.iterations());
}

void BM_SendOneFloat(benchmark::State& state)
{
    sendIntoQueue(state, QStringLiteral("/send/1/shape/pos/x"), [](int i) { return velto::OscArgs{0.001 * i}; });
}
BENCHMARK(BM_SendOneFloat);

void BM_SendTextAndNumbers(benchmark::State& state)
{
    sendIntoQueue(state, QStringLiteral("/send/2/text/line"),
        [](int i) { return velto::OscArgs{QStringLiteral("Camera 2"), i, 0.5, true}; });
}
BENCHMARK(BM_SendTextAndNumbers);

} // namespace

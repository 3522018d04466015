#pragma once

// A stand-in for the device: speaks its side of OSC over UDP on loopback.
// Packets are read and written with liblo, independently of our own codec,
// so tests against it check the wire and not our code against itself.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QSocketNotifier>
#include <QUdpSocket>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace velto {
class NetworkClock;
class NetworkTimer;
}

namespace velto::sim {

struct SimMessage {
    QString address;
    QString typeTags;       // without the leading ','
    QVariantList args;      // int, float, double, qint64, bool, QString, QByteArray, or null for 'N'
    QByteArray raw;         // the message's own bytes (one element of a bundle)
    bool inBundle = false;
    QHostAddress from;
    quint16 fromPort = 0;
    qint64 atMs = 0;        // its datagram's arrival, since the simulator started
};

// OSC message bytes from liblo. QVariant types map to tags: int 'i',
// float and double 'f' (the device speaks float32), qint64 'h', bool 'T'/'F',
// QString 's', QByteArray 'b', null 'N'.
QByteArray encodeWithLiblo(const QString& address, const QVariantList& args);
// A bundle of the given messages, time tag "immediately".
QByteArray bundleOf(const QList<QByteArray>& messages);
// Decodes one packet with liblo (bundles split, nested ones too). Returns
// false for bytes liblo cannot read.
bool decodeWithLiblo(const QByteArray& packet, QList<SimMessage>* out);

class DeviceSim : public QObject {
    Q_OBJECT
public:
    // A request/reply family: return true when the message was handled.
    using Handler = std::function<bool(DeviceSim& sim, const SimMessage& message)>;

    explicit DeviceSim(QObject* parent = nullptr);
    ~DeviceSim() override;

    // Listens on `address`:`port` (0 picks a free port).
    bool start(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const;
    QHostAddress address() const;

    // Behaviour and faults.
    void setAnswerAck(bool on) { m_answerAck = on; }          // "/sync" and "/ack" get "/ack"
    void setEchoSets(bool on) { m_echoSets = on; }            // a set is echoed back
    void setSilent(bool on) { m_silent = on; }                // records, never answers
    void setDropShare(double share) { m_dropShare = share; }  // of incoming datagrams, 0..1
    void setAnswerDropShare(double share) { m_answerDropShare = share; }  // of answers, 0..1
    void setRandomSeed(quint32 seed) { m_random.seed(seed); }  // of the drops
    void setDelayMs(int ms) { m_delayMs = ms; }               // before every answer
    // The delay runs on this clock instead of real time, so a device that
    // answers seconds late costs a test nothing.
    void setDelayClock(std::shared_ptr<velto::NetworkClock> clock);
    void setVerbose(bool on) { m_verbose = on; }
    // Whether what arrives is kept for received() and datagrams(), and the
    // flash's replies for its sentReplies(); on unless a benchmark, which
    // would measure the lists' growth, turns it off.
    void setRecording(bool on) { m_recording = on; }
    bool isRecording() const { return m_recording; }

    // Held values.
    void setValue(const QString& address, const QVariantList& args) { m_values.insert(address, args); }
    QVariantList value(const QString& address) const { return m_values.value(address); }
    bool hasValue(const QString& address) const { return m_values.contains(address); }

    // A family of addresses starting with `prefix`; the longest prefix wins.
    void addHandler(const QString& prefix, Handler handler);

    // A message to this address is answered with its own arguments, as late
    // as every answer and behind the answers owed before it (and lost or
    // kept back as they are): once its answer is in, so is every answer to
    // what came before it.
    static inline const QString kAnsweredMarker = QStringLiteral("/test/answered");

    // Sending, from the listening socket.
    void sendTo(const QHostAddress& to, quint16 port, const QString& address, const QVariantList& args = {});
    void sendRaw(const QHostAddress& to, quint16 port, const QByteArray& datagram);
    void reply(const SimMessage& request, const QString& address, const QVariantList& args = {});
    // To the peer that last sent us something.
    void push(const QString& address, const QVariantList& args = {});
    bool hasPeer() const { return m_peerPort != 0; }
    // The last client heard from.
    QHostAddress peer() const { return m_peer; }
    quint16 peerPort() const { return m_peerPort; }

    // What arrived, in order.
    const QList<SimMessage>& received() const { return m_received; }
    QList<SimMessage> receivedOn(const QString& address) const;
    int datagramCount() const { return m_datagrams; }
    // Datagrams that arrived and are not read yet.
    bool hasPendingDatagrams() const;
    QList<QByteArray> datagrams() const { return m_rawDatagrams; }
    void clearReceived();

signals:
    void messageReceived(const velto::sim::SimMessage& message);
    void datagramReceived(const QByteArray& datagram);

private:
    struct Batch;

    void onReadyRead();
    void take(const QByteArray& data, const QHostAddress& from, quint16 fromPort);
    void handle(const SimMessage& message);
    void answer(const std::function<void()>& send);
    void closeSocket();

    // The socket, read a batch of datagrams at a system call: a QUdpSocket
    // costs a look before and after each read, and an address made for
    // each sender, for each of thousands of flash requests.
    int m_fd = -1;
    int m_family = 0;
    quint16 m_port = 0;
    QHostAddress m_boundAddress;
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<Batch> m_batch;
    // Kept between datagrams: what is sent at once.
    QByteArray m_sendBuffer;
    QElapsedTimer m_clock;
    QHash<QString, QVariantList> m_values;
    std::vector<std::pair<QString, Handler>> m_handlers;
    QList<SimMessage> m_received;
    QList<QByteArray> m_rawDatagrams;
    int m_datagrams = 0;
    QHostAddress m_peer;
    quint16 m_peerPort = 0;
    QRandomGenerator m_random{20261215};
    bool m_answerAck = true;
    bool m_echoSets = true;
    bool m_silent = false;
    bool m_verbose = false;
    bool m_recording = true;
    double m_dropShare = 0;
    double m_answerDropShare = 0;
    int m_delayMs = 0;
    std::shared_ptr<velto::NetworkClock> m_delayClock;
    std::vector<std::unique_ptr<velto::NetworkTimer>> m_delayed;
};

// Someone else on the network: sends from a socket of its own, so tests can
// check that the link hears its device only.
class Stranger {
public:
    // Binds `address`:`port` (0 picks a free port). The same port as the
    // simulator's on another loopback address (127.0.0.2) is allowed.
    explicit Stranger(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    quint16 port() const { return m_socket.localPort(); }
    QHostAddress address() const { return m_socket.localAddress(); }

    void send(const QHostAddress& to, quint16 port, const QString& address, const QVariantList& args = {});
    void sendRaw(const QHostAddress& to, quint16 port, const QByteArray& datagram);

private:
    QUdpSocket m_socket;
};

} // namespace velto::sim

#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace velto::engine {

// Named channels between the host's plugins and the application. A message
// sent from one side reaches the handler the other side set for that channel
// on a later turn of the event loop, and so does its reply; neither side ever
// runs inside the other's call. Every reply is delivered exactly once: what a
// messenger still owes when it goes away is answered with an empty message
// then, so a task waiting on it finishes instead of waiting forever.
class Messenger : public QObject {
    Q_OBJECT
public:
    enum class Side { Host, App };

    using Reply = std::function<void(const QByteArray& reply)>;
    // `reply` may be called once, at any later time. A handler that throws
    // replies with an empty message.
    using Handler = std::function<void(const QByteArray& message, Reply reply)>;

    explicit Messenger(QObject* parent = nullptr);
    ~Messenger() override;

    // Sends `message` on `channel` from `from` to the other side. A channel
    // nobody listens on replies with an empty message.
    void send(Side from, const QString& channel, const QByteArray& message, Reply onReply = {});

    // The handler for messages that arrive at `side` on `channel`; an empty
    // handler removes it.
    void setHandler(Side side, const QString& channel, Handler handler);
    bool hasHandler(Side side, const QString& channel) const;

private:
    QHash<QString, Handler>& table(Side side) { return side == Side::Host ? m_host : m_app; }
    const QHash<QString, Handler>& table(Side side) const { return side == Side::Host ? m_host : m_app; }

    struct Owed {
        Side from = Side::App;
        Reply onReply;
    };
    // Settles `id` once: false when it was settled before.
    bool settle(quint64 id, Owed* owed);

    QHash<QString, Handler> m_host;
    QHash<QString, Handler> m_app;
    QHash<quint64, Owed> m_owed;
    quint64 m_nextId = 0;
};

} // namespace velto::engine

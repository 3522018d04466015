/*
 * Carries messages between the two sides through queued calls on the messenger itself. send()
 * files the reply callback in m_owed under a fresh id, and the answer takes it out through
 * settle() before running it, so each callback runs once. Whatever is still filed when the
 * messenger is destroyed is answered with empty bytes, directly from the destructor.
 */
#include "engine/messenger.h"

#include "engine/error_guard.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <utility>

namespace velto::engine {
namespace {

Messenger::Side other(Messenger::Side s)
{
    return s == Messenger::Side::Host ? Messenger::Side::App : Messenger::Side::Host;
}

// An error escaping the host's side is the platform's; anything else is the
// application's own.
void runOnSide(Messenger::Side side, const std::function<void()>& f)
{
    try {
        f();
    } catch (...) {
        if (side == Messenger::Side::Host)
            reportPlatformError(std::current_exception());
        else
            reportZoneError(std::current_exception());
    }
}

} // namespace

Messenger::Messenger(QObject* parent)
    : QObject(parent)
{
}

Messenger::~Messenger()
{
    // Answering may run code that sends again; that is owed too.
    while (!m_owed.isEmpty()) {
        const auto owed = std::exchange(m_owed, {});
        for (const Owed& o : owed)
            runOnSide(o.from, [&] { o.onReply(QByteArray()); });
    }
}

bool Messenger::settle(quint64 id, Owed* owed)
{
    const auto it = m_owed.find(id);
    if (it == m_owed.end())
        return false;
    *owed = std::move(it.value());
    // Removed before the caller runs the callback, so a callback that sends again changes a table
    // nobody is using.
    m_owed.erase(it);
    return true;
}

void Messenger::send(Side from, const QString& channel, const QByteArray& message, Reply onReply)
{
    const Side to = other(from);
    const quint64 id = ++m_nextId;
    // Without a callback nothing is filed; an answer then finds no entry in settle() and is
    // dropped.
    if (onReply)
        m_owed.insert(id, {from, std::move(onReply)});
    QPointer<Messenger> self(this);
    QMetaObject::invokeMethod(this, [self, to, id, channel, message]() {
        if (!self)
            return;
        // The reply is delivered at most once, and always on a later turn.
        auto replied = std::make_shared<bool>(false);
        // Copies of this function share the flag, so a second call through another copy is ignored
        // too.
        Reply reply = [self, id, replied](const QByteArray& bytes) {
            if (*replied || !self)
                return;
            *replied = true;
            QMetaObject::invokeMethod(self, [self, id, bytes]() {
                Owed owed;
                if (self && self->settle(id, &owed))
                    runOnSide(owed.from, [&] { owed.onReply(bytes); });
            }, Qt::QueuedConnection);
        };
        // Looked up on delivery, not on sending, so a handler set in between still gets the
        // message.
        const auto it = self->table(to).constFind(channel);
        if (it == self->table(to).constEnd()) {
            reply(QByteArray());
            return;
        }
        // A copy, because the handler may replace or remove itself through setHandler() while it
        // runs.
        const Handler handler = it.value();
        bool threw = true;
        runOnSide(to, [&] {
            handler(message, reply);
            threw = false;
        });
        // If the handler replied before throwing, the flag is already set and its first answer
        // stands.
        if (threw)
            reply(QByteArray());
    }, Qt::QueuedConnection);
}

void Messenger::setHandler(Side side, const QString& channel, Handler handler)
{
    if (handler)
        table(side).insert(channel, std::move(handler));
    else
        table(side).remove(channel);
}

bool Messenger::hasHandler(Side side, const QString& channel) const
{
    return table(side).contains(channel);
}

} // namespace velto::engine

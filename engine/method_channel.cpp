/*
 * Puts method calls and their results into CBOR and passes them over one messenger channel.
 * invokeMethod() sends an encoded call and decodes the reply for its callback, call() awaits that
 * same reply in a coroutine, and setMethodCallHandler() decodes calls on the receiving side and
 * encodes what the handler answers. Not implemented travels as an empty reply, so a channel
 * without a handler, a handler that throws before answering and an explicit not-implemented result
 * look the same to the caller.
 */
#include "engine/method_channel.h"

#include <QCborArray>
#include <QCborMap>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace velto::engine {
namespace {

const QString kMethod = QStringLiteral("method");
const QString kArgs = QStringLiteral("args");

// Carries one reply into the waiting coroutine. It resumes the coroutine
// directly: the messenger already answers on a later turn, and a reply owed
// when the messenger goes away must still finish the task then.
struct ReplySlot {
    std::optional<MethodResult> result;
    std::coroutine_handle<> waiting;

    void deliver(const MethodResult& r)
    {
        if (result)
            return;
        // Stored before resuming, because await_resume() reads it at once.
        result = r;
        // No handle is set if the reply comes before the coroutine suspends; await_ready() then
        // sees the result and it never waits.
        if (waiting)
            std::exchange(waiting, {}).resume();
    }
};

struct ReplyAwaiter {
    std::shared_ptr<ReplySlot> slot;
    bool await_ready() const noexcept { return slot->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiting = h; }
    MethodResult await_resume() const { return *slot->result; }
};

} // namespace

QByteArray encodeMethodCall(const MethodCall& call)
{
    QCborMap m;
    m.insert(kMethod, call.method);
    m.insert(kArgs, call.arguments);
    return QCborValue(m).toCbor();
}

std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes)
{
    QCborParserError err;
    const QCborValue v = QCborValue::fromCbor(bytes, &err);
    if (err.error != QCborError::NoError || !v.isMap())
        return std::nullopt;
    const QCborMap m = v.toMap();
    const QCborValue method = m.value(kMethod);
    if (!method.isString())
        return std::nullopt;
    // Missing arguments are accepted and arrive as an undefined value.
    return MethodCall{method.toString(), m.value(kArgs)};
}

QByteArray encodeMethodResult(const MethodResult& result)
{
    switch (result.kind) {
    case MethodResult::Kind::Success:
        // A success of 5 becomes [0, 5], while an error has four items: 1, code, message and
        // details.
        return QCborValue(QCborArray{0, result.value}).toCbor();
    case MethodResult::Kind::Error:
        return QCborValue(QCborArray{1, result.errorCode, result.errorMessage, result.value}).toCbor();
    case MethodResult::Kind::NotImplemented:
        break;
    }
    return {};
}

MethodResult decodeMethodResult(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    QCborParserError err;
    const QCborValue v = QCborValue::fromCbor(bytes, &err);
    if (err.error != QCborError::NoError || !v.isArray())
        return MethodResult::notImplemented();
    const QCborArray a = v.toArray();
    // Length and leading number must both fit. [0, 5, 6] matches neither form and ends as not
    // implemented, as does a first item that is no number, which reads as -1.
    if (a.size() == 2 && a.at(0).toInteger(-1) == 0)
        return MethodResult::success(a.at(1));
    if (a.size() == 4 && a.at(0).toInteger(-1) == 1)
        return MethodResult::error(a.at(1).toString(), a.at(2).toString(), a.at(3));
    return MethodResult::notImplemented();
}

MethodChannel::MethodChannel(Messenger* messenger, QString name, Messenger::Side side)
    : m_messenger(messenger)
    , m_name(std::move(name))
    , m_side(side)
{
}

void MethodChannel::invokeMethod(const QString& method, const QCborValue& arguments, Result onResult) const
{
    Messenger::Reply reply;
    // Wrapping an empty callback would make a non-empty Reply, which the messenger would file and
    // then call.
    if (onResult)
        reply = [onResult = std::move(onResult)](const QByteArray& bytes) { onResult(decodeMethodResult(bytes)); };
    m_messenger->send(m_side, m_name, encodeMethodCall({method, arguments}), std::move(reply));
}

// The arguments are taken by value so the coroutine frame owns them. The channel itself is used
// only before the wait, not after it.
QCoro::Task<MethodResult> MethodChannel::call(QString method, QCborValue arguments) const
{
    auto slot = std::make_shared<ReplySlot>();
    invokeMethod(method, arguments, [slot](const MethodResult& r) { slot->deliver(r); });
    // Named, not a braced temporary: g++ 12 destroys those twice in co_await.
    ReplyAwaiter reply{slot};
    co_return co_await reply;
}

void MethodChannel::setMethodCallHandler(Handler handler) const
{
    // An empty handler must not be wrapped below, or the channel would still count as having one.
    if (!handler) {
        m_messenger->setHandler(m_side, m_name, {});
        return;
    }
    m_messenger->setHandler(m_side, m_name, [handler = std::move(handler)](const QByteArray& bytes, Messenger::Reply reply) {
        const auto call = decodeMethodCall(bytes);
        if (!call) {
            reply(encodeMethodResult(MethodResult::error(QStringLiteral("bad_call"), QStringLiteral("undecodable method call"))));
            return;
        }
        // The callback holds its own copy of the reply, so the handler may keep it and answer
        // after this call has returned.
        handler(*call, [reply](const MethodResult& r) { reply(encodeMethodResult(r)); });
    });
}

} // namespace velto::engine


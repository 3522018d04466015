#include "engine/method_channel.h"

#include <QCborArray>
#include <QCborMap>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroSignal>

#include <memory>

namespace velto::engine {
namespace {

const QString kMethod = QStringLiteral("method");
const QString kArgs = QStringLiteral("args");

// Carries one reply into the coroutine as a signal.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    void deliver(const MethodResult& r)
    {
        result = r;
        emit done();
    }
    MethodResult result;
signals:
    void done();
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
    return MethodCall{method.toString(), m.value(kArgs)};
}

QByteArray encodeMethodResult(const MethodResult& result)
{
    switch (result.kind) {
    case MethodResult::Kind::Success:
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
    if (onResult)
        reply = [onResult = std::move(onResult)](const QByteArray& bytes) { onResult(decodeMethodResult(bytes)); };
    m_messenger->send(m_side, m_name, encodeMethodCall({method, arguments}), std::move(reply));
}

QCoro::Task<MethodResult> MethodChannel::call(QString method, QCborValue arguments) const
{
    auto waiter = std::make_shared<ReplyWaiter>();
    QPointer<ReplyWaiter> weak(waiter.get());
    invokeMethod(method, arguments, [weak](const MethodResult& r) {
        if (weak)
            weak->deliver(r);
    });
    co_await qCoro(waiter.get(), &ReplyWaiter::done);
    co_return waiter->result;
}

void MethodChannel::setMethodCallHandler(Handler handler) const
{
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
        handler(*call, [reply](const MethodResult& r) { reply(encodeMethodResult(r)); });
    });
}

} // namespace velto::engine

#include "method_channel.moc"

#pragma once

#include "engine/messenger.h"

#include <QCborValue>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velto::engine {

// A method call as it travels on a channel: name plus arguments, CBOR-encoded.
struct MethodCall {
    QString method;
    QCborValue arguments;
};

struct MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QCborValue value;       // the result on success, details on error
    QString errorCode;
    QString errorMessage;

    static MethodResult success(QCborValue v = {}) { return {Kind::Success, std::move(v), {}, {}}; }
    static MethodResult error(QString code, QString message = {}, QCborValue details = {})
    {
        return {Kind::Error, std::move(details), std::move(code), std::move(message)};
    }
    static MethodResult notImplemented() { return {}; }
    bool ok() const { return kind == Kind::Success; }
};

QByteArray encodeMethodCall(const MethodCall& call);
std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes);
QByteArray encodeMethodResult(const MethodResult& result);
// An empty or undecodable reply counts as not implemented.
MethodResult decodeMethodResult(const QByteArray& bytes);

// One named channel seen from one side. Calls go to the other side's handler;
// the other side can call this side's handler the same way (events).
class MethodChannel {
public:
    using Result = std::function<void(const MethodResult&)>;
    using Handler = std::function<void(const MethodCall& call, Result result)>;

    MethodChannel(Messenger* messenger, QString name, Messenger::Side side);

    const QString& name() const { return m_name; }

    // Fire and forget when `onResult` is empty.
    void invokeMethod(const QString& method, const QCborValue& arguments = {}, Result onResult = {}) const;
    // The same call as a task, for code that waits on the reply.
    QCoro::Task<MethodResult> call(QString method, QCborValue arguments = {}) const;

    void setMethodCallHandler(Handler handler) const;

private:
    Messenger* m_messenger;
    QString m_name;
    Messenger::Side m_side;
};

} // namespace velto::engine

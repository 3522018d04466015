#pragma once

// The two ways a request to the device fails: no reply after every try, or
// a reply that says the operation did not happen. Both carry the message
// the user sees; printed() is the form a failure is shown in.
#include <QString>

#include <exception>
#include <stdexcept>

namespace velto {

class NorFailure : public std::runtime_error {
public:
    const QString& message() const { return m_message; }
    // The failure as shown to the user: its kind's name, ": ", the message.
    QString printed() const { return m_kindName + QStringLiteral(": ") + m_message; }

protected:
    NorFailure(QString kindName, QString message)
        : std::runtime_error(message.toStdString())
        , m_kindName(std::move(kindName))
        , m_message(std::move(message))
    {
    }

private:
    QString m_kindName;
    QString m_message;
};

// "no reply to <address>" after the last try ran out.
class NorTimeout final : public NorFailure {
public:
    explicit NorTimeout(QString message) : NorFailure(QStringLiteral("TimeoutException"), std::move(message)) {}
};

// A reply that refuses or does not fit the request.
class NorError final : public NorFailure {
public:
    explicit NorError(QString message) : NorFailure(QStringLiteral("Exception"), std::move(message)) {}
};

// Raises `failure` again, of the same kind and with `note` after its
// message; a failure of another kind passes through unchanged.
[[noreturn]] inline void rethrowWithNote(const std::exception_ptr& failure, const QString& note)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NorTimeout& e) {
        throw NorTimeout(e.message() + note);
    } catch (const NorError& e) {
        throw NorError(e.message() + note);
    }
}

} // namespace velto

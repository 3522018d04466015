#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace velto {

// A store built or read, or why there is none: a reason of `Error` and the
// message for the user. Check ok() before value().
template <class T, class Error>
class [[nodiscard]] StoreResult {
public:
    StoreResult(T value) : m_value(std::move(value)) {}
    StoreResult(Error reason, QString message) : m_reason(reason), m_message(std::move(message)) {}

    bool ok() const { return m_value.has_value(); }
    const T& value() const { return *m_value; }
    T takeValue() { return std::move(*m_value); }
    Error reason() const { return m_reason; }
    const QString& error() const { return m_message; }

private:
    std::optional<T> m_value;
    Error m_reason{};
    QString m_message;
};

} // namespace velto

#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace velto {

// Why something failed: a reason to branch on and the text the user sees.
// `line` says where in a text file the fault is; 0 when it concerns the whole
// input or there is no text.
template <class E>
struct Failure {
    E reason;
    QString message;
    int line = 0;
};

// A value, or the failure that stands in its place. Every decoder, store,
// file and device request of the program answers with one. Check ok() before
// value() or reason(); error() is empty and line() 0 when there is a value,
// so a caller can show the text without asking first.
template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> failure) : m_data(std::in_place_index<1>, std::move(failure)) {}
    Result(E reason, QString message, int line = 0)
        : m_data(std::in_place_index<1>, Failure<E>{reason, std::move(message), line})
    {
    }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_data); }
    T& value() & { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    T takeValue() { return std::get<0>(std::move(m_data)); }
    const Failure<E>& failure() const { return std::get<1>(m_data); }
    E reason() const { return failure().reason; }
    const QString& error() const { return ok() ? noText() : failure().message; }
    int line() const { return ok() ? 0 : failure().line; }

private:
    static const QString& noText()
    {
        static const QString none;
        return none;
    }

    std::variant<T, Failure<E>> m_data;
};

// The same for work that yields nothing but may fail.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Failure<E> failure) : m_failure(std::move(failure)), m_ok(false) {}
    Result(E reason, QString message, int line = 0) : m_failure{reason, std::move(message), line}, m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const Failure<E>& failure() const { return m_failure; }
    E reason() const { return m_failure.reason; }
    const QString& error() const { return m_failure.message; }
    int line() const { return m_failure.line; }

private:
    Failure<E> m_failure{};
    bool m_ok = true;
};

} // namespace velto

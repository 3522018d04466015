#pragma once

// A small JSON tree that keeps what configuration files need and Qt's JSON
// classes lose: object members in file order, and whole numbers apart from
// reals (60.0 stays a real).
#include "app/formats/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace velto {

struct OscJsonMember;

class OscJsonValue {
public:
    enum class Type { null, boolean, integer, real, string, array, object };
    using Array = std::vector<OscJsonValue>;
    using Object = std::vector<OscJsonMember>;

    OscJsonValue() = default;
    static OscJsonValue fromBool(bool value);
    static OscJsonValue fromInt(qint64 value);
    static OscJsonValue fromReal(double value);
    static OscJsonValue fromString(QString value);
    static OscJsonValue makeArray();
    static OscJsonValue makeObject();

    Type type() const { return m_type; }
    bool isObject() const { return m_type == Type::object; }
    bool isArray() const { return m_type == Type::array; }
    bool toBool() const { return m_bool; }
    qint64 toInt() const { return m_int; }
    double toReal() const { return m_real; }
    const QString& toString() const { return m_string; }
    const Array& array() const { return m_array; }
    Array& array() { return m_array; }
    const Object& object() const { return m_object; }
    Object& object() { return m_object; }

    // The first member named `key` of an object, or null.
    OscJsonValue* member(const QString& key);

private:
    Type m_type = Type::null;
    bool m_bool = false;
    qint64 m_int = 0;
    double m_real = 0.0;
    QString m_string;
    Array m_array;
    Object m_object;
};

struct OscJsonMember {
    QString key;
    OscJsonValue value;
};

enum class OscJsonError {
    malformed,       // not JSON; the message says line, column and what
    tooDeep,         // nested deeper than the limit
    unwritableReal,  // a real that is not finite
};

// The value, or the fault with its line and column.
using OscJsonParseResult = Result<OscJsonValue, OscJsonError>;

// Strict RFC 8259 JSON in UTF-8. Nesting deeper than maxDepth is refused
// rather than recursed into.
[[nodiscard]] OscJsonParseResult parseOscJson(QByteArrayView text, int maxDepth = 256);

// Compact JSON (no white space). Reals always carry a fraction or an
// exponent. Fails, with a message, on a real that is not finite.
[[nodiscard]] Result<QByteArray, OscJsonError> writeOscJson(const OscJsonValue& value);

} // namespace velto

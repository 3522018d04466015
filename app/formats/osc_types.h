#pragma once

// The value types every part of the program uses to talk OSC: one argument,
// an argument list, the outcome of handling a message, the direction of a
// logged message, and a failure value for the codec.
#include "app/formats/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <concepts>
#include <utility>
#include <variant>

namespace velto {

// Outcome of handling one received message. Only ok and error are produced;
// fail exists for the log page's filter.
enum class OscStatus { ok, error, fail };

// Direction of a logged message.
enum class Direction { sent, received };

// One OSC argument. Whole numbers hold 64 bits because callers pass values up
// to 2^32 - 1 (a CRC-32, for example); only the low 32 bits go on the wire.
// Real numbers are held as double and always go out as float32 ('f'); a
// received 'd' arrives as a real too. Null is "no value": it cannot be
// encoded or saved, and no decoded message ever holds it.
class OscArg {
public:
    enum class Kind { null, integer, real, string, blob, boolean };

    OscArg() = default;
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    OscArg(T value) : m_value(static_cast<qint64>(value)) {}
    template <std::floating_point T>
    OscArg(T value) : m_value(static_cast<double>(value)) {}
    OscArg(bool value) : m_value(value) {}
    // A char is ambiguous (letter or number?) and a pointer would turn into a
    // bool; say which is meant.
    OscArg(char) = delete;
    template <class T>
    OscArg(T*) = delete;
    OscArg(const QString& text) : m_value(text) {}
    OscArg(QString&& text) : m_value(std::move(text)) {}
    OscArg(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    OscArg(char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    OscArg(const QByteArray& bytes) : m_value(bytes) {}
    OscArg(QByteArray&& bytes) : m_value(std::move(bytes)) {}

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isInt() const { return kind() == Kind::integer; }
    bool isReal() const { return kind() == Kind::real; }
    bool isNumber() const { return isInt() || isReal(); }
    bool isString() const { return kind() == Kind::string; }
    bool isBlob() const { return kind() == Kind::blob; }
    bool isBool() const { return kind() == Kind::boolean; }

    // Each accessor is meant for its own kind; test the kind first. Another
    // kind gives 0, false or an empty value. toReal() also converts a whole
    // number.
    qint64 toInt() const;
    double toReal() const;
    bool toBool() const;
    const QString& toString() const;
    const QByteArray& toBlob() const;

    // The tag this value is sent with: 'i', 'f', 's', 'b', 'T' or 'F';
    // 0 for null.
    char typeTag() const;
    // "Null", "Integer", "Real", "String", "Blob" or "Bool".
    QString kindName() const;
    // The text the log and the debug console show: 3, 0.5, 60.0, true, the
    // text itself, a blob as [1, 2, 3], null.
    QString toText() const;

    friend bool operator==(const OscArg& a, const OscArg& b) { return a.m_value == b.m_value; }

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray, bool> m_value;
};

} // namespace velto

// Moved in memory as bytes; makes argument lists cheaper to grow.
Q_DECLARE_TYPEINFO(velto::OscArg, Q_RELOCATABLE_TYPE);

namespace velto {

using OscArgs = QList<OscArg>;

// Each argument's text form, joined with ", ".
QString oscArgsText(const OscArgs& args);

// The longest text form of a number, a boolean or null.
constexpr qsizetype kMaxScalarTextChars = 32;
// A number's, a boolean's or null's text form, as toText() gives it, written
// as Latin-1 into `out` (kMaxScalarTextChars long); its length, or -1 for a
// text or a blob, whose forms have no bound.
qsizetype oscScalarText(const OscArg& arg, char* out);

// Why an encode or decode failed.
enum class OscError {
    invalidAddress,      // empty, no leading "/", or one of "#*,?" (or a NUL)
    unsupportedType,     // an argument of a kind that cannot be encoded
    unsupportedTypeTag,  // a tag we do not read
    missingTypeTags,     // no type tag string after the address
    unterminatedString,  // a string or type tag string without its NUL
    truncatedArgument,   // a number that runs past the end
    negativeBlobSize,
    blobPastEnd,
    malformedUtf8,
    tooLarge,            // a blob or message past what an OSC length can say
};

using OscFailure = Failure<OscError>;

template <class T>
using OscResult = Result<T, OscError>;

} // namespace velto

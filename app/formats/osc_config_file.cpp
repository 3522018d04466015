#include "app/formats/osc_config_file.h"

#include "app/formats/osc_json.h"

#include <QHash>

#include <cmath>

namespace velto {

namespace {

const QString kValueKey = QStringLiteral("__value");

// Why one value is not saved, or not taken from a file.
enum class ValueError {
    notFinite,      // a real that is NaN or infinite
    unsavableKind,  // a kind that a file cannot hold
    notAValue,      // null or an object where a value belongs
    notByteData,    // an inner array that is not whole numbers 0..255
    badKey,         // a key that is no part of an address
    longAddress,    // past kMaxAddressChars
};

template <class T>
using ValueResult = Result<T, ValueError>;

ValueResult<OscJsonValue> argToJson(const OscArg& arg)
{
    switch (arg.kind()) {
    case OscArg::Kind::integer:
        return OscJsonValue::fromInt(arg.toInt());
    case OscArg::Kind::real:
        if (!std::isfinite(arg.toReal()))
            return {ValueError::notFinite, QStringLiteral("real number %1 is not finite").arg(arg.toText())};
        return OscJsonValue::fromReal(arg.toReal());
    case OscArg::Kind::string:
        return OscJsonValue::fromString(arg.toString());
    case OscArg::Kind::boolean:
        return OscJsonValue::fromBool(arg.toBool());
    case OscArg::Kind::blob: {
        OscJsonValue out = OscJsonValue::makeArray();
        const QByteArray& bytes = arg.toBlob();
        out.array().reserve(static_cast<size_t>(bytes.size()));
        for (char byte : bytes)
            out.array().push_back(OscJsonValue::fromInt(static_cast<uchar>(byte)));
        return out;
    }
    case OscArg::Kind::null:
        break;
    }
    return {ValueError::unsavableKind, QStringLiteral("a value of kind %1 cannot be saved").arg(arg.kindName())};
}

// The single argument itself, otherwise the whole list (empty included).
ValueResult<OscJsonValue> valueToJson(const OscArgs& args)
{
    if (args.size() == 1)
        return argToJson(args.first());
    OscJsonValue out = OscJsonValue::makeArray();
    out.array().reserve(static_cast<size_t>(args.size()));
    for (const OscArg& arg : args) {
        ValueResult<OscJsonValue> element = argToJson(arg);
        if (!element.ok())
            return element.failure();
        out.array().push_back(element.takeValue());
    }
    return out;
}

void setMember(OscJsonValue& object, const QString& key, OscJsonValue value)
{
    if (OscJsonValue* existing = object.member(key))
        *existing = std::move(value);
    else
        object.object().push_back(OscJsonMember{key, std::move(value)});
}

QString describe(const OscJsonValue& value)
{
    switch (value.type()) {
    case OscJsonValue::Type::null: return QStringLiteral("null");
    case OscJsonValue::Type::object: return QStringLiteral("an object");
    case OscJsonValue::Type::array: return QStringLiteral("an array");
    default: return QStringLiteral("a value");
    }
}

bool scalarToArg(const OscJsonValue& value, OscArg* out)
{
    switch (value.type()) {
    case OscJsonValue::Type::integer: *out = OscArg(value.toInt()); return true;
    case OscJsonValue::Type::real: *out = OscArg(value.toReal()); return true;
    case OscJsonValue::Type::string: *out = OscArg(value.toString()); return true;
    case OscJsonValue::Type::boolean: *out = OscArg(value.toBool()); return true;
    default: return false;
    }
}

bool bytesFromArray(const OscJsonValue& value, OscArg* out)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(value.array().size()));
    for (const OscJsonValue& element : value.array()) {
        if (element.type() != OscJsonValue::Type::integer || element.toInt() < 0 || element.toInt() > 255)
            return false;
        bytes.append(static_cast<char>(element.toInt()));
    }
    *out = OscArg(std::move(bytes));
    return true;
}

// An array gives its elements in order, any other value a list of itself.
ValueResult<OscArgs> jsonToArgs(const OscJsonValue& value)
{
    OscArgs out;
    OscArg arg;
    if (scalarToArg(value, &arg)) {
        out.append(std::move(arg));
        return out;
    }
    if (!value.isArray())
        return {ValueError::notAValue, QStringLiteral("%1 is not a value").arg(describe(value))};
    out.reserve(static_cast<qsizetype>(value.array().size()));
    for (size_t i = 0; i < value.array().size(); ++i) {
        const OscJsonValue& element = value.array()[i];
        if (scalarToArg(element, &arg) || (element.isArray() && bytesFromArray(element, &arg))) {
            out.append(std::move(arg));
            continue;
        }
        if (element.isArray()) {
            return {ValueError::notByteData,
                    QStringLiteral("element %1 is an array but not byte data (whole numbers 0..255)").arg(i)};
        }
        return {ValueError::notAValue, QStringLiteral("element %1 is %2").arg(i).arg(describe(element))};
    }
    return out;
}

// Skipped lines name the address, cut where it gets long.
QString shortened(const QString& address)
{
    constexpr qsizetype kShown = 80;
    if (address.size() <= kShown)
        return address;
    return address.left(kShown) + QStringLiteral("… (%1 characters)").arg(address.size());
}

// Fails, saying why, on a key that cannot stand in an address. A key may
// hold "/" (it then names several levels), but every part must be a real
// segment: one that saving writes back as the same key.
Result<void, ValueError> checkKey(const QString& key)
{
    const auto bad = [](QString why) { return Failure<ValueError>{ValueError::badKey, std::move(why)}; };
    if (key.isEmpty())
        return bad(QStringLiteral("an empty key is not a part of an address"));
    for (const QStringView part : QStringView(key).split(u'/')) {
        if (part.isEmpty())
            return bad(QStringLiteral("\"%1\" has an empty part").arg(key));
        if (part == u"." || part == u"..")
            return bad(QStringLiteral("\"%1\" cannot be a part of an address").arg(part));
        if (part == kValueKey)
            return bad(QStringLiteral("\"__value\" cannot be a part of an address"));
    }
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        if (c.isNull())
            return bad(QStringLiteral("a key with a NUL is not a part of an address"));
        if (c.isHighSurrogate() && i + 1 < key.size() && key[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return bad(QStringLiteral("a key with a lone surrogate is not a part of an address"));
    }
    return {};
}

// Walks the tree depth first. `path` is the address so far; each level
// appends its key and takes it off again, so a deep tree never copies the
// path per level.
class Walker {
public:
    explicit Walker(OscConfigFile::Parsed* parsed) : m_parsed(parsed) {}

    void walk(const OscJsonValue& object)
    {
        const OscJsonValue::Object& members = object.object();
        // Of repeated keys only the last counts, as in any JSON object: the
        // others are neither entries nor dispatches.
        QHash<QStringView, size_t> last;
        last.reserve(qsizetype(members.size()));
        for (size_t i = 0; i < members.size(); ++i)
            last.insert(QStringView(members[i].key), i);

        // A node's own value comes before its children.
        if (!m_path.isEmpty()) {
            if (const auto own = last.constFind(QStringView(kValueKey)); own != last.constEnd())
                take(members[*own].value);
        }
        for (size_t i = 0; i < members.size(); ++i) {
            const OscJsonMember& member = members[i];
            if (member.key == kValueKey || last.value(QStringView(member.key)) != i)
                continue;
            const qsizetype mark = m_path.size();
            m_path += u'/';
            m_path += member.key;
            if (const Result<void, ValueError> key = checkKey(member.key); !key.ok())
                skip(key.failure());
            else if (m_path.size() > OscConfigFile::kMaxAddressChars)
                skip({ValueError::longAddress, QStringLiteral("the address is longer than %1 characters")
                                                   .arg(OscConfigFile::kMaxAddressChars)});
            else if (member.value.isObject())
                walk(member.value);
            else
                take(member.value);
            m_path.truncate(mark);
        }
    }

    // Says how many skipped values the list leaves out.
    void finish()
    {
        if (m_unlisted > 0)
            m_parsed->skipped.append(QStringLiteral("%1 more values skipped").arg(m_unlisted));
    }

private:
    void take(const OscJsonValue& value)
    {
        ValueResult<OscArgs> args = jsonToArgs(value);
        if (args.ok())
            m_parsed->entries.append(OscConfigFile::Entry{m_path, args.takeValue()});
        else
            skip(args.failure());
    }

    // The list names the first skipped values only; a hostile file may
    // hold hundreds of thousands.
    void skip(const Failure<ValueError>& why)
    {
        constexpr qsizetype kMaxListed = 100;
        if (m_parsed->skipped.size() < kMaxListed)
            m_parsed->skipped.append(shortened(m_path) + QStringLiteral(": ") + why.message);
        else
            ++m_unlisted;
    }

    OscConfigFile::Parsed* m_parsed;
    QString m_path;
    qsizetype m_unlisted = 0;
};

} // namespace

OscConfigFile::Writer::Writer()
    : m_root(std::make_unique<OscJsonValue>(OscJsonValue::makeObject()))
{
}

OscConfigFile::Writer::~Writer() = default;

Result<void, ConfigFileError> OscConfigFile::Writer::add(const QString& address, const OscArgs& args)
{
    const QStringList parts = address.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    OscJsonValue* node = m_root.get();
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        OscJsonValue* child = node->member(parts[i]);
        if (!child) {
            node->object().push_back(OscJsonMember{parts[i], OscJsonValue::makeObject()});
            child = &node->object().back().value;
        } else if (!child->isObject()) {
            // A value that becomes a parent keeps its value under "__value".
            OscJsonValue parent = OscJsonValue::makeObject();
            parent.object().push_back(OscJsonMember{kValueKey, std::move(*child)});
            *child = std::move(parent);
        }
        node = child;
    }
    ValueResult<OscJsonValue> value = valueToJson(args);
    if (!value.ok())
        return {ConfigFileError::unsavable, QStringLiteral("Cannot save %1: %2").arg(address, value.error())};
    OscJsonValue* leaf = node->member(parts.last());
    if (leaf && leaf->isObject())
        setMember(*leaf, kValueKey, value.takeValue());
    else
        setMember(*node, parts.last(), value.takeValue());
    return {};
}

Result<QByteArray, ConfigFileError> OscConfigFile::Writer::finish() const
{
    Result<QByteArray, OscJsonError> text = writeOscJson(*m_root);
    if (!text.ok())
        return {ConfigFileError::unsavable, QStringLiteral("Cannot save: ") + text.error()};
    return text.takeValue();
}

Result<OscConfigFile::Parsed, ConfigFileError> OscConfigFile::parse(QByteArrayView text)
{
    const OscJsonParseResult json = parseOscJson(text);
    if (!json.ok())
        return {ConfigFileError::notJson, QStringLiteral("Invalid JSON at ") + json.error(), json.line()};
    if (!json.value().isObject())
        return {ConfigFileError::notAnObject, QStringLiteral("The top level of a configuration file must be an object")};
    Parsed parsed;
    Walker walker(&parsed);
    walker.walk(json.value());
    walker.finish();
    return parsed;
}

} // namespace velto

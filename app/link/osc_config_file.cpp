/*
 * Saves parameters as a tree of nested JSON objects and reads such a tree back into addresses with
 * arguments. Each address segment becomes a key, and a node that has both a value and children
 * keeps the value under "__value". Encoding is all or nothing: the first value that cannot be
 * stored fails the whole call. Parsing is lenient below the top level: it collects usable entries
 * and lists the others as skipped, each with a reason.
 */
#include "app/link/osc_config_file.h"

#include "app/link/osc_json.h"
#include "app/link/osc_registry.h"

#include <cmath>

namespace velto {

namespace {

const QString kValueKey = QStringLiteral("__value");

bool argToJson(const OscArg& arg, OscJsonValue* out, QString* why)
{
    switch (arg.kind()) {
    case OscArg::Kind::integer:
        *out = OscJsonValue::fromInt(arg.toInt());
        return true;
    case OscArg::Kind::real:
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(arg.toReal())) {
            *why = QStringLiteral("real number %1 is not finite").arg(arg.toText());
            return false;
        }
        *out = OscJsonValue::fromReal(arg.toReal());
        return true;
    case OscArg::Kind::string:
        *out = OscJsonValue::fromString(arg.toString());
        return true;
    case OscArg::Kind::boolean:
        *out = OscJsonValue::fromBool(arg.toBool());
        return true;
    case OscArg::Kind::blob: {
        *out = OscJsonValue::makeArray();
        const QByteArray& bytes = arg.toBlob();
        out->array().reserve(static_cast<size_t>(bytes.size()));
        // The cast to uchar stores byte FF as 255; where char is signed it would otherwise become
        // -1.
        for (char byte : bytes)
            out->array().push_back(OscJsonValue::fromInt(static_cast<uchar>(byte)));
        return true;
    }
    case OscArg::Kind::null:
        break;
    }
    *why = QStringLiteral("a value of kind %1 cannot be saved").arg(arg.kindName());
    return false;
}

// The single argument itself, otherwise the whole list (empty included).
bool valueToJson(const OscArgs& args, OscJsonValue* out, QString* why)
{
    if (args.size() == 1)
        return argToJson(args.first(), out, why);
    *out = OscJsonValue::makeArray();
    out->array().reserve(static_cast<size_t>(args.size()));
    for (const OscArg& arg : args) {
        OscJsonValue element;
        if (!argToJson(arg, &element, why))
            return false;
        out->array().push_back(std::move(element));
    }
    return true;
}

// Replaces the value of a key already present, so encoding does not create duplicates.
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

// Returns false for null, objects and arrays, and leaves out untouched in that case.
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
        // The type is tested first, so toInt is only called on an integer.
        if (element.type() != OscJsonValue::Type::integer || element.toInt() < 0 || element.toInt() > 255)
            return false;
        bytes.append(static_cast<char>(element.toInt()));
    }
    *out = OscArg(std::move(bytes));
    return true;
}

// An array gives its elements in order, any other value a list of itself.
bool jsonToArgs(const OscJsonValue& value, OscArgs* out, QString* why)
{
    // Reused for each element. It is moved from on success, but assigned again before the next
    // use.
    OscArg arg;
    if (scalarToArg(value, &arg)) {
        out->append(std::move(arg));
        return true;
    }
    if (!value.isArray()) {
        *why = QStringLiteral("%1 is not a value").arg(describe(value));
        return false;
    }
    out->reserve(static_cast<qsizetype>(value.array().size()));
    for (size_t i = 0; i < value.array().size(); ++i) {
        const OscJsonValue& element = value.array()[i];
        // For example, [1, [0, 255], "a"] gives an integer, a two-byte blob and a string. Arrays
        // nested any deeper fail in bytesFromArray.
        if (scalarToArg(element, &arg) || (element.isArray() && bytesFromArray(element, &arg))) {
            out->append(std::move(arg));
            continue;
        }
        *why = element.isArray()
            ? QStringLiteral("element %1 is an array but not byte data (whole numbers 0..255)").arg(i)
            : QStringLiteral("element %1 is %2").arg(i).arg(describe(element));
        return false;
    }
    return true;
}

// Puts the address in exactly one of the two lists. When conversion fails, arguments already
// gathered are dropped along with the local entry.
void take(const QString& address, const OscJsonValue& value, OscConfigFile::Parsed* parsed)
{
    OscConfigFile::Entry entry{address, {}};
    QString why;
    if (jsonToArgs(value, &entry.args, &why))
        parsed->entries.append(std::move(entry));
    else
        parsed->skipped.append(address + QStringLiteral(": ") + why);
}

// Works depth first: {"a": {"__value": 1, "b": 2}} yields /a with 1, then /a/b with 2. The root
// has an empty path and so no address of its own, which means a "__value" at the top level is
// passed over.
void walk(const OscJsonValue& object, const QString& path, OscConfigFile::Parsed* parsed)
{
    // A node's own value comes before its children. Of repeated keys the
    // last one counts, as in any JSON object.
    if (!path.isEmpty()) {
        const OscJsonValue* own = nullptr;
        for (const OscJsonMember& member : object.object()) {
            if (member.key == kValueKey)
                own = &member.value;
        }
        if (own)
            take(path, *own, parsed);
    }
    for (const OscJsonMember& member : object.object()) {
        if (member.key == kValueKey)
            continue;
        // A key may hold several segments itself: "b/c" under /a gives /a/b/c.
        const QString address = path + u'/' + member.key;
        // A key with "/" in it may hide the marker as a segment; such an
        // address would be written back as a node's own value.
        if (member.key.split(u'/').contains(kValueKey)) {
            parsed->skipped.append(address + QStringLiteral(": \"__value\" cannot be a part of an address"));
            continue;
        }
        if (member.value.isObject())
            walk(member.value, address, parsed);
        else
            take(address, member.value, parsed);
    }
}

} // namespace

// The order of parameters does not matter for the content. With /a = 1 before /a/b = 2, the 1 is
// first stored directly and then moved under "__value"; the other way round, /a finds an object
// and adds "__value" to it. If a value cannot be converted, out is left as it was.
bool OscConfigFile::encode(const OscParamMap& params, QByteArray* out, QString* error)
{
    OscJsonValue root = OscJsonValue::makeObject();
    for (const OscParam& param : params) {
        // Empty segments are dropped, so /a//b and /a/b share one place in the tree and the later
        // one replaces the earlier. An address with no segments is not saved.
        const QStringList parts = param.address().split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        // Starts at the root for each parameter, so no pointer into the tree is kept while other
        // branches grow.
        OscJsonValue* node = &root;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            OscJsonValue* child = node->member(parts[i]);
            if (!child) {
                node->object().push_back(OscJsonMember{parts[i], OscJsonValue::makeObject()});
                // Taken after the append, since growing the list can move its members. Later steps
                // add only below this child, so the pointer stays good.
                child = &node->object().back().value;
            } else if (!child->isObject()) {
                // A value that becomes a parent keeps its value under "__value".
                OscJsonValue parent = OscJsonValue::makeObject();
                // The old value must be moved out before child is overwritten with its new parent.
                parent.object().push_back(OscJsonMember{kValueKey, std::move(*child)});
                *child = std::move(parent);
            }
            node = child;
        }
        OscJsonValue value;
        QString why;
        if (!valueToJson(param.value(), &value, &why)) {
            *error = QStringLiteral("Cannot save %1: %2").arg(param.address(), why);
            return false;
        }
        OscJsonValue* leaf = node->member(parts.last());
        // valueToJson produces only scalars and arrays, so an object found here is always a node
        // with children, never a saved value.
        if (leaf && leaf->isObject())
            setMember(*leaf, kValueKey, std::move(value));
        else
            setMember(*node, parts.last(), std::move(value));
    }
    out->clear();
    QString why;
    if (!writeOscJson(root, out, &why)) {
        *error = QStringLiteral("Cannot save: ") + why;
        return false;
    }
    return true;
}

// Invalid JSON or a top level that is not an object sets error and returns no entries. Trouble
// with a single address goes to skipped, and the rest is still read.
OscConfigFile::Parsed OscConfigFile::parse(QByteArrayView text)
{
    Parsed parsed;
    const OscJsonParseResult json = parseOscJson(text);
    if (!json.ok()) {
        parsed.error = QStringLiteral("Invalid JSON at ") + json.error;
        return parsed;
    }
    if (!json.value.isObject()) {
        parsed.error = QStringLiteral("The top level of a configuration file must be an object");
        return parsed;
    }
    walk(json.value, QString(), &parsed);
    return parsed;
}

} // namespace velto

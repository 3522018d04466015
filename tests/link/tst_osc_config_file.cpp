// Configuration files: the exact text written, what loading makes of a file,
// round trips through the registry, and the ways saving and loading fail.
#include "app/formats/osc_config_file.h"
#include "app/formats/osc_json.h"
#include "app/link/osc_registry.h"
#include "tests/support/osc_arg_text.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velto;

// Runs the configuration file format through the one registry of the process, and through
// OscConfigFile::parse on bare bytes, and compares exact text, entries, skip notes and error
// messages. Saving goes from fill() to saveToFile() to readFile(); loading goes from writeFile()
// to loadFromFile() and on to a listener or a parameter's value. A method ending in _data builds a
// table, and the method without the suffix fetches its rows one at a time. They share the
// registry, so init() has to empty it before each row.
Q_DECLARE_METATYPE(velto::OscArgs)
Q_DECLARE_METATYPE(velto::ConfigFileError)
Q_DECLARE_METATYPE(velto::OscJsonValue)

namespace {

// One registry entry as a table row states it. A row such as {"/a", {3}} leaves set at true;
// {"/a/b", {}, false} stops fill() after the registration.
struct Value {
    QString address;
    OscArgs args;
    bool set = true;  // false: registered, never given a value
};
using Values = QList<Value>;

// Each call gives the same object, so what one helper registers the next one sees, and the
// contents outlive a test until init() clears them.
OscRegistry& registry() { return OscRegistry::instance(); }

// Registers and dispatches in list order. The order matters: saved keys follow registration order,
// so swapping two values in a row changes the expected text.
void fill(const Values& values)
{
    for (const Value& v : values) {
        OscParam& param = registry().registerAddress(v.address);
        // Without a dispatch the parameter keeps an empty argument list, which is saved as [].
        if (v.set)
            param.dispatch(v.args);
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A text that no expected value contains, so a file that was not created fails a comparison
    // instead of passing for an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& text)
{
    // The QFile closes when the function returns, so the buffered bytes are in the file before the
    // caller loads it.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// "address = args" per entry, so a table row reads as text.
QStringList describe(const QList<OscConfigFile::Entry>& entries)
{
    // The kind name in front of each value keeps Integer 3 and Real 3.0 apart. The arguments 1, a
    // blob of 0, 7, 255 and "s" under /p become "/p = Integer 1, Blob [0, 7, 255], String s"; an
    // empty list leaves "/a/b = " with its trailing space.
    QStringList out;
    for (const auto& e : entries) {
        QStringList parts;
        for (const OscArg& a : e.args)
            parts << a.kindName() + u' ' + a.toText();
        out << e.address + QStringLiteral(" = ") + parts.join(QStringLiteral(", "));
    }
    return out;
}

} // namespace

// Stands after the unnamed namespace because the macro specialises a template at global scope and
// needs Value complete. The Values columns and their QFETCH depend on it.
Q_DECLARE_METATYPE(Values)

class TestOscConfigFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. Without it a
    // row would also save the addresses registered by the rows before it, and the exact text would
    // no longer match.
    void init() { registry().resetForTesting(); }

    // Qt Test pairs a slot with its _data slot by name alone, so the two have to be renamed
    // together.
    void writesTheFormat_data();
    void writesTheFormat();
    void readsTheFormat_data();
    void readsTheFormat();
    void roundTripsThroughTheRegistry();
    void loadDispatchesStraightToEntries();
    void loadFailuresChangeNothing_data();
    void loadFailuresChangeNothing();
    void saveFailuresLeaveTheOldFile_data();
    void saveFailuresLeaveTheOldFile();
    void deepNestingIsRefused();
    void skippedValuesAreListedUpToACap();
    void repeatedKeysDispatchOnce();
    void oversizedFilesAreRefusedUnread_data();
    void oversizedFilesAreRefusedUnread();
    void saveOnAFullDiskSaysSo();
    void jsonWriterRefusesRealsThatAreNotFinite_data();
    void jsonWriterRefusesRealsThatAreNotFinite();
};

// Each part of an address becomes one level of nested objects. A single argument is written bare,
// while none or several become an array: {3} gives 3, {20, 11} gives [20,11] and an empty list
// gives [].
void TestOscConfigFile::writesTheFormat_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("one real deep down") << Values{{"/send/1/shape/pos/x", {0.5}}}
                                        << QByteArray(R"({"send":{"1":{"shape":{"pos":{"x":0.5}}}}})");
    // The ".0" has to stay, because a plain 60 would be read back as an integer.
    QTest::newRow("60.0 stays real") << Values{{"/analog_format/framerate", {60.0}}}
                                     << QByteArray(R"({"analog_format":{"framerate":60.0}})");
    QTest::newRow("whole number") << Values{{"/a", {3}}} << QByteArray(R"({"a":3})");
    QTest::newRow("two arguments") << Values{{"/dac/1/gain", {20, 11}}} << QByteArray(R"({"dac":{"1":{"gain":[20,11]}}})");
    QTest::newRow("never given a value") << Values{{"/a/b", {}, false}} << QByteArray(R"({"a":{"b":[]}})");
    // A lone blob is written as a flat array of unsigned byte values, so \xff becomes 255. Nothing
    // in the text marks it as a blob, and loading gives three integers instead.
    QTest::newRow("single blob as byte values") << Values{{"/p", {QByteArray("\1\2\xff", 3)}}}
                                                << QByteArray(R"({"p":[1,2,255]})");
    // Next to other arguments a blob gets an array of its own, so the byte 7 becomes [7] and can
    // be told from the integer 7 when the file is loaded.
    QTest::newRow("blob among arguments") << Values{{"/p", {1, QByteArray("\7", 1), true, QStringLiteral("s")}}}
                                          << QByteArray(R"({"p":[1,[7],true,"s"]})");
    // The keys are neither sorted nor grouped: z comes first because it was registered first.
    QTest::newRow("keys in registration order") << Values{{"/z", {1}}, {"/a", {2}}, {"/m", {3}}}
                                                << QByteArray(R"({"z":1,"a":2,"m":3})");
    // /a needs an object to hold its child b, so its own value moves to the reserved key "__value"
    // inside that object.
    QTest::newRow("value then child") << Values{{"/a", {1}}, {"/a/b", {2}}} << QByteArray(R"({"a":{"__value":1,"b":2}})");
    // The reserved key takes its place by registration order too, here behind b, because /a was
    // registered after /a/b.
    QTest::newRow("child then value") << Values{{"/a/b", {2}}, {"/a", {1}}} << QByteArray(R"({"a":{"b":2,"__value":1}})");
    // A parameter without a value still leaves its mark once it has children: the empty list is
    // written under "__value".
    QTest::newRow("empty value then child") << Values{{"/a", {}, false}, {"/a/b", {true}}}
                                            << QByteArray(R"({"a":{"__value":[],"b":true}})");
    // Empty parts count for nothing when saving, so "/a//b/" is stored as a, then b. "/" has no
    // part left and adds nothing to the file, yet the save succeeds.
    QTest::newRow("empty parts dropped") << Values{{"/a//b/", {1}}, {"/", {2}}} << QByteArray(R"({"a":{"b":1}})");
    QTest::newRow("text escaped, UTF-8") << Values{{"/t", {QStringLiteral("say \"hi\"\\\n\u00e9\u0001")}}}
                                         << QByteArray("{\"t\":\"say \\\"hi\\\"\\\\\\n\xc3\xa9\\u0001\"}");
    // Each real is written with enough digits to give the same double again, 16 of them for one
    // third. A text with an exponent is already recognisable as a real and gets no ".0"; negative
    // zero keeps its sign.
    QTest::newRow("reals keep their digits") << Values{{"/r", {0.1, 1e21, -0.0, 1.5e-7, 1.0 / 3}}}
                                             << QByteArray(R"({"r":[0.1,1e+21,-0.0,1.5e-07,0.3333333333333333]})");
    // 4294967295 is 2^32 - 1, too large for a signed 32-bit integer, so this row fails if whole
    // numbers are narrowed on the way to the file.
    QTest::newRow("large whole number") << Values{{"/crc", {qint64(4294967295)}}} << QByteArray(R"({"crc":4294967295})");
}

void TestOscConfigFile::writesTheFormat()
{
    QFETCH(Values, values);
    QFETCH(QByteArray, text);
    fill(values);
    // Each row gets a folder of its own, removed when the function returns, so no row can read the
    // default.config of another.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.config"));
    const ConfigFileResult saved = registry().saveToFile(path);
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QCOMPARE(readFile(path), text);
}

// A value that cannot be used goes to the skipped list with its address and the reason, and the
// rest of the file still counts. For the row with three nested keys of 100 letters, each level
// adds 101 characters with its slash: 202 is still within the limit of 256, 303 is not. The walk
// stops there, so x and y below it get no notes of their own.
void TestOscConfigFile::readsTheFormat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("skipped");

    // A number is an integer only when it has neither a fraction nor an exponent, so 60.0 and 1e2
    // are both reals although their values are whole.
    QTest::newRow("kinds of value")
        << QByteArray(R"({"i":3,"r":60.0,"e":1e2,"s":"x","t":true,"f":false})")
        << QStringList{"/i = Integer 3", "/r = Real 60.0", "/e = Real 100.0", "/s = String x", "/t = Bool true",
                       "/f = Bool false"}
        << QStringList{};
    QTest::newRow("array gives its elements") << QByteArray(R"({"a":[20,11]})")
                                              << QStringList{"/a = Integer 20, Integer 11"} << QStringList{};
    QTest::newRow("byte values come back as whole numbers") << QByteArray(R"({"p":[1,2,255]})")
                                                            << QStringList{"/p = Integer 1, Integer 2, Integer 255"}
                                                            << QStringList{};
    // An array inside the argument list can only mean a blob, and its elements have to be whole
    // numbers from 0 to 255.
    QTest::newRow("inner array is byte data") << QByteArray(R"({"p":[1,[0,7,255],"s"]})")
                                              << QStringList{"/p = Integer 1, Blob [0, 7, 255], String s"}
                                              << QStringList{};
    QTest::newRow("empty array is an empty list") << QByteArray(R"({"a":{"b":[]}})") << QStringList{"/a/b = "}
                                                  << QStringList{};
    // The entry for /a comes first even though "__value" stands behind b in the text, so a
    // parent's value is always listed ahead of its children's. The children keep their file order.
    QTest::newRow("own value before children")
        << QByteArray(R"({"a":{"b":1,"__value":2,"c":{"d":3}}})")
        << QStringList{"/a = Integer 2", "/a/b = Integer 1", "/a/c/d = Integer 3"} << QStringList{};
    // The top level has no address that could own a value.
    QTest::newRow("__value at the top is ignored") << QByteArray(R"({"__value":5,"x":1})")
                                                   << QStringList{"/x = Integer 1"} << QStringList{};
    QTest::newRow("keys in file order") << QByteArray(R"({"z":1,"a":2})")
                                        << QStringList{"/z = Integer 1", "/a = Integer 2"} << QStringList{};
    // The number is 2^64, which does not fit in 64 bits. As a power of two it is exact as a
    // double, so the expected text shows all its digits.
    QTest::newRow("too big for 64 bits reads as real") << QByteArray(R"({"n":18446744073709551616})")
                                                       << QStringList{"/n = Real 18446744073709551616.0"}
                                                       << QStringList{};
    QTest::newRow("escapes and UTF-8") << QByteArray("{\"t\":\"a\\u00e9\\ud83d\\ude00\xc3\xa9\\/\"}")
                                       << QStringList{QStringLiteral("/t = String a\u00e9\U0001F600\u00e9/")}
                                       << QStringList{};
    QTest::newRow("null skipped") << QByteArray(R"({"a":null,"b":1})") << QStringList{"/b = Integer 1"}
                                  << QStringList{"/a: null is not a value"};
    // Only the own value of /a is lost; its sibling b is still read.
    QTest::newRow("__value holding an object skipped") << QByteArray(R"({"a":{"__value":{"x":1},"b":2}})")
                                                       << QStringList{"/a/b = Integer 2"}
                                                       << QStringList{"/a: an object is not a value"};
    // A key may hold several address parts, so "b/c" leads to /o/b/c. Only a key that is exactly
    // "__value" stands for the own value; as one part among others in a key it is refused.
    QTest::newRow("__value inside a key skipped") << QByteArray(R"({"o":{"__value/":{"x":1},"a/__value":2,"b/c":3}})")
                                                  << QStringList{"/o/b/c = Integer 3"}
                                                  << QStringList{"/o/__value/: \"__value\" cannot be a part of an address",
                                                                 "/o/a/__value: \"__value\" cannot be a part of an address"};
    // One bad element drops the whole address: the valid 1 in front of [256] is not kept. Elements
    // are counted from 0, so the note for /p names element 1.
    QTest::newRow("byte out of range skipped") << QByteArray(R"({"p":[1,[256]],"q":[[1.5]]})") << QStringList{}
                                               << QStringList{"/p: element 1 is an array but not byte data (whole numbers 0..255)",
                                                              "/q: element 0 is an array but not byte data (whole numbers 0..255)"};
    // The entry moves to the place of its last copy, which is why /b is listed ahead of /a.
    QTest::newRow("repeated key counts once, the last wins") << QByteArray(R"({"a":1,"b":2,"a":3})")
                                                             << QStringList{"/b = Integer 2", "/a = Integer 3"}
                                                             << QStringList{};
    QTest::newRow("repeated own value counts once") << QByteArray(R"({"a":{"__value":1,"x":0,"__value":2}})")
                                                    << QStringList{"/a = Integer 2", "/a/x = Integer 0"} << QStringList{};
    // Objects under the same key are not merged. The x of the first one is gone, and no note is
    // made of it.
    QTest::newRow("repeated object: only the last is walked")
        << QByteArray(R"({"o":{"x":1},"o":{"y":2}})") << QStringList{"/o/y = Integer 2"} << QStringList{};
    // Loading is stricter than saving here: an empty part between slashes is dropped when an
    // address is saved, but a key that contains one is refused.
    QTest::newRow("keys that are no address part skipped")
        << QByteArray(R"({"":1,"..":2,".":3,"/":4,"a//b":5,"ok":6})") << QStringList{"/ok = Integer 6"}
        << QStringList{"/: an empty key is not a part of an address", "/..: \"..\" cannot be a part of an address",
                       "/.: \".\" cannot be a part of an address", "//: \"/\" has an empty part",
                       "/a//b: \"a//b\" has an empty part"};
    // The NUL enters through a JSON escape, and the note repeats the key with the NUL in it.
    QTest::newRow("NUL in a key skipped") << QByteArray(R"({"a\u0000b":1,"c":2})") << QStringList{"/c = Integer 2"}
                                          << QStringList{QStringLiteral("/a") + QChar(0) + QStringLiteral("b: a key with a NUL is not a part of an address")};
    // A high half without its low half, or the reverse, is refused, while a proper pair in the
    // third key is an ordinary character.
    QTest::newRow("lone surrogate in a key skipped")
        << QByteArray(R"({"a\ud800":1,"\udc00":2,"\ud83d\ude00":3})")
        << QStringList{QStringLiteral("/\U0001F600 = Integer 3")}
        << QStringList{QStringLiteral("/a") + QChar(0xD800) + QStringLiteral(": a key with a lone surrogate is not a part of an address"),
                       QStringLiteral("/") + QChar(0xDC00) + QStringLiteral(": a key with a lone surrogate is not a part of an address")};
    // Small stand-ins for a hostile file: long keys nested deep, where every
    // level would otherwise copy the whole path.
    QTest::newRow("too long an address skipped with its subtree")
        << QByteArray("{\"ok\":1,\"" + QByteArray(100, 'k') + "\":{\"" + QByteArray(100, 'l') + "\":{\"" + QByteArray(100, 'm')
                      + "\":{\"x\":1,\"y\":2}}}}")
        << QStringList{"/ok = Integer 1"}
        << QStringList{QStringLiteral("/") + QString(79, u'k')
                       + QStringLiteral("… (303 characters): the address is longer than 256 characters")};
    // As with bad byte data, the whole address is skipped and not just the element.
    QTest::newRow("object or null in an array skipped") << QByteArray(R"({"p":[1,{}],"q":[null]})") << QStringList{}
                                                        << QStringList{"/p: element 1 is an object",
                                                                       "/q: element 0 is null"};
}

void TestOscConfigFile::readsTheFormat()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, skipped);
    // Parsing needs neither a file nor the registry, so these rows test the reading rules alone.
    const auto read = OscConfigFile::parse(text);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    const OscConfigFile::Parsed& parsed = read.value();
    QCOMPARE(describe(parsed.entries), entries);
    QCOMPARE(parsed.skipped, skipped);
}

void TestOscConfigFile::roundTripsThroughTheRegistry()
{
    // The list holds no lone blob, since that would come back as integers; the one in /mixed
    // survives because it has neighbours. Its length is given explicitly because its first byte is
    // a NUL, which would end a C string. /send/1/shape has a value as well as a child, so
    // "__value" is covered too.
    const Values values{
        {"/analog_format/framerate", {60.0}},
        {"/send/1/shape/pos/x", {0.5}},
        {"/send/1/shape", {3}},
        {"/input/1/label", {QStringLiteral("Cam \u00e9 \"1\"")}},
        {"/dac/2/gain", {20, 11}},
        {"/mixer/enabled", {true}},
        {"/never/set", {}, false},
        {"/mixed", {1, -2.5, QByteArray("\0\1", 2), false}},
    };
    fill(values);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.config"));
    QVERIFY(registry().saveToFile(path).ok());

    // Emptied between saving and loading, so the values found afterwards can only come from the
    // file.
    registry().resetForTesting();
    const ConfigFileResult loaded = registry().loadFromFile(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
    QVERIFY(loaded.value().isEmpty());
    for (const Value& v : values) {
        const OscParam* param = registry().allParams().find(v.address);
        // Stops here with the address in the message if the lookup gave null, before the next line
        // uses the pointer.
        QVERIFY2(param, qPrintable(v.address));
        QCOMPARE(param->value(), v.args);
    }
    // Saved again, the file is the same text.
    const QString again = dir.filePath(QStringLiteral("again.config"));
    QVERIFY(registry().saveToFile(again).ok());
    // The entries read list /send/1/shape ahead of its child, so the second save puts "__value"
    // before "pos" where the first put it after. The keys and values are the same in another
    // order, and the sizes agree.
    QCOMPARE(readFile(again).size(), readFile(path).size());
}

void TestOscConfigFile::loadDispatchesStraightToEntries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.config"));
    QVERIFY(writeFile(path, R"({"send":{"1":{"x":0.5}},"unknown":{"page":7}})"));

    QList<OscArgs> received;
    QList<bool> suppressed;
    registry().registerAddress(QStringLiteral("/send/1/x"));
    // Notes the suppression state during the call itself, since asking after the load would not
    // show what held while the value was delivered. The lambda refers to locals of this test, so
    // nothing may dispatch to this address once the test has returned.
    registry().registerListener(QStringLiteral("/send/1/x"), OscListener([&](const OscArgs& args) {
        received << args;
        suppressed << registry().isLogSuppressed(QStringLiteral("/send/1/x"));
    }));

    // No "NO LISTENERS" line for the address nobody listens to.
    static QStringList lines;
    // Qt takes a plain function pointer as message handler, which only a lambda without captures
    // can become. The list is therefore static, and has to be cleared because it survives a call.
    lines.clear();
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    const ConfigFileResult loaded = registry().loadFromFile(path);
    // The previous handler goes back before the first comparison, because a failing QCOMPARE
    // returns at once and would leave this one installed.
    qInstallMessageHandler(previous);
    QCOMPARE(lines, QStringList());

    QVERIFY(loaded.ok());
    // One entry in the list also means that the listener was called exactly once.
    QCOMPARE(received, QList<OscArgs>{OscArgs{0.5}});
    QCOMPARE(suppressed, QList<bool>{false});
    // An address no page knows is registered and holds its value for later.
    QCOMPARE(registry().allParams().find(QStringLiteral("/unknown/page"))->value(), OscArgs{7});
}

// Lines and columns count from 1 and point at the place where reading stopped. In the row "cut
// off" the second line is "y": with four characters, so the end of the text is column 5.
void TestOscConfigFile::loadFailuresChangeNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<ConfigFileError>("reason");
    const auto notJson = ConfigFileError::notJson;
    const auto notAnObject = ConfigFileError::notAnObject;

    // This text is valid JSON, so it has a reason of its own and no position.
    QTest::newRow("top level is an array") << QByteArray(R"([{"x":1}])")
                                           << "The top level of a configuration file must be an object" << notAnObject;
    QTest::newRow("top level is a number") << QByteArray("1") << "The top level of a configuration file must be an object" << notAnObject;
    QTest::newRow("empty file") << QByteArray() << "Invalid JSON at line 1, column 1: unexpected end of text" << notJson;
    QTest::newRow("cut off") << QByteArray("{\"x\":1,\n\"y\":") << "Invalid JSON at line 2, column 5: unexpected end of text" << notJson;
    QTest::newRow("trailing comma") << QByteArray("{\"x\":1,}") << "Invalid JSON at line 1, column 8: expected a key" << notJson;
    // White space after the object is allowed. The object ends in column 7, the space is column 8,
    // and the second brace in column 9 is what gets refused.
    QTest::newRow("text after the object") << QByteArray("{\"x\":1} {}")
                                           << "Invalid JSON at line 1, column 9: unexpected text after the value" << notJson;
    QTest::newRow("single quotes") << QByteArray("{'x':1}") << "Invalid JSON at line 1, column 2: expected a key" << notJson;
    // C3 announces a two-byte character, but 28 cannot be a second byte. The column is that of the
    // C3.
    QTest::newRow("malformed UTF-8") << QByteArray("{\"x\":\"\xc3\x28\"}")
                                     << "Invalid JSON at line 1, column 7: malformed UTF-8 in a string" << notJson;
    QTest::newRow("raw newline in a string") << QByteArray("{\"x\":\"a\nb\"}")
                                             << "Invalid JSON at line 1, column 8: control character in a string" << notJson;
    QTest::newRow("NaN is not JSON") << QByteArray("{\"x\":NaN}") << "Invalid JSON at line 1, column 6: unexpected character" << notJson;
    // 1e999 is beyond the range of a double. The column given is the start of the number.
    QTest::newRow("number out of range") << QByteArray("{\"x\":1e999}") << "Invalid JSON at line 1, column 6: number out of range" << notJson;
    // The 0 in column 6 is already a complete number, so the 1 behind it stands where a comma or a
    // brace is due.
    QTest::newRow("leading zero") << QByteArray("{\"x\":01}") << "Invalid JSON at line 1, column 7: expected ',' or '}'" << notJson;
}

void TestOscConfigFile::loadFailuresChangeNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(ConfigFileError, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.config"));
    QVERIFY(writeFile(path, text));
    int calls = 0;
    // Many rows hold a good "x" ahead of the point where reading stops. A count of zero for its
    // listener shows that nothing is dispatched until the whole text has been read.
    registry().registerAddress(QStringLiteral("/x"));
    registry().registerListener(QStringLiteral("/x"), OscListener([&](const OscArgs&) { ++calls; }));

    const ConfigFileResult loaded = registry().loadFromFile(path);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.reason(), reason);
    QCOMPARE(loaded.error(), error);
    QCOMPARE(calls, 0);
    // Still just the address registered above, so a refused file adds none either.
    QCOMPARE(registry().allParams().size(), 1);
}

void TestOscConfigFile::saveFailuresLeaveTheOldFile_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("error");
    // The valid /ok comes first, so the row also shows that one unusable value stops the whole
    // save.
    QTest::newRow("real not finite") << Values{{"/ok", {1}}, {"/r", {qQNaN()}}}
                                     << "Cannot save /r: real number NaN is not finite";
    QTest::newRow("infinity among arguments") << Values{{"/r", {1, qInf()}}}
                                              << "Cannot save /r: real number Infinity is not finite";
    QTest::newRow("no value") << Values{{"/n", {OscArg()}}} << "Cannot save /n: a value of kind Null cannot be saved";
}

void TestOscConfigFile::saveFailuresLeaveTheOldFile()
{
    QFETCH(Values, values);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.config"));
    // Gives the save an existing file to replace; the checks below look for exactly this text.
    QVERIFY(writeFile(path, R"({"old":1})"));
    fill(values);
    const ConfigFileResult saved = registry().saveToFile(path);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.reason(), ConfigFileError::unsavable);
    QCOMPARE(saved.error(), error);
    QCOMPARE(readFile(path), QByteArray(R"({"old":1})"));
    // Nothing may be left beside the old file, such as a half-written temporary one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.config")});
}

void TestOscConfigFile::deepNestingIsRefused()
{
    // Deep enough to overflow a naive recursive reader's stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const auto parsed = OscConfigFile::parse(QByteArray("{\"x\":") + deep + "}");
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.reason(), ConfigFileError::notJson);
    QCOMPARE(parsed.line(), 1);
    // The text {"x": fills columns 1 to 5, so column 261 is the 256th bracket. Together with the
    // enclosing object it would open level 257.
    QCOMPARE(parsed.error(), QStringLiteral("Invalid JSON at line 1, column 261: nested too deeply"));

    // A folder that does not exist, and a missing file, fail with the path.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.config"));
    registry().registerAddress(QStringLiteral("/a"));
    const ConfigFileResult saved = registry().saveToFile(missing);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.reason(), ConfigFileError::unwritable);
    // Only the start is compared, because the reason after the colon comes from the system.
    QVERIFY(saved.error().startsWith(QStringLiteral("Cannot write ") + missing + QStringLiteral(": ")));
    const ConfigFileResult loaded = registry().loadFromFile(missing);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.reason(), ConfigFileError::unreadable);
    QVERIFY(loaded.error().startsWith(QStringLiteral("Cannot read ") + missing + QStringLiteral(": ")));
}

void TestOscConfigFile::skippedValuesAreListedUpToACap()
{
    QByteArray text = "{";
    // 150 unusable values, of which n0 to n99 get a note each. The other 50 are only counted, in
    // one closing line, which makes 101 notes. The cap limits the notes and not the reading, as
    // "ok" behind them all shows.
    for (int i = 0; i < 150; ++i)
        text += "\"n" + QByteArray::number(i) + "\":null,";
    text += "\"ok\":1}";
    const auto read = OscConfigFile::parse(text);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    const OscConfigFile::Parsed& parsed = read.value();
    QCOMPARE(describe(parsed.entries), QStringList{"/ok = Integer 1"});
    QCOMPARE(parsed.skipped.size(), 101);
    QCOMPARE(parsed.skipped.first(), QStringLiteral("/n0: null is not a value"));
    QCOMPARE(parsed.skipped[99], QStringLiteral("/n99: null is not a value"));
    QCOMPARE(parsed.skipped.last(), QStringLiteral("50 more values skipped"));
}

void TestOscConfigFile::repeatedKeysDispatchOnce()
{
    // A small stand-in for a file with millions of copies of one key.
    QByteArray text = "{\"x\":{";
    // The copies carry 0 to 9999 and a last one carries -1, so the value received tells which copy
    // won.
    for (int i = 0; i < 10000; ++i)
        text += "\"y\":" + QByteArray::number(i) + ',';
    text += "\"y\":-1}}";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copies.config"));
    QVERIFY(writeFile(path, text));
    QList<OscArgs> received;
    registry().registerListener(QStringLiteral("/x/y"), OscListener([&](const OscArgs& args) { received << args; }));
    const ConfigFileResult loaded = registry().loadFromFile(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
    // A single call with the last value: the copies are settled before anything is dispatched, so
    // a listener does not run through the old values.
    QCOMPARE(received, QList<OscArgs>{OscArgs{-1}});
    QCOMPARE(registry().allParams().size(), 1);
}

// The limit itself is still accepted, and the two rows sit one byte apart on either side of it.
// The column is qint64 because Qt Test checks the type of each cell against its column at run
// time.
void TestOscConfigFile::oversizedFilesAreRefusedUnread_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("at the limit loads") << OscConfigFile::kMaxFileBytes << false;
    QTest::newRow("one byte over is refused") << OscConfigFile::kMaxFileBytes + 1 << true;
}

void TestOscConfigFile::oversizedFilesAreRefusedUnread()
{
    QFETCH(qint64, size);
    QFETCH(bool, refused);
    // A valid file padded with white space to the size under test.
    QByteArray text = R"({"x":1})";
    // The object takes 7 bytes and spaces fill the rest. White space after it is valid JSON, so
    // the size is the only thing that can make the second row fail.
    text += QByteArray(size - text.size(), ' ');
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.config"));
    QVERIFY(writeFile(path, text));
    int calls = 0;
    registry().registerListener(QStringLiteral("/x"), OscListener([&](const OscArgs&) { ++calls; }));

    const ConfigFileResult loaded = registry().loadFromFile(path);
    if (refused) {
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.reason(), ConfigFileError::tooLarge);
        QCOMPARE(loaded.error(), QStringLiteral("Cannot read %1: the file is larger than 2 MiB, which no configuration is").arg(path));
        QCOMPARE(calls, 0);
    } else {
        QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
        QCOMPARE(calls, 1);
    }
}

// The child mounts the small disk, tries the save and sends one line of text through a pipe; the
// parent does all the judging. A line that starts with "skip:" means the disk could not be set up,
// which skips the test instead of failing it.
void TestOscConfigFile::saveOnAFullDiskSaysSo()
{
    // A full disk of our own: a 16 KiB tmpfs that only a child process in
    // its own mount namespace sees.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.config"));
    // Registered before the fork so that the child inherits it. Each of the 65536 bytes is written
    // as "127" and a comma, about 256 KiB of text for a disk of 16 KiB.
    registry().registerAddress(QStringLiteral("/big")).dispatch(OscArgs{QByteArray(64 * 1024, '\x7f')});
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child uses no test macros and leaves through _exit. Returning from here would run the
    // rest of the test program a second time and delete the folder the parent still uses.
    if (child == 0) {
        ::close(pipeFds[0]);
        QByteArray answer = "skip:";
        const bool root = ::geteuid() == 0;
        // Root may make a mount namespace directly. Another user needs a new user namespace with
        // it, which brings the right to mount inside.
        if (::unshare(root ? CLONE_NEWNS : (CLONE_NEWUSER | CLONE_NEWNS)) != 0) {
            answer += "no mount namespace";
        } else {
            if (!root) {
                const QByteArray map = "0 " + QByteArray::number(::getuid()) + " 1";
                QFile setgroups(QStringLiteral("/proc/self/setgroups"));
                if (setgroups.open(QIODevice::WriteOnly))
                    setgroups.write("deny");
                setgroups.close();
                QFile uidMap(QStringLiteral("/proc/self/uid_map"));
                if (uidMap.open(QIODevice::WriteOnly))
                    uidMap.write(map);
            }
            // The mounts are made private first, or the tmpfs could spread back to the parent's
            // namespace. It is mounted over the temporary folder itself, so the path in the error
            // message is the one the parent expects.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("velto-full", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=16k") != 0) {
                answer += "cannot mount a tmpfs";
            } else {
                const ConfigFileResult saved = registry().saveToFile(path);
                // Any other outcome gets a prefix, so that the parent's comparison fails and
                // prints what happened.
                answer = saved.reason() == ConfigFileError::unwritable ? saved.error().toUtf8()
                                                                       : "not told as unwritable: " + saved.error().toUtf8();
            }
        }
        [[maybe_unused]] const auto written = ::write(pipeFds[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray answer;
    char buffer[512];
    // Reads until the pipe reports its end. That only comes once no process holds the writing end,
    // which is why the parent closes its own copy first.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(pipeFds[0]);
    // The child is collected only after its answer has been read, so it cannot be stuck on a full
    // pipe while the parent waits for it.
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer.startsWith("skip:"))
        QSKIP(answer.constData());
    QCOMPARE(QString::fromUtf8(answer), QStringLiteral("Cannot write %1: No space left on device").arg(path));
}

void TestOscConfigFile::jsonWriterRefusesRealsThatAreNotFinite_data()
{
    // Saving refuses such a real before it reaches the writer; the writer
    // still refuses one wherever it stands in a tree.
    QTest::addColumn<OscJsonValue>("value");
    QTest::addColumn<QString>("error");
    // The value under test goes behind a good element, so the writer has to get past the first one
    // to find it.
    const auto inArray = [](OscJsonValue element) {
        OscJsonValue array = OscJsonValue::makeArray();
        array.array().push_back(OscJsonValue::fromInt(1));
        array.array().push_back(std::move(element));
        return array;
    };
    // The object counterpart, with the value as the second member after a writable one.
    const auto inObject = [](OscJsonValue member) {
        OscJsonValue object = OscJsonValue::makeObject();
        object.object().push_back(OscJsonMember{QStringLiteral("a"), OscJsonValue::fromBool(true)});
        object.object().push_back(OscJsonMember{QStringLiteral("b"), std::move(member)});
        return object;
    };
    // The writer spells it "nan" where the check made on saving says "NaN", so the message tells
    // which of the two refused.
    QTest::newRow("NaN alone") << OscJsonValue::fromReal(qQNaN()) << "real number nan is not finite";
    QTest::newRow("infinity in an array") << inArray(OscJsonValue::fromReal(qInf())) << "real number inf is not finite";
    // The value sits at b, then b again, then element 1 of an array, so the refusal has to travel
    // up through three containers.
    QTest::newRow("minus infinity deep in objects") << inObject(inObject(inArray(OscJsonValue::fromReal(-qInf()))))
                                                    << "real number -inf is not finite";
}

void TestOscConfigFile::jsonWriterRefusesRealsThatAreNotFinite()
{
    QFETCH(OscJsonValue, value);
    QFETCH(QString, error);
    const Result<QByteArray, OscJsonError> written = writeOscJson(value);
    QVERIFY(!written.ok());
    QCOMPARE(written.reason(), OscJsonError::unwritableReal);
    QCOMPARE(written.error(), error);
}

// Starts a QCoreApplication, so no display is needed. The moc output is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestOscConfigFile)
#include "tst_osc_config_file.moc"

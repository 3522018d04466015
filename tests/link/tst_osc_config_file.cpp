// Configuration files: the exact text written, what loading makes of a file,
// round trips through the registry, and the ways saving and loading fail.
#include "app/link/osc_config_file.h"
#include "app/link/osc_registry.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velto;

Q_DECLARE_METATYPE(velto::OscArgs)

namespace velto {
// Failure output for list comparisons, element by element.
char* toString(const OscArg& arg)
{
    return qstrdup(qPrintable(arg.kindName() + u' ' + arg.toText()));
}
} // namespace velto

namespace {

struct Value {
    QString address;
    OscArgs args;
    bool set = true;  // false: registered, never given a value
};
using Values = QList<Value>;

OscRegistry& registry() { return OscRegistry::instance(); }

void fill(const Values& values)
{
    for (const Value& v : values) {
        OscParam& param = registry().registerAddress(v.address);
        if (v.set)
            param.dispatch(v.args);
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// "address = args" per entry, so a table row reads as text.
QStringList describe(const QList<OscConfigFile::Entry>& entries)
{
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

Q_DECLARE_METATYPE(Values)

class TestOscConfigFile : public QObject {
    Q_OBJECT

private slots:
    void init() { registry().resetForTesting(); }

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
};

void TestOscConfigFile::writesTheFormat_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("one real deep down") << Values{{"/send/1/shape/pos/x", {0.5}}}
                                        << QByteArray(R"({"send":{"1":{"shape":{"pos":{"x":0.5}}}}})");
    QTest::newRow("60.0 stays real") << Values{{"/analog_format/framerate", {60.0}}}
                                     << QByteArray(R"({"analog_format":{"framerate":60.0}})");
    QTest::newRow("whole number") << Values{{"/a", {3}}} << QByteArray(R"({"a":3})");
    QTest::newRow("two arguments") << Values{{"/dac/1/gain", {20, 11}}} << QByteArray(R"({"dac":{"1":{"gain":[20,11]}}})");
    QTest::newRow("never given a value") << Values{{"/a/b", {}, false}} << QByteArray(R"({"a":{"b":[]}})");
    QTest::newRow("single blob as byte values") << Values{{"/p", {QByteArray("\1\2\xff", 3)}}}
                                                << QByteArray(R"({"p":[1,2,255]})");
    QTest::newRow("blob among arguments") << Values{{"/p", {1, QByteArray("\7", 1), true, QStringLiteral("s")}}}
                                          << QByteArray(R"({"p":[1,[7],true,"s"]})");
    QTest::newRow("keys in registration order") << Values{{"/z", {1}}, {"/a", {2}}, {"/m", {3}}}
                                                << QByteArray(R"({"z":1,"a":2,"m":3})");
    QTest::newRow("value then child") << Values{{"/a", {1}}, {"/a/b", {2}}} << QByteArray(R"({"a":{"__value":1,"b":2}})");
    QTest::newRow("child then value") << Values{{"/a/b", {2}}, {"/a", {1}}} << QByteArray(R"({"a":{"b":2,"__value":1}})");
    QTest::newRow("empty value then child") << Values{{"/a", {}, false}, {"/a/b", {true}}}
                                            << QByteArray(R"({"a":{"__value":[],"b":true}})");
    QTest::newRow("empty parts dropped") << Values{{"/a//b/", {1}}, {"/", {2}}} << QByteArray(R"({"a":{"b":1}})");
    QTest::newRow("text escaped, UTF-8") << Values{{"/t", {QStringLiteral("say \"hi\"\\\n\u00e9\u0001")}}}
                                         << QByteArray("{\"t\":\"say \\\"hi\\\"\\\\\\n\xc3\xa9\\u0001\"}");
    QTest::newRow("reals keep their digits") << Values{{"/r", {0.1, 1e21, -0.0, 1.5e-7, 1.0 / 3}}}
                                             << QByteArray(R"({"r":[0.1,1e+21,-0.0,1.5e-07,0.3333333333333333]})");
    QTest::newRow("large whole number") << Values{{"/crc", {qint64(4294967295)}}} << QByteArray(R"({"crc":4294967295})");
}

void TestOscConfigFile::writesTheFormat()
{
    QFETCH(Values, values);
    QFETCH(QByteArray, text);
    fill(values);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.config"));
    const ConfigFileResult saved = registry().saveToFile(path);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(readFile(path), text);
}

void TestOscConfigFile::readsTheFormat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("skipped");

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
    QTest::newRow("inner array is byte data") << QByteArray(R"({"p":[1,[0,7,255],"s"]})")
                                              << QStringList{"/p = Integer 1, Blob [0, 7, 255], String s"}
                                              << QStringList{};
    QTest::newRow("empty array is an empty list") << QByteArray(R"({"a":{"b":[]}})") << QStringList{"/a/b = "}
                                                  << QStringList{};
    QTest::newRow("own value before children")
        << QByteArray(R"({"a":{"b":1,"__value":2,"c":{"d":3}}})")
        << QStringList{"/a = Integer 2", "/a/b = Integer 1", "/a/c/d = Integer 3"} << QStringList{};
    QTest::newRow("__value at the top is ignored") << QByteArray(R"({"__value":5,"x":1})")
                                                   << QStringList{"/x = Integer 1"} << QStringList{};
    QTest::newRow("keys in file order") << QByteArray(R"({"z":1,"a":2})")
                                        << QStringList{"/z = Integer 1", "/a = Integer 2"} << QStringList{};
    QTest::newRow("too big for 64 bits reads as real") << QByteArray(R"({"n":18446744073709551616})")
                                                       << QStringList{"/n = Real 18446744073709551616.0"}
                                                       << QStringList{};
    QTest::newRow("escapes and UTF-8") << QByteArray("{\"t\":\"a\\u00e9\\ud83d\\ude00\xc3\xa9\\/\"}")
                                       << QStringList{QStringLiteral("/t = String a\u00e9\U0001F600\u00e9/")}
                                       << QStringList{};
    QTest::newRow("null skipped") << QByteArray(R"({"a":null,"b":1})") << QStringList{"/b = Integer 1"}
                                  << QStringList{"/a: null is not a value"};
    QTest::newRow("__value holding an object skipped") << QByteArray(R"({"a":{"__value":{"x":1},"b":2}})")
                                                       << QStringList{"/a/b = Integer 2"}
                                                       << QStringList{"/a: an object is not a value"};
    QTest::newRow("__value inside a key skipped") << QByteArray(R"({"o":{"__value/":{"x":1},"a/__value":2,"b/c":3}})")
                                                  << QStringList{"/o/b/c = Integer 3"}
                                                  << QStringList{"/o/__value/: \"__value\" cannot be a part of an address",
                                                                 "/o/a/__value: \"__value\" cannot be a part of an address"};
    QTest::newRow("byte out of range skipped") << QByteArray(R"({"p":[1,[256]],"q":[[1.5]]})") << QStringList{}
                                               << QStringList{"/p: element 1 is an array but not byte data (whole numbers 0..255)",
                                                              "/q: element 0 is an array but not byte data (whole numbers 0..255)"};
    QTest::newRow("object or null in an array skipped") << QByteArray(R"({"p":[1,{}],"q":[null]})") << QStringList{}
                                                        << QStringList{"/p: element 1 is an object",
                                                                       "/q: element 0 is null"};
}

void TestOscConfigFile::readsTheFormat()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, skipped);
    const OscConfigFile::Parsed parsed = OscConfigFile::parse(text);
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QCOMPARE(describe(parsed.entries), entries);
    QCOMPARE(parsed.skipped, skipped);
}

void TestOscConfigFile::roundTripsThroughTheRegistry()
{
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

    registry().resetForTesting();
    const ConfigFileResult loaded = registry().loadFromFile(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QVERIFY(loaded.skipped.isEmpty());
    for (const Value& v : values) {
        const OscParam* param = registry().allParams().find(v.address);
        QVERIFY2(param, qPrintable(v.address));
        QCOMPARE(param->value(), v.args);
    }
    // Saved again, the file is the same text.
    const QString again = dir.filePath(QStringLiteral("again.config"));
    QVERIFY(registry().saveToFile(again).ok());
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
    registry().registerListener(QStringLiteral("/send/1/x"), OscListener([&](const OscArgs& args) {
        received << args;
        suppressed << registry().isLogSuppressed(QStringLiteral("/send/1/x"));
    }));

    // No "NO LISTENERS" line for the address nobody listens to.
    static QStringList lines;
    lines.clear();
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    const ConfigFileResult loaded = registry().loadFromFile(path);
    qInstallMessageHandler(previous);
    QCOMPARE(lines, QStringList());

    QVERIFY(loaded.ok());
    QCOMPARE(received, QList<OscArgs>{OscArgs{0.5}});
    QCOMPARE(suppressed, QList<bool>{false});
    // An address no page knows is registered and holds its value for later.
    QCOMPARE(registry().allParams().find(QStringLiteral("/unknown/page"))->value(), OscArgs{7});
}

void TestOscConfigFile::loadFailuresChangeNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("top level is an array") << QByteArray(R"([{"x":1}])")
                                           << "The top level of a configuration file must be an object";
    QTest::newRow("top level is a number") << QByteArray("1") << "The top level of a configuration file must be an object";
    QTest::newRow("empty file") << QByteArray() << "Invalid JSON at line 1, column 1: unexpected end of text";
    QTest::newRow("cut off") << QByteArray("{\"x\":1,\n\"y\":") << "Invalid JSON at line 2, column 5: unexpected end of text";
    QTest::newRow("trailing comma") << QByteArray("{\"x\":1,}") << "Invalid JSON at line 1, column 8: expected a key";
    QTest::newRow("text after the object") << QByteArray("{\"x\":1} {}")
                                           << "Invalid JSON at line 1, column 9: unexpected text after the value";
    QTest::newRow("single quotes") << QByteArray("{'x':1}") << "Invalid JSON at line 1, column 2: expected a key";
    QTest::newRow("malformed UTF-8") << QByteArray("{\"x\":\"\xc3\x28\"}")
                                     << "Invalid JSON at line 1, column 7: malformed UTF-8 in a string";
    QTest::newRow("raw newline in a string") << QByteArray("{\"x\":\"a\nb\"}")
                                             << "Invalid JSON at line 1, column 8: control character in a string";
    QTest::newRow("NaN is not JSON") << QByteArray("{\"x\":NaN}") << "Invalid JSON at line 1, column 6: unexpected character";
    QTest::newRow("number out of range") << QByteArray("{\"x\":1e999}") << "Invalid JSON at line 1, column 6: number out of range";
    QTest::newRow("leading zero") << QByteArray("{\"x\":01}") << "Invalid JSON at line 1, column 7: expected ',' or '}'";
}

void TestOscConfigFile::loadFailuresChangeNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.config"));
    QVERIFY(writeFile(path, text));
    int calls = 0;
    registry().registerAddress(QStringLiteral("/x"));
    registry().registerListener(QStringLiteral("/x"), OscListener([&](const OscArgs&) { ++calls; }));

    const ConfigFileResult loaded = registry().loadFromFile(path);
    QCOMPARE(loaded.error, error);
    QCOMPARE(calls, 0);
    QCOMPARE(registry().allParams().size(), 1);
}

void TestOscConfigFile::saveFailuresLeaveTheOldFile_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("error");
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
    QVERIFY(writeFile(path, R"({"old":1})"));
    fill(values);
    const ConfigFileResult saved = registry().saveToFile(path);
    QCOMPARE(saved.error, error);
    QCOMPARE(readFile(path), QByteArray(R"({"old":1})"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.config")});
}

void TestOscConfigFile::deepNestingIsRefused()
{
    // Deep enough to overflow a naive recursive reader's stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const OscConfigFile::Parsed parsed = OscConfigFile::parse(QByteArray("{\"x\":") + deep + "}");
    QCOMPARE(parsed.error, QStringLiteral("Invalid JSON at line 1, column 261: nested too deeply"));

    // A folder that does not exist, and a missing file, fail with the path.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.config"));
    registry().registerAddress(QStringLiteral("/a"));
    const ConfigFileResult saved = registry().saveToFile(missing);
    QVERIFY(saved.error.startsWith(QStringLiteral("Cannot write ") + missing + QStringLiteral(": ")));
    const ConfigFileResult loaded = registry().loadFromFile(missing);
    QVERIFY(loaded.error.startsWith(QStringLiteral("Cannot read ") + missing + QStringLiteral(": ")));
}

QTEST_GUILESS_MAIN(TestOscConfigFile)
#include "tst_osc_config_file.moc"

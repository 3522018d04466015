// Our codec against liblo, an independent OSC implementation: what we send
// liblo reads back as sent (and liblo writes the same bytes), what liblo
// writes we read back identically, bundles included, and the same over real
// UDP on 127.0.0.1 with the device simulator. The one difference on the wire
// is our unpadded trailing blob, which liblo only takes once padded.
#include "app/formats/osc_bundle.h"
#include "app/formats/osc_codec.h"
#include "tests/support/device_sim.h"
#include "tests/support/liblo_args.h"
#include "tests/support/osc_arg_text.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <lo/lo.h>

#include <bit>
#include <cstring>

using namespace velto;

// Encodes values with one implementation, decodes them with the other, and compares both bytes and
// values. loMessageOf() builds liblo's version of a message from the same OscArgs, serialise()
// turns it into bytes, and compareLibloArgs() and record() bring what liblo reads back into
// comparable terms. The bundle test feeds liblo servers directly and collects their calls in a
// list of Received. liblo's messages, blobs, servers and buffers are plain C objects, so each has
// to be freed by hand, and mostly before a comparison that could return early.
Q_DECLARE_METATYPE(velto::OscArgs)

namespace {

using velto::test::argText;
using velto::test::argValue;

// The bytes a text goes out as: the low 8 bits of each UTF-16 unit.
QByteArray wireText(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF));
    return out;
}

// Ends the program when the message cannot be built, so callers can use the result without
// checking it.
OscMessage built(const QString& address, const OscArgs& args)
{
    auto result = OscMessage::build(address, args);
    if (!result.ok())
        qFatal("cannot build %s: %s", qPrintable(address), qPrintable(result.error()));
    return result.value();
}

// The same message built by liblo from the same values; null when liblo
// cannot make it (it has no empty blob).
lo_message loMessageOf(const OscArgs& args)
{
    // Looks for an empty blob before anything is allocated, so the early return has nothing to
    // free. In the other case the caller owns the message.
    for (const OscArg& a : args) {
        if (a.isBlob() && a.toBlob().isEmpty())
            return nullptr;
    }
    lo_message m = lo_message_new();
    for (const OscArg& a : args) {
        switch (a.kind()) {
        // Keeps the low 32 bits and reads them as signed: 0xCBF43926 becomes -873187034 and 2^33
        // becomes 0. Going through unsigned types makes the wrap well defined.
        case OscArg::Kind::integer: lo_message_add_int32(m, qint32(quint32(quint64(a.toInt())))); break;
        case OscArg::Kind::real: lo_message_add_float(m, float(a.toReal())); break;
        case OscArg::Kind::string: lo_message_add_string(m, wireText(a.toString()).constData()); break;
        // The message takes its own copy of the bytes, so the blob is freed right away.
        case OscArg::Kind::blob: {
            lo_blob blob = lo_blob_new(int(a.toBlob().size()), a.toBlob().constData());
            lo_message_add_blob(m, blob);
            lo_blob_free(blob);
            break;
        }
        // A boolean is nothing but its type tag, T or F, and adds no argument bytes.
        case OscArg::Kind::boolean: a.toBool() ? lo_message_add_true(m) : lo_message_add_false(m); break;
        case OscArg::Kind::null: break;
        }
    }
    return m;
}

QByteArray serialise(lo_message m, const QByteArray& path)
{
    size_t size = 0;
    // With a null target liblo allocates the buffer itself and reports its size. It belongs to the
    // caller, and the bytes are copied out before it is freed.
    void* data = lo_message_serialise(m, path.constData(), nullptr, &size);
    QByteArray out(static_cast<const char*>(data), qsizetype(size));
    std::free(data);
    return out;
}

// Checks liblo's view of one message against the values we encoded.
void compareLibloArgs(const char* types, lo_arg** argv, int argc, const OscArgs& expected)
{
    // Comes first because the loop uses the same index for both lists. A failing QCOMPARE leaves
    // only this helper; the caller runs on, with the failure recorded.
    QCOMPARE(argc, int(expected.size()));
    for (int i = 0; i < argc; ++i) {
        const OscArg& want = expected[i];
        QCOMPARE(types[i], want.typeTag());
        switch (types[i]) {
        case 'i': QCOMPARE(argValue<int32_t>(argv[i]), qint32(quint32(quint64(want.toInt())))); break;
        // Compares bit patterns, because QCOMPARE on floats allows a small difference and takes
        // 0.0 and -0.0 as equal.
        case 'f':
            QCOMPARE(std::bit_cast<quint32>(argValue<float>(argv[i])), std::bit_cast<quint32>(float(want.toReal())));
            break;
        case 's': QCOMPARE(QByteArray(argText(argv[i])), wireText(want.toString())); break;
        // For a blob the argument pointer is itself the blob, with its size in front of the data,
        // so it is cast and not read as a value.
        case 'b': {
            auto blob = reinterpret_cast<lo_blob>(argv[i]);
            QCOMPARE(QByteArray(static_cast<const char*>(lo_blob_dataptr(blob)), lo_blob_datasize(blob)),
                     want.toBlob());
            break;
        }
        // T and F carry no data, so the tag compared above was the whole check.
        default: break;
        }
    }
}

// One call of the handler, held in Qt's own types so that it stays valid after liblo has released
// the message.
struct Received {
    QByteArray path;
    QByteArray types;
    OscArgs args;  // as liblo read them, in our terms
};

// liblo's generic handler: records every message it dispatches.
int record(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* user)
{
    Received r{path, types, {}};
    for (int i = 0; i < argc; ++i) {
        switch (types[i]) {
        case 'i': r.args << OscArg(argValue<int32_t>(argv[i])); break;
        // Widening a float to a double is exact, so values such as 0.25 compare equal to what was
        // sent.
        case 'f': r.args << OscArg(argValue<float>(argv[i])); break;
        // Latin-1 maps each byte to the character of the same number, which reverses wireText().
        case 's': r.args << OscArg(QString::fromLatin1(argText(argv[i]))); break;
        case 'b': {
            auto blob = reinterpret_cast<lo_blob>(argv[i]);
            r.args << OscArg(QByteArray(static_cast<const char*>(lo_blob_dataptr(blob)), lo_blob_datasize(blob)));
            break;
        }
        case 'T': r.args << OscArg(true); break;
        case 'F': r.args << OscArg(false); break;
        default: break;
        }
    }
    // The pointer is the one given to lo_server_add_method, so what is registered there has to be
    // a QList<Received>.
    static_cast<QList<Received>*>(user)->append(r);
    // Zero tells liblo that the message has been handled; another value would let it go on looking
    // for a matching method.
    return 0;
}

void ignoreLoError(int, const char*, const char*) {}

} // namespace

// Has no members and no init(): each test makes and frees its own liblo objects, so they do not
// depend on their order.
class TestOscLiblo : public QObject {
    Q_OBJECT

private slots:
    void libloReadsWhatWeSend_data();
    void libloReadsWhatWeSend();
    void weReadWhatLibloWrites_data();
    void weReadWhatLibloWrites();
    void libloTypesWeDoNotRead_data();
    void libloTypesWeDoNotRead();
    void bundlesBothWays();
    void overUdpWithTheSimulator();
};

void TestOscLiblo::libloReadsWhatWeSend_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArgs>("args");

    QTest::newRow("/sync") << "/sync" << OscArgs{};
    QTest::newRow("/ack") << "/ack" << OscArgs{};
    QTest::newRow("/config/reset") << "/config/reset" << OscArgs{};
    // The smallest value is written as a subtraction because 2147483648 does not fit in an int.
    QTest::newRow("int32 extremes") << "/i" << OscArgs{0, 1, -1, 2147483647, -2147483647 - 1};
    // Both values are wider than the 32 bits sent, so only their low halves arrive: -873187034 and
    // 0.
    QTest::newRow("CRC above 2^31") << "/assets/fonts/nor/verify" << OscArgs{qint64(0xCBF43926u), qint64(1) << 33};
    // The values cover a sign on zero, a number so small that a float holds it only as a
    // subnormal, one that has to be rounded, one close to the largest float, and infinity.
    QTest::newRow("reals as float32") << "/send/1/shape/pos/x" << OscArgs{0.5, -0.0, 1e-40, 0.1, 3e38, qInf()};
    // An OSC string ends in at least one NUL and is filled up to a multiple of 4: lengths 0 to 3
    // take 4 bytes, and "abcd" takes 8.
    QTest::newRow("strings of every padding") << "/s" << OscArgs{QString(), QStringLiteral("a"), QStringLiteral("ab"),
                                                                 QStringLiteral("abc"), QStringLiteral("abcd")};
    QTest::newRow("Latin-1 text") << "/input/1/label" << OscArgs{QStringLiteral("\u00e9t\u00e9 \u00ff")};
    QTest::newRow("booleans") << "/mixer/enable" << OscArgs{true, false};
    // Address, type tags and blob size take 4 bytes each and the blob takes 1, which makes 13. The
    // test adds 3 zeros to reach 16.
    QTest::newRow("trailing blob 1 byte") << "/b" << OscArgs{QByteArray("\x01", 1)};
    QTest::newRow("trailing blob 4 bytes") << "/b" << OscArgs{QByteArray("\1\2\3\4", 4)};
    // liblo cannot build this one, so the byte comparison is left out and only the reading is
    // checked.
    QTest::newRow("empty blob") << "/b" << OscArgs{QByteArray()};
    // 895 leaves a remainder of 3 when divided by 4, so a single zero is added at the end.
    QTest::newRow("flash write") << "/assets/fonts/nor/write"
                                 << OscArgs{0x800000, -873187034, QByteArray(895, '\x5a')};
    // The first blob is padded in our own bytes too, since the 9 behind it has to start on a
    // multiple of 4. Only the last blob goes without.
    QTest::newRow("blob in the middle") << "/b" << OscArgs{QByteArray("\1\2\3", 3), 9, QByteArray("\4", 1)};
    QTest::newRow("everything") << "/send/2/text/region/1/content"
                                << OscArgs{7, 0.75, QStringLiteral("Hello"), true, false, QByteArray(6, 'x')};
}

void TestOscLiblo::libloReadsWhatWeSend()
{
    QFETCH(QString, address);
    QFETCH(OscArgs, args);
    const QByteArray ours = built(address, args).bytes();

    // Only a trailing blob leaves the message off a multiple of 4.
    QByteArray padded = ours;
    // Confirms that a blob at the end is the only cause of an odd length before making up for it,
    // so padding missing anywhere else is not hidden.
    if (ours.size() % 4 != 0) {
        QVERIFY(!args.isEmpty() && args.last().isBlob());
        padded.append(QByteArray(4 - ours.size() % 4, '\0'));
    }

    // liblo writes the same bytes for the same values.
    if (lo_message reference = loMessageOf(args)) {
        const QByteArray theirs = serialise(reference, address.toUtf8());
        // Freed before the comparison, because a failing QCOMPARE returns at once.
        lo_message_free(reference);
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(theirs.toHex(' '), padded.toHex(' '));
    }

    int result = 0;
    // Gives null on failure and puts the error number in result, which the next line prints.
    lo_message m = lo_message_deserialise(padded.data(), size_t(padded.size()), &result);
    QVERIFY2(m, qPrintable(QStringLiteral("liblo error %1").arg(result)));
    QCOMPARE(QByteArray(lo_get_path(padded.data(), padded.size())), address.toUtf8());
    compareLibloArgs(lo_message_get_types(m), lo_message_get_argv(m), lo_message_get_argc(m), args);
    lo_message_free(m);
}

void TestOscLiblo::weReadWhatLibloWrites_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<OscArgs>("args");

    // Keeps making, serialising and freeing a message in one place, so a row only says which
    // arguments to add.
    auto make = [](const char* path, auto&& add) {
        lo_message m = lo_message_new();
        add(m);
        const QByteArray bytes = serialise(m, path);
        lo_message_free(m);
        return bytes;
    };
    QTest::newRow("no arguments") << "/ack" << make("/ack", [](lo_message) {}) << OscArgs{};
    QTest::newRow("ints") << "/i" << make("/i", [](lo_message m) {
        lo_message_add_int32(m, -2147483647 - 1);
        lo_message_add_int32(m, 42);
    }) << OscArgs{-2147483647 - 1, 42};
    // 0.1f widened to a double is not 0.1, so the expected value takes the same route through
    // float.
    QTest::newRow("float") << "/f" << make("/f", [](lo_message m) { lo_message_add_float(m, 0.1f); })
                           << OscArgs{double(0.1f)};
    // Type d carries all 64 bits, so here 0.1 itself comes back. It is read although our own
    // messages send reals as f.
    QTest::newRow("double") << "/d" << make("/d", [](lo_message m) { lo_message_add_double(m, 0.1); })
                            << OscArgs{0.1};
    // Incoming text is read as UTF-8, unlike the one byte per character that we send. The empty
    // string behind it checks that reading goes on at the right place.
    QTest::newRow("UTF-8 string") << "/s" << make("/s", [](lo_message m) {
        lo_message_add_string(m, "caf\xc3\xa9 \xe2\x82\xac");
        lo_message_add_string(m, "");
    }) << OscArgs{QStringLiteral("caf\u00e9 \u20ac"), QString()};
    QTest::newRow("padded blobs") << "/b" << make("/b", [](lo_message m) {
        // Sizes 1 to 5 need 3, 2, 1, 0 and 3 bytes of padding. Each blob is filled with its own
        // size, so a wrong offset shows up as a wrong value.
        for (int n = 1; n <= 5; ++n) {  // liblo makes no empty blob
            const QByteArray bytes(n, char(n));
            lo_blob blob = lo_blob_new(n, bytes.constData());
            lo_message_add_blob(m, blob);
            lo_blob_free(blob);
        }
    }) << OscArgs{QByteArray(1, 1), QByteArray(2, 2), QByteArray(3, 3), QByteArray(4, 4), QByteArray(5, 5)};
    QTest::newRow("booleans and more") << "/send/1/glitch/enable" << make("/send/1/glitch/enable", [](lo_message m) {
        lo_message_add_true(m);
        lo_message_add_false(m);
        lo_message_add_int32(m, 1);
        lo_message_add_string(m, "x");
    }) << OscArgs{true, false, 1, QStringLiteral("x")};
}

void TestOscLiblo::weReadWhatLibloWrites()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, packet);
    QFETCH(OscArgs, args);
    const auto decoded = decodeOscMessage(packet);
    QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error()));
    QCOMPARE(decoded.value().address(), address);
    QCOMPARE(decoded.value().args(), args);

    // Read in place, every value is the one liblo reads from the same bytes.
    const auto view = OscMessageView::parse(packet);
    // The view keeps no copy of the message, so packet has to stay alive until the loop is done.
    QVERIFY(view.ok());
    int result = 0;
    lo_message m = lo_message_deserialise(packet.data(), size_t(packet.size()), &result);
    QVERIFY(m);
    QCOMPARE(view.value().addressBytes(), QByteArrayView(lo_get_path(packet.data(), packet.size())));
    const char* types = lo_message_get_types(m);
    lo_arg** argv = lo_message_get_argv(m);
    // Has to hold before the loop, which steps through liblo's arrays with an index of its own.
    QCOMPARE(view.value().argCount(), qsizetype(lo_message_get_argc(m)));
    int i = 0;
    for (const OscArgView arg : view.value()) {
        QCOMPARE(arg.tag(), types[i]);
        switch (types[i]) {
        case 'i': QCOMPARE(arg.toInt(), argValue<int32_t>(argv[i])); break;
        // The real is narrowed back to a float and compared by its bits with the four bytes liblo
        // holds, so rounding cannot hide a difference.
        case 'f': QCOMPARE(std::bit_cast<quint32>(float(arg.toReal())), argValue<quint32>(argv[i])); break;
        case 'd': QCOMPARE(std::bit_cast<quint64>(arg.toReal()), argValue<quint64>(argv[i])); break;
        case 's': QCOMPARE(arg.text(), QByteArrayView(argText(argv[i]))); break;
        case 'b': {
            auto blob = reinterpret_cast<lo_blob>(argv[i]);
            QCOMPARE(arg.blob(), QByteArrayView(static_cast<const char*>(lo_blob_dataptr(blob)),
                                                qsizetype(lo_blob_datasize(blob))));
            break;
        }
        // Only T and F are left among these rows, and their value is the tag itself.
        default: QCOMPARE(arg.toBool(), types[i] == 'T'); break;
        }
        // The owned copy made from the view has to equal the expected argument, which ties both
        // ways of reading together.
        QCOMPARE(arg.toArg(), args[i]);
        ++i;
    }
    // Catches an iteration that ends too early, which the checks inside the loop would not notice.
    QCOMPARE(i, int(args.size()));
    lo_message_free(m);
}

void TestOscLiblo::libloTypesWeDoNotRead_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("error");
    // Puts an integer we can read in front, so the type that is refused stands second.
    auto make = [](auto&& add) {
        lo_message m = lo_message_new();
        lo_message_add_int32(m, 1);
        add(m);
        const QByteArray bytes = serialise(m, "/x");
        lo_message_free(m);
        return bytes;
    };
    QTest::newRow("int64") << make([](lo_message m) { lo_message_add_int64(m, 5); }) << "Unsupported codec typeTag: h";
    QTest::newRow("nil") << make([](lo_message m) { lo_message_add_nil(m); }) << "Unsupported codec typeTag: N";
    QTest::newRow("char") << make([](lo_message m) { lo_message_add_char(m, 'q'); }) << "Unsupported codec typeTag: c";
    QTest::newRow("symbol") << make([](lo_message m) { lo_message_add_symbol(m, "sym"); })
                            << "Unsupported codec typeTag: S";
    QTest::newRow("time tag") << make([](lo_message m) { lo_message_add_timetag(m, LO_TT_IMMEDIATE); })
                              << "Unsupported codec typeTag: t";
    QTest::newRow("infinitum") << make([](lo_message m) { lo_message_add_infinitum(m); })
                               << "Unsupported codec typeTag: I";
}

void TestOscLiblo::libloTypesWeDoNotRead()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, error);
    const auto decoded = decodeOscMessage(packet);
    // The message is refused as a whole; the readable integer in front of the unknown tag does not
    // save it.
    QVERIFY(!decoded.ok());
    QCOMPARE(decoded.error(), error);
}

void TestOscLiblo::bundlesBothWays()
{
    const QList<OscMessage> messages{
        built(QStringLiteral("/send/1/shape/pos/x"), {0.25}),
        built(QStringLiteral("/send/1/input"), {2}),
        built(QStringLiteral("/input/3/label"), {QStringLiteral("Deck")}),
        built(QStringLiteral("/mixer/enable"), {true}),
    };

    // Ours, read by liblo's own bundle walker through a local (Unix) server.
    QTemporaryDir dir;
    const QByteArray socketPath = dir.filePath(QStringLiteral("lo.sock")).toUtf8();
    // Nothing is sent to the socket. The server is needed only for its dispatcher, and the
    // temporary folder gives it a path no other run uses.
    lo_server server = lo_server_new_with_proto(socketPath.constData(), LO_UNIX, ignoreLoError);
    QVERIFY(server);
    QList<Received> seen;
    // A null path and null types match every message, so record() sees them all.
    lo_server_add_method(server, nullptr, nullptr, record, &seen);
    const QList<QByteArray> bundles = packOscBundles(messages);
    QCOMPARE(bundles.size(), 1);
    // A copy, because liblo asks for a writable pointer. The list keeps the bundle as packed for
    // the comparison further down.
    QByteArray bundle = bundles.first();
    // The return value is the number of bytes used, so this also checks that liblo read to the
    // end.
    QCOMPARE(lo_server_dispatch_data(server, bundle.data(), size_t(bundle.size())), int(bundle.size()));
    lo_server_free(server);
    QCOMPARE(seen.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QCOMPARE(seen[i].path, messages[i].address().toUtf8());
        QCOMPARE(seen[i].args, messages[i].args());
    }

    // Encoded straight into the bundle, in a buffer that held a longer one:
    // the same bytes, and liblo reads them the same.
    QByteArray reused(4096, '\xee');
    QList<QByteArray> written;
    // The callback gets a view into the buffer that is being reused, so the bytes are copied
    // before they are kept.
    OscBundleWriter writer(reused, [&written](QByteArrayView b) { written << b.toByteArray(); });
    for (const OscMessage& message : messages)
        QVERIFY(writer.add(message.address(), message.args()).ok());
    // Hands over the bundle still being filled; the comparison is only complete after this.
    writer.finish();
    QCOMPARE(written, bundles);
    const QByteArray secondPath = dir.filePath(QStringLiteral("lo2.sock")).toUtf8();
    server = lo_server_new_with_proto(secondPath.constData(), LO_UNIX, ignoreLoError);
    QVERIFY(server);
    // The list still holds the messages of the first server and would otherwise end up with eight.
    seen.clear();
    lo_server_add_method(server, nullptr, nullptr, record, &seen);
    QCOMPARE(lo_server_dispatch_data(server, written.first().data(), size_t(written.first().size())),
             int(written.first().size()));
    lo_server_free(server);
    QCOMPARE(seen.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        QCOMPARE(seen[i].args, messages[i].args());

    // liblo's, split and read by ours.
    lo_bundle loBundle = lo_bundle_new(LO_TT_IMMEDIATE);
    for (const OscMessage& message : messages) {
        // Not freed in the loop, because the bundle refers to the message until it is serialised.
        // The recursive free below releases both.
        lo_message m = loMessageOf(message.args());
        lo_bundle_add_message(loBundle, message.address().toUtf8().constData(), m);
    }
    size_t size = 0;
    void* data = lo_bundle_serialise(loBundle, nullptr, &size);
    const QByteArray fromLiblo(static_cast<const char*>(data), qsizetype(size));
    std::free(data);
    lo_bundle_free_recursive(loBundle);
    QVERIFY(isOscBundle(fromLiblo));
    // The elements are views into fromLiblo, which has to stay unchanged while they are decoded.
    const QList<QByteArrayView> elements = splitOscBundle(fromLiblo);
    QCOMPARE(elements.size(), messages.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const auto decoded = decodeOscMessage(elements[i]);
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value().address(), messages[i].address());
        QCOMPARE(decoded.value().args(), messages[i].args());
    }
    // liblo's time tag "immediately" is the same 1 we write.
    QCOMPARE(fromLiblo.first(16), bundle.first(16));
}

void TestOscLiblo::overUdpWithTheSimulator()
{
    sim::DeviceSim device;
    QVERIFY(device.start());
    // The last step takes the first datagram that reaches the socket, so nothing else may be sent
    // to it before then.
    device.setEchoSets(false);
    QUdpSocket socket;
    // Port 0 lets the system choose a free port, which localPort() reports when the simulator has
    // to answer.
    QVERIFY(socket.bind(QHostAddress::LocalHost, 0));

    // Ours out: one plain message, a trailing-blob message and a bundle.
    const OscMessage plain = built(QStringLiteral("/send/1/shape/pos/x"), {0.5, 3, QStringLiteral("abcd"), true});
    const OscMessage blob = built(QStringLiteral("/send/1/color/field/cells"), {1, QByteArray("\x10\x20\x30", 3)});
    const QList<OscMessage> queued{built(QStringLiteral("/a"), {1}), built(QStringLiteral("/b"), {2.5})};
    socket.writeDatagram(plain.bytes(), device.address(), device.port());
    socket.writeDatagram(blob.bytes(), device.address(), device.port());
    socket.writeDatagram(packOscBundles(queued).first(), device.address(), device.port());
    // Runs the event loop until the messages are in or the time is up. Two datagrams carry one
    // message each and the bundle carries two, which makes 4.
    QTRY_COMPARE(device.received().size(), 4);

    const auto& got = device.received();
    QCOMPARE(got[0].address, plain.address());
    QCOMPARE(got[0].typeTags, QStringLiteral("fisT"));
    // The reals are floats here because the simulator reports what was on the wire. The outer
    // parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(got[0].args, (QVariantList{0.5f, 3, QStringLiteral("abcd"), true}));
    QCOMPARE(got[0].raw, plain.bytes());
    QCOMPARE(got[1].typeTags, QStringLiteral("ib"));
    QCOMPARE(got[1].args, (QVariantList{1, QByteArray("\x10\x20\x30", 3)}));
    // The blob of 3 bytes arrives without padding, and the simulator still reads it as the three
    // bytes sent.
    QCOMPARE(got[1].raw, blob.bytes());
    QVERIFY(got[2].inBundle && got[3].inBundle);
    QCOMPARE(got[2].address, QStringLiteral("/a"));
    QCOMPARE(got[3].args, QVariantList{2.5f});

    // liblo's in: the simulator sends, we read.
    device.sendTo(QHostAddress::LocalHost, socket.localPort(), QStringLiteral("/input/2/label"),
                  {QStringLiteral("Caf\u00e9"), 7, 0.25f, false, QByteArray("\1\2", 2)});
    // Waits with the event loop running, since the datagram need not have arrived when sendTo
    // returns.
    QTRY_VERIFY(socket.hasPendingDatagrams());
    const QNetworkDatagram datagram = socket.receiveDatagram();
    const auto decoded = decodeOscMessage(datagram.data());
    QVERIFY(decoded.ok());
    QCOMPARE(decoded.value().address(), QStringLiteral("/input/2/label"));
    // 0.25 has an exact float form, so it can be compared with the double directly.
    QCOMPARE(decoded.value().args(),
             (OscArgs{QStringLiteral("Caf\u00e9"), 7, 0.25, false, QByteArray("\1\2", 2)}));
}

QTEST_GUILESS_MAIN(TestOscLiblo)
#include "tst_osc_liblo.moc"

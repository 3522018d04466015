// The OSC wire format byte for byte: messages, bundles, and the decoder's
// answer to broken packets. Every decode runs on a buffer that ends right at
// a protected page, so a read past the end crashes the test.
#include "app/formats/osc_bundle.h"
#include "app/formats/osc_codec.h"
#include "tests/support/osc_arg_text.h"

#include <QStringDecoder>
#include <QtEndian>
#include <QtTest>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

using namespace velto;

// These let QTest::addColumn and QFETCH carry the two types through QVariant. The macro
// specialises a template, so it stands outside any namespace and names the types in full.
Q_DECLARE_METATYPE(velto::OscArgs)
Q_DECLARE_METATYPE(velto::OscError)

namespace {

// `bytes` copied to the very end of a readable page, followed by one
// that cannot be read.
class GuardedBuffer {
public:
    // Rounds the size up to whole pages, adds one more as the guard and puts the bytes flush
    // against it. A 10-byte packet therefore starts 10 bytes before a page boundary, which also
    // hands the decoder data that is not aligned to 4.
    explicit GuardedBuffer(const QByteArray& bytes)
    {
        m_page = static_cast<qsizetype>(sysconf(_SC_PAGESIZE));
        // With 4096-byte pages, 1 byte gives 4096 / 4096 + 1 = 2 pages and 4097 bytes give 3; an
        // empty packet gives 1, the guard alone.
        const qsizetype pages = (bytes.size() + m_page - 1) / m_page + 1;
        m_length = pages * m_page;
        m_base = static_cast<char*>(mmap(nullptr, size_t(m_length), PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        Q_ASSERT(m_base != MAP_FAILED);
        char* guard = m_base + m_length - m_page;
        // mprotect wants a page-aligned address; `guard` is one because the mapping starts on a
        // page and its length is a multiple of the page size.
        mprotect(guard, size_t(m_page), PROT_NONE);
        m_data = guard - bytes.size();
        // For an empty packet m_data is the guard itself, so nothing may be written; a decoder
        // that reads even one byte of it faults.
        if (!bytes.isEmpty())
            std::memcpy(m_data, bytes.constData(), size_t(bytes.size()));
        m_size = bytes.size();
    }
    // Gives back the whole mapping, guard included, so it starts from m_base and not from m_data.
    ~GuardedBuffer() { munmap(m_base, size_t(m_length)); }
    // A copy would own the same mapping and unmap it a second time.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // Borrowed memory: the view, and whatever a parser derives from it without copying, is good
    // only while this object lives.
    QByteArrayView view() const { return QByteArrayView(m_data, m_size); }

private:
    char* m_base = nullptr;
    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_length = 0;
    qsizetype m_page = 0;
};

// The size is given because packets are full of NULs: from the pointer alone QByteArray would stop
// at the first one, and "/t\0\0" would come out as two bytes.
QByteArray raw(const char* text, qsizetype size) { return QByteArray(text, size); }

// The length field in front of a bundle element: 12 becomes 00 00 00 0C.
QByteArray be32(quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    return QByteArray(b, 4);
}

// For messages a test takes for granted. QVERIFY returns from the function without a value, so it
// cannot be used here; a refused message ends the program with its reason instead.
OscMessage built(const QString& address, const OscArgs& args = {})
{
    auto result = OscMessage::build(address, args);
    if (!result.ok())
        qFatal("cannot build %s: %s", qPrintable(address), qPrintable(result.error()));
    return result.value();
}

// A message of exactly `size` encoded bytes (size >= 12): "/x", ",b" and a
// trailing blob, which goes out unpadded.
OscMessage messageOfSize(qsizetype size)
{
    // The 12 bytes are 4 for the address, 4 for the tags and 4 for the blob length, so 688 asks
    // for a blob of 676.
    return built(QStringLiteral("/x"), {OscArg(QByteArray(size - 12, 'z'))});
}

QList<qsizetype> sizesOf(const QList<QByteArray>& list)
{
    QList<qsizetype> out;
    for (const QByteArray& b : list)
        out << b.size();
    return out;
}

} // namespace

// Qt Test calls the private slots in order, and one with a `_data` twin runs once per row of that
// table. Messages come first, bundles after.
class TestOscCodec : public QObject {
    Q_OBJECT

private slots:
    void encodesToTheWire_data();
    void encodesToTheWire();
    void refusesWhatCannotBeEncoded_data();
    void refusesWhatCannotBeEncoded();
    void decodesWhatItEncodes_data();
    void decodesWhatItEncodes();
    void decodesReceivedForms_data();
    void decodesReceivedForms();
    void rejectsMalformedPackets_data();
    void rejectsMalformedPackets();
    void checksUtf8AsTheDecoderDoes_data();
    void checksUtf8AsTheDecoderDoes();
    void viewReadsArgumentsInPlace();
    void everyTruncationFailsInBounds();
    void repeatedAddressesDecodeTheSame();

    void packsBundlesAtTheLimit_data();
    void packsBundlesAtTheLimit();
    void bundleWriterSkipsWhatCannotBeEncoded();
    void bundleBytesAreExact();
    void splitsReceivedBundles_data();
    void splitsReceivedBundles();
    void recognisesBundles_data();
    void recognisesBundles();
};

// The expected bytes are written out by hand, so an error shared by encoder and decoder still
// shows. A string takes its text, at least one NUL and padding to a multiple of 4; the literals
// are broken where one field ends and the next begins.
void TestOscCodec::encodesToTheWire_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<QByteArray>("expected");

    // offset 0: address, 8: type tags
    QTest::newRow("/sync") << "/sync" << OscArgs{} << raw("/sync\0\0\0" ",\0\0\0", 12);
    // a 4-character address still takes a NUL and pads to 8
    QTest::newRow("/ack") << "/ack" << OscArgs{} << raw("/ack\0\0\0\0" ",\0\0\0", 12);
    QTest::newRow("/config/reset") << "/config/reset" << OscArgs{}
                                   << raw("/config/reset\0\0\0" ",\0\0\0", 20);
    // 0: "/t" 4: ",s" 8: "abcd" then four NULs
    QTest::newRow("string of 4 characters") << "/t" << OscArgs{QStringLiteral("abcd")}
                                            << raw("/t\0\0" ",s\0\0" "abcd\0\0\0\0", 16);
    QTest::newRow("empty string") << "/t" << OscArgs{QString()} << raw("/t\0\0" ",s\0\0" "\0\0\0\0", 12);
    // U+00E9 goes out as the single byte 0xE9
    QTest::newRow("e acute") << "/t" << OscArgs{QStringLiteral("\u00e9")}
                             << raw("/t\0\0" ",s\0\0" "\xe9\0\0\0", 12);
    // only the low 8 bits of a UTF-16 unit: U+20AC becomes 0xAC
    QTest::newRow("euro sign keeps its low byte") << "/t" << OscArgs{QStringLiteral("\u20ac")}
                                                  << raw("/t\0\0" ",s\0\0" "\xac\0\0\0", 12);
    // U+0100 has a low byte of 0, where the device stops reading: cut there
    QTest::newRow("text cut at a zero low byte") << "/t" << OscArgs{QStringLiteral("ab\u0100cdef"), 7}
                                                 << raw("/t\0\0" ",si\0" "ab\0\0" "\0\0\0\7", 16);
    // 8: length 3, 12: the bytes, no padding after a trailing blob
    QTest::newRow("trailing blob unpadded") << "/b" << OscArgs{QByteArray("\1\2\3", 3)}
                                            << raw("/b\0\0" ",b\0\0" "\0\0\0\3" "\1\2\3", 15);
    // Just the length 0; unlike an empty string there is no terminator.
    QTest::newRow("empty blob") << "/b" << OscArgs{QByteArray()} << raw("/b\0\0" ",b\0\0" "\0\0\0\0", 12);
    // a blob with arguments after it is padded so they stay aligned
    QTest::newRow("blob before an int") << "/b" << OscArgs{QByteArray("\1", 1), 2}
                                        << raw("/b\0\0" ",bi\0" "\0\0\0\1" "\1\0\0\0" "\0\0\0\2", 20);
    QTest::newRow("int -1") << "/i" << OscArgs{-1} << raw("/i\0\0" ",i\0\0" "\xff\xff\xff\xff", 12);
    // a CRC-32 above 2^31 arrives as its 32-bit pattern
    QTest::newRow("int 0xCBF43926") << "/i" << OscArgs{qint64(0xCBF43926u)}
                                    << raw("/i\0\0" ",i\0\0" "\xcb\xf4\x39\x26", 12);
    // 2^32 + 5 loses its upper half and goes out as 5, not as an error.
    QTest::newRow("int keeps low 32 bits") << "/i" << OscArgs{(qint64(1) << 32) + 5}
                                           << raw("/i\0\0" ",i\0\0" "\0\0\0\5", 12);
    QTest::newRow("real 0.5 as float32") << "/f" << OscArgs{0.5} << raw("/f\0\0" ",f\0\0" "\x3f\0\0\0", 12);
    QTest::newRow("real 60.0 as float32") << "/f" << OscArgs{60.0} << raw("/f\0\0" ",f\0\0" "\x42\x70\0\0", 12);
    // The value is in the tag, so the packet ends after 4 bytes of address and 4 of tags.
    QTest::newRow("true and false take no bytes") << "/tf" << OscArgs{true, false} << raw("/tf\0" ",TF\0", 8);
    // 0: address (16), 16: ",ifsTF" + NUL pads to 8, 24: int, 28: float, 32: "hi"
    QTest::newRow("mixed") << "/send/1/shape/x" << OscArgs{3, 1.0, QStringLiteral("hi"), true, false}
                           << raw("/send/1/shape/x\0" ",ifsTF\0\0" "\0\0\0\3" "\x3f\x80\0\0" "hi\0\0", 36);
}

void TestOscCodec::encodesToTheWire()
{
    QFETCH(QString, address);
    QFETCH(OscArgs, args);
    QFETCH(QByteArray, expected);
    const auto result = OscMessage::build(address, args);
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error()));
    QCOMPARE(result.value().bytes().toHex(' '), expected.toHex(' '));
    QCOMPARE(result.value().address(), address);
    // The message keeps the arguments as given, not as sent: in the euro row the bytes hold 0xAC
    // while args() must still equal the original text.
    QCOMPARE(result.value().args(), args);

    // Into a reused buffer holding something longer, the same bytes.
    QByteArray reused(2048, '\xee');
    const auto encoded = encodeOscMessage(address, args, reused);
    QVERIFY(encoded.ok());
    // The returned length and the buffer's new size agree, so none of the 2048 old bytes may be
    // left after the message.
    QCOMPARE(encoded.value(), expected.size());
    QCOMPARE(reused.toHex(' '), expected.toHex(' '));
}

// An address has to start with '/' and hold none of the reserved characters tried below. The rule
// applies to what would go on the wire, so a character is judged by its low byte.
void TestOscCodec::refusesWhatCannotBeEncoded_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<OscError>("reason");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty address") << "" << OscArgs{} << OscError::invalidAddress << "Invalid address: ";
    QTest::newRow("no leading slash") << "send/1/x" << OscArgs{} << OscError::invalidAddress
                                      << "Invalid address: send/1/x";
    for (const char* bad : {"/a#b", "/a*", "/a,b", "/what?"})
        QTest::newRow(bad) << QString::fromLatin1(bad) << OscArgs{} << OscError::invalidAddress
                           << QStringLiteral("Invalid address: ") + QString::fromLatin1(bad);
    // U+0123 would go out as '#'
    QTest::newRow("character whose low byte is #") << QStringLiteral("/a\u0123") << OscArgs{}
                                                   << OscError::invalidAddress
                                                   << QStringLiteral("Invalid address: /a\u0123");
    // On the wire this NUL would end the address early and leave "/a".
    QTest::newRow("NUL inside the address") << QStringLiteral("/a\u0000b") << OscArgs{}
                                            << OscError::invalidAddress
                                            << QStringLiteral("Invalid address: /a\u0000b");
    // Address and first argument are fine; the default-constructed second one has no wire form.
    QTest::newRow("no value") << "/x" << OscArgs{1, OscArg()} << OscError::unsupportedType
                              << "Unsupported codec type: Null";
}

void TestOscCodec::refusesWhatCannotBeEncoded()
{
    QFETCH(QString, address);
    QFETCH(OscArgs, args);
    QFETCH(OscError, reason);
    QFETCH(QString, message);
    const auto result = OscMessage::build(address, args);
    QVERIFY(!result.ok());
    QCOMPARE(result.reason(), reason);
    QCOMPARE(result.error(), message);
}

// Text here stays within ASCII: the encoder writes one byte per character while the decoder reads
// UTF-8, so an é would be sent as E9 and refused on the way back.
void TestOscCodec::decodesWhatItEncodes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArgs>("args");

    QTest::newRow("no arguments") << "/sync" << OscArgs{};
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, and its
    // negation would have a wider type.
    QTest::newRow("ints") << "/i" << OscArgs{0, -1, 2147483647, -2147483647 - 1};
    // A real is narrowed to float32 when sent, so only values that survive that can compare equal;
    // 1e-30f is already rounded and the last is the largest finite float32.
    QTest::newRow("reals exact in float32") << "/f" << OscArgs{0.5, -1.25, 1e-30f, 3.4028234663852886e38};
    QTest::newRow("strings") << "/s" << OscArgs{QString(), QStringLiteral("a"), QStringLiteral("abcd"),
                                                QStringLiteral("abcde")};
    QTest::newRow("blobs of every padding") << "/b"
                                            << OscArgs{QByteArray(), QByteArray("\1", 1), QByteArray("\1\2", 2),
                                                       QByteArray("\1\2\3", 3), QByteArray("\1\2\3\4", 4)};
    // The zero byte inside shows that a blob ends by its length, not at a NUL.
    QTest::newRow("trailing odd blob") << "/b" << OscArgs{7, QByteArray("\xff\0\xff", 3)};
    QTest::newRow("booleans") << "/tf" << OscArgs{true, false, true};
    QTest::newRow("everything") << "/send/3/text/region/2/content"
                                << OscArgs{1, 0.25, QStringLiteral("Hello"), QByteArray(5, 'q'), false, 9};
}

void TestOscCodec::decodesWhatItEncodes()
{
    QFETCH(QString, address);
    QFETCH(OscArgs, args);
    const OscMessage message = built(address, args);
    const GuardedBuffer buffer(message.bytes());
    const auto decoded = decodeOscMessage(buffer.view());
    QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error()));
    QCOMPARE(decoded.value().address(), address);
    QCOMPARE(decoded.value().args(), args);
    // A decoded message carries no encoding of its own, in contrast to a built one.
    QVERIFY(decoded.value().bytes().isEmpty());
}

void TestOscCodec::decodesReceivedForms_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("address");
    QTest::addColumn<OscArgs>("args");

    // 8: 'd' is read as a real; 0x3FF0000000000001 is not representable in float32
    QTest::newRow("double") << raw("/d\0\0" ",d\0\0" "\x3f\xf0\0\0\0\0\0\1", 16) << "/d"
                            << OscArgs{std::nextafter(1.0, 2.0)};
    // strings come in as UTF-8: C3 A9 is U+00E9
    QTest::newRow("UTF-8 string") << raw("/s\0\0" ",s\0\0" "\xc3\xa9\0\0", 12) << "/s"
                                  << OscArgs{QStringLiteral("\u00e9")};
    QTest::newRow("UTF-8 address") << raw("/\xc3\xa9\0" ",\0\0\0", 8) << QStringLiteral("/\u00e9") << OscArgs{};
    // a byte order mark is a character like any other
    QTest::newRow("BOM kept") << raw("/s\0\0" ",s\0\0" "\xef\xbb\xbfx\0\0\0\0", 16) << "/s"
                              << OscArgs{QStringLiteral("\ufeffx")};
    // padded blob per OSC 1.0, then an int at the next multiple of 4
    QTest::newRow("padded blob then int") << raw("/b\0\0" ",bi\0" "\0\0\0\1" "\x7f\0\0\0" "\0\0\0\x2a", 20)
                                          << "/b" << OscArgs{QByteArray("\x7f", 1), 42};
    // After the last tag is satisfied the rest is not looked at, so 4 extra bytes do not spoil the
    // message.
    QTest::newRow("trailing bytes ignored") << raw("/i\0\0" ",i\0\0" "\0\0\0\1" "junk", 16) << "/i" << OscArgs{1};
    // the padding after the tags may be missing when no argument follows
    QTest::newRow("tags not padded") << raw("/x\0\0" ",T\0", 7) << "/x" << OscArgs{true};
}

void TestOscCodec::decodesReceivedForms()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, address);
    QFETCH(OscArgs, args);
    const GuardedBuffer buffer(packet);
    const auto decoded = decodeOscMessage(buffer.view());
    QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error()));
    QCOMPARE(decoded.value().address(), address);
    QCOMPARE(decoded.value().args(), args);
}

// Offsets in the messages count from the start of the packet: "/ab" and its NUL take 4 bytes, the
// tags 4 more, so the first argument sits at 8.
void TestOscCodec::rejectsMalformedPackets_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<OscError>("reason");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty packet") << QByteArray() << OscError::unterminatedString << "Unterminated address string";
    QTest::newRow("address without NUL") << raw("/abc", 4) << OscError::unterminatedString
                                         << "Unterminated address string";
    QTest::newRow("empty address") << raw("\0\0\0\0" ",\0\0\0", 8) << OscError::invalidAddress << "Invalid address: ";
    // A bundle header takes 16 bytes. These 12 do not qualify and are read as a message, whose
    // address lacks the slash.
    QTest::newRow("short #bundle is a message") << raw("#bundle\0" "\0\0\0\1", 12) << OscError::invalidAddress
                                                << "Invalid address: #bundle";
    QTest::newRow("address with *") << raw("/a*b\0\0\0\0" ",\0\0\0", 12) << OscError::invalidAddress
                                    << "Invalid address: /a*b";
    QTest::newRow("address with ?") << raw("/a?\0" ",\0\0\0", 8) << OscError::invalidAddress
                                    << "Invalid address: /a?";
    QTest::newRow("address without slash") << raw("ab\0\0" ",\0\0\0", 8) << OscError::invalidAddress
                                           << "Invalid address: ab";
    QTest::newRow("malformed UTF-8 address") << raw("/\xff\0\0" ",\0\0\0", 8) << OscError::malformedUtf8
                                             << "Malformed UTF-8 in address";
    // 0: address, then nothing
    QTest::newRow("no type tags at all") << raw("/ab\0", 4) << OscError::missingTypeTags << "Missing type tag string";
    // 4: tags without the leading ','
    QTest::newRow("tags without comma") << raw("/ab\0" "ii\0\0" "\0\0\0\1\0\0\0\2", 16) << OscError::missingTypeTags
                                        << "Missing type tag string";
    // 4: ",ii" and no NUL before the end
    QTest::newRow("tags without NUL") << raw("/ab\0" ",iii", 8) << OscError::unterminatedString
                                      << "Unterminated type tag string at offset 4";
    // 8: only 2 of the int's 4 bytes
    QTest::newRow("int past the end") << raw("/ab\0" ",i\0\0" "\0\1", 10) << OscError::truncatedArgument
                                      << "Argument 'i' at offset 8 needs 4 bytes, message has 10";
    QTest::newRow("second int missing") << raw("/ab\0" ",ii\0" "\0\0\0\1", 12) << OscError::truncatedArgument
                                        << "Argument 'i' at offset 12 needs 4 bytes, message has 12";
    QTest::newRow("float missing") << raw("/ab\0" ",f\0\0", 8) << OscError::truncatedArgument
                                   << "Argument 'f' at offset 8 needs 4 bytes, message has 8";
    // 8: 4 of the double's 8 bytes
    QTest::newRow("double half there") << raw("/ab\0" ",d\0\0" "\x3f\xf0\0\0", 12) << OscError::truncatedArgument
                                       << "Argument 'd' at offset 8 needs 8 bytes, message has 12";
    // the tags' padding runs past the end: the first argument starts beyond it
    QTest::newRow("tag padding past the end") << raw("/ab\0" ",i\0", 7) << OscError::truncatedArgument
                                              << "Argument 'i' at offset 8 needs 4 bytes, message has 7";
    // 8: "abcd" and the end, no NUL
    QTest::newRow("string without NUL") << raw("/ab\0" ",s\0\0" "abcd", 12) << OscError::unterminatedString
                                        << "Unterminated string at offset 8";
    QTest::newRow("string missing") << raw("/ab\0" ",s\0\0", 8) << OscError::unterminatedString
                                    << "Unterminated string at offset 8";
    // C3 asks for a continuation byte from 80 to BF and gets 28.
    QTest::newRow("malformed UTF-8 string") << raw("/ab\0" ",s\0\0" "\xc3\x28\0\0", 12) << OscError::malformedUtf8
                                            << "Malformed UTF-8 in string at offset 8";
    // C0 AF spells '/' in two bytes where one would do, which UTF-8 forbids.
    QTest::newRow("overlong UTF-8") << raw("/ab\0" ",s\0\0" "\xc0\xaf\0\0", 12) << OscError::malformedUtf8
                                    << "Malformed UTF-8 in string at offset 8";
    // ED A0 80 would be U+D800, half of a UTF-16 pair and not a character.
    QTest::newRow("UTF-8 surrogate") << raw("/ab\0" ",s\0\0" "\xed\xa0\x80\0", 12) << OscError::malformedUtf8
                                     << "Malformed UTF-8 in string at offset 8";
    // 8: a length of -1
    QTest::newRow("negative blob length") << raw("/ab\0" ",b\0\0" "\xff\xff\xff\xff", 12)
                                          << OscError::negativeBlobSize << "Blob size -1 at offset 8 is negative";
    // 8: length 8, 12: only 4 bytes follow
    QTest::newRow("blob past the end") << raw("/ab\0" ",b\0\0" "\0\0\0\x08" "abcd", 16) << OscError::blobPastEnd
                                       << "Blob of 8 bytes at offset 8 runs past the end (message has 16 bytes)";
    // 8: a length near 2^31 must not wrap any sum
    QTest::newRow("huge blob length") << raw("/ab\0" ",b\0\0" "\x7f\xff\xff\xff", 12) << OscError::blobPastEnd
                                      << "Blob of 2147483647 bytes at offset 8 runs past the end (message has 12 bytes)";
    // 8: half a length field
    QTest::newRow("blob length cut") << raw("/ab\0" ",b\0\0" "\0\0", 10) << OscError::truncatedArgument
                                     << "Argument 'b' at offset 8 needs 4 bytes, message has 10";
    // All 8 bytes of the value are present, so it is the tag that is refused.
    QTest::newRow("int64 tag") << raw("/ab\0" ",h\0\0" "\0\0\0\0\0\0\0\1", 16) << OscError::unsupportedTypeTag
                               << "Unsupported codec typeTag: h";
    QTest::newRow("nil tag") << raw("/ab\0" ",N\0\0", 8) << OscError::unsupportedTypeTag
                             << "Unsupported codec typeTag: N";
    QTest::newRow("array tag") << raw("/ab\0" ",[i]" "\0\0\0\0" "\0\0\0\1", 16) << OscError::unsupportedTypeTag
                               << "Unsupported codec typeTag: [";
    // A tag that cannot be printed is shown as an escape in the message, here the four characters
    // \x07.
    QTest::newRow("control byte as tag") << raw("/ab\0" ",\x07\0\0", 8) << OscError::unsupportedTypeTag
                                         << "Unsupported codec typeTag: \\x07";
}

void TestOscCodec::rejectsMalformedPackets()
{
    QFETCH(QByteArray, packet);
    QFETCH(OscError, reason);
    QFETCH(QString, message);
    const GuardedBuffer buffer(packet);
    const auto decoded = decodeOscMessage(buffer.view());
    QVERIFY(!decoded.ok());
    QCOMPARE(decoded.error(), message);
    QCOMPARE(decoded.reason(), reason);
    // The view the link reads in place refuses it alike.
    const auto view = OscMessageView::parse(buffer.view());
    QVERIFY(!view.ok());
    QCOMPARE(view.error(), message);
    QCOMPARE(view.reason(), reason);
}

// No row states a verdict, since the test takes it from Qt's decoder. Several come in pairs on
// either side of a limit, as C1 BF and C2 80 do.
void TestOscCodec::checksUtf8AsTheDecoderDoes_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("ASCII past 16 bytes") << QByteArray("abcdefghijklmnopqrstuvwxyz");
    QTest::newRow("two bytes") << QByteArray("\xc3\xa9");
    // U+0080, the lowest character that needs two bytes.
    QTest::newRow("lowest two-byte lead C2") << QByteArray("\xc2\x80");
    // Would be U+007F, which fits in one byte.
    QTest::newRow("overlong C1") << QByteArray("\xc1\xbf");
    QTest::newRow("three bytes") << QByteArray("\xe2\x82\xac");
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\x80");
    // U+0800, the lowest that needs three bytes.
    QTest::newRow("lowest three bytes E0 A0") << QByteArray("\xe0\xa0\x80");
    QTest::newRow("last before surrogates") << QByteArray("\xed\x9f\xbf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
    QTest::newRow("first after surrogates") << QByteArray("\xee\x80\x80");
    QTest::newRow("noncharacter FFFE") << QByteArray("\xef\xbf\xbe");
    QTest::newRow("noncharacter FDD0") << QByteArray("\xef\xb7\x90");
    QTest::newRow("BOM") << QByteArray("\xef\xbb\xbf");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80");
    // Would be U+FFFF, which three bytes can hold.
    QTest::newRow("overlong four bytes") << QByteArray("\xf0\x8f\xbf\xbf");
    QTest::newRow("U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf");
    // Would be U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
    QTest::newRow("lead F5") << QByteArray("\xf5\x80\x80\x80");
    QTest::newRow("lone continuation") << QByteArray("a\x80");
    QTest::newRow("cut two bytes") << QByteArray("ab\xc3");
    // In the packet a NUL follows, so the missing fourth byte is read as 00, not as the end of the
    // buffer.
    QTest::newRow("cut four bytes") << QByteArray("\xf0\x9f\x98");
    QTest::newRow("bad second of three") << QByteArray("\xe2\x28\xac");
    QTest::newRow("bad third of three") << QByteArray("\xe2\x82\x28");
    QTest::newRow("bad fourth of four") << QByteArray("\xf0\x9f\x98\x28");
    QTest::newRow("FF") << QByteArray("\xff");
    // The bad pair starts at byte 16, just after what a check that takes ASCII in blocks of 16
    // would skip at once.
    QTest::newRow("bad after 16 ASCII") << QByteArray("0123456789abcdef\xc3\x28");
    QTest::newRow("good after 16 ASCII") << QByteArray("0123456789abcdef\xc3\xa9tail");
}

void TestOscCodec::checksUtf8AsTheDecoderDoes()
{
    // The view checks strings without decoding them; what it accepts must
    // be exactly what the strict decoder takes without an error.
    QFETCH(QByteArray, text);
    // Stateless makes a sequence cut off at the end an error instead of something held back for
    // the next call. ConvertInitialBom keeps a leading EF BB BF as U+FEFF, where the default would
    // drop it.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode returns a lazy object and the work happens on conversion to QString. With `auto` here
    // hasError would be asked before anything had been decoded.
    const QString expected = strict.decode(text);
    const bool valid = !strict.hasError();

    QByteArray packet = QByteArray("/s\0\0,s\0\0", 8) + text;
    // Adds 1 to 4 NULs, never 0: 26 bytes of text get 2, and a text of 4 bytes gets 4, so there is
    // always a terminator.
    packet += QByteArray(4 - text.size() % 4, '\0');
    const GuardedBuffer buffer(packet);
    const auto view = OscMessageView::parse(buffer.view());
    QCOMPARE(view.ok(), valid);
    if (valid) {
        QCOMPARE((*view.value().begin()).text(), QByteArrayView(text));
        QCOMPARE((*view.value().begin()).toArg(), OscArg(expected));
    } else {
        QCOMPARE(view.reason(), OscError::malformedUtf8);
    }

    // The same bytes as an address.
    QByteArray address = "/" + text;
    // The slash counts in the padding too, so a 3-byte text gets 4 NULs here after 1 above.
    address += QByteArray(4 - address.size() % 4, '\0');
    const GuardedBuffer addressed(address + QByteArray(",\0\0\0", 4));
    const auto asAddress = OscMessageView::parse(addressed.view());
    // None of the rows contains a character that addresses forbid, so the encoding alone decides.
    QCOMPARE(asAddress.ok(), valid);
    if (valid)
        QCOMPARE(asAddress.value().address(), u'/' + expected);
}

void TestOscCodec::viewReadsArgumentsInPlace()
{
    // Every kind, a padded blob in the middle and an unpadded one at the
    // end, on a buffer that ends at a protected page.
    const OscArgs args{-7, 0.5, QStringLiteral("abcde"), true, QByteArray("\1\2\3", 3), false,
                       QStringLiteral("xyz"), QByteArray("xy", 2)};
    // The packet is 66 bytes long, as the last blob has no padding, so its end is not on a
    // multiple of 4.
    const OscMessage message = built(QStringLiteral("/send/1/shape/pos/x"), args);
    const GuardedBuffer buffer(message.bytes());
    const auto parsed = OscMessageView::parse(buffer.view());
    QVERIFY(parsed.ok());
    const OscMessageView& view = parsed.value();
    QCOMPARE(view.addressBytes(), QByteArrayView("/send/1/shape/pos/x"));
    QCOMPARE(view.argCount(), args.size());
    const char* begin = buffer.view().data();
    const char* end = begin + buffer.view().size();
    qsizetype i = 0;
    for (const OscArgView arg : view) {
        QCOMPARE(arg.toArg(), args[i]);
        QCOMPARE(arg.kind(), args[i].kind());
        // Strings and blobs are views into the datagram, not copies.
        const QByteArrayView bytes = arg.kind() == OscArg::Kind::string ? arg.text() : arg.blob();
        if (!bytes.isEmpty())
            QVERIFY(bytes.data() >= begin && bytes.data() + bytes.size() <= end);
        ++i;
    }
    // Without this count a loop that ended early would pass.
    QCOMPARE(i, args.size());
    QCOMPARE((*view.begin()).toInt(), -7);
    // An int argument can be read as a real as well.
    QCOMPARE((*view.begin()).toReal(), -7.0);
    QCOMPARE(view.args(), args);
}

void TestOscCodec::everyTruncationFailsInBounds()
{
    // A message with every kind of argument, cut at every length: each prefix
    // either fails cleanly or decodes, and none reads past its end.
    const OscMessage full = built(QStringLiteral("/send/1/shape/pos/x"),
        {1, 0.5, QStringLiteral("abcde"), true, QByteArray("\1\2\3\4\5", 5), false, -7, QByteArray("xy", 2)});
    for (qsizetype n = 0; n < full.bytes().size(); ++n) {
        // A new buffer per length, so that the guard page sits at each cut.
        const GuardedBuffer buffer(full.bytes().first(n));
        const auto decoded = decodeOscMessage(buffer.view());
        // None may decode, because the last argument is a blob with data: one byte short, at 69 of
        // 70, its length still says 2 and one byte follows.
        QVERIFY2(!decoded.ok(), qPrintable(QStringLiteral("prefix of %1 bytes decoded").arg(n)));
    }
    const GuardedBuffer whole(full.bytes());
    QVERIFY(decodeOscMessage(whole.view()).ok());
}

void TestOscCodec::repeatedAddressesDecodeTheSame()
{
    // Addresses that come back often are handed out from a small table; many
    // distinct ones, some long, some not ASCII, must each still read back.
    QStringList addresses;
    // `%2` is i itself, so the 2000 addresses all differ while sharing three prefixes.
    for (int i = 0; i < 2000; ++i)
        addresses << QStringLiteral("/send/%1/shape/pos/%2").arg(i % 3 + 1).arg(i);
    addresses << QStringLiteral("/") + QString(300, u'x') << QStringLiteral("/caf\u00e9") << QStringLiteral("/a");
    // The second round asks for each address again after all the others have gone through, so a
    // table entry reused for another address would show.
    for (int round = 0; round < 2; ++round) {
        for (const QString& address : addresses) {
            // A non-ASCII address comes in as UTF-8, as the device sends it.
            const QByteArray path = address.toUtf8();
            // Put together by hand because the encoder would send é as the single byte E9, which
            // is not UTF-8. The payload is the tag string ",i" and the int 1.
            const QByteArray bytes = path + QByteArray(4 - path.size() % 4, '\0') + QByteArray(",i\0\0\0\0\0\1", 8);
            const auto decoded = decodeOscMessage(bytes);
            QVERIFY(decoded.ok());
            QCOMPARE(decoded.value().address(), address);
        }
    }
}

void TestOscCodec::packsBundlesAtTheLimit_data()
{
    QTest::addColumn<QList<qsizetype>>("messageSizes");
    QTest::addColumn<QList<qsizetype>>("bundleSizes");

    // elements are the message plus its 4-byte length; the header is 16
    QTest::newRow("nothing to pack") << QList<qsizetype>{} << QList<qsizetype>{};
    QTest::newRow("one message is still a bundle") << QList<qsizetype>{40} << QList<qsizetype>{60};
    // 16 + 692 + 692 = 1400, so the limit itself is allowed.
    QTest::newRow("exactly 1400 fits") << QList<qsizetype>{688, 688} << QList<qsizetype>{1400};
    // 16 + 692 + 693 = 1401, so the second message moves on: 708 and 709.
    QTest::newRow("1401 splits") << QList<qsizetype>{688, 689} << QList<qsizetype>{708, 709};
    QTest::newRow("13 of 100 bytes fill one bundle") << QList<qsizetype>(13, 100) << QList<qsizetype>{1368};
    // Thirteen take 16 + 13 × 104 = 1368, and one more would make 1472.
    QTest::newRow("the 14th starts a new bundle") << QList<qsizetype>(14, 100) << QList<qsizetype>{1368, 120};
    QTest::newRow("27 of 100") << QList<qsizetype>(27, 100) << QList<qsizetype>{1368, 1368, 120};
    // A message too long for the limit is neither dropped nor cut. It gets a bundle of 1520 bytes,
    // and the messages around it are not added to it.
    QTest::newRow("oversize travels alone") << QList<qsizetype>{100, 1500, 100}
                                            << QList<qsizetype>{120, 1520, 120};
    QTest::newRow("oversize first") << QList<qsizetype>{1500, 100} << QList<qsizetype>{1520, 120};
    // 16 + 4 + 1380 = 1400: it fills a bundle alone but cannot join the 100-byte message before
    // it.
    QTest::newRow("1384-byte element fits alone") << QList<qsizetype>{100, 1380} << QList<qsizetype>{120, 1400};
}

void TestOscCodec::packsBundlesAtTheLimit()
{
    QFETCH(QList<qsizetype>, messageSizes);
    QFETCH(QList<qsizetype>, bundleSizes);
    QList<OscMessage> messages;
    for (qsizetype size : messageSizes)
        messages << messageOfSize(size);
    const QList<QByteArray> bundles = packOscBundles(messages);
    QCOMPARE(sizesOf(bundles), bundleSizes);

    // The messages come back out in order, each exactly as packed.
    QList<QByteArray> unpacked;
    for (const QByteArray& bundle : bundles)
        for (QByteArrayView element : splitOscBundle(bundle))
            unpacked << element.toByteArray();
    QCOMPARE(unpacked.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        QCOMPARE(unpacked[i], messages[i].bytes());

    // Encoded straight into the bundles, in a buffer that held more: the
    // same bundles, split at the same places.
    QByteArray reused(4096, '\xee');
    QList<QByteArray> written;
    // The bundle is a view, so the callback copies it; the buffer behind it is filled again for
    // the next one.
    OscBundleWriter writer(reused, [&written](QByteArrayView bundle) { written << bundle.toByteArray(); });
    for (const OscMessage& message : messages)
        QVERIFY(writer.add(message.address(), message.args()).ok());
    // Hands on the bundle still being filled. With no messages at all there is none, as the first
    // row expects.
    writer.finish();
    QCOMPARE(sizesOf(written), bundleSizes);
    QCOMPARE(written, bundles);
}

void TestOscCodec::bundleWriterSkipsWhatCannotBeEncoded()
{
    // A refused message leaves nothing behind; the next one follows the
    // last good one directly.
    const OscMessage a = built(QStringLiteral("/a"), {1});
    const OscMessage b = built(QStringLiteral("/bb"), {true});
    QByteArray buffer;
    QList<QByteArray> written;
    OscBundleWriter writer(buffer, [&written](QByteArrayView bundle) { written << bundle.toByteArray(); });
    QVERIFY(writer.add(a.address(), a.args()).ok());
    const auto refused = writer.add(QStringLiteral("/bad#"), {QString(200, u'x')});
    QVERIFY(!refused.ok());
    QCOMPARE(refused.reason(), OscError::invalidAddress);
    // The address and the int are encodable and the second argument is not, so whatever was
    // already written has to be taken back.
    QCOMPARE(writer.add(QStringLiteral("/x"), {1, OscArg()}).reason(), OscError::unsupportedType);
    QVERIFY(writer.add(b.address(), b.args()).ok());
    writer.finish();
    QCOMPARE(written, packOscBundles({a, b}));
    // Nothing added: nothing handed on.
    writer.finish();
    // finish() starts over after handing on a bundle, so the second call adds nothing.
    QCOMPARE(written.size(), 1);
}

void TestOscCodec::bundleBytesAreExact()
{
    // 12 bytes: 4 of address, 4 of tags, 4 for the int. The true in `b` needs no bytes, which
    // leaves it at 8.
    const OscMessage a = built(QStringLiteral("/a"), {1});
    const OscMessage b = built(QStringLiteral("/bb"), {true});
    const QList<QByteArray> bundles = packOscBundles({a, b});
    QCOMPARE(bundles.size(), 1);
    // 0: "#bundle\0", 8: time tag 1, 16: size 12, 20: "/a", 32: size 8, 36: "/bb"
    const QByteArray expected = raw("#bundle\0" "\0\0\0\0\0\0\0\1", 16) + be32(12) + a.bytes() + be32(8) + b.bytes();
    // 16 + 4 + 12 + 4 + 8 = 44 bytes in all; time tag 1 is OSC's "immediately".
    QCOMPARE(bundles.first().toHex(' '), expected.toHex(' '));
}

// Walking a bundle stops at the first size that cannot be right and keeps what came before it, so
// the rows that end the walk start with a valid message.
void TestOscCodec::splitsReceivedBundles_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QList<QByteArray>>("elements");

    const QByteArray header = raw("#bundle\0" "\0\0\0\0\0\0\0\1", 16);
    const QByteArray m1 = built(QStringLiteral("/one"), {1}).bytes();
    const QByteArray m2 = built(QStringLiteral("/two"), {2}).bytes();
    const QByteArray odd = built(QStringLiteral("/b"), {QByteArray("\1", 1)}).bytes();  // 13 bytes
    const QByteArray nested = header + be32(quint32(m1.size())) + m1;

    QTest::newRow("two messages") << header + be32(quint32(m1.size())) + m1 + be32(quint32(m2.size())) + m2
                                  << QList<QByteArray>{m1, m2};
    QTest::newRow("header only") << header << QList<QByteArray>{};
    // The next size field starts at 16 + 4 + 13 = 33; the walk adds no padding.
    QTest::newRow("sizes need not be multiples of 4")
        << header + be32(quint32(odd.size())) + odd + be32(quint32(m2.size())) + m2 << QList<QByteArray>{odd, m2};
    // The inner bundle is stepped over as a whole. Were it opened, `m1` would appear twice.
    QTest::newRow("nested bundle skipped")
        << header + be32(quint32(m1.size())) + m1 + be32(quint32(nested.size())) + nested
               + be32(quint32(m2.size())) + m2
        << QList<QByteArray>{m1, m2};
    QTest::newRow("size 0 ends the walk")
        << header + be32(quint32(m1.size())) + m1 + be32(0) + be32(quint32(m2.size())) + m2
        << QList<QByteArray>{m1};
    // Claims 17 bytes where 16 are left.
    QTest::newRow("element past the end ends the walk")
        << header + be32(quint32(m1.size())) + m1 + be32(quint32(m2.size() + 1)) + m2 << QList<QByteArray>{m1};
    // As a signed number this size is -1, and added to an offset it could wrap; it must count as
    // past the end.
    QTest::newRow("size 0xFFFFFFFF ends the walk")
        << header + be32(quint32(m1.size())) + m1 + be32(0xFFFFFFFFu) + m2 << QList<QByteArray>{m1};
    // Three bytes cannot hold a size, and the guard page catches an attempt to read a fourth.
    QTest::newRow("fewer than 4 bytes left") << header + be32(quint32(m1.size())) + m1 + QByteArray("\0\0\1", 3)
                                             << QList<QByteArray>{m1};
    // an element that is broken inside is still handed out; its decode fails
    QTest::newRow("broken element handed on") << header + be32(4) + raw("/ab\0", 4) << QList<QByteArray>{raw("/ab\0", 4)};
}

void TestOscCodec::splitsReceivedBundles()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QList<QByteArray>, elements);
    const GuardedBuffer buffer(datagram);
    QList<QByteArray> got;
    for (QByteArrayView element : splitOscBundle(buffer.view()))
        got << element.toByteArray();
    QCOMPARE(got, elements);
}

// It takes 16 bytes and the full tag with its NUL; the element sizes are not part of the question.
void TestOscCodec::recognisesBundles_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("bundle");
    QTest::newRow("header") << raw("#bundle\0" "\0\0\0\0\0\0\0\1", 16) << true;
    QTest::newRow("15 bytes") << raw("#bundle\0" "\0\0\0\0\0\0\0", 15) << false;
    QTest::newRow("no NUL after the tag") << raw("#bundlex" "\0\0\0\0\0\0\0\1", 16) << false;
    QTest::newRow("a message") << raw("/sync\0\0\0" ",\0\0\0" "\0\0\0\0", 16) << false;
}

void TestOscCodec::recognisesBundles()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, bundle);
    const GuardedBuffer buffer(datagram);
    QCOMPARE(isOscBundle(buffer.view()), bundle);
}

// Builds a main with a QCoreApplication and no GUI. The moc output is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOscCodec)
#include "tst_osc_codec.moc"

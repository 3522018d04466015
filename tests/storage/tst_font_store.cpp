// The "VETF" font store: the images that append and rebuild make, byte for
// byte, and the store read from and written to the simulator's flash,
// including every store the reader refuses and a lossy link.
#include "app/link/osc_registry.h"
#include "app/formats/flash_map.h"
#include "app/storage/font_store.h"
#include "tests/support/flash_link.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

using namespace std::chrono_literals;
using namespace velto;
using velto::test::FlashLink;

namespace {

// Reads through a raw pointer with no bounds check, so the caller must know that four bytes exist
// at `at`. The offset need not be aligned, since qFromLittleEndian takes an unaligned address.
quint32 u32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 u16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// A header: magic, version, count, reserved, total.
QByteArray header(quint16 count, quint32 total, const QByteArray& reserved = QByteArray(4, '\0'),
                  const QByteArray& magic = "VETF", quint8 version = 1)
{
    // Byte 5 stays zero, between the version at 4 and the count at 6. The two replace calls cut
    // out four bytes, so magic and reserved must be four bytes long; any other length would move
    // the fields after them.
    QByteArray h(16, '\0');
    h.replace(0, 4, magic);
    h[4] = char(version);
    qToLittleEndian<quint16>(count, h.data() + 6);
    h.replace(8, 4, reserved);
    qToLittleEndian<quint32>(total, h.data() + 12);
    return h;
}

QByteArray entry(const QByteArray& family, const QByteArray& variant, quint32 offset, quint32 length)
{
    // Forty bytes: family at 0, variant at 16, offset at 32, length at 36. The names overwrite
    // zeros and are not cut, so a name over 16 bytes would run into the next field.
    QByteArray e(40, '\0');
    e.replace(0, family.size(), family);
    e.replace(16, variant.size(), variant);
    qToLittleEndian<quint32>(offset, e.data() + 32);
    qToLittleEndian<quint32>(length, e.data() + 36);
    return e;
}

// One repeated byte per font is enough here: a font copied from the wrong offset shows up as its
// neighbour's letter.
QByteArray font(int size, char fill)
{
    return QByteArray(size, fill);
}

// A store of fonts laid out as they come, unpadded.
QByteArray storeOf(const QList<QByteArray>& fonts, const QByteArray& reserved = QByteArray(4, '\0'))
{
    // The offsets count from the start of the store, so the first font begins where the directory
    // ends: 56 for one font, 96 for two, 136 for three.
    const int dirEnd = 16 + 40 * int(fonts.size());
    int total = dirEnd;
    for (const QByteArray& f : fonts)
        total += int(f.size());
    QByteArray out = header(quint16(fonts.size()), quint32(total), reserved);
    int at = dirEnd;
    for (int i = 0; i < fonts.size(); ++i) {
        // With fonts of 5, 6 and 7 bytes the offsets are 136, 141 and 147 and the total 154;
        // nothing is rounded up to 4, unlike in the stores that rebuild makes.
        out += entry("Fam" + QByteArray::number(i), "Var" + QByteArray::number(i), quint32(at), quint32(fonts[i].size()));
        at += int(fonts[i].size());
    }
    for (const QByteArray& f : fonts)
        out += f;
    return out;
}

QByteArray fontData(const QByteArray& store, int index)
{
    // Goes by the directory entry instead of a known position, so a comparison with the result
    // checks the entry's offset and length along with the bytes.
    const int at = 16 + 40 * index;
    return store.mid(u32(store, at + 32), u32(store, at + 36));
}

// Why an edit was refused, or nothing when it was not.
using Refusal = std::optional<FontStoreError>;

// Turns a result into a value that QCOMPARE can hold against a table column. The reason is read
// only from a failed result.
template <class T>
Refusal refusalOf(const FontStoreResult<T>& result)
{
    return result.ok() ? Refusal() : Refusal(result.reason());
}

QByteArray unwrap(FontStoreResult<QByteArray> result)
{
    // A refusal becomes a warning and an empty array, so the test log shows the reason beside the
    // comparison that then fails.
    if (!result.ok())
        qWarning("%s", qPrintable(result.error()));
    return result.ok() ? result.takeValue() : QByteArray();
}

} // namespace

// Lets test table columns hold a Refusal. The macro specialises a Qt template and has to stand at
// global scope, which is why the unnamed namespace is closed first.
Q_DECLARE_METATYPE(Refusal)

class FontStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before each test function and each data row. The registry is one shared
    // instance, so without the reset a listener left by one row would still be there in the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void appendToEmptyStore();
    void appendPadsTheNewFontOnly_data();
    void appendPadsTheNewFontOnly();
    void namesAreLowBytesOfSixteenUnits_data();
    void namesAreLowBytesOfSixteenUnits();
    void deleteTheOnlyFont();
    void deleteMovesLaterFontsDown();
    void renameKeepsDataAndVariant();
    void editsRefused_data();
    void editsRefused();
    void fetchRefuses_data();
    void fetchRefuses();
    void roundTripThroughFlash();
    void storeSurvivesLossyLink();
    void editsDoNotInterleave();
};

void FontStoreTest::appendToEmptyStore()
{
    // The reserved bytes are set to text because a header built afresh with zeros there would
    // otherwise look the same as one carried over.
    const QByteArray empty = header(0, 16, "RSVD");
    const QByteArray ttf = font(1000, 't');
    const QByteArray out = unwrap(FontStore::appendFont(empty, "Roboto", "Bold", ttf));
    // 16 for the header, 40 for the entry and 1000 for the font. The data area was empty, so no
    // padding comes in between.
    QCOMPARE(out.size(), 1056);
    QCOMPARE(out.left(4), QByteArray("VETF"));
    QCOMPARE(u16(out, 6), quint16(1));
    QCOMPARE(out.mid(8, 4), QByteArray("RSVD"));
    QCOMPARE(u32(out, 12), 1056u);
    QCOMPARE(out.mid(16, 16), QByteArray("Roboto").leftJustified(16, '\0'));
    QCOMPARE(out.mid(32, 16), QByteArray("Bold").leftJustified(16, '\0'));
    QCOMPARE(u32(out, 48), 56u);
    QCOMPARE(u32(out, 52), 1000u);
    QCOMPARE(out.mid(56), ttf);
}

void FontStoreTest::appendPadsTheNewFontOnly_data()
{
    QTest::addColumn<int>("dataArea");
    QTest::addColumn<int>("pad");
    // The padding brings the old data area up to a multiple of 4 before the new font starts: 1001
    // leaves 1 over, so 3 bytes are added.
    QTest::newRow("data area 1001: 3 zero bytes") << 1001 << 3;
    QTest::newRow("data area 1002: 2") << 1002 << 2;
    QTest::newRow("data area 1003: 1") << 1003 << 1;
    QTest::newRow("data area 1004: none") << 1004 << 0;
}

void FontStoreTest::appendPadsTheNewFontOnly()
{
    QFETCH(int, dataArea);
    QFETCH(int, pad);
    const QByteArray old = storeOf({font(dataArea, 'a')});
    // Seven is no multiple of 4 on purpose: the total below must end right after the seventh byte,
    // which shows that the new font's own end is not padded.
    const QByteArray ttf = font(7, 'n');
    const QByteArray out = unwrap(FontStore::appendFont(old, "New", "Regular", ttf));

    // For the 1001 row this is 96 + 1001 + 3 = 1100, and the store ends at 1107.
    const int newOffset = 16 + 2 * 40 + dataArea + pad;
    QCOMPARE(u16(out, 6), quint16(2));
    QCOMPARE(int(u32(out, 12)), newOffset + 7);
    QCOMPARE(out.size(), newOffset + 7);
    // The old font moved by one directory entry and kept its unpadded data.
    QCOMPARE(u32(out, 16 + 32), 56u + 40u);
    // The gap belongs to no font: the old entry still gives the unpadded length, and the zeros lie
    // between its end and the new offset.
    QCOMPARE(u32(out, 16 + 36), quint32(dataArea));
    QCOMPARE(out.mid(16, 32), old.mid(16, 32));
    QCOMPARE(fontData(out, 0), font(dataArea, 'a'));
    QCOMPARE(out.mid(96 + dataArea, pad), QByteArray(pad, '\0'));
    QCOMPARE(int(u32(out, 56 + 32)), newOffset);
    QCOMPARE(fontData(out, 1), ttf);
}

void FontStoreTest::namesAreLowBytesOfSixteenUnits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("short, zero-filled") << "DIN" << QByteArray("DIN").leftJustified(16, '\0');
    QTest::newRow("20 characters: first 16") << "ABCDEFGHIJKLMNOPQRST" << QByteArray("ABCDEFGHIJKLMNOP");
    QTest::newRow("Latin-1 as it is") << QStringLiteral("Caf\u00e9") << QByteArray("Caf\xe9").leftJustified(16, '\0');
    // The literal is split in two because a hex escape takes in each hex digit that follows, and
    // "1" would become part of it.
    QTest::newRow("U+20AC: low byte 0xAC") << QStringLiteral("\u20ac1") << QByteArray("\xac" "1").leftJustified(16, '\0');
    // The explicit length of 2 keeps the byte after the zero; without it the array would end at
    // the zero. A zero byte in front does not end the stored name either.
    QTest::newRow("U+0100: low byte 0") << QStringLiteral("\u0100x") << QByteArray("\0x", 2).leftJustified(16, '\0');
    QTest::newRow("empty") << QString() << QByteArray(16, '\0');
}

void FontStoreTest::namesAreLowBytesOfSixteenUnits()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, stored);
    // The encoding is checked by itself first, then in both name fields of an appended entry, so a
    // failure tells the encoder from the place where its result is put.
    QCOMPARE(encodeFontName(name), stored);
    const QByteArray out = unwrap(FontStore::appendFont(header(0, 16), name, name, font(4, 'f')));
    QCOMPARE(out.mid(16, 16), stored);
    QCOMPARE(out.mid(32, 16), stored);
}

void FontStoreTest::deleteTheOnlyFont()
{
    const QByteArray one = unwrap(FontStore::appendFont(header(0, 16, "KEEP"), "A", "B", font(1000, 'x')));
    // The second argument is the index of the font to leave out; -1, used in the tests below,
    // leaves out none. The store shrinks from 1056 bytes to its 16-byte header, with the reserved
    // bytes kept.
    const QByteArray out = unwrap(FontStore::rebuild(one, 0));
    QCOMPARE(out, header(0, 16, "KEEP"));
}

void FontStoreTest::deleteMovesLaterFontsDown()
{
    const QByteArray three = storeOf({font(5, 'a'), font(6, 'b'), font(7, 'c')});
    const QByteArray out = unwrap(FontStore::rebuild(three, 1));
    QCOMPARE(u16(out, 6), quint16(2));
    QCOMPARE(out.mid(16, 32), three.mid(16, 32));
    // The third font's names move from entry 2, at 96, to entry 1, at 56. Offset and length are
    // left out of the comparison because the offset has to change.
    QCOMPARE(out.mid(56, 32), three.mid(96, 32));
    QCOMPARE(u32(out, 16 + 32), 96u);
    // The directory now ends at 96. The 5-byte font takes 8 bytes with its padding, so the next
    // one starts at 104.
    QCOMPARE(u32(out, 56 + 32), 96u + 8u);
    QCOMPARE(fontData(out, 0), font(5, 'a'));
    QCOMPARE(fontData(out, 1), font(7, 'c'));
    // The last font is padded as well, 7 bytes to 8, which append does not do: the store ends at
    // 112, not 111.
    QCOMPARE(int(u32(out, 12)), 96 + 8 + 8);
    QCOMPARE(out.size(), 96 + 8 + 8);
    QVERIFY(parseFontStore(out).ok());
}

void FontStoreTest::renameKeepsDataAndVariant()
{
    const QByteArray two = storeOf({font(5, 'a'), font(7, 'b')});
    // No font is left out and entry 0 gets both names. The variant has to be passed again to stay
    // as it was.
    const QByteArray out = unwrap(FontStore::rebuild(two, -1, 0, "Renamed", "Var0"));
    QCOMPARE(out.mid(16, 16), QByteArray("Renamed").leftJustified(16, '\0'));
    QCOMPARE(out.mid(32, 16), two.mid(32, 16));
    // Only the names of entry 1 are compared: its offset goes from 101 to 104 because the font
    // before it is now padded.
    QCOMPARE(out.mid(56, 32), two.mid(56, 32));
    QCOMPARE(fontData(out, 0), font(5, 'a'));
    QCOMPARE(fontData(out, 1), font(7, 'b'));
    // Every font padded to 4: 3 bytes more here, 1 there.
    QCOMPARE(out.size(), two.size() + 3 + 1);
    QCOMPARE(int(u32(out, 12)), out.size());
}

void FontStoreTest::editsRefused_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<int>("ttfSize");
    QTest::addColumn<Refusal>("appendRefusal");
    QTest::addColumn<Refusal>("rebuildRefusal");
    using E = FontStoreError;
    const int area = int(flash::kFontStoreMaxSize);
    QByteArray outside = storeOf({font(8, 'a')});
    // Entry 0 now claims 60 bytes from offset 56, which ends at 116 in a store of 64.
    qToLittleEndian<quint32>(60, outside.data() + 16 + 36);
    // As many empty fonts as the count holds.
    const int full = 0xFFFF;
    // The count field has 16 bits, so 65535 is its largest value. The directory alone makes this
    // image 2,621,416 bytes, and the entries, with no data, all point at its end.
    QByteArray most = header(quint16(full), quint32(16 + 40 * full));
    for (int i = 0; i < full; ++i)
        most += entry("F", "V", quint32(16 + 40 * full), 0);
    // Header and entry take 56 bytes, so this font ends exactly at the limit. The rebuild renames
    // entry 0 of a store without entries and is expected to succeed all the same.
    QTest::newRow("append filling the font area exactly") << header(0, 16) << area - 56 << Refusal() << Refusal();
    QTest::newRow("append one byte past the font area") << header(0, 16) << area - 55 << Refusal(E::storeFull) << Refusal();
    // A store that fills the area with a font of odd length: padding it
    // on a rebuild takes it past the area.
    QTest::newRow("rebuild padding past the font area") << storeOf({font(1, 'a'), font(area - 97, 'b')}) << 4
                                                        << Refusal(E::storeFull) << Refusal(E::storeFull);
    QTest::newRow("no count for one more font") << most << 4 << Refusal(E::tooManyFonts) << Refusal();
    QTest::newRow("font data outside the store") << outside << 4 << Refusal(E::entryOutside) << Refusal(E::entryOutside);
    // The two edits name different reasons for the same 63 bytes: append finds the length at odds
    // with the total of 64, rebuild finds a font that ends at 64.
    QTest::newRow("a byte short of its total") << storeOf({font(8, 'a')}).chopped(1) << 4 << Refusal(E::wrongLength)
                                               << Refusal(E::entryOutside);
    QTest::newRow("directory of 2 past a total of 16") << header(2, 16) << 4 << Refusal(E::directoryPastEnd)
                                                       << Refusal(E::directoryPastEnd);
    QTest::newRow("not a store") << QByteArray("VETX", 4) + QByteArray(12, '\0') << 4 << Refusal(E::badHeader)
                                 << Refusal(E::badHeader);
}

void FontStoreTest::editsRefused()
{
    QFETCH(QByteArray, store);
    QFETCH(int, ttfSize);
    QFETCH(Refusal, appendRefusal);
    QFETCH(Refusal, rebuildRefusal);
    // Both edits start from the same `store`; the rebuild further down does not build on what
    // append gave.
    const auto appended = FontStore::appendFont(store, "F", "V", QByteArray(ttfSize, 'z'));
    QCOMPARE(refusalOf(appended), appendRefusal);
    if (appended.ok())
        QVERIFY(quint32(appended.value().size()) <= flash::kFontStoreMaxSize);
    else
        QVERIFY(!appended.error().isEmpty());
    const auto rebuilt = FontStore::rebuild(store, -1, 0, "R", "V");
    QCOMPARE(refusalOf(rebuilt), rebuildRefusal);
    if (rebuilt.ok())
        QVERIFY(parseFontStore(rebuilt.value()).ok());
    else
        QVERIFY(!rebuilt.error().isEmpty());
}

void FontStoreTest::fetchRefuses_data()
{
    QTest::addColumn<QByteArray>("image");
    // How many flash reads the fetch may make: 1 when the header alone is enough to refuse the
    // store, 2 when the rest had to be read to find the fault.
    QTest::addColumn<int>("reads");
    const QByteArray good = storeOf({font(8, 'a')});
    QByteArray outside = good;
    qToLittleEndian<quint32>(60, outside.data() + 16 + 36);
    QByteArray pastTotal = good;
    // Two entries need 96 bytes, but the total still says 64.
    qToLittleEndian<quint16>(2, pastTotal.data() + 6);
    QTest::newRow("total 15") << header(0, 15) << 1;
    QTest::newRow("total 0x400001") << header(0, 0x400001) << 1;
    QTest::newRow("version 2") << header(0, 16, QByteArray(4, '\0'), "VETF", 2) << 1;
    QTest::newRow("bad magic") << header(0, 16, QByteArray(4, '\0'), "VETG") << 1;
    QTest::newRow("entry outside") << outside << 2;
    QTest::newRow("directory of 2 past a total of 64") << pastTotal << 2;
    // The header's own fields pass here, total 16 included, so the count is found too large only
    // after the second read.
    QTest::newRow("65535 entries in 16 bytes") << header(0xFFFF, 16) << 2;
}

void FontStoreTest::fetchRefuses()
{
    QFETCH(QByteArray, image);
    QFETCH(int, reads);
    FlashLink link;
    QVERIFY(link.connect());
    link.flash->setBytes(0, image);

    auto fetched = link.start(FontStore(link.nor()).fetchBlob());
    QVERIFY(link.finish(fetched));
    // A store that is refused is not a failed request: the task succeeds and its optional is
    // empty. Callers have to check both.
    QVERIFY(fetched->succeeded());
    QVERIFY(!fetched->value->has_value());
    // The header is read first, and nothing more when it is refused.
    const auto requests = link.sim.receivedOn(fontAddresses::kNorRead);
    QCOMPARE(requests.first().args, (QVariantList{0, 16}));
    QCOMPARE(int(requests.size()), reads);
    QVERIFY(link.sim.receivedOn(fontAddresses::kNorErase).isEmpty());
}

void FontStoreTest::roundTripThroughFlash()
{
    FlashLink link;
    QVERIFY(link.connect());
    const FontStore store(link.nor());

    auto first = link.start(store.fetchBlob());
    QVERIFY(link.finish(first));
    // The simulator's flash starts out with a store that holds no fonts.
    QCOMPARE(first->value->value(), header(0, 16));

    // 56 + 3001 = 3057 bytes, which is neither a multiple of 4 nor of the flash client's chunk
    // size, so the last write is a short one.
    const QByteArray grown = unwrap(FontStore::appendFont(**first->value, "Roboto", "Regular", font(3001, 'r')));
    QList<double> steps;
    auto pushed = link.start(store.push(grown, [&steps](double p) { steps << p; }));
    QVERIFY(link.finish(pushed));
    QVERIFY2(pushed->succeeded(), qPrintable(pushed->failure));
    QCOMPARE(steps.last(), 1.0);
    // Erase takes the length first and the address second.
    QCOMPARE(link.sim.receivedOn(fontAddresses::kNorErase).first().args, (QVariantList{grown.size(), 0}));

    auto second = link.start(store.fetchBlob());
    QVERIFY(link.finish(second));
    QCOMPARE(second->value->value(), grown);
}

void FontStoreTest::storeSurvivesLossyLink()
{
    FlashLink link;
    QVERIFY(link.connect());
    QByteArray blob = header(0, 16);
    QRandomGenerator random(48);
    for (int i = 0; i < 6; ++i) {
        // The lengths run from 8128 to 8133, so some appends have to pad. With 6 bytes of padding
        // the finished store is 49045 bytes, inside the range checked below.
        QByteArray ttf(8 * 1024 - 64 + i, '\0');
        for (char& c : ttf)
            c = char(random.bounded(256));
        blob = unwrap(FontStore::appendFont(blob, QStringLiteral("Family %1").arg(i), "Regular", ttf));
    }
    QVERIFY(blob.size() > 47 * 1024 && blob.size() <= 48 * 1024);

    // This loses requests on their way to the device; the flash faults below act on its replies.
    // The bytes are random, so a chunk put in the wrong place would not go unnoticed.
    link.sim.setDropShare(0.05);
    link.flash->faults().drop = 0.05;
    link.flash->faults().duplicate = 0.1;
    link.flash->faults().reorder = 0.1;
    const FontStore store(link.nor());
    auto pushed = link.start(store.push(blob));
    QVERIFY(link.finish(pushed));
    QVERIFY2(pushed->succeeded(), qPrintable(pushed->failure));

    auto fetched = link.start(store.fetchBlob());
    QVERIFY(link.finish(fetched));
    QVERIFY2(fetched->succeeded(), qPrintable(fetched->failure));
    QVERIFY(fetched->value->has_value());
    QVERIFY(**fetched->value == blob);
}

void FontStoreTest::editsDoNotInterleave()
{
    FlashLink link;
    QVERIFY(link.connect());
    link.flash->setBytes(0, unwrap(FontStore::appendFont(header(0, 16), "Old", "Regular", font(100, 'o'))));

    // An upload and a delete started together: each reads, changes and
    // writes the whole store, so the second must see what the first wrote.
    const NorClient nor = link.nor();
    // The lambda captures nothing because captures live in the lambda object, not in the
    // coroutine's frame, and could be gone when the coroutine resumes.
    auto upload = link.start(nor.exclusive([](NorClient& held) -> QCoro::Task<RequestResult<void>> {
        // Built on `held`, the client that exclusive passes in, so that the fetch and the push
        // both belong to this one turn.
        const FontStore store(held);
        const RequestResult<std::optional<QByteArray>> blob = co_await store.fetchBlob();
        if (!blob)
            co_return blob.failure();
        co_return co_await store.push(
            FontStore::appendFont(*blob.value(), "New", "Bold", QByteArray(50, 'n')).takeValue());
    }));
    auto remove = link.start(nor.exclusive([](NorClient& held) -> QCoro::Task<RequestResult<void>> {
        const FontStore store(held);
        const RequestResult<std::optional<QByteArray>> blob = co_await store.fetchBlob();
        if (!blob)
            co_return blob.failure();
        // Index 0 is "Old" whether or not the upload has run, so the outcome depends on which
        // store was fetched, not on which font was picked.
        co_return co_await store.push(FontStore::rebuild(*blob.value(), 0).takeValue());
    }));
    QVERIFY(link.finish(upload));
    QVERIFY(link.finish(remove));
    QVERIFY(upload->succeeded() && remove->succeeded());

    auto fetched = link.start(FontStore(nor).fetchBlob());
    QVERIFY(link.finish(fetched));
    const QByteArray store = fetched->value->value();
    // In turn, the store goes from Old to Old and New, then to New. Had both edits read the first
    // store, the last write would leave either no font or two.
    QCOMPARE(u16(store, 6), quint16(1));
    QCOMPARE(store.mid(16, 16), QByteArray("New").leftJustified(16, '\0'));
    QCOMPARE(fontData(store, 0), QByteArray(50, 'n'));
}

// No GUI is needed, only an event loop for the link. The moc output is included below because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(FontStoreTest)
#include "tst_font_store.moc"

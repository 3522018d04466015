// Sprite conversion by median cut, the "SPRT" image, and the store read
// from and written to the simulator's flash.
#include "app/link/osc_registry.h"
#include "app/storage/sprite_convert.h"
#include "app/storage/sprite_store.h"
#include "tests/support/flash_link.h"
#include "tests/support/sim_sprites.h"

#include <QTest>
#include <QtEndian>

using namespace velto;
using velto::test::FlashLink;

namespace {

// Flattens RGBA quads into the byte layout convertSprite takes. Components are ints so that rows
// can say 255 directly; the cast to char keeps the low eight bits, so 255 is stored as 0xFF even
// where char is signed.
QByteArray pixelsOf(const QList<std::array<int, 4>>& px)
{
    QByteArray out;
    for (const auto& p : px)
        for (int c : p)
            out += char(c);
    return out;
}

QList<std::array<int, 4>> repeat(std::array<int, 4> p, int n)
{
    return QList<std::array<int, 4>>(n, p);
}

// Pixels are packed two to a byte, so a one-row sprite of pixelBytes * 2 pixels needs exactly
// pixelBytes bytes. The palette is 16 entries of 4 bytes. Filling palette and pixels with
// different values lets a mix-up of the two show.
SpriteAsset sprite(const QString& name, int pixelBytes)
{
    return {name, pixelBytes * 2, 1, QByteArray(64, '\x11'), QByteArray(pixelBytes, '\x21')};
}

} // namespace

class SpriteStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so no registry state
    // carries over from one simulator link to the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void medianCut_data();
    void medianCut();
    void widthPadding_data();
    void widthPadding();
    void limitedRange_data();
    void limitedRange();
    void pixelAddressesWithoutGaps();
    void entryRefused_data();
    void entryRefused();
    void fetchPaletteReadsHeaderAndOneEntry();
    void convertPushFetchRoundTrip();
};

void SpriteStoreTest::medianCut_data()
{
    QTest::addColumn<QByteArray>("rgba");
    QTest::addColumn<QByteArray>("palette");
    // Entry bytes are not in RGBA order: red sits in byte 0, alpha in byte 1, blue in byte 2 and
    // green in byte 3. Colour is scaled to 16..235, alpha is not.
    const QByteArray blue{"\x10\xff\xeb\x10", 4};
    const QByteArray red{"\xeb\xff\x10\x10", 4};
    const QByteArray zero(4, '\0');
    // Entry 0 is reserved for transparent pixels, so colours start at entry 1 and unused entries
    // stay zero: 1 + 1 + 1 + 13 = 16.
    QTest::newRow("50 red + 50 blue: blue then red")
        << pixelsOf(repeat({255, 0, 0, 255}, 50) + repeat({0, 0, 255, 255}, 50))
        << zero + blue + red + zero.repeated(13);
    // The repeats follow from halving boxes by pixel count until each holds one colour. 100 pixels
    // give 50 blue and a mixed 50; that gives 25 blue and 15 blue + 10 red; then 12 blue and 3
    // blue + 10 red; then 3 blue + 3 red and 7 red; then 3 blue and 3 red. That makes four blue
    // boxes and two red ones.
    QTest::newRow("10 red + 90 blue: blue x4, red x2")
        << pixelsOf(repeat({255, 0, 0, 255}, 10) + repeat({0, 0, 255, 255}, 90))
        << zero + blue.repeated(4) + red.repeated(2) + zero.repeated(9);
    QTest::newRow("all transparent") << pixelsOf(repeat({200, 10, 10, 0}, 64)) << QByteArray(64, '\0');
    // Pins the alpha threshold between 127 and 128. The red pixel must add no palette entry,
    // otherwise a red one would follow the blue.
    QTest::newRow("alpha 127 transparent, 128 opaque")
        << pixelsOf(repeat({255, 0, 0, 127}, 1) + repeat({0, 0, 255, 128}, 1)) << zero + blue + zero.repeated(14);
}

void SpriteStoreTest::medianCut()
{
    QFETCH(QByteArray, rgba);
    QFETCH(QByteArray, palette);
    const auto s = convertSprite(QStringLiteral("s"), int(rgba.size() / 4), 1, rgba);
    QVERIFY(s);
    // Compared as spaced hex so that a mismatch prints readable bytes.
    QCOMPARE(s->palette.toHex(' '), palette.toHex(' '));
    // With no opaque pixel at all, every index has to be 0, the transparent entry.
    if (palette == QByteArray(64, '\0'))
        QCOMPARE(s->pixels, QByteArray(s->pixels.size(), '\0'));
}

void SpriteStoreTest::widthPadding_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("padded");
    QTest::newRow("33 -> 64") << 33 << 64;
    QTest::newRow("32 stays") << 32 << 32;
    QTest::newRow("1 -> 32") << 1 << 32;
}

void SpriteStoreTest::widthPadding()
{
    QFETCH(int, width);
    QFETCH(int, padded);
    // Two rows, so that the start of the second row is checked against the padded width and not
    // the source width.
    const QByteArray rgba = pixelsOf(repeat({0, 255, 0, 255}, width * 2));
    const auto s = convertSprite(QStringLiteral("p"), width, 2, rgba);
    QVERIFY(s);
    QCOMPARE(s->width, padded);
    QCOMPARE(s->pixels.size(), 2 * padded / 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < padded; ++x) {
            // The left pixel of a pair is in the high nibble. For width 33, row 1 starts at byte
            // 32; x = 32 is the high nibble of byte 48 and holds 1, while x = 33 is its low nibble
            // and already padding.
            const int byte = quint8(s->pixels[y * padded / 2 + x / 2]);
            const int index = x % 2 == 0 ? byte >> 4 : byte & 0xF;
            QCOMPARE(index, x < width ? 1 : 0);
        }
    }
    // A buffer even one byte short of width * height * 4 is refused, not read past its end.
    QVERIFY(!convertSprite(QStringLiteral("short"), width, 2, rgba.chopped(1)));
}

void SpriteStoreTest::limitedRange_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("stored");
    QTest::newRow("f(0) = 16") << 0 << 16;
    QTest::newRow("f(255) = 235") << 255 << 235;
    // 16 + 128 * 219 / 255 is about 125.9, so this row tells rounding from truncation, which would
    // give 125.
    QTest::newRow("f(128) = 126") << 128 << 126;
}

void SpriteStoreTest::limitedRange()
{
    QFETCH(int, v);
    QFETCH(int, stored);
    const auto s = convertSprite(QStringLiteral("g"), 1, 1, pixelsOf({{v, v, v, 255}}));
    QVERIFY(s);
    // Byte 4 is the first byte of entry 1, where the only opaque colour lands.
    QCOMPARE(int(quint8(s->palette[4])), stored);
    QCOMPARE(int(quint8(s->palette[5])), 255);
    QCOMPARE(int(quint8(s->palette[6])), stored);
    QCOMPARE(int(quint8(s->palette[7])), stored);
}

void SpriteStoreTest::pixelAddressesWithoutGaps()
{
    const auto blob = SpriteStore::buildBlob({sprite("a", 100), sprite("b", 200), sprite("c", 300)});
    QVERIFY(blob.ok());
    const QByteArray& b = blob.value();
    QCOMPARE(b.first(8), QByteArray("SPRT\x01\x00\x03\x00", 8));
    QCOMPARE(b.size(), 12 + 3 * 96 + 600);
    // Pixels begin after the 12-byte header and three 96-byte entries: 300 = 0x12C. Adding the 100
    // and then the 200 bytes of the sprites before gives 0x190 and 0x258.
    const quint32 expected[] = {0x80012C, 0x800190, 0x800258};
    for (int i = 0; i < 3; ++i) {
        const auto e = parseSpriteEntry(QByteArrayView(b).sliced(12 + i * 96, 96), 3);
        QVERIFY(e);
        QCOMPARE(e->pixelAddress, expected[i]);
    }
    QCOMPARE(SpriteStore::buildBlob({{"short", 2, 1, QByteArray(63, '\0'), QByteArray(1, '\0')}}).reason(),
             SpriteBlobError::shortPalette);
    // 0x800000 + 0x480000 is 0xC80000, the end of the store, so these pixels alone would fill it
    // and leave no room for header and directory.
    QCOMPARE(SpriteStore::buildBlob({{"big", 2, 1, QByteArray(64, '\0'), QByteArray(0x480000, '\0')}}).reason(),
             SpriteBlobError::storeFull);
}

void SpriteStoreTest::entryRefused_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<bool>("accepted");
    // One sprite, 4 x 2: the directory ends at 0x80006C, 4 pixel bytes needed.
    QTest::newRow("right after the directory") << 0x80006Cu << 4u << true;
    QTest::newRow("inside the directory") << 0x80006Bu << 4u << false;
    QTest::newRow("length short of the size") << 0x80006Cu << 3u << false;
    // 0xC7FFFD + 4 = 0xC80001, one byte past the end of the store.
    QTest::newRow("runs into the preset slots") << 0xC7FFFDu << 4u << false;
    // In 32 bits this sum wraps to 2, which a plain check against the upper limit would let
    // through.
    QTest::newRow("wraps past 4 GiB") << 0xFFFFFFFEu << 4u << false;
}

void SpriteStoreTest::entryRefused()
{
    QFETCH(quint32, address);
    QFETCH(quint32, length);
    QFETCH(bool, accepted);
    // Builds the directory entry by hand, since the refused rows need addresses and lengths that
    // buildBlob would not produce: name at 0, width at 16, height at 18, pixel address at 20,
    // length at 24, all little-endian.
    QByteArray e(96, '\0');
    e.replace(0, 3, "abc");
    qToLittleEndian<quint16>(4, e.data() + 16);
    qToLittleEndian<quint16>(2, e.data() + 18);
    qToLittleEndian<quint32>(address, e.data() + 20);
    qToLittleEndian<quint32>(length, e.data() + 24);
    QCOMPARE(parseSpriteEntry(e, 1).has_value(), accepted);

    FlashLink link;
    QVERIFY(link.connect());
    // The explicit length keeps the zero bytes of the header literal. The four trailing bytes land
    // at 0x80006C, where the accepted row points.
    link.flash->setBytes(0x800000, QByteArray("SPRT\x01\x00\x01\x00\x00\x00\x00\x00", 12) + e + QByteArray(4, '\x77'));
    SpriteStore store(link.nor());
    auto list = link.start(store.fetch());
    QVERIFY(link.finish(list));
    QVERIFY(list->succeeded());
    QCOMPARE(list->value->size(), accepted ? 1 : 0);
    auto palette = link.start(store.fetchPalette(0));
    QVERIFY(link.finish(palette));
    QCOMPARE(palette->value->has_value(), accepted);

    // Shown it reads as empty, but an edit must not write the store away.
    auto edit = link.start(store.fetchForEdit());
    QVERIFY(link.finish(edit));
    QCOMPARE(edit->succeeded(), accepted);
    if (!accepted)
        QCOMPARE(edit->failure, QStringLiteral("Exception: device sprite store unreadable"));
    // Forgets the traffic of the fetches, so that the erase check below sees only what savePalette
    // sent.
    link.sim.clearReceived();
    auto save = link.start(store.savePalette(0, QByteArray(64, '\x05')));
    QVERIFY(link.finish(save));
    QCOMPARE(save->succeeded(), accepted);
    // A refused save must fail before the first erase; after it, the unreadable contents would be
    // lost.
    QCOMPARE(link.sim.receivedOn(fontAddresses::kNorErase).isEmpty(), !accepted);
}

void SpriteStoreTest::fetchPaletteReadsHeaderAndOneEntry()
{
    FlashLink link;
    QVERIFY(link.connect());
    link.flash->setBytes(0x800000, SpriteStore::buildBlob({sprite("a", 10), sprite("b", 10)}).value());
    SpriteStore store(link.nor());
    // The last valid index, the first one past the end, and a negative one.
    for (int index : {1, 2, -1}) {
        link.sim.clearReceived();
        auto out = link.start(store.fetchPalette(index));
        QVERIFY(link.finish(out));
        QVERIFY(out->succeeded());
        const auto reads = link.sim.receivedOn(fontAddresses::kNorRead);
        if (index == 1) {
            QCOMPARE(**out->value, QByteArray(64, '\x11'));
            QCOMPARE(reads.size(), 2);
            QCOMPARE(reads[1].args, (QVariantList{0x80000C + 96, 96}));
        } else {
            QVERIFY(!out->value->has_value());
            // The count in the header is enough to reject the index, so no entry is read.
            QCOMPARE(reads.size(), 1);
        }
        QCOMPARE(reads[0].args, (QVariantList{0x800000, 12}));
    }
}

void SpriteStoreTest::convertPushFetchRoundTrip()
{
    QByteArray rgba;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 40; ++x)
            {
            // The largest values are 39 * 6 = 234 and 4 * 50 = 200, so no component overflows a
            // byte. Every seventh column is transparent, and width 40 makes the round trip cover
            // padding too.
            rgba += char(x * 6);
            rgba += char(y * 50);
            rgba += char(255 - x * 6);
            rgba += char(x % 7 == 0 ? 0 : 255);
        }
    const auto converted = convertSprite(QStringLiteral("gradient"), 40, 5, rgba);
    QVERIFY(converted);

    FlashLink link;
    QVERIFY(link.connect());
    auto* sprites = sim::installSpriteHandlers(link.sim, link.flash);
    SpriteStore store(link.nor());
    auto pushed = link.start(store.push({sprite("first", 7), *converted}));
    QVERIFY(link.finish(pushed));
    QVERIFY2(pushed->succeeded(), qPrintable(pushed->failure));
    const auto onFlash = sprites->stored();
    QCOMPARE(onFlash.size(), 2);
    QCOMPARE(onFlash[1].pixels, converted->pixels);

    auto fetched = link.start(store.fetch());
    QVERIFY(link.finish(fetched));
    QCOMPARE(fetched->value->size(), 2);
    QCOMPARE(fetched->value->at(1), *converted);

    // The first save starts at once; the two made while it runs wait and
    // are folded into one rewrite, where the latest palette wins.
    link.sim.clearReceived();
    auto one = link.start(store.savePalette(1, QByteArray(64, '\x05')));
    QVERIFY(link.finish(one));
    QVERIFY2(one->succeeded(), qPrintable(one->failure));
    link.sim.clearReceived();
    auto a = link.start(store.savePalette(1, QByteArray(64, '\x01')));
    auto b = link.start(store.savePalette(1, QByteArray(64, '\x02')));
    // Edits the other sprite, so folding has to merge the waiting changes and not just keep the
    // last request.
    auto c = link.start(store.savePalette(0, QByteArray(64, '\x03')));
    const bool allDone = link.drive([&] { return a->done && b->done && c->done; }, std::chrono::seconds(20));
    QVERIFY(allDone);
    QVERIFY(a->succeeded() && b->succeeded() && c->succeeded());
    // One erase for the running save and one for the folded pair; without folding there would be
    // three.
    QCOMPARE(link.sim.receivedOn(fontAddresses::kNorErase).size(), 2);
    QCOMPARE(sprites->stored()[1].palette, QByteArray(64, '\x02'));
    QCOMPARE(sprites->stored()[0].palette, QByteArray(64, '\x03'));
    QCOMPARE(sprites->stored()[1].pixels, converted->pixels);
}

QTEST_GUILESS_MAIN(SpriteStoreTest)
#include "tst_sprite_store.moc"

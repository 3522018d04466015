// Writes of the font store, the sprite store and a preset slot that fail on
// the way (chunks refused, a device gone quiet, a worn byte) against the
// simulator's flash: afterwards the flash, read the way the device reads
// it, lists only entries whose bytes are all there, and the failure says
// what the device now lists.
#include "app/link/osc_registry.h"
#include "app/link/request_queue.h"
#include "app/storage/asset_files_device.h"
#include "app/storage/font_store.h"
#include "app/storage/sprite_store.h"
#include "tests/support/flash_link.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_sprites.h"

#include <QTest>
#include <QtEndian>

using namespace velto;
using velto::test::FlashLink;

namespace {

// The slot the preset rows write to, used both for its flash address and for the number in the
// expected messages. One expected text further down spells it out as "slot 5", so the two change
// together.
constexpr int kSlot = 5;

// A minimal TrueType shape: a 12-byte header whose table count, big-endian in bytes 4 and 5, is 1,
// then one 16-byte glyf record, then filler. Give a size of at least 28, the length of header and
// record. The fill letter lets one font's bytes be told from another's.
QByteArray ttf(int size, char fill)
{
    QByteArray b(12, '\0');
    b[5] = 1;
    b += QByteArray("glyf") + QByteArray(12, '\0');
    return b + QByteArray(size - b.size(), fill);
}

// Pixels take 4 bits, so a row of 64 is 32 bytes and a height of 4 gives 128. The palette is 16
// entries of four bytes.
SpriteAsset sprite(const QString& name, int height, char fill)
{
    QByteArray palette(64, '\0');
    palette[4] = char(16);
    palette[5] = char(255);
    return {name, 64, height, palette, QByteArray(32 * height, fill)};
}

// The size is that of the whole image, so the 104 bytes of header come off it: 12000 asks for a
// payload of 11896.
QByteArray presetImage(int size)
{
    QByteArray image = sim::SimAssets::presetImage(QStringLiteral("Stage"), QStringLiteral("/"), size - 104);
    return image;
}

// A name that fills its field has no closing zero, and then the whole field is the name.
QString upToZero(const QByteArray& field)
{
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.left(end));
}

// What the device lists from its flash, by name with each entry's bytes;
// nothing when the place holds no store (or no preset).
std::optional<QMap<QString, QByteArray>> listedOn(const sim::SimFlash& flash, sim::SimSprites& sprites,
                                                  const QString& store)
{
    QMap<QString, QByteArray> out;
    if (store == QLatin1String("fonts")) {
        const QByteArray h = flash.bytes(0, 16);
        if (!h.startsWith("VETF") || h[4] != 1)
            return std::nullopt;
        // The table starts at byte 16 with 40 bytes an entry: 16 of family, 16 of variant, then
        // offset and length as little-endian 32-bit numbers. Entry 1 is therefore at 56.
        const int n = qFromLittleEndian<quint16>(h.constData() + 6);
        for (int i = 0; i < n; ++i) {
            const QByteArray e = flash.bytes(16 + 40 * i, 40);
            const quint32 at = qFromLittleEndian<quint32>(e.constData() + 32);
            const quint32 length = qFromLittleEndian<quint32>(e.constData() + 36);
            // The family alone is the key, so two entries of one family would collapse into one
            // and lower the count; the fonts written here have distinct families.
            out.insert(upToZero(e.left(16)), flash.bytes(int(at), int(length)));
        }
        return out;
    }
    if (store == QLatin1String("sprites")) {
        if (!flash.bytes(sim::SimFlash::kSpriteRegion, 4).startsWith("SPRT"))
            return std::nullopt;
        // The raw magic decides whether a store is there at all; the entries then come from the
        // simulator's own reading of it.
        for (const sim::SimSprite& s : sprites.stored())
            out.insert(s.name, s.pixels);
        return out;
    }
    const QByteArray head = flash.bytes(int(flash::presetSlotAddress(kSlot)), 104);
    if (!head.startsWith("PRST"))
        return std::nullopt;
    const int payload = qFromLittleEndian<quint32>(head.constData() + 4);
    // Header and payload go in together, so that the value can be compared with the whole image
    // that was written.
    out.insert(upToZero(head.mid(8, 32)), flash.bytes(int(flash::presetSlotAddress(kSlot)), 104 + payload));
    return out;
}

} // namespace

class StoreWriteFailuresTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }
    // The queue is one instance shared by the rows, so a request left behind by a failed write
    // would disturb the next row.
    void cleanup() { QVERIFY(RequestQueue::instance().isIdle()); }

    void failedWriteListsOnlyWholeEntries_data();
    void failedWriteListsOnlyWholeEntries();
};

void StoreWriteFailuresTest::failedWriteListsOnlyWholeEntries_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("fault");
    // Chunks written before the fault, or the byte's offset; -1: every
    // chunk but the first, so the fault meets the first chunk.
    QTest::addColumn<int>("at");

    // The same seven faults meet each store. For the worn rows, the number is an offset from the
    // start of the store or slot, not a count of chunks.
    for (const char* store : {"fonts", "sprites", "preset slot"}) {
        QTest::addRow("%s: refused from the first chunk", store) << store << "refuse" << 0;
        QTest::addRow("%s: refused midway", store) << store << "refuse" << 6;
        QTest::addRow("%s: refused at the chunk with the header", store) << store << "refuse" << -1;
        QTest::addRow("%s: device silent midway", store) << store << "silent" << 6;
        QTest::addRow("%s: device silent at the chunk with the header", store) << store << "silent" << -1;
        QTest::addRow("%s: worn byte in the body", store) << store << "worn" << 5000;
        QTest::addRow("%s: worn byte by the header", store) << store << "worn" << 40;
    }
}

void StoreWriteFailuresTest::failedWriteListsOnlyWholeEntries()
{
    QFETCH(QString, store);
    QFETCH(QString, fault);
    QFETCH(int, at);

    FlashLink link;
    sim::SimSprites* sprites = sim::installSpriteHandlers(link.sim, link.flash);
    QVERIFY(link.connect());

    // What the store held before, and the write that fails.
    QMap<QString, QByteArray> written;
    QByteArray blob;
    quint32 base = 0;
    // Each branch puts its own push here, so the code after them can arm the fault and run the
    // write in one place. A QCoro task starts running when it is created, so nothing that handles
    // events belongs between the emplace and the arming.
    std::optional<QCoro::Task<RequestResult<void>>> write;
    if (store == QLatin1String("fonts")) {
        // The first 16 bytes of the fresh flash serve as an empty store for appendFont to build
        // on.
        QByteArray fonts = link.flash->bytes(0, 16);
        fonts = FontStore::appendFont(fonts, "Alpha", "Regular", ttf(3000, 'a')).value();
        fonts = FontStore::appendFont(fonts, "Omega", "Bold", ttf(1200, 'o')).value();
        link.flash->setBytes(0, fonts);
        blob = FontStore::appendFont(fonts, "Gamma", "Light", ttf(38392, 'g')).value();
        written = {{QStringLiteral("Alpha"), ttf(3000, 'a')},
                   {QStringLiteral("Omega"), ttf(1200, 'o')},
                   {QStringLiteral("Gamma"), ttf(38392, 'g')}};
        write.emplace(FontStore(link.nor()).push(blob, {}, fonts));
    } else if (store == QLatin1String("sprites")) {
        const QList<SpriteAsset> before{sprite("logo", 4, '\x11'), sprite("arrow", 2, '\x22')};
        sprites->seed(SpriteStore::buildBlob(before).value());
        QList<SpriteAsset> after = before;
        after << sprite("banner", 1200, '\x33');
        // push() takes the sprites themselves; this blob is built for its size, from which the
        // chunk count is worked out.
        blob = SpriteStore::buildBlob(after).value();
        base = flash::kSpriteStoreAddress;
        // Old and new sprites are both allowed, since a failed write may leave some of either
        // listed, as long as their bytes are whole.
        for (const SpriteAsset& s : after)
            written.insert(s.name, s.pixels);
        write.emplace(SpriteStore(link.nor()).push(after));
    } else {
        sim::SimAssets assets(link.flash);
        assets.putPreset(kSlot, QStringLiteral("Stage"), QStringLiteral("/"), 400);
        blob = presetImage(12000);
        base = flash::presetSlotAddress(kSlot);
        // The old preset is also named "Stage", but only the new image is accepted under that
        // name, so an old one still listed would fail the comparison.
        written = {{QStringLiteral("Stage"), blob}};
        write.emplace(writePresetSlot(&link.network, kSlot, blob));
    }

    // One less than the number of chunks, rounded up: two exact chunks give 1, and one byte more
    // gives 2. Letting that many through makes the fault hit the last chunk sent, the one with the
    // header.
    const int bodyChunks = int((blob.size() - 1) / NorClient::kChunkSize);
    sim::FlashFaults& faults = link.flash->faults();
    if (fault == QLatin1String("refuse"))
        faults.refuseWriteAfter = at < 0 ? bodyChunks : at;
    else if (fault == QLatin1String("silent"))
        faults.silentAfterWrites = at < 0 ? bodyChunks : at;
    else
        faults.stuckAddress = base + quint32(at);

    auto outcome = link.start(std::move(*write));
    QVERIFY(link.finish(outcome));
    QVERIFY2(!outcome->succeeded(), "the write was meant to fail");
    QVERIFY2(!outcome->failure.isEmpty(), "a flash failure, with its message");

    // The device hears again; what it lists must be whole.
    faults = sim::FlashFaults{};
    const std::optional<QMap<QString, QByteArray>> listed = listedOn(*link.flash, *sprites, store);
    if (listed) {
        for (auto it = listed->cbegin(); it != listed->cend(); ++it) {
            QVERIFY2(written.contains(it.key()), qPrintable(it.key()));
            QVERIFY2(it.value() == written.value(it.key()), qPrintable(it.key() + " is listed with other bytes"));
        }
    }

    // The failure says what is listed now.
    const QString& said = outcome->failure;
    // No store and an empty store both count as 0, and the message is expected to word them alike.
    const int count = listed ? int(listed->size()) : 0;
    if (store == QLatin1String("preset slot")) {
        const QString expected = listed ? QStringLiteral("; slot %1 now holds \"Stage\"").arg(kSlot)
                                        : QStringLiteral("; slot %1 is now empty").arg(kSlot);
        // Both endings pass here; the next check then demands the exact one unless the device went
        // silent, as only then may the slot's content stay unknown.
        QVERIFY2(said.endsWith(expected) || said.endsWith(QStringLiteral("; the device did not say what slot 5 now holds")),
                 qPrintable(said));
        if (fault != QLatin1String("silent"))
            QVERIFY2(said.endsWith(expected), qPrintable(said));
        return;
    }
    const QString noun = store == QLatin1String("fonts") ? QStringLiteral("font") : QStringLiteral("sprite");
    const QString expected = count == 0   ? QStringLiteral("; the device now lists no %1s").arg(noun)
                             : count == 1 ? QStringLiteral("; the device now lists 1 %1").arg(noun)
                                          : QStringLiteral("; the device now lists %1 %2s").arg(count).arg(noun);
    // A silent device cannot be asked what it holds, so the message has to admit that, whatever
    // the flash really lists.
    if (fault == QLatin1String("silent")) {
        QVERIFY2(said.endsWith(QStringLiteral("; the device did not say what it now holds")), qPrintable(said));
        return;
    }
    QVERIFY2(said.endsWith(expected), qPrintable(said));
    // A font store left unlisted gets the old one back (or an empty one),
    // so uploads go on.
    if (store == QLatin1String("fonts"))
        QVERIFY(listed);
    // The worn rows are left out because the old image can meet the same byte: offset 40 lies in
    // its first entry, which spans 16 to 55. QMap gives its keys sorted, so this list is
    // alphabetical and not in store order.
    if (store == QLatin1String("fonts") && fault != QLatin1String("worn"))
        QCOMPARE(listed->keys(), (QStringList{"Alpha", "Omega"}));
}

QTEST_MAIN(StoreWriteFailuresTest)
#include "tst_store_write_failures.moc"

// The Files page as the shell makes it, shown, against a device whose
// replies to the listing come late, are lost or never come, or whose counts
// are more than its flash can hold: each row shows the asset at its own
// place, what acts on a row acts on that asset, and a listing the device
// cannot mean is refused without asking for every place it claims.
#include "app/formats/flash_map.h"
#include "tests/pages/asset_page_fixture.h"

using namespace velto;
using namespace velto::test;
using namespace std::chrono_literals;

namespace {

const QStringList kFonts{QStringLiteral("AlphaSans"), QStringLiteral("OmegaMono"), QStringLiteral("GammaMono")};
// Slot order, which is the order the device lists them in.
const QStringList kPresets{QStringLiteral("Show"), QStringLiteral("Third"), QStringLiteral("Card")};

QByteArray emptyFontStore()
{
    return QByteArray("VETF\x01\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00", 16);
}

// Three fonts and three presets, in place of the fixture's two of each.
bool startWithThree(PageFixture& f)
{
    if (!f.start())
        return false;
    QByteArray fonts = emptyFontStore();
    for (const QString& family : kFonts)
        fonts = FontStore::appendFont(fonts, family, QStringLiteral("Regular"), fakeTtf(900)).value();
    f.link.flash->setBytes(0, fonts);
    f.assets->putPreset(5, QStringLiteral("Third"), QStringLiteral("/"), 200);
    f.assets->setFaultClock(f.link.clock);
    return true;
}

// The families the device's font store holds, in index order.
QStringList storedFamilies(const sim::SimFlash& flash)
{
    const QByteArray header = flash.bytes(0, 16);
    const std::optional<quint32> total = fontStoreTotal(header);
    if (!total)
        return {};
    const auto directory = parseFontStore(flash.bytes(0, int(*total)));
    QStringList out;
    if (!directory.ok())
        return out;
    for (const FontStoreEntry& e : directory.value()) {
        const qsizetype end = e.family.indexOf('\0');
        out << QString::fromLatin1(end < 0 ? e.family : e.family.left(end));
    }
    return out;
}

QList<AssetFile> filesOf(const AssetFilesPage& page, AssetType type)
{
    QList<AssetFile> out;
    for (const AssetFile& f : page.files()) {
        if (f.type == type)
            out << f;
    }
    return out;
}

} // namespace

class AssetFilesRepliesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void rowsTakeOnlyTheirOwnReply_data();
    void rowsTakeOnlyTheirOwnReply();
    void placeThatNeverAnswersIsUnreadable_data();
    void placeThatNeverAnswersIsUnreadable();
    void countBeyondTheFlashIsRefused_data();
    void countBeyondTheFlashIsRefused();
};

void AssetFilesRepliesTest::rowsTakeOnlyTheirOwnReply_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("late");  // its first reply comes 3.5 s late
    QTest::addColumn<int>("lost");  // its first request is lost
    QTest::newRow("font 1 late, font 2's request lost") << int(AssetType::font) << fontAddresses::kEntry << 1 << 2;
    QTest::newRow("font 0 late, font 1's request lost") << int(AssetType::font) << fontAddresses::kEntry << 0 << 1;
    QTest::newRow("preset 0 late, preset 1's request lost") << int(AssetType::preset) << presetAddresses::kInfo << 0 << 1;
    QTest::newRow("preset 1 late, preset 2's request lost") << int(AssetType::preset) << presetAddresses::kInfo << 1 << 2;
}

void AssetFilesRepliesTest::rowsTakeOnlyTheirOwnReply()
{
    QFETCH(int, type);
    QFETCH(QString, address);
    QFETCH(int, late);
    QFETCH(int, lost);

    PageFixture f(PageFixture::Made::byTheShell);
    QVERIFY(startWithThree(f));
    f.assets->delayFirstReply(address, late, 3500ms);
    f.assets->loseFirstRequest(address, lost);
    QVERIFY(f.refresh());
    QVERIFY2(!f.page->errorText(), qPrintable(f.page->errorText().value_or(QString())));

    const QList<AssetFile> rows = filesOf(*f.page, AssetType(type));
    const QStringList& truth = AssetType(type) == AssetType::font ? kFonts : kPresets;
    QCOMPARE(namesOf(rows), truth);
    if (AssetType(type) == AssetType::font) {
        for (const AssetFile& row : rows)
            QCOMPARE(row.name, kFonts.value(row.index));
    }

    // The user deletes the asset the row at the lost place shows; that one goes.
    const AssetFile chosen = rows.value(lost);
    QString question;
    QVERIFY(f.run(f.page->remove(chosen), f.confirm(true, &question)));
    QCOMPARE(question, QStringLiteral("Delete %1 \"%2\"?").arg(assetTypeName(chosen.type).toLower(), chosen.name));
    QStringList left = truth;
    left.removeOne(chosen.name);
    if (AssetType(type) == AssetType::font) {
        QCOMPARE(storedFamilies(*f.link.flash), left);
    } else {
        QStringList stored;
        for (int slot = 0; slot < flash::kPresetSlots; ++slot) {
            if (const std::optional<QString> name = f.assets->presetIn(slot))
                stored << *name;
        }
        QCOMPARE(stored, left);
    }
}

void AssetFilesRepliesTest::placeThatNeverAnswersIsUnreadable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("silent");
    QTest::newRow("font 1 never answers") << int(AssetType::font) << fontAddresses::kEntry << 1;
    QTest::newRow("preset 0 never answers") << int(AssetType::preset) << presetAddresses::kInfo << 0;
}

void AssetFilesRepliesTest::placeThatNeverAnswersIsUnreadable()
{
    QFETCH(int, type);
    QFETCH(QString, address);
    QFETCH(int, silent);

    PageFixture f(PageFixture::Made::byTheShell);
    QVERIFY(startWithThree(f));
    f.assets->silencePlace(address, silent);
    QVERIFY(f.refresh());
    QVERIFY2(!f.page->errorText(), qPrintable(f.page->errorText().value_or(QString())));

    // The others are listed as they are; the silent place says so and
    // names no asset.
    const QList<AssetFile> rows = filesOf(*f.page, AssetType(type));
    const QStringList& truth = AssetType(type) == AssetType::font ? kFonts : kPresets;
    QCOMPARE(rows.size(), truth.size());
    QStringList readable;
    for (const AssetFile& row : rows) {
        if (row.readable)
            readable << row.name;
        else
            QCOMPARE(row.name, QStringLiteral("unreadable"));
    }
    QStringList expected = truth;
    expected.removeAt(silent);
    QCOMPARE(readable, expected);

    // Nothing is offered on it; the rows beside it keep their actions.
    const QList<AssetFile> shown = f.page->sortedFiles();
    for (int r = 0; r < shown.size(); ++r) {
        for (AssetAction action : {AssetAction::rename, AssetAction::download, AssetAction::remove}) {
            const bool offered = f.page->table()->rowButton(r, action) != nullptr;
            QVERIFY2(offered == shown[r].readable, qPrintable(shown[r].name));
        }
    }
}

void AssetFilesRepliesTest::countBeyondTheFlashIsRefused_data()
{
    QTest::addColumn<QString>("countAddress");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("placeAddress");
    QTest::addColumn<QString>("error");
    QTest::newRow("a billion fonts") << QStringLiteral("/assets/fonts/count") << 1000000000 << fontAddresses::kEntry
                                     << "Exception: the device reports 1000000000 fonts; its flash holds at most 65535";
    QTest::newRow("65536 fonts") << QStringLiteral("/assets/fonts/count") << 65536 << fontAddresses::kEntry
                                 << "Exception: the device reports 65536 fonts; its flash holds at most 65535";
    QTest::newRow("-1 fonts") << QStringLiteral("/assets/fonts/count") << -1 << fontAddresses::kEntry
                              << "Exception: the device reports -1 fonts; its flash holds at most 65535";
    QTest::newRow("37 presets in 36 slots") << presetAddresses::kCount << 37 << presetAddresses::kInfo
                                            << "Exception: the device reports 37 presets; its flash holds at most 36";
    QTest::newRow("a billion presets") << presetAddresses::kCount << 1000000000 << presetAddresses::kInfo
                                       << "Exception: the device reports 1000000000 presets; its flash holds at most 36";
}

void AssetFilesRepliesTest::countBeyondTheFlashIsRefused()
{
    QFETCH(QString, countAddress);
    QFETCH(int, count);
    QFETCH(QString, placeAddress);
    QFETCH(QString, error);

    PageFixture f(PageFixture::Made::byTheShell);
    QVERIFY(startWithThree(f));
    f.assets->setCountOverride(countAddress, {count});
    // A page that asks for every place the count claims is stopped early.
    auto outcome = f.link.start(f.page->refresh());
    QVERIFY(f.link.drive([&] { return outcome->done || f.link.sim.receivedOn(placeAddress).size() > 40; }));
    QVERIFY2(f.link.sim.receivedOn(placeAddress).isEmpty(), "no place is asked for");
    QVERIFY(outcome->done);

    QCOMPARE(f.page->errorText().value_or(QString()), error);
    QCOMPARE(f.page->errorLabel()->text(), QStringLiteral("load failed: ") + error);
    QVERIFY(f.page->errorLabel()->isVisible());
}

QTEST_MAIN(AssetFilesRepliesTest)
#include "tst_asset_files_replies.moc"

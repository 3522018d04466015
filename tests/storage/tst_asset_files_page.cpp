// The Files page against the simulator: the usage bar and its legend, the
// listing of fonts, sprites and presets, sizes as text, the sort order, and
// the row and header actions with their dialogs and messages.
#include "app/controls/common/app_button.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/storage/asset_dialogs.h"
#include "app/storage/asset_files_device.h"
#include "app/storage/asset_files_page.h"
#include "app/storage/asset_files_table.h"
#include "app/storage/flow_dialogs.h"
#include "app/storage/font_store.h"
#include "app/storage/sprite_convert.h"
#include "app/storage/sprite_store.h"
#include "app/storage/storage_usage_view.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/flash_link.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_sprites.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using velto::test::FlashLink;

// Makes AssetFile known to Qt's meta-type system, so that a QVariant can hold it. The macro has to
// stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(velto::AssetFile)

namespace {

// Builds a byte array with just the outline of a TrueType file: a 12-byte header, one 16-byte
// table record tagged "glyf" and filler. The size must be at least 28, the length of those two
// parts; 3000 gives 2972 bytes of filler.
QByteArray fakeTtf(int size)
{
    QByteArray b(12, '\0');
    // Bytes 4 and 5 of the header hold the number of tables, high byte first, so this sets it to
    // one.
    b[5] = 1;
    b += QByteArray("glyf") + QByteArray(12, '\0');
    return b + QByteArray(size - b.size(), 'q');
}

// Red, then blue, each at full opacity.
SpriteAsset twoColourSprite(const QString& name)
{
    QByteArray rgba;
    // 40 pixels at 20 a row: indices 0 to 19 are the upper row, red, and 20 to 39 the lower one,
    // blue. The explicit length of 4 is needed because the pixels contain zero bytes, at which a
    // plain C string would end.
    for (int i = 0; i < 40; ++i)
        rgba += i < 20 ? QByteArray("\xff\x00\x00\xff", 4) : QByteArray("\x00\x00\xff\xff", 4);
    return *convertSprite(name, 20, 2, rgba);
}

// Shortens the expected lists. The index is the position in the font or sprite store, or the slot
// number for a preset; the details are the style, the dimensions or what the preset covers.
AssetFile row(AssetType t, const QString& name, qint64 size, int index, const QString& details)
{
    return {t, name, size, index, details};
}

// Keeps the order of the list, so that comparing names also checks the sorting.
QStringList namesOf(const QList<AssetFile>& files)
{
    QStringList out;
    for (const AssetFile& f : files)
        out << f.name;
    return out;
}

// The device with a store of two fonts, two sprites and two presets; a
// window whose root provides the link; the page inside it.
struct PageFixture {
    // Declared first because the handlers below are installed on its simulator and flash. Members
    // are destroyed in reverse order, so the window and its page are gone before the link they
    // use.
    FlashLink link;
    sim::SimAssets* assets = sim::installAssetHandlers(link.sim, link.flash);
    sim::SimSprites* sprites = sim::installSpriteHandlers(link.sim, link.flash);
    QWidget window;
    // The window owns the page as its child; this pointer only watches it.
    QPointer<AssetFilesPage> page;
    // Answers are set here before a flow starts, and the titles and suggested names it asked with
    // are read afterwards.
    test::FakeFileDialogs dialogs;
    QTemporaryDir dir;
    // Both fonts are kept as members, so that a download can be compared byte for byte with what
    // was stored.
    QByteArray interTtf = fakeTtf(3000);
    QByteArray monoTtf = fakeTtf(1200);

    // The link is provided on the window before the page is created, so it is already there
    // whenever the page looks for it.
    PageFixture()
    {
        auto* shared = new SharedObjects(&window);
        shared->provide<Network>(&link.network);
        page = new AssetFilesPage(false, &window);
        page->resize(1100, 800);
        window.resize(1100, 800);
    }

    // Connects first, then fills the store and shows the window; false means that the link did not
    // connect and nothing was stored. Tests that need the listing call refresh() or setActive()
    // afterwards.
    bool start()
    {
        if (!link.connect())
            return false;
        // The first 16 bytes of the flash are the store that appendFont extends. Each call takes
        // the result of the one before, which puts Inter at index 0 and Mono at index 1.
        QByteArray fonts = link.flash->bytes(0, 16);
        fonts = FontStore::appendFont(fonts, "Inter", "Semi Bold", interTtf).value();
        fonts = FontStore::appendFont(fonts, "Mono", "Regular", monoTtf).value();
        link.flash->setBytes(0, fonts);
        sprites->seed(SpriteStore::buildBlob({twoColourSprite("logo"), twoColourSprite("Arrow")}).value());
        // The slot numbers matter to the upload test: slot 3 cannot take an image over 16384
        // bytes, and slot 25 is occupied while slot 24 stays free.
        assets->putPreset(3, "Show", "/", 5000);
        assets->putPreset(25, "Card", "/send/1/shape", 300);
        window.show();
        return true;
    }

    // Runs a coroutine of the page to its end. The condition given to drive() is evaluated again
    // and again: each time whileRunning may act on a dialog that has opened meanwhile, then the
    // task is asked whether it is done. A flow that waits for a dialog needs such a callback, or
    // it cannot finish. True only if drive() succeeded and the task did too.
    template <class T>
    bool run(QCoro::Task<T> task, const std::function<void()>& whileRunning = {})
    {
        auto outcome = link.start(std::move(task));
        const bool ok = link.drive([&] {
            if (whileRunning)
                whileRunning();
            return outcome->done;
        });
        // Widgets released with deleteLater() are destroyed here, since ordinary event processing
        // may leave them for an outer event loop. Checks that a dialog is gone depend on it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok && outcome->succeeded();
    }
    // Also true when loading failed: the page keeps the failure in errorText() and the task itself
    // still succeeds. Tests therefore look at errorText() separately.
    bool refresh() { return run(page->refresh()); }

    // Answers the next dialog of type D as it appears.
    template <class D>
    std::function<void()> answer(std::function<void(D*)> act)
    {
        // Shared by all copies of the returned function. std::function may be copied on its way
        // into run(), and a plain captured bool would then exist once per copy.
        auto done = std::make_shared<bool>(false);
        return [this, act, done] {
            if (*done)
                return;
            for (D* d : window.findChildren<D*>()) {
                if (d->isVisible()) {
                    *done = true;
                    // The flag is set before acting, so that a poll made while the click is being
                    // handled does not answer the same dialog again.
                    act(d);
                    // Leaves at once, because the click may have closed or destroyed dialogs that
                    // the list still points to.
                    return;
                }
            }
        };
    }
    // Presses OK or Cancel in the next confirmation, after copying its question if asked to. The
    // string pointed to must outlive the run, since it is written while the flow is going on.
    std::function<void()> confirm(bool ok, QString* question = nullptr)
    {
        return answer<AssetConfirmDialog>([ok, question](AssetConfirmDialog* d) {
            if (question)
                *question = d->question();
            (ok ? d->okButton() : d->cancelButton())->click();
        });
    }
    std::function<void()> typeName(const QString& text, QString* shownTitle = nullptr, QString* initial = nullptr)
    {
        return answer<AssetNameDialog>([text, shownTitle, initial](AssetNameDialog* d) {
            if (shownTitle)
                *shownTitle = d->windowTitle();
            // Read before the text is replaced, because the name the dialog offered is what the
            // caller wants to see.
            if (initial)
                *initial = d->field()->text();
            d->field()->setText(text);
            d->okButton()->click();
        });
    }

    // The message now shown in the bottom bar, or an empty string when there is no host or no bar.
    // An expected empty toast therefore means that no message was shown.
    QString toast() const
    {
        BottomBarHost* host = BottomBarHost::of(page);
        return host && host->currentBar() ? host->currentBar()->message() : QString();
    }
    // Looks up by type and name together, as assets of different types may share a name. For two
    // presets of the same name, the first in the list is returned.
    std::optional<AssetFile> file(AssetType t, const QString& name) const
    {
        for (const AssetFile& f : page->files()) {
            if (f.type == t && f.name == name)
                return f;
        }
        return std::nullopt;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The file is closed when f goes out of scope, so its content is on disk by the time the
    // caller uses the returned path.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path(name);
    }
};

// A file that cannot be opened reads as empty, so a download that wrote nothing fails in the
// comparison of its content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test that needs the page builds its own PageFixture, so a rename, upload or delete in one
// row cannot affect the next. The usual course is start(), refresh(), then run() with one of the
// page's tasks and a callback that answers its dialog; afterwards the page's list, the simulated
// flash, the requests received and the toast are compared with the row.
class AssetFilesPageTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every row, not just every function. The registry is shared by the process and
    // would otherwise carry values over from the device of the previous row.
    void init() { OscRegistry::instance().resetForTesting(); }

    void formatSize_data();
    void formatSize();
    void collectWaitsForQuiet_data();
    void collectWaitsForQuiet();
    void usageBar_data();
    void usageBar();
    void sortOrder_data();
    void sortOrder();
    void headerTapsSort();
    void spritePicture_data();
    void spritePicture();

    void listing();
    void listingSkipsAndFails();
    void download_data();
    void download();
    void rename_data();
    void rename();
    void remove_data();
    void remove();
    void uploadPreset_data();
    void uploadPreset();
    void loadAndSavePresets();
    void spriteUploadDownloadKeepsColours();
};

// The rows sit on both sides of each change of unit. The unit is chosen before rounding: 1048575
// bytes is still below 1 MB, and 1023.999 KB rounds to "1024.0 KB".
void AssetFilesPageTest::formatSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    QTest::newRow("16 MiB") << (qint64(1) << 24) << "16.0 MB";
}

void AssetFilesPageTest::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // Qualified because inside the class the plain name means the test function, which hides the
    // one under test.
    QCOMPARE(velto::formatSize(bytes), text);
}

void AssetFilesPageTest::collectWaitsForQuiet_data()
{
    QTest::addColumn<QList<int>>("repliesAtMs");  // fake time of each reply after the request
    QTest::addColumn<int>("endsAtMs");            // the first 100 ms check 700 ms past the last activity
    QTest::newRow("no reply: 700 ms after the request") << QList<int>{} << 700;
    QTest::newRow("one reply at 100 ms: 700 ms later") << QList<int>{100} << 800;
    // Every gap of 600 ms is shorter than the 700 ms of quiet, so each reply starts the wait
    // again. The last comes at 1800, and 1800 + 700 gives 2500.
    QTest::newRow("a reply every 600 ms keeps it waiting") << QList<int>{600, 1200, 1800} << 2500;
}

void AssetFilesPageTest::collectWaitsForQuiet()
{
    QFETCH(QList<int>, repliesAtMs);
    QFETCH(int, endsAtMs);
    PageFixture f;
    QVERIFY(f.start());
    f.assets->setUsageReplies({});  // the test sends the replies itself
    const auto startedAt = f.link.clock->now();
    auto outcome = f.link.start(collectUsage(&f.link.network));
    // The request has to reach the simulator before fake time moves; otherwise the replies could
    // be sent before anyone had asked.
    QVERIFY(f.link.waitForRequests(kUsageAddress, 1));
    int sent = 0;
    qint64 endedAt = -1;
    // Fake time in 50 ms steps; a reply is pushed once its time has come.
    for (int t = 0; t <= 4000 && endedAt < 0; t += 50) {
        // The times are compared for equality with a counter that moves in steps of 50, so a row
        // must use multiples of 50 in rising order, or its reply is never sent.
        if (sent < repliesAtMs.size() && t == repliesAtMs[sent]) {
            f.link.sim.push(kUsageAddress, {QStringLiteral("fonts"), 1000 + sent, 0});
            ++sent;
            // This waits in real time while the fake clock stands still, so the delivery does not
            // count towards the 700 ms.
            QTest::qWait(30);  // the datagram's way over loopback
        }
        // The clock moves first and the outcome is read after, so the end is found to within one
        // step. Without replies, the pass with t = 650 brings the clock to 700, where the
        // collection ends.
        f.link.clock->advance(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
        if (outcome->done)
            endedAt = f.link.msSince(startedAt);
    }
    QVERIFY(outcome->succeeded());
    QCOMPARE(endedAt, qint64(endsAtMs));
    QCOMPARE(outcome->value->size(), repliesAtMs.size());
    // The listener for the replies must be gone once the collection is over, or every refresh
    // would leave another one behind.
    QCOMPARE(FlashLink::listenersOn(kUsageAddress), 0);
}

// Weights are thousandths of the 16777216 bytes of flash, rounded, with at least 1 for a region in
// use. In the first row 1,000,000 bytes are 59.6, so 60; 16384 are 0.98, so 1; the 15,760,832 free
// bytes are 939.4, so 939. Sprites use nothing and get neither a segment nor a legend entry.
void AssetFilesPageTest::usageBar_data()
{
    QTest::addColumn<QVariantList>("replies");  // each a QVariantList [name, used, 0]
    QTest::addColumn<QList<int>>("weights");    // kept regions, then free
    QTest::addColumn<QStringList>("legend");
    QTest::newRow("fonts 1,000,000, sprites 0, presets 16,384")
        << QVariantList{QVariantList{"fonts", 1000000, 0}, QVariantList{"sprites", 0, 0},
                        QVariantList{"presets", 16384, 0}}
        << QList<int>{60, 1, 939} << QStringList{"fonts 976.6 KB", "presets 16.0 KB", "free 15.0 MB"};
    // 2048 bytes are only 0.12 thousandths and are raised to 1. The 5,000,000 bytes of "lut" are
    // not taken off the free space either, which still reads 16.0 MB.
    QTest::newRow("a later reply wins; other names ignored")
        << QVariantList{QVariantList{"fonts", 10, 0}, QVariantList{"lut", 5000000, 0},
                        QVariantList{"fonts", 2048, 0}}
        << QList<int>{1, 1000} << QStringList{"fonts 2.0 KB", "free 16.0 MB"};
    QTest::newRow("order fonts, sprites, presets whatever the replies' order")
        << QVariantList{QVariantList{"presets", 1, 0}, QVariantList{"sprites", 1, 0}, QVariantList{"fonts", 1, 0}}
        << QList<int>{1, 1, 1, 1000} << QStringList{"fonts 1 B", "sprites 1 B", "presets 1 B", "free 16.0 MB"};
    // Here the regions add up to more than the flash holds. The free space stops at 0 rather than
    // going negative, and unlike a used region its weight may be 0.
    QTest::newRow("flash full: no free part")
        << QVariantList{QVariantList{"fonts", 16777216, 0}, QVariantList{"sprites", 4096, 0}}
        << QList<int>{1000, 1, 0} << QStringList{"fonts 16.0 MB", "sprites 4.0 KB", "free 0 B"};
}

void AssetFilesPageTest::usageBar()
{
    QFETCH(QVariantList, replies);
    QFETCH(QList<int>, weights);
    QFETCH(QStringList, legend);

    PageFixture f;
    QVERIFY(f.start());
    QList<QVariantList> usage;
    for (const QVariant& r : replies)
        usage << r.toList();
    // Set before the refresh, which asks the device for its usage.
    f.assets->setUsageReplies(usage);
    QVERIFY(f.refresh());
    QVERIFY(!f.page->errorText());

    const UsageBar& bar = f.page->usageView()->bar();
    QList<int> got;
    for (const UsageSegment& s : bar.regions)
        got << s.weight;
    // The free part is stored apart from the regions; it is appended last to match the order of
    // the weights column.
    got << bar.freeWeight;
    QCOMPARE(got, weights);
    QCOMPARE(f.page->usageView()->legendTexts(), legend);
}

void AssetFilesPageTest::sortOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("name ascending, lower-cased") << 0 << true << QStringList{"alpha", "Beta", "font", "Zed"};
    // Types rank as font, sprite, preset. By the names of the types, the preset "Zed" would come
    // before the sprites.
    QTest::newRow("type, then names") << 1 << true << QStringList{"font", "alpha", "Beta", "Zed"};
    QTest::newRow("size: equal sizes by name") << 2 << true << QStringList{"font", "alpha", "Beta", "Zed"};
    // Descending turns the whole order round, names included: Beta comes before alpha although
    // both have 100 bytes.
    QTest::newRow("size descending reverses the tie-break") << 2 << false << QStringList{"Zed", "Beta", "alpha", "font"};
}

void AssetFilesPageTest::sortOrder()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    // Beta stands before alpha with the same size, so a sort that merely kept the order of equal
    // sizes would fail the ascending rows.
    const QList<AssetFile> files{row(AssetType::sprite, "Beta", 100, 0, ""), row(AssetType::sprite, "alpha", 100, 1, ""),
                                 row(AssetType::preset, "Zed", 900, 3, ""), row(AssetType::font, "font", 10, 0, "")};
    QCOMPARE(namesOf(sortedAssets(files, AssetColumn(column), ascending)), order);
}

// A tap on a new column sorts it ascending, a second tap on the same column reverses it, and
// changing the column goes back to ascending.
void AssetFilesPageTest::headerTapsSort()
{
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());
    const auto tap = [&](AssetColumn c) {
        QWidget* h = f.page->table()->headerCell(c);
        QTest::mouseClick(h, Qt::LeftButton, {}, h->rect().center());
    };
    tap(AssetColumn::size);
    QCOMPARE(f.page->sortColumn(), AssetColumn::size);
    QVERIFY(f.page->ascending());
    // The two sprites are the smallest files and equal in size, so the name decides between Arrow
    // and logo.
    QCOMPARE(f.page->table()->rows().first().name, QStringLiteral("Arrow"));
    tap(AssetColumn::size);
    QVERIFY(!f.page->ascending());
    QCOMPARE(f.page->table()->rows().first().name, QStringLiteral("Show"));
    tap(AssetColumn::type);
    QCOMPARE(f.page->sortColumn(), AssetColumn::type);
    QVERIFY(f.page->ascending());
    QCOMPARE(f.page->table()->rows().first().type, AssetType::font);
}

// Taken together, the rows fix the layout of an entry: red, opacity, blue, green. Colours run from
// 16 to 235, so 0x7e, which is 126, becomes (126 - 16) * 255 / 219, rounded to 128. Opacity counts
// up to 15, so 5 gives 85, and 255 is full as well.
void AssetFilesPageTest::spritePicture_data()
{
    QTest::addColumn<QByteArray>("entry");  // palette entry 1
    QTest::addColumn<QColor>("pixel");
    QTest::newRow("red, opacity 255 (as converted)") << QByteArray("\xeb\xff\x10\x10", 4) << QColor(255, 0, 0, 255);
    QTest::newRow("opacity 15 is full") << QByteArray("\x10\x0f\xeb\x10", 4) << QColor(0, 0, 255, 255);
    QTest::newRow("opacity 5 of 15") << QByteArray("\x10\x05\x10\xeb", 4) << QColor(0, 255, 0, 85);
    QTest::newRow("mid grey") << QByteArray("\x7e\xff\x7e\x7e", 4) << QColor(128, 128, 128, 255);
}

void AssetFilesPageTest::spritePicture()
{
    QFETCH(QByteArray, entry);
    QFETCH(QColor, pixel);
    // 64 bytes are 16 entries of 4, so entry 1 starts at byte 4. Entry 0 stays all zero and must
    // come out transparent. Two pixels share a byte, the high half first: 0x10 0x10 reads 1, 0, 1
    // and a 0 that the width of 3 leaves unused.
    QByteArray palette(64, '\0');
    palette.replace(4, 4, entry);
    // Three pixels: index 1, index 0, index 1, on a width that is odd.
    const SpriteAsset s{"p", 3, 1, palette, QByteArray("\x10\x10", 2)};
    // Converted to a format without premultiplied alpha, so that the colour of a partly
    // transparent pixel can be compared directly.
    const QImage image = QImage::fromData(spriteToPng(s), "PNG").convertToFormat(QImage::Format_RGBA8888);
    QCOMPARE(image.size(), QSize(3, 1));
    QCOMPARE(image.pixelColor(0, 0), pixel);
    QCOMPARE(image.pixelColor(1, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(2, 0), pixel);
}

void AssetFilesPageTest::listing()
{
    PageFixture f;
    QVERIFY(f.start());
    f.page->setActive(true);
    // Activating the page starts the load without handing back a task, so the page's state is
    // polled. Not loading is not enough on its own, as it could also hold before the load has
    // begun; the list must have entries too.
    QVERIFY(f.link.drive([&] { return !f.page->isLoading() && !f.page->files().isEmpty(); }));
    QVERIFY(!f.page->errorText());

    // Taken from the converted sprite instead of a literal. Conversion widens the picture from 20
    // to 32 pixels, as the details below show.
    const qint64 spriteBytes = twoColourSprite("x").pixels.size();
    const QList<AssetFile> expected{
        row(AssetType::font, "Inter", 3000, 0, "Semi Bold"),
        row(AssetType::font, "Mono", 1200, 1, "Regular"),
        row(AssetType::sprite, "logo", spriteBytes, 0, "32 x 2"),
        row(AssetType::sprite, "Arrow", spriteBytes, 1, "32 x 2"),
        row(AssetType::preset, "Show", 5000, 3, "full system"),
        row(AssetType::preset, "Card", 300, 25, "/send/1/shape"),
    };
    QCOMPARE(f.page->files(), expected);
    // The page keeps its files by type and then by index or slot, while the table shows them
    // sorted by name without regard to case.
    QCOMPARE(namesOf(f.page->table()->rows()), (QStringList{"Arrow", "Card", "Inter", "logo", "Mono", "Show"}));
    // Row 1 is the preset Card and row 0 the sprite Arrow; only the preset offers loading.
    QVERIFY(f.page->table()->rowButton(1, AssetAction::load));
    QVERIFY(!f.page->table()->rowButton(0, AssetAction::load));
    QCOMPARE(f.page->table()->rowButton(0, AssetAction::remove)->options().tooltip, std::optional<QString>("Delete"));

    QList<RegionUsage> regions = f.page->regions();
    QCOMPARE(regions.size(), 3);
    // Each preset counts with its 104-byte header, so the two make 5508 bytes.
    QCOMPARE(regions[2], (RegionUsage{"presets", 104 + 5000 + 104 + 300}));
}

void AssetFilesPageTest::listingSkipsAndFails()
{
    PageFixture f;
    QVERIFY(f.start());
    // A font entry with an empty family is left out.
    f.assets->setFontEntryOverride(1, {1, "", "Regular", 100, 10});
    QVERIFY(f.refresh());
    QVERIFY(!f.file(AssetType::font, "Mono"));
    QVERIFY(f.file(AssetType::font, "Inter"));
    // Taken after Mono was dropped. The override for entry 1 stays in force, so the later
    // comparison is with the list as it stood just before the failure.
    const QList<AssetFile> before = f.page->files();

    // A reply of the wrong kind fails the refresh; the list stays.
    f.assets->setFontEntryOverride(0, {0, 7, "Regular", 100, 10});
    // The task succeeds although the load fails; the failure shows only in errorText() and its
    // label.
    QVERIFY(f.refresh());
    QCOMPARE(f.page->errorText().value_or(QString()),
             QStringLiteral("Exception: unexpected reply to /assets/fonts/entry: [0, 7, Regular, 100, 10]"));
    QVERIFY(f.page->errorLabel()->isVisibleTo(f.page));
    QCOMPARE(f.page->errorLabel()->text(), QStringLiteral("load failed: ") + *f.page->errorText());
    QCOMPARE(f.page->files(), before);

    // No reply at all.
    f.link.sim.setSilent(true);
    QVERIFY(f.refresh());
    QCOMPARE(f.page->errorText().value_or(QString()), QStringLiteral("TimeoutException: no reply to /assets/fonts/count"));
    // A timeout must also end the loading state, or the page would go on showing a load that has
    // stopped.
    QVERIFY(!f.page->isLoading());
}

void AssetFilesPageTest::download_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("suggested");
    // The suggested name joins family and style with a hyphen and drops the spaces: "Inter" and
    // "Semi Bold" give "Inter-SemiBold.ttf".
    QTest::newRow("font") << int(AssetType::font) << "Inter" << "Save font" << "Inter-SemiBold.ttf";
    QTest::newRow("sprite") << int(AssetType::sprite) << "logo" << "Save sprite" << "logo.png";
    QTest::newRow("preset") << int(AssetType::preset) << "Show" << "Save preset" << "Show.vpre";
}

void AssetFilesPageTest::download()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, suggested);
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());
    const auto file = f.file(AssetType(type), name);
    QVERIFY(file);
    const QString target = f.path(QStringLiteral("out.bin"));
    // Set before the task starts, because the flow asks for the target in the middle of its run.
    f.dialogs.answerSave(target);
    QVERIFY(f.run(f.page->download(*file)));

    QCOMPARE(f.dialogs.saveRequests.size(), 1);
    QCOMPARE(f.dialogs.saveRequests[0].title, title);
    QCOMPARE(f.dialogs.saveRequests[0].suggestedName, suggested);
    const QByteArray bytes = readFile(target);
    QCOMPARE(f.toast(), QStringLiteral("saved %1 (%2 bytes)").arg(target).arg(bytes.size()));
    switch (AssetType(type)) {
    case AssetType::font:
        QCOMPARE(bytes, f.interTtf);
        break;
    case AssetType::sprite:
        // The picture is exported at its stored width of 32, not the 20 pixels it was made from.
        QCOMPARE(QImage::fromData(bytes, "PNG").size(), QSize(32, 2));
        break;
    case AssetType::preset:
        QCOMPARE(bytes, sim::SimAssets::presetImage("Show", "/", 5000));
        break;
    }
}

// The typed name is trimmed before use, so "  Code  " is stored as "Code" and three spaces count
// as no name. An empty name and an unchanged one both end the flow without a request.
void AssetFilesPageTest::rename_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("listedAs");  // empty: nothing changed
    QTest::newRow("font family") << int(AssetType::font) << "Mono" << "  Code  " << "Rename font family" << "Code";
    QTest::newRow("sprite") << int(AssetType::sprite) << "logo" << "brand" << "Rename sprite" << "brand";
    QTest::newRow("preset") << int(AssetType::preset) << "Card" << "Card 2" << "Rename preset" << "Card 2";
    QTest::newRow("preset to its own name: nothing sent") << int(AssetType::preset) << "Card" << "Card"
                                                          << "Rename preset" << "";
    QTest::newRow("empty name: nothing") << int(AssetType::sprite) << "logo" << "   " << "Rename sprite" << "";
}

void AssetFilesPageTest::rename()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(QString, listedAs);
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());
    const auto file = f.file(AssetType(type), name);
    QVERIFY(file);
    // Clears what the connection and the refresh sent, so that the check for an empty log below
    // covers the rename alone.
    f.link.sim.clearReceived();
    QString shownTitle;
    QString initial;
    QVERIFY(f.run(f.page->rename(*file), f.typeName(typed, &shownTitle, &initial)));
    QCOMPARE(shownTitle, title);
    QCOMPARE(initial, name);
    if (listedAs.isEmpty()) {
        QVERIFY(f.link.sim.received().isEmpty());
        return;
    }
    QVERIFY(f.file(AssetType(type), listedAs));
    QVERIFY(!f.file(AssetType(type), name));
    // A rename keeps the asset at its index or slot; removing it and adding it again could move
    // it.
    QCOMPARE(f.file(AssetType(type), listedAs)->index, file->index);
}

void AssetFilesPageTest::remove_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("question");
    QTest::newRow("font") << int(AssetType::font) << "Inter" << true << "Delete font \"Inter\"?";
    QTest::newRow("sprite") << int(AssetType::sprite) << "logo" << true << "Delete sprite \"logo\"?";
    QTest::newRow("preset") << int(AssetType::preset) << "Show" << true << "Delete preset \"Show\"?";
    QTest::newRow("not confirmed") << int(AssetType::font) << "Inter" << false << "Delete font \"Inter\"?";
}

void AssetFilesPageTest::remove()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, confirmed);
    QFETCH(QString, question);
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());
    const auto file = f.file(AssetType(type), name);
    QVERIFY(file);
    const qsizetype before = f.page->files().size();
    QString asked;
    // Cancelling is an ordinary outcome: the task succeeds in the last row too, and the list stays
    // as it was.
    QVERIFY(f.run(f.page->remove(*file), f.confirm(confirmed, &asked)));
    QCOMPARE(asked, question);
    QCOMPARE(f.page->files().size(), confirmed ? before - 1 : before);
    QCOMPARE(f.file(AssetType(type), name).has_value(), !confirmed);
    QVERIFY(f.window.findChildren<FlowProgressDialog*>().isEmpty());
    // Font indices close up after a deletion, so Mono moves from 1 to 0 once Inter is gone. An
    // index remembered from before would point to the wrong font.
    if (confirmed && type == int(AssetType::font))
        QCOMPARE(f.file(AssetType::font, "Mono")->index, 0);
}

// An image is a 104-byte header followed by its content, so a preset with no content is the
// shortest one accepted. Slots 3 and 25 are taken at the start, which makes 0 the first free one.
void AssetFilesPageTest::uploadPreset_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("slot");  // -1: nothing written
    QTest::addColumn<QString>("toast");
    QTest::newRow("103 bytes: ignored, no message") << sim::SimAssets::presetImage("Tiny", "/", 0).left(103) << -1
                                                   << "";
    QTest::newRow("104 bytes: first free slot") << sim::SimAssets::presetImage("Tiny", "/", 0) << 0
                                               << "uploaded \"Tiny\"";
    // 200 bytes are long enough for a header, so this image is refused for its content and, unlike
    // the short one, with a message.
    QTest::newRow("not PRST") << QByteArray(200, 'x') << -1 << "not a .vpre file";
    QTest::newRow("same name: its own slot") << sim::SimAssets::presetImage("Show", "/", 900) << 3
                                             << "uploaded \"Show\"";
    // 20000 bytes and the header do not fit the slot 3 that Show already has, so the upload takes
    // slot 24, the first large one. Both presets named Show then exist side by side.
    QTest::newRow("over 16384 bytes: from slot 24, the small one stays")
        << sim::SimAssets::presetImage("Show", "/", 20000) << 24 << "uploaded \"Show\"";
    // 0x40000 is 262144, and the 104 bytes of header bring it to the 262248 named in the message.
    QTest::newRow("larger than any slot: refused")
        << sim::SimAssets::presetImage("Huge", "/", 0x40000) << -1 << "preset too large for a slot (262248 bytes)";
}

void AssetFilesPageTest::uploadPreset()
{
    QFETCH(QByteArray, image);
    QFETCH(int, slot);
    QFETCH(QString, toast);
    PageFixture f;
    QVERIFY(f.start());
    f.dialogs.answerOpen(f.writeFile(QStringLiteral("p.vpre"), image));
    f.link.sim.clearReceived();
    QString asked;
    // The confirmation is offered in every row. Where the image is refused no question appears,
    // and the callback simply finds nothing to answer.
    QVERIFY(f.run(f.page->uploadPreset(), f.confirm(true, &asked)));
    QCOMPARE(f.dialogs.openRequests.value(0).title, QStringLiteral("Upload preset (.vpre)"));
    QCOMPARE(f.toast(), toast);
    if (slot < 0) {
        // A refused image must not cause a single write request, whatever message was shown.
        QVERIFY(f.link.sim.receivedOn(NorClient::kWriteAddress).isEmpty());
        return;
    }
    QCOMPARE(asked, QStringLiteral("Upload preset \"%1\"?").arg(presetImageName(image)));
    const quint32 address = flash::presetSlotAddress(slot);
    QCOMPARE(f.link.flash->bytes(int(address), int(image.size())), image);
    // The slot was erased whole first, so nothing of an older image is left.
    QCOMPARE(f.link.flash->bytes(int(address + image.size()), 16), QByteArray(16, char(0xFF)));
    // Checks that going to slot 24 neither erased nor moved the smaller Show in slot 3.
    if (slot == 24)
        QCOMPARE(f.assets->presetIn(3), std::optional<QString>("Show"));
    // No refresh() is called here, so the uploaded preset has to be in the page's list by the time
    // the flow ends.
    QVERIFY(f.file(AssetType::preset, presetImageName(image)));
}

void AssetFilesPageTest::loadAndSavePresets()
{
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());

    QString asked;
    // Show covers "/", the whole device, so loading it asks first; without the callback the flow
    // would wait for an answer.
    QVERIFY(f.run(f.page->loadPreset(*f.file(AssetType::preset, "Show")), f.confirm(true, &asked)));
    QCOMPARE(asked, QStringLiteral("Load \"Show\"?\nThis overwrites the ENTIRE device state."));
    QCOMPARE(f.toast(), QStringLiteral("loaded \"Show\" (42 messages)"));
    QCOMPARE(f.assets->loads(), QStringList{"Show"});

    // A card's preset loads without asking.
    QVERIFY(f.run(f.page->loadPreset(row(AssetType::preset, "Gone", 1, 9, "/send/2"))));
    // Slot 9 was never filled and the row was made by hand, so the device reports a failure, and
    // its number goes into the message.
    QCOMPARE(f.toast(), QStringLiteral("load failed (-1)"));

    QString title;
    QVERIFY(f.run(f.page->saveSystemPreset(), f.typeName(QStringLiteral(" Night "), &title)));
    QCOMPARE(title, QStringLiteral("Save full-system preset as"));
    // The name is trimmed here as well. Of the 1104 bytes, 104 are the header.
    QCOMPARE(f.toast(), QStringLiteral("saved \"Night\" (1104 bytes)"));
    QVERIFY(f.file(AssetType::preset, "Night"));
}

void AssetFilesPageTest::spriteUploadDownloadKeepsColours()
{
    PageFixture f;
    QVERIFY(f.start());
    QImage picture(40, 4, QImage::Format_RGBA8888);
    picture.fill(QColor(200, 40, 90));
    // The right half gets the second colour, so columns 0 to 19 and 20 to 39 can be told apart
    // after the way there and back.
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 4; ++y)
            picture.setPixelColor(x, y, QColor(20, 180, 60));
    picture.save(f.path(QStringLiteral("duo.png")));
    f.dialogs.answerOpen(f.path(QStringLiteral("duo.png")));
    QVERIFY(f.run(f.page->uploadSprite()));
    // The sprite takes its name from the file, without the extension.
    const auto file = f.file(AssetType::sprite, "duo");
    QVERIFY(file);
    // 40 pixels are widened to 64 when stored, and the download keeps that width.
    QCOMPARE(file->details, QStringLiteral("64 x 4"));

    f.dialogs.answerSave(f.path(QStringLiteral("duo-out.png")));
    QVERIFY(f.run(f.page->download(*file)));
    const QImage back = QImage(f.path(QStringLiteral("duo-out.png"))).convertToFormat(QImage::Format_RGBA8888);
    QCOMPARE(back.size(), QSize(64, 4));
    // Each colour comes back as quantised (through 16..235), fully opaque.
    const auto near = [](QColor a, QColor b) {
        // One step of the stored scale is 255 / 219, about 1.16 levels, so rounding there and back
        // can shift a channel by 1. Opacity has to match exactly.
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == b.alpha();
    };
    QVERIFY2(near(back.pixelColor(3, 1), QColor(200, 40, 90, 255)), qPrintable(back.pixelColor(3, 1).name(QColor::HexArgb)));
    QVERIFY2(near(back.pixelColor(30, 2), QColor(20, 180, 60, 255)), qPrintable(back.pixelColor(30, 2).name(QColor::HexArgb)));
    // Column 50 lies in the part added beyond the original 40, which must stay transparent instead
    // of taking on a colour.
    QCOMPARE(back.pixelColor(50, 0).alpha(), 0);
}

QTEST_MAIN(AssetFilesPageTest)
#include "tst_asset_files_page.moc"

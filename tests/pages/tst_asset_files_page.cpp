// The Files page against the simulator: the usage bar and its legend, the
// listing of fonts, sprites and presets, sizes as text and the sort order.
#include "tests/pages/asset_page_fixture.h"

#include "app/shell/my_home_page.h"
#include "app/shell/page_destinations.h"
#include "tests/support/pointer_input.h"
#include "tests/support/shell_window.h"
#include "tests/support/socket_wait.h"

#include <QScrollArea>

using namespace velto;
using namespace velto::test;

Q_DECLARE_METATYPE(velto::AssetFile)

class AssetFilesPageTest : public QObject {
    Q_OBJECT
private slots:
    // This runs before each data row as well, because the registry outlives the fixture that a row
    // makes.
    void init() { OscRegistry::instance().resetForTesting(); }

    void formatSize_data();
    void formatSize();
    void collectWaitsForQuiet_data();
    void collectWaitsForQuiet();
    void collectWithoutLinkEndsAtOnce();
    void usageBar_data();
    void usageBar();
    void sortOrder_data();
    void sortOrder();
    void headerTapsSort();
    void spritePicture_data();
    void spritePicture();
    void safeNames_data();
    void safeNames();
    void listing();
    void listingSkipsAndFails();
    void pageGoneMidRefresh();
    void rowsShowInTheShell_data();
    void rowsShowInTheShell();
    void spinnerStandsForRefresh();
};

void AssetFilesPageTest::formatSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    // The unit is chosen from the byte count and the number rounded afterwards. One byte below a
    // megabyte is 1023.999 KB, which is written as "1024.0 KB" and not as "1.0 MB".
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    QTest::newRow("16 MiB") << (qint64(1) << 24) << "16.0 MB";
}

void AssetFilesPageTest::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The namespace is needed: inside the class the plain name means the test function itself.
    QCOMPARE(velto::formatSize(bytes), text);
}

void AssetFilesPageTest::collectWaitsForQuiet_data()
{
    QTest::addColumn<QList<int>>("repliesAtMs");  // fake time of each reply after the request
    QTest::addColumn<int>("endsAtMs");            // the first 100 ms check 700 ms past the last activity
    QTest::newRow("no reply: 700 ms after the request") << QList<int>{} << 700;
    QTest::newRow("one reply at 100 ms: 700 ms later") << QList<int>{100} << 800;
    // Each gap is 600 ms, shorter than the 700 ms of quiet, so every reply starts the wait anew.
    // The last one comes at 1800 ms, and 1800 + 700 gives 2500.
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
    // The loop may start only once the request has reached the device, since the replies are timed
    // from it.
    QVERIFY(f.link.waitForRequests(kUsageAddress, 1));
    int sent = 0;
    qint64 endedAt = -1;
    // Fake time in 50 ms steps; a reply is pushed once its time has come.
    for (int t = 0; t <= 4000 && endedAt < 0; t += 50) {
        if (sent < repliesAtMs.size() && t == repliesAtMs[sent]) {
            f.link.sim.push(kUsageAddress, {QStringLiteral("fonts"), 1000 + sent, 0});
            ++sent;
            // Read by the link before the time moves on.
            QVERIFY(test::waitOnSocket([&f] { return f.link.watch.quiet(f.link.sim); }));
        }
        // The reply due at t has been read by now, so it counts as activity at t and not 50 ms
        // later. Moving the clock makes timers due, and processing events lets the waiting task go
        // on.
        f.link.clock->advance(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
        if (outcome->done)
            endedAt = f.link.msSince(startedAt);
    }
    QVERIFY(outcome->succeeded());
    QCOMPARE(endedAt, qint64(endsAtMs));
    // The replies are handed on one by one, even though they all carry the name "fonts". Choosing
    // between replies for the same region is left to a later step.
    QCOMPARE(outcome->value->size(), repliesAtMs.size());
    QCOMPARE(FlashLink::listenersOn(kUsageAddress), 0);
}

// With the link gone nothing was asked, so there is no quiet to wait for.
void AssetFilesPageTest::collectWithoutLinkEndsAtOnce()
{
    // The fixture is connected, yet the collection gets a null pointer, so a request seen by the
    // simulator could not have come from it. The clock is never moved here: one pump of the link
    // has to be enough.
    PageFixture f;
    QVERIFY(f.start());
    auto outcome = f.link.start(collectUsage(QPointer<Network>()));
    f.link.pump();
    QVERIFY(outcome->succeeded());
    QVERIFY(outcome->value->isEmpty());
    QVERIFY(f.link.sim.receivedOn(kUsageAddress).isEmpty());
    QCOMPARE(FlashLink::listenersOn(kUsageAddress), 0);
}

void AssetFilesPageTest::usageBar_data()
{
    QTest::addColumn<QVariantList>("replies");  // each a QVariantList [name, used, 0]
    QTest::addColumn<QList<int>>("weights");    // kept regions, then free
    QTest::addColumn<QStringList>("legend");
    // Weights are thousandths of the 16777216 bytes of flash. 1,000,000 bytes are 59.6, rounded to
    // 60; 16,384 are 0.98, rounded to 1; the free 15,760,832 are 939.4, rounded to 939. Sprites
    // use nothing and are left out of both the bar and the legend.
    QTest::newRow("fonts 1,000,000, sprites 0, presets 16,384")
        << QVariantList{QVariantList{"fonts", 1000000, 0}, QVariantList{"sprites", 0, 0},
                        QVariantList{"presets", 16384, 0}}
        << QList<int>{60, 1, 939} << QStringList{"fonts 976.6 KB", "presets 16.0 KB", "free 15.0 MB"};
    // The second "fonts" replaces the first and is not added to it. 2048 bytes are only 0.12
    // thousandths, but a region in use gets at least 1, so the weights may add up to 1001. The
    // unknown region takes nothing from the free part either.
    QTest::newRow("a later reply wins; other names ignored")
        << QVariantList{QVariantList{"fonts", 10, 0}, QVariantList{"lut", 5000000, 0},
                        QVariantList{"fonts", 2048, 0}}
        << QList<int>{1, 1000} << QStringList{"fonts 2.0 KB", "free 16.0 MB"};
    QTest::newRow("order fonts, sprites, presets whatever the replies' order")
        << QVariantList{QVariantList{"presets", 1, 0}, QVariantList{"sprites", 1, 0}, QVariantList{"fonts", 1, 0}}
        << QList<int>{1, 1, 1, 1000} << QStringList{"fonts 1 B", "sprites 1 B", "presets 1 B", "free 16.0 MB"};
    // The two regions claim 4096 bytes more than the flash has. The free part stops at 0 instead
    // of turning negative, and it stays in the legend as "free 0 B".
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
    // The table holds each reply as a QVariant, so the replies are unpacked into lists before the
    // simulator takes them.
    QList<QVariantList> usage;
    for (const QVariant& r : replies)
        usage << r.toList();
    f.assets->setUsageReplies(usage);
    QVERIFY(f.refresh());
    QVERIFY(!f.page->errorText());

    // The free weight is kept apart from the regions, and is appended last here to match the order
    // of the expected list.
    const UsageBar& bar = f.page->usageView()->bar();
    QList<int> got;
    for (const UsageSegment& s : bar.regions)
        got << s.weight;
    got << bar.freeWeight;
    QCOMPARE(got, weights);
    QCOMPARE(f.page->usageView()->legendTexts(), legend);
}

void AssetFilesPageTest::sortOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");
    // The numbers stand for AssetColumn values: 0 is the name, 1 the type, 2 the size. Compared
    // without lower-casing, "Beta" and "Zed" would come before "alpha".
    QTest::newRow("name ascending, lower-cased") << 0 << true << QStringList{"alpha", "Beta", "font", "Zed"};
    QTest::newRow("type, then names") << 1 << true << QStringList{"font", "alpha", "Beta", "Zed"};
    QTest::newRow("size: equal sizes by name") << 2 << true << QStringList{"font", "alpha", "Beta", "Zed"};
    // Descending is the exact reverse of the ascending order, so among the two files of 100 bytes
    // "Beta" now comes before "alpha". Sorting by falling size with names still rising would give
    // a different list.
    QTest::newRow("size descending reverses the tie-break") << 2 << false << QStringList{"Zed", "Beta", "alpha", "font"};
}

void AssetFilesPageTest::sortOrder()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    const QList<AssetFile> files{row(AssetType::sprite, "Beta", 100, 0, ""), row(AssetType::sprite, "alpha", 100, 1, ""),
                                 row(AssetType::preset, "Zed", 900, 3, ""), row(AssetType::font, "font", 10, 0, "")};
    QCOMPARE(namesOf(sortedAssets(files, AssetColumn(column), ascending)), order);
}

void AssetFilesPageTest::headerTapsSort()
{
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());
    const auto tap = [&](AssetColumn c) {
        QWidget* h = f.page->table()->headerCell(c);
        QTest::mouseClick(h, Qt::LeftButton, {}, h->rect().center());
    };
    // The first tap on a column sorts it upwards. The two sprites are the smallest files and
    // equally large, so the name decides and "Arrow" comes before "logo".
    tap(AssetColumn::size);
    QCOMPARE(f.page->sortColumn(), AssetColumn::size);
    QVERIFY(f.page->ascending());
    QCOMPARE(f.page->table()->rows().first().name, QStringLiteral("Arrow"));
    // A second tap on the same column turns the order round, which puts "Show" with its 5000 bytes
    // first.
    tap(AssetColumn::size);
    QVERIFY(!f.page->ascending());
    QCOMPARE(f.page->table()->rows().first().name, QStringLiteral("Show"));
    // Going to another column starts upwards again, although the last order was downwards.
    tap(AssetColumn::type);
    QCOMPARE(f.page->sortColumn(), AssetColumn::type);
    QVERIFY(f.page->ascending());
    QCOMPARE(f.page->table()->rows().first().type, AssetType::font);
}

void AssetFilesPageTest::spritePicture_data()
{
    QTest::addColumn<QByteArray>("entry");  // palette entry 1
    QTest::addColumn<QColor>("pixel");
    // The bytes of an entry are red, opacity, blue, green. Colours run from 0x10 for 0 to 0xeb for
    // 255, while opacity uses its byte in full.
    QTest::newRow("red, opacity 255 (as converted)") << QByteArray("\xeb\xff\x10\x10", 4) << QColor(255, 0, 0, 255);
    // The palette editor writes opacity 0 to 255 in the same byte.
    QTest::newRow("opacity 128 as edited") << QByteArray("\x10\x80\xeb\x10", 4) << QColor(0, 0, 255, 128);
    QTest::newRow("opacity 15 is 15, not full") << QByteArray("\x10\x0f\x10\xeb", 4) << QColor(0, 255, 0, 15);
    // 0x7e is 126, and (126 - 16) * 255 / 219 is 128.08, hence 128.
    QTest::newRow("mid grey") << QByteArray("\x7e\xff\x7e\x7e", 4) << QColor(128, 128, 128, 255);
}

void AssetFilesPageTest::spritePicture()
{
    QFETCH(QByteArray, entry);
    QFETCH(QColor, pixel);
    // The palette has 16 entries of 4 bytes, so entry 1 starts at byte 4. Entry 0 keeps its zeros
    // and is therefore transparent. The pixels are packed two to a byte with the high half first:
    // the bytes 0x10 0x10 read 1, 0, 1, 0, and the last is left over on a width of 3.
    QByteArray palette(64, '\0');
    palette.replace(4, 4, entry);
    // Three pixels: index 1, index 0, index 1, on a width that is odd.
    const SpriteAsset s{"p", 3, 1, palette, QByteArray("\x10\x10", 2)};
    // The PNG is read back and converted to plain RGBA, so the check does not depend on the format
    // the file was written in.
    const QImage image = QImage::fromData(spriteToPng(s), "PNG").convertToFormat(QImage::Format_RGBA8888);
    QCOMPARE(image.size(), QSize(3, 1));
    QCOMPARE(image.pixelColor(0, 0), pixel);
    QCOMPARE(image.pixelColor(1, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(2, 0), pixel);
}

void AssetFilesPageTest::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Inter-SemiBold.ttf" << "Inter-SemiBold.ttf";
    // Slashes become underscores and dots at the start are dropped: "../../etc/passwd" first turns
    // into ".._.._etc_passwd" and then into "_.._etc_passwd". Dots further in stay, as they are
    // harmless without a separator.
    QTest::newRow("separators") << "../../etc/passwd" << "_.._etc_passwd";
    QTest::newRow("drive and reserved") << "C:\\x*?<>|\"y\".png" << "C__x______y_.png";
    // The literal is split because a hex escape takes in each hex digit that follows, and the "b"
    // would become part of it.
    QTest::newRow("control characters") << QString("a\x01" "b\nc") << "a_b_c";
    // Dropping the leading dots leaves nothing here, and an empty result is replaced by "file", so
    // a usable name always comes out.
    QTest::newRow("only dots") << "..." << "file";
    QTest::newRow("empty") << "" << "file";
}

void AssetFilesPageTest::safeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(safeFileName(name), file);
}

void AssetFilesPageTest::listing()
{
    PageFixture f;
    QVERIFY(f.start());
    // Going active starts the listing by itself, and the loading state has to be set before the
    // call returns, with no event processed in between.
    f.page->setActive(true);
    // While it loads, a spinner stands in for "Refresh".
    QVERIFY(f.page->isLoading());
    QVERIFY(f.page->spinner()->isVisibleTo(f.page));
    QVERIFY(!f.page->headerButton("Refresh")->isVisibleTo(f.page));
    // At first the page may be idle with an empty list, so both conditions are needed to know that
    // the listing has arrived.
    QVERIFY(f.link.drive([&] { return !f.page->isLoading() && !f.page->files().isEmpty(); }));
    QVERIFY(!f.page->errorText());

    const qint64 spriteBytes = twoColourSprite("x").pixels.size();
    // files() keeps the device's order, fonts, sprites and presets, each by index. Presets are
    // listed by the slot they lie in, here 3 and 25, and the sprites, made 20 wide, with their
    // stored width of 32.
    const QList<AssetFile> expected{
        row(AssetType::font, "Inter", 3000, 0, "Semi Bold"),
        row(AssetType::font, "Mono", 1200, 1, "Regular"),
        row(AssetType::sprite, "logo", spriteBytes, 0, "32 x 2"),
        row(AssetType::sprite, "Arrow", spriteBytes, 1, "32 x 2"),
        row(AssetType::preset, "Show", 5000, 3, "full system"),
        row(AssetType::preset, "Card", 300, 25, "/send/1/shape"),
    };
    QCOMPARE(f.page->files(), expected);
    // The table has its own order, by name without regard to case. Row 0 is thus the sprite
    // "Arrow" and row 1 the preset "Card", and of these two only the preset has a load button.
    QCOMPARE(namesOf(f.page->table()->rows()), (QStringList{"Arrow", "Card", "Inter", "logo", "Mono", "Show"}));
    QVERIFY(f.page->table()->rowButton(1, AssetAction::load));
    QVERIFY(!f.page->table()->rowButton(0, AssetAction::load));
    QCOMPARE(f.page->table()->rowButton(0, AssetAction::remove)->options().tooltip, std::optional<QString>("Delete"));

    QList<RegionUsage> regions = f.page->regions();
    QCOMPARE(regions.size(), 3);
    // The usage counts each preset's header of 104 bytes, 5508 in all, whereas the rows above give
    // the body alone.
    QCOMPARE(regions[2], (RegionUsage{"presets", 104 + 5000 + 104 + 300}));
}

void AssetFilesPageTest::listingSkipsAndFails()
{
    PageFixture f;
    QVERIFY(f.start());
    // A font entry with an empty family is left out.
    f.assets->setFontEntryOverride(1, {1, "", "Regular", 100, 10});
    // An entry without a family is no error: the refresh goes on and the other font is still
    // listed.
    QVERIFY(f.refresh());
    QVERIFY(!f.file(AssetType::font, "Mono"));
    QVERIFY(f.file(AssetType::font, "Inter"));
    const QList<AssetFile> before = f.page->files();

    // A reply of the wrong kind fails the refresh; the list stays.
    f.assets->setFontEntryOverride(0, {0, 7, "Regular", 100, 10});
    // The task itself succeeds although the listing fails, because the page catches the error and
    // keeps it in errorText().
    QVERIFY(f.refresh());
    QCOMPARE(f.page->errorText().value_or(QString()),
             QStringLiteral("Exception: unexpected reply to /assets/fonts/entry: [0, 7, Regular, 100, 10]"));
    QVERIFY(f.page->errorLabel()->isVisibleTo(f.page));
    QCOMPARE(f.page->errorLabel()->text(), QStringLiteral("load failed: ") + *f.page->errorText());
    QCOMPARE(f.page->files(), before);

    // No reply at all.
    f.link.sim.setSilent(true);
    // With no replies at all the first font request, the one for the count, runs out of tries. The
    // loading state has to end in that case too, or the spinner would stay for good.
    QVERIFY(f.refresh());
    QCOMPARE(f.page->errorText().value_or(QString()), QStringLiteral("TimeoutException: no reply to /assets/fonts/count"));
    QVERIFY(!f.page->isLoading());
}

void AssetFilesPageTest::pageGoneMidRefresh()
{
    PageFixture f;
    QVERIFY(f.start());
    auto outcome = f.link.start(f.page->refresh());
    // The page is deleted only once the usage request is out, so the task is certain to be waiting
    // in the middle of its work.
    QVERIFY(f.link.waitForRequests(kUsageAddress, 1));
    // The pointer in the fixture turns null by itself, and the page leaves the window's children,
    // so it is not deleted a second time with the window.
    delete f.page;
    QVERIFY(f.link.finish(outcome));
    QVERIFY(outcome->succeeded());
    // The listener belongs to the task and not to the page, so it must be removed when the task
    // ends, even with the page gone.
    QCOMPARE(FlashLink::listenersOn(kUsageAddress), 0);
}

void AssetFilesPageTest::rowsShowInTheShell_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("upload");
    QTest::newRow("1200 x 800, first listing") << QSize(1200, 800) << false;
    QTest::newRow("1400 x 1000, first listing") << QSize(1400, 1000) << false;
    QTest::newRow("1200 x 800, listing after a font arrived") << QSize(1200, 800) << true;
}

// The page as the program has it, the user going to it once the device is
// there: every row of the listing is readable, not just the header.
void AssetFilesPageTest::rowsShowInTheShell()
{
    QFETCH(QSize, window);
    QFETCH(bool, upload);
    ShellWindow w(true);
    sim::SimFlash* flash = sim::installFlashHandlers(w.sim);
    sim::SimAssets* assets = sim::installAssetHandlers(w.sim, flash);
    sim::SimSprites* sprites = sim::installSpriteHandlers(w.sim, flash);
    // This window comes without the page fixture, so the same store is built here by hand, before
    // the connection is made.
    QByteArray fonts = flash->bytes(0, 16);
    fonts = FontStore::appendFont(fonts, "Inter", "Semi Bold", fakeTtf(3000)).value();
    fonts = FontStore::appendFont(fonts, "Mono", "Regular", fakeTtf(1200)).value();
    flash->setBytes(0, fonts);
    sprites->seed(SpriteStore::buildBlob({twoColourSprite("logo"), twoColourSprite("Arrow")}).value());
    assets->putPreset(3, "Show", "/", 5000);
    assets->putPreset(25, "Card", "/send/1/shape", 300);

    QVERIFY(w.show(0, window));
    QVERIFY(w.connect());
    w.home->select(kFilesIndex);
    auto* page = qobject_cast<AssetFilesPage*>(w.page(kFilesIndex));
    QVERIFY(page);
    // Two fonts, two sprites and two presets make the six rows waited for.
    QVERIFY(w.drive([&] { return !page->isLoading() && page->files().size() == 6; }));
    int expected = 6;
    // The font is written straight into the flash, without the page knowing. The tap on "Refresh"
    // has to find it, and a table already laid out for six rows has to grow to seven.
    if (upload) {
        fonts = FontStore::appendFont(fonts, "Serif", "Bold", fakeTtf(2000)).value();
        flash->setBytes(0, fonts);
        AppButton* refresh = page->headerButton("Refresh");
        test::tap(refresh, QPointF(refresh->width() / 2.0, refresh->height() / 2.0));
        QVERIFY(w.drive([&] { return !page->isLoading() && page->files().size() == 7; }));
        expected = 7;
    }

    AssetFilesTable* table = page->table();
    QCOMPARE(table->rows().size(), expected);
    // A table squeezed by its layout would cut off rows although the list is complete. The check
    // is repeated for a while, because the layout settles only as events are processed.
    QTRY_VERIFY2(table->height() >= table->sizeHint().height(),
                 qPrintable(QStringLiteral("%1 of %2").arg(table->height()).arg(table->sizeHint().height())));
    for (int r = 0; r < expected; ++r) {
        AppButton* button = table->rowButton(r, AssetAction::download);
        QVERIFY(button);
        // Scrolled to, as a user would, the row's buttons show whole.
        for (auto* area : page->findChildren<QScrollArea*>()) {
            // Scroll areas may lie inside one another. Only those that contain the button are
            // moved, and those whose vertical bar is always off are left alone.
            if (area->widget() && area->widget()->isAncestorOf(button)
                && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                area->ensureWidgetVisible(button);
        }
        // The visible region leaves out what an ancestor clips, so a button cut off by even one
        // pixel has a smaller height here.
        QTRY_COMPARE(button->visibleRegion().boundingRect().height(), button->height());
    }
}

// While the listing loads, the application's spinner stands where "Refresh"
// was: 18 px wide, the whole emblem, its light running.
void AssetFilesPageTest::spinnerStandsForRefresh()
{
    ShellWindow w(true);
    sim::SimFlash* flash = sim::installFlashHandlers(w.sim);
    sim::installAssetHandlers(w.sim, flash);
    QVERIFY(w.show(0));
    QVERIFY(w.connect());
    w.home->select(kFilesIndex);
    auto* page = qobject_cast<AssetFilesPage*>(w.page(kFilesIndex));
    QVERIFY(page);
    // The usage replies wait for quiet on the fake clock, so the page
    // stays loading until the test moves time on.
    QTRY_VERIFY(page->isLoading());
    VeSpinner* spinner = page->spinner();
    QTRY_VERIFY(spinner->isVisible());
    QCOMPARE(spinner->size(), QSize(18, 11));
    const auto rendered = [&] {
        // The image starts transparent and the widget is drawn without its window background, so a
        // pixel that the spinner does not paint keeps an alpha of 0.
        QImage img(spinner->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        spinner->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    };
    const QImage first = rendered();
    // The plate's rounded corners are inside the box, so the whole plate is.
    for (QPoint corner : {QPoint(0, 0), QPoint(17, 0), QPoint(0, 10), QPoint(17, 10)})
        QVERIFY2(qAlpha(first.pixel(corner)) < 128, qPrintable(QStringLiteral("corner %1, %2").arg(corner.x()).arg(corner.y())));
    // The middle of the last row but one is fully opaque, so the plate reaches down to the lower
    // edge and is not cut off there.
    QCOMPARE(qAlpha(first.pixel(9, 9)), 255);
    // The light runs on real time, not on the fake clock, which stands still here. Two equal
    // pictures for three seconds mean that the animation is not running.
    QTRY_VERIFY_WITH_TIMEOUT(rendered() != first, 3000);
    QVERIFY(!page->headerButton("Refresh")->isVisible());

    // Driving the window moves the fake clock on, which lets the wait for quiet run out and the
    // listing end.
    QVERIFY(w.drive([&] { return !page->isLoading(); }));
    QVERIFY(!spinner->isVisible());
    QVERIFY(page->headerButton("Refresh")->isVisible());
}

QTEST_MAIN(AssetFilesPageTest)
#include "tst_asset_files_page.moc"

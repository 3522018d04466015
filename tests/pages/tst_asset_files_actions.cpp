// The Files page's row and header actions against the simulator: download,
// rename, delete, preset upload, load and save, with their dialogs and
// messages, and a sprite that comes back from the device with its colours.
#include "app/controls/layout/grid_tokens.h"
#include "engine/error_guard.h"
#include "tests/pages/asset_page_fixture.h"

using namespace velto;
using namespace velto::test;

Q_DECLARE_METATYPE(velto::AssetFile)

class AssetFilesActionsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row too, so no row starts with what an earlier one left
    // in the registry, which is shared by the whole process.
    void init() { OscRegistry::instance().resetForTesting(); }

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
    void changeListedUnderLoss_data();
    void changeListedUnderLoss();
    void unansweredActionReachesTheGuard_data();
    void unansweredActionReachesTheGuard();
    void dialogsDrawInTheBundledFace_data();
    void dialogsDrawInTheBundledFace();
};

void AssetFilesActionsTest::download_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("suggested");
    // The suggested name joins family and style and drops the style's space: "Inter" with "Semi
    // Bold" gives "Inter-SemiBold.ttf". The other two types have just their name and an extension.
    QTest::newRow("font") << int(AssetType::font) << "Inter" << "Save font" << "Inter-SemiBold.ttf";
    QTest::newRow("sprite") << int(AssetType::sprite) << "logo" << "Save sprite" << "logo.png";
    QTest::newRow("preset") << int(AssetType::preset) << "Show" << "Save preset" << "Show.vpre";
}

void AssetFilesActionsTest::download()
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
    // The answered path differs from each suggested name, so the file is found here only if the
    // page writes where the dialog said and not where it proposed.
    const QString target = f.path(QStringLiteral("out.bin"));
    f.dialogs.answerSave(target);
    QVERIFY(f.run(f.page->download(*file)));

    QCOMPARE(f.dialogs.saveRequests.size(), 1);
    QCOMPARE(f.dialogs.saveRequests[0].title, title);
    QCOMPARE(f.dialogs.saveRequests[0].suggestedName, suggested);
    // The byte count expected in the message is taken from the file on disk, which ties the text
    // to what was really written.
    const QByteArray bytes = readFile(target);
    QCOMPARE(f.toast(), QStringLiteral("saved %1 (%2 bytes)").arg(target).arg(bytes.size()));
    // Fonts and presets must come back byte for byte; the preset is 5104 bytes, a header of 104
    // and a body of 5000. A sprite is turned into a PNG, so its size is compared instead: the
    // picture was 20 wide and is stored 32 wide.
    switch (AssetType(type)) {
    case AssetType::font:
        QCOMPARE(bytes, f.interTtf);
        break;
    case AssetType::sprite:
        QCOMPARE(QImage::fromData(bytes, "PNG").size(), QSize(32, 2));
        break;
    case AssetType::preset:
        QCOMPARE(bytes, sim::SimAssets::presetImage("Show", "/", 5000));
        break;
    }
}

void AssetFilesActionsTest::rename_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("listedAs");  // empty: nothing changed
    // The blanks around the typed name are cut off, so "  Code  " is listed as "Code". The last
    // row follows from the same rule: three blanks leave an empty name, and nothing is renamed.
    QTest::newRow("font family") << int(AssetType::font) << "Mono" << "  Code  " << "Rename font family" << "Code";
    QTest::newRow("sprite") << int(AssetType::sprite) << "logo" << "brand" << "Rename sprite" << "brand";
    QTest::newRow("preset") << int(AssetType::preset) << "Card" << "Card 2" << "Rename preset" << "Card 2";
    QTest::newRow("preset to its own name: nothing sent") << int(AssetType::preset) << "Card" << "Card"
                                                          << "Rename preset" << "";
    QTest::newRow("empty name: nothing") << int(AssetType::sprite) << "logo" << "   " << "Rename sprite" << "";
}

void AssetFilesActionsTest::rename()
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
    // The refresh above has filled the simulator's record. Emptied here, it holds just what the
    // rename sends.
    f.link.sim.clearReceived();
    QString shownTitle;
    QString initial;
    QVERIFY(f.run(f.page->rename(*file), f.typeName(typed, &shownTitle, &initial)));
    QCOMPARE(shownTitle, title);
    QCOMPARE(initial, name);
    // Neither a rename request nor a new listing may go out in these rows. The dialog was still
    // shown, as its title and initial text have been compared by now.
    if (listedAs.isEmpty()) {
        QVERIFY(f.link.sim.received().isEmpty());
        return;
    }
    QVERIFY(f.file(AssetType(type), listedAs));
    QVERIFY(!f.file(AssetType(type), name));
    // A rename happens in place: the entry keeps its index, and the old name is gone rather than
    // standing beside the new one.
    QCOMPARE(f.file(AssetType(type), listedAs)->index, file->index);
}

void AssetFilesActionsTest::remove_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("question");
    QTest::newRow("font") << int(AssetType::font) << "Inter" << true << "Delete font \"Inter\"?";
    QTest::newRow("sprite") << int(AssetType::sprite) << "logo" << true << "Delete sprite \"logo\"?";
    QTest::newRow("preset") << int(AssetType::preset) << "Show" << true << "Delete preset \"Show\"?";
    // Cancelling still asks the same question, but the list must keep its length and the font its
    // row.
    QTest::newRow("not confirmed") << int(AssetType::font) << "Inter" << false << "Delete font \"Inter\"?";
}

void AssetFilesActionsTest::remove()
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
    QVERIFY(f.run(f.page->remove(*file), f.confirm(confirmed, &asked)));
    QCOMPARE(asked, question);
    QCOMPARE(f.page->files().size(), confirmed ? before - 1 : before);
    QCOMPARE(f.file(AssetType(type), name).has_value(), !confirmed);
    // This holds only because run() delivers the pending deletions before it returns; a progress
    // dialog closed a moment ago would be found here otherwise.
    QVERIFY(f.window.findChildren<FlowProgressDialog*>().isEmpty());
    // Font indices have no gaps. With "Inter" gone from index 0, "Mono" moves from 1 to 0, and a
    // page that kept the old index would act on the wrong entry.
    if (confirmed && type == int(AssetType::font))
        QCOMPARE(f.file(AssetType::font, "Mono")->index, 0);
}

void AssetFilesActionsTest::uploadPreset_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("slot");  // -1: nothing written
    QTest::addColumn<QString>("toast");
    // presetImage() puts a header of 104 bytes before the body, so a body of 0 gives the shortest
    // image that is accepted, and left(103) is one byte short of it.
    QTest::newRow("103 bytes: too short, told so")
        << sim::SimAssets::presetImage("Tiny", "/", 0).left(103) << -1
        << QString::fromUtf8("the file is only 103 bytes — too short for a .vpre preset, whose header alone is 104");
    // Slots 3 and 25 are taken by the fixture, which leaves slot 0 as the first free one.
    QTest::newRow("104 bytes: first free slot") << sim::SimAssets::presetImage("Tiny", "/", 0) << 0
                                               << "uploaded \"Tiny\"";
    QTest::newRow("not PRST") << QByteArray(200, 'x') << -1 << "not a .vpre file";
    QTest::newRow("same name: its own slot") << sim::SimAssets::presetImage("Show", "/", 900) << 3
                                             << "uploaded \"Show\"";
    // The image has 20104 bytes, more than the 16384 a low slot takes, so it cannot replace the
    // "Show" in slot 3. It goes to slot 24, the first of the larger ones, and both presets then
    // carry the same name.
    QTest::newRow("over 16384 bytes: from slot 24, the small one stays")
        << sim::SimAssets::presetImage("Show", "/", 20000) << 24 << "uploaded \"Show\"";
    // 0x40000 is 262144, and with the header of 104 the image has the 262248 bytes that the
    // message names.
    QTest::newRow("larger than any slot: refused")
        << sim::SimAssets::presetImage("Huge", "/", 0x40000) << -1 << "preset too large for a slot (262248 bytes)";
}

void AssetFilesActionsTest::uploadPreset()
{
    QFETCH(QByteArray, image);
    QFETCH(int, slot);
    QFETCH(QString, toast);
    PageFixture f;
    QVERIFY(f.start());
    f.dialogs.answerOpen(f.writeFile(QStringLiteral("p.vpre"), image));
    f.link.sim.clearReceived();
    QString asked;
    // The confirming callback is passed in the refused rows too, where it may find no dialog to
    // answer. The question is therefore compared only after the return for those rows.
    QVERIFY(f.run(f.page->uploadPreset(), f.confirm(true, &asked)));
    QCOMPARE(f.dialogs.openRequests.value(0).title, QStringLiteral("Upload preset (.vpre)"));
    QCOMPARE(f.toast(), toast);
    // A refusal must come before the first write, so that the device's flash is left as it was.
    if (slot < 0) {
        QVERIFY(f.link.sim.receivedOn(fontAddresses::kNorWrite).isEmpty());
        return;
    }
    QCOMPARE(asked, QStringLiteral("Upload preset \"%1\"?").arg(presetImageName(image)));
    // The slot is read back straight from the simulated flash and not through the page, so a
    // listing that merely looks right does not satisfy this.
    const quint32 address = flash::presetSlotAddress(slot);
    QCOMPARE(f.link.flash->bytes(int(address), int(image.size())), image);
    // The slot was erased whole first, so nothing of an older image is left.
    QCOMPARE(f.link.flash->bytes(int(address + image.size()), 16), QByteArray(16, char(0xFF)));
    if (slot == 24)
        QCOMPARE(f.assets->presetIn(3), std::optional<QString>("Show"));
    QVERIFY(f.file(AssetType::preset, presetImageName(image)));
}

void AssetFilesActionsTest::loadAndSavePresets()
{
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());

    QString asked;
    // "Show" was stored for "/", the whole device, and such a preset is loaded only after a
    // question. Its text has to say that everything is overwritten.
    QVERIFY(f.run(f.page->loadPreset(*f.file(AssetType::preset, "Show")), f.confirm(true, &asked)));
    QCOMPARE(asked, QStringLiteral("Load \"Show\"?\nThis overwrites the ENTIRE device state."));
    QCOMPARE(f.toast(), QStringLiteral("loaded \"Show\" (42 messages)"));
    QCOMPARE(f.assets->loads(), QStringList{"Show"});

    // A card's preset loads without asking.
    QVERIFY(f.run(f.page->loadPreset(row(AssetType::preset, "Gone", 1, 9, "/send/2"))));
    // The fixture puts nothing in slot 9, so the device answers with -1 and the page reports that
    // number. No callback was given to this run, so a question would have been left without an
    // answer and the task without an end.
    QCOMPARE(f.toast(), QStringLiteral("load failed (-1)"));

    QString title;
    // As with a rename, the blanks around " Night " are cut off before the name is used.
    QVERIFY(f.run(f.page->saveSystemPreset(), f.typeName(QStringLiteral(" Night "), &title)));
    QCOMPARE(title, QStringLiteral("Save full-system preset as"));
    QCOMPARE(f.toast(), QStringLiteral("saved \"Night\" (1104 bytes)"));
    // The test does not refresh here: the save itself has to bring the new preset into the list.
    QVERIFY(f.file(AssetType::preset, "Night"));
}

void AssetFilesActionsTest::spriteUploadDownloadKeepsColours()
{
    PageFixture f;
    QVERIFY(f.start());
    // The left 20 columns have one colour and the right 20 another. Stored, the picture is widened
    // from 40 to 64 columns, so columns 40 to 63 are padding and must come back transparent.
    QImage picture(40, 4, QImage::Format_RGBA8888);
    picture.fill(QColor(200, 40, 90));
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 4; ++y)
            picture.setPixelColor(x, y, QColor(20, 180, 60));
    picture.save(f.path(QStringLiteral("duo.png")));
    f.dialogs.answerOpen(f.path(QStringLiteral("duo.png")));
    QVERIFY(f.run(f.page->uploadSprite()));
    // The sprite takes its name from the file, "duo.png" without the extension, and is listed
    // after the upload without a refresh by the test.
    const auto file = f.file(AssetType::sprite, "duo");
    QVERIFY(file);
    QCOMPARE(file->details, QStringLiteral("64 x 4"));

    f.dialogs.answerSave(f.path(QStringLiteral("duo-out.png")));
    QVERIFY(f.run(f.page->download(*file)));
    const QImage back = QImage(f.path(QStringLiteral("duo-out.png"))).convertToFormat(QImage::Format_RGBA8888);
    QCOMPARE(back.size(), QSize(64, 4));
    // Each colour comes back as quantised (through 16..235), fully opaque.
    const auto near = [](QColor a, QColor b) {
        // One step of difference is allowed because the 220 values from 16 to 235 cannot hold 256
        // apart. A green or blue of 60 scales to about 67.5; kept as 68 it reads back as about
        // 60.5. Opacity is not squeezed that way, so it has to match exactly.
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == b.alpha();
    };
    QVERIFY2(near(back.pixelColor(3, 1), QColor(200, 40, 90, 255)), qPrintable(back.pixelColor(3, 1).name(QColor::HexArgb)));
    QVERIFY2(near(back.pixelColor(30, 2), QColor(20, 180, 60, 255)), qPrintable(back.pixelColor(30, 2).name(QColor::HexArgb)));
    // Column 50 lies in the padding, beyond the 40 columns of the picture.
    QCOMPARE(back.pixelColor(50, 0).alpha(), 0);
}

void AssetFilesActionsTest::dialogsDrawInTheBundledFace_data()
{
    QTest::addColumn<bool>("rename");
    QTest::newRow("rename: the name dialog") << true;
    QTest::newRow("delete: the question") << false;
}

void AssetFilesActionsTest::dialogsDrawInTheBundledFace()
{
    QFETCH(bool, rename);
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());
    const auto file = f.file(AssetType::sprite, "logo");
    QVERIFY(file);
    QStringList faces;
    // The family each text of the dialog is drawn in, then "Cancel".
    auto look = [&faces](QDialog* d, QPushButton* cancel) {
        // The search goes through all levels of the dialog. Widgets other than labels, text fields
        // and push buttons are passed over, because containers draw no text of their own and their
        // font says nothing.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                text = e->text();
            else if (auto* b = qobject_cast<QPushButton*>(w))
                text = b->text();
            else
                continue;
            // QFontInfo gives the family that was really matched, whereas QFont would repeat the
            // one asked for, even with that font not loaded and another drawn in its place.
            const QString family = QFontInfo(w->font()).family();
            if (family != GridTokens::kFamily)
                faces << QStringLiteral("\"%1\": %2").arg(text, family);
        }
        cancel->click();
    };
    if (rename)
        QVERIFY(f.run(f.page->rename(*file),
                      f.answer<AssetNameDialog>([&](AssetNameDialog* d) { look(d, d->cancelButton()); })));
    else
        QVERIFY(f.run(f.page->remove(*file),
                      f.answer<AssetConfirmDialog>([&](AssetConfirmDialog* d) { look(d, d->cancelButton()); })));
    // The list holds only texts in a wrong face, each with its family, so a failure names the
    // widgets to look at.
    QVERIFY2(faces.isEmpty(), qPrintable(faces.join(u'\n')));
}


void AssetFilesActionsTest::changeListedUnderLoss_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("whileLoading");
    QTest::addColumn<quint32>("seed");
    const std::tuple<const char*, AssetType, const char*> cases[] = {
        {"delete", AssetType::font, "Inter"},   {"rename", AssetType::font, "Mono"},
        {"delete", AssetType::sprite, "logo"},  {"rename", AssetType::sprite, "logo"},
        {"delete", AssetType::preset, "Show"},  {"rename", AssetType::preset, "Card"},
    };
    // Six changes, each with and without a listing under way and with two seeds, make 24 rows.
    for (const auto& [action, type, name] : cases) {
        for (bool loading : {false, true}) {
            // Seeds whose losses hit the change's own requests, and ones that
            // hit the listing's.
            for (quint32 seed : {2u, 5u}) {
                QTest::addRow("%s %s %s%s, seed %u", action, qPrintable(assetTypeName(type).toLower()), name,
                              loading ? " while the list loads" : "", seed)
                    << QString::fromLatin1(action) << int(type) << QString::fromLatin1(name) << loading << seed;
            }
        }
    }
}

// Under 10 % loss each way, the list a Delete or Rename leaves is the one
// the device then holds: also when it was pressed while the list loaded,
// and also when the change itself failed on the way (the device may have
// changed all the same).
void AssetFilesActionsTest::changeListedUnderLoss()
{
    QFETCH(QString, action);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, whileLoading);
    QFETCH(quint32, seed);
    PageFixture f(PageFixture::Made::byTheShell);
    QVERIFY(f.start());
    // This first listing runs without losses, so the row to change is known to be there. The
    // losses are switched on only after it.
    QVERIFY(f.refresh());
    const auto file = f.file(AssetType(type), name);
    QVERIFY(file);

    // A fixed seed makes the same messages get lost on each run of a row. The flash has a drop
    // share of its own, which is set as well.
    f.link.sim.setRandomSeed(seed);
    f.link.sim.setDropShare(0.1);
    f.link.flash->faults().drop = 0.1;
    std::shared_ptr<TaskOutcome<Nothing>> loading;
    // The refresh is started but not waited for, so the change below begins while this listing is
    // still on its way.
    if (whileLoading)
        loading = f.link.start(f.page->refresh());
    const bool renaming = action == QLatin1String("rename");
    auto changed = f.link.start(renaming ? f.page->rename(*file) : f.page->remove(*file));
    const auto answer = renaming ? f.typeName(QStringLiteral("Renamed")) : f.confirm(true);
    // The change only has to be done, not to have succeeded. The wait also covers isLoading(),
    // because a change may start one more listing, and the rows shown are final only after that.
    QVERIFY(f.link.drive([&] {
        answer();
        return changed->done && (!loading || loading->done) && !f.page->isLoading();
    }));
    const QStringList shown = namesOf(f.page->sortedFiles());
    // A listing that ran out of tries says so and keeps the rows it had.
    if (f.page->errorText())
        QSKIP(qPrintable(QStringLiteral("load failed: ") + *f.page->errorText()));

    // A second listing without losses tells what the device really holds. The names shown were
    // copied before it, since this refresh replaces the page's rows.
    f.link.sim.setDropShare(0);
    f.link.flash->faults().drop = 0;
    QVERIFY(f.refresh());
    QCOMPARE(shown, namesOf(f.page->sortedFiles()));
}

void AssetFilesActionsTest::unansweredActionReachesTheGuard_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("silent");
    QTest::addColumn<QString>("toast");
    // Loading and downloading show no message of their own when the device is silent, so an empty
    // text is expected. A rename reports the failure itself, and the guard gets the error as well.
    QTest::newRow("load") << "load" << presetAddresses::kLoad << "";
    QTest::newRow("download") << "download" << fontAddresses::kNorRead << "";
    QTest::newRow("rename") << "rename" << presetAddresses::kRename
                            << "rename of \"Card\" failed: TimeoutException: no reply to /assets/presets/rename";
}

// An action whose device never answers runs out of tries; its time-out is
// printed by the top-level guard with its text, after the page's message
// where it has one.
void AssetFilesActionsTest::unansweredActionReachesTheGuard()
{
    QFETCH(QString, action);
    QFETCH(QString, silent);
    QFETCH(QString, toast);
    PageFixture f;
    QVERIFY(f.start());
    QVERIFY(f.refresh());
    // "Card" was stored for "/send/1/shape" and not for the whole device, so loading it opens no
    // question and needs no answer.
    const auto file = f.file(AssetType::preset, "Card");
    QVERIFY(file);
    // The handler takes the one address and sends nothing back, while the rest of the device goes
    // on answering.
    f.link.sim.addHandler(silent, [silent](sim::DeviceSim&, const sim::SimMessage& m) { return m.address == silent; });
    QStringList guarded;
    engine::setZoneErrorHandler([&guarded](const QString& error, const QString&) { guarded << error; });

    std::function<void()> answer;
    // The lambda is no coroutine itself; it just returns the page's task, so it may be gone while
    // the task runs. The callback for the name dialog is kept outside it, and stays empty for the
    // two actions that need none, which run() accepts.
    QCoro::Task<> running = [&]() {
        if (action == QLatin1String("load"))
            return f.page->loadPreset(*file);
        if (action == QLatin1String("download")) {
            f.dialogs.answerSave(f.path(QStringLiteral("out.vpre")));
            return f.page->download(*file);
        }
        answer = f.typeName(QStringLiteral("Renamed"));
        return f.page->rename(*file);
    }();
    const bool ran = f.run(std::move(running), answer);
    // The handler is global and refers to a local list, so it is taken out before a check can
    // leave the function. That is why the result of the run is held in a variable first.
    engine::setZoneErrorHandler({});
    QVERIFY(ran);

    // Exactly one error may arrive, however many tries were made. The run itself counts as
    // succeeded, since the error went to the guard and not out of the task.
    QCOMPARE(guarded, QStringList{QStringLiteral("no reply to ") + silent});
    QCOMPARE(f.toast(), toast);
    // The download reads the preset from the device before it asks where to save it, so a failed
    // read never opens the dialog, although an answer for it was ready.
    QVERIFY(f.dialogs.saveRequests.isEmpty());
}

QTEST_MAIN(AssetFilesActionsTest)
#include "tst_asset_files_actions.moc"

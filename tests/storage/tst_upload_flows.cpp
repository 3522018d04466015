// The font and sprite upload flows and the sprite delete, end to end against
// the simulator's flash: the checks before anything is sent, the names
// dialog, the progress dialog, the closing message bar, flash failures, and
// a calling screen that goes away mid-flow.
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/storage/flow_dialogs.h"
#include "app/storage/flow_message_bar.h"
#include "app/storage/font_catalog.h"
#include "app/storage/sprite_store.h"
#include "app/storage/upload_checks.h"
#include "app/storage/upload_flows.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/flash_link.h"
#include "tests/support/sim_fonts.h"
#include "tests/support/sim_sprites.h"
#include "tests/support/socket_wait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace velto;
using velto::test::FlashLink;

namespace {

// The size is in whole KiB, so 49153 bytes, one over the limit, still read as 48. The bundled
// typeface's row swaps the first 14 characters, "font is 48 KiB", for its own size, so a new
// opening has to keep that length or change the row too.
const QString kBigBody = QStringLiteral(
    "font is 48 KiB — the device holds 48 KiB per font. Subset it first with tools/fonts/glyphpack.py add (it "
    "strips to ASCII).");
const QString kGlyfBody = QStringLiteral(
    "font has no TrueType glyf outlines (OTF/CFF?) — convert to .ttf first (glyphpack rejects these too).");
const QString kFontRefusedBig = QStringLiteral("Font upload: ") + kBigBody;
const QString kFontRefusedGlyf = QStringLiteral("Font upload: ") + kGlyfBody;

// A table directory of one table named `tag`, padded to `size` bytes.
QByteArray fakeTtf(int size, const char* tag = "glyf")
{
    // The table count in bytes 4 and 5 is big-endian, here 1. The record's offset and length stay
    // zero, an empty table that fits in a file of any size holding the record. The tag has to
    // supply four characters, and a size under 28 cuts the record short.
    QByteArray b(12, '\0');
    b[4] = 0;
    b[5] = 1;
    b += QByteArray(tag, 4) + QByteArray(12, '\0');
    b += QByteArray(qMax(0, size - int(b.size())), 'x');
    return b.left(size);
}

// Needs VELTO_SOURCE_DIR in the environment. A file that can't be opened comes back as an empty
// array, which the caller has to check before it looks inside.
QByteArray bundledTypeface()
{
    QFile f(qEnvironmentVariable("VELTO_SOURCE_DIR") + QStringLiteral("/assets/fonts/DINPro-Regular.ttf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray png(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Four flat quadrants: red, green, blue, white.
QImage quadrants(QSize size)
{
    // A new QImage has undefined pixels, so the four rectangles have to cover it fully. The right
    // and bottom parts take the odd pixel: a width of 701 splits into 350 and 351, and a width of
    // 1 leaves the left part empty.
    QImage image(size, QImage::Format_RGBA8888);
    QPainter p(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, size.width() - w, h, Qt::green);
    p.fillRect(0, h, w, size.height() - h, Qt::blue);
    p.fillRect(w, h, size.width() - w, size.height() - h, Qt::white);
    return image;
}

// At 4 bits a pixel, 32 by 2 pixels make 32 bytes. The width is already a multiple of 32, so no
// padding is needed.
SpriteAsset plainSprite(const QString& name)
{
    return {name, 32, 2, QByteArray(64, '\x22'), QByteArray(32, '\x11')};
}

// Keeps the order of the store, which the replace and delete tests compare.
QStringList namesOf(const QList<sim::SimSprite>& sprites)
{
    QStringList out;
    for (const auto& s : sprites)
        out << s.name;
    return out;
}

// The device, a window whose root provides the link and a catalogue, the
// calling screen inside it, and scripted file dialogs.
struct FlowFixture {
    // Members are destroyed in reverse order, so the window, whose SharedObjects points at the
    // link's network and at the catalogue, goes before both. Keep it declared after them.
    FlashLink link;
    sim::SimSprites* sprites = sim::installSpriteHandlers(link.sim, link.flash);
    sim::SimFonts* fonts = sim::installFontHandlers(link.sim);
    FontCatalog catalog;
    QWidget window;
    // The window owns the screen, but some tests delete it early. The QPointer then turns null by
    // itself, and the window no longer has it as a child to delete.
    QPointer<QWidget> screen = new QWidget(&window);
    test::FakeFileDialogs dialogs;
    QTemporaryDir dir;
    double maxProgress = 0;
    // Stays true once the dialog has been seen, so tests can ask about it after the flow has
    // closed it.
    bool sawProgressDialog = false;

    FlowFixture()
    {
        auto* shared = new SharedObjects(&window);
        shared->provide<Network>(&link.network);
        shared->provide<FontCatalog>(&catalog);
        window.resize(900, 600);
        screen->resize(900, 600);
        window.show();
    }

    // The file is closed, and so flushed, when the QFile goes out of scope, before a flow opens
    // the returned path. The folder is removed with the fixture.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // A closed dialog can stay a child of the window until its deferred deletion, so hidden ones
    // are passed over. Tests that want it really gone look at findChildren instead.
    FlowProgressDialog* progressDialog() const
    {
        for (auto* d : window.findChildren<FlowProgressDialog*>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }
    FontNamesDialog* namesDialog() const
    {
        for (auto* d : window.findChildren<FontNamesDialog*>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    // Drives the link until `done`, noting what the progress dialog showed.
    bool driveUntil(const std::function<bool()>& done)
    {
        // The dialog is looked at whenever the link asks for the condition, before done() is
        // evaluated, so progress is a sample: the highest value seen, not a full record. Tests
        // that check progress have to wait through this function and not through the link
        // directly.
        return link.drive([&] {
            if (FlowProgressDialog* d = progressDialog()) {
                sawProgressDialog = true;
                maxProgress = std::max(maxProgress, d->progress());
            }
            return done();
        });
    }
    template <class T>
    bool finish(const std::shared_ptr<test::TaskOutcome<T>>& outcome)
    {
        const bool ok = driveUntil([outcome] { return outcome->done; });
        // Handling events by hand does not reliably deliver deleteLater(), so the deletions are
        // sent explicitly. Without this, closed dialogs could still turn up as children of the
        // window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok;
    }

    // current() takes a pointer to a non-const widget, hence the cast in a const method.
    FlowMessageBar* bar() const { return FlowMessageBar::current(&const_cast<QWidget&>(window)); }
    // Counts write messages that reached the simulator, not bytes or assets. Sprites are written
    // through the same address, so the sprite tests use it too.
    int writes() const { return int(link.sim.receivedOn(fontAddresses::kNorWrite).size()); }
};

// The font store's first entry and its data, read straight from the image.
struct StoredFont {
    // Family and variant keep their full 16 bytes, padding included, so a test also sees what
    // stands after the name.
    int count = 0;
    QByteArray family;
    QByteArray variant;
    QByteArray data;
};

// The count is little-endian at byte 6 of the header and the first entry starts at byte 16. With a
// count of 0 the other fields stay empty, as there is no entry to read. The magic is not checked
// here.
StoredFont storedFont(sim::SimFlash* flash)
{
    const QByteArray header = flash->bytes(0, 16);
    StoredFont out;
    out.count = qFromLittleEndian<quint16>(header.constData() + 6);
    if (out.count == 0)
        return out;
    const QByteArray e = flash->bytes(16, 40);
    out.family = e.left(16);
    out.variant = e.mid(16, 16);
    const quint32 offset = qFromLittleEndian<quint32>(e.constData() + 32);
    const quint32 length = qFromLittleEndian<quint32>(e.constData() + 36);
    out.data = flash->bytes(int(offset), int(length));
    return out;
}

// Pads with zeros and cuts at 16, the form of a name in the store: "Semi Bold" is 9 characters and
// gets 7 zeros.
QByteArray field16(const QString& s)
{
    return s.toLatin1().leftJustified(16, '\0', true);
}

} // namespace

class UploadFlowsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void fontChecks_data();
    void fontChecks();
    void defaultFontNames_data();
    void defaultFontNames();
    void spriteSizing_data();
    void spriteSizing();
    void spriteNames_data();
    void spriteNames();

    void fontUpload_data();
    void fontUpload();
    void fontUploadFailures_data();
    void fontUploadFailures();
    void failureShownBeforeTheReadBack();
    void spriteUpload_data();
    void spriteUpload();
    void spriteRefused_data();
    void spriteRefused();
    void sameNameReplacedAtEnd();
    void deleteSprite_data();
    void deleteSprite();
    void screenGoneWhileWriting();
    void screenGoneWhileNaming();
};

void UploadFlowsTest::fontChecks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hasGlyf");
    QTest::addColumn<QString>("refusal");
    const QByteArray typeface = bundledTypeface();
    // The cut rows below read the table count and the place of the glyf record out of this face,
    // so without it the function has to stop here.
    QVERIFY(!typeface.isEmpty());
    // 48 * 1024 = 49152, so the limit itself still passes.
    QTest::newRow("49152 bytes pass") << fakeTtf(49152) << true << "";
    QTest::newRow("49153 bytes: 48 KiB, truncated") << fakeTtf(49153) << true << kBigBody;
    // Twelve bytes are a full header, here with a count of 0 tables. So the refusal is about
    // missing outlines, not about a file that is too short or damaged.
    QTest::newRow("12 bytes: no table fits") << QByteArray(12, '\0') << false << kGlyfBody;
    QTest::newRow("CFF outlines") << fakeTtf(4000, "CFF ") << false << kGlyfBody;
    QTest::newRow("bundled typeface") << typeface << true << QString(kBigBody).replace(0, 14, QStringLiteral("font is %1 KiB").arg(typeface.size() / 1024));
    // A face cut short: its table directory, then its glyf table, run past
    // the end of what is left.
    const int glyfAt = int(typeface.indexOf("glyf"));
    const int tables = qFromBigEndian<quint16>(typeface.constData() + 4);
    const QString directoryCut = QStringLiteral("the font file is damaged — its table directory lists %1 tables, "
                                                "more than its %2 bytes can hold.");
    const QString glyfCut =
        QStringLiteral("the font file is damaged — its glyf table lies past the end of the file (cut short?).");
    // The first "glyf" in the file is its tag in the directory. Fifteen bytes from there leave the
    // 16-byte record one short, so the directory can't hold the tables it lists.
    QTest::newRow("bundled typeface cut before its glyf record")
        << typeface.left(glyfAt + 15) << false << directoryCut.arg(tables).arg(glyfAt + 15);
    // 12 + 16 * tables is exactly the header and the directory, so the glyf record can be read,
    // but the data it points to is gone.
    QTest::newRow("bundled typeface cut after its table directory")
        << typeface.left(12 + 16 * tables) << false << glyfCut;
    QTest::newRow("header only") << typeface.left(12) << false << directoryCut.arg(tables).arg(12);
    QTest::newRow("empty") << QByteArray() << false << "the font file is empty — there is nothing to upload.";
    QTest::newRow("11 bytes") << typeface.left(11) << false
                              << "the font file is only 11 bytes — too short to be a TrueType font.";
    // 65535 records would need 12 + 65535 * 16 = 1048572 bytes. The expected message is about the
    // directory, so that check has to come before the one on the glyf range.
    QTest::newRow("65535 tables, glyf at 0xFFFFFFF0")
        << (QByteArray::fromHex("00010000FFFF000000000000") + "glyf" + QByteArray::fromHex("00000000FFFFFFF000000010"))
               .leftJustified(2000, '\0')
        << false << directoryCut.arg(65535).arg(2000);
    // 0xFFFFFFF0 + 0x10 is 0x100000000, which wraps to 0 in 32 bits and would then seem to fit in
    // 2000 bytes. The end of the table has to be worked out in a wider type or without the sum.
    QTest::newRow("one table, glyf at 0xFFFFFFF0")
        << (QByteArray::fromHex("000100000001000000000000") + "glyf" + QByteArray::fromHex("00000000FFFFFFF000000010"))
               .leftJustified(2000, '\0')
        << false << glyfCut;
    // Both numbers are 0x3E8, so the table ends at 1000 + 1000 = 2000, the file's size. The next
    // row's 0x3E9 makes it 2001, one too many.
    QTest::newRow("glyf ending at the last byte")
        << (QByteArray::fromHex("000100000001000000000000") + "glyf" + QByteArray::fromHex("00000000000003E8000003E8"))
               .leftJustified(2000, '\0')
        << true << "";
    QTest::newRow("glyf one byte past the end")
        << (QByteArray::fromHex("000100000001000000000000") + "glyf" + QByteArray::fromHex("00000000000003E8000003E9"))
               .leftJustified(2000, '\0')
        << false << glyfCut;
}

void UploadFlowsTest::fontChecks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hasGlyf);
    QFETCH(QString, refusal);
    // Outlines and refusal are separate answers: the 49153-byte font has a glyf table and is still
    // refused.
    QCOMPARE(ttfHasGlyf(bytes), hasGlyf);
    // No refusal becomes an empty string, which is how the rows that pass write it.
    QCOMPARE(fontUploadRefusal(bytes).value_or(QString()), refusal);
}

void UploadFlowsTest::defaultFontNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("variant");
    // The folder and ".ttf" go, the rest is split at dashes and underscores, the first part is the
    // family and the others are joined with blanks: Inter, Semi and Bold give "Inter" and "Semi
    // Bold".
    QTest::newRow("dash and underscore") << "/fonts/Inter-Semi_Bold.ttf" << "Inter" << "Semi Bold";
    QTest::newRow("one part: Regular") << "Roboto.ttf" << "Roboto" << "Regular";
    QTest::newRow("every .ttf removed") << "a.ttf.ttf" << "a" << "Regular";
    QTest::newRow(".TTF is not .ttf") << "Mono-Bold.TTF" << "Mono" << "Bold.TTF";
    // The two dashes enclose an empty part, and joining it with "Light" leaves the blank in front.
    QTest::newRow("empty parts kept") << "Sans--Light.ttf" << "Sans" << " Light";
}

void UploadFlowsTest::defaultFontNames()
{
    QFETCH(QString, file);
    QFETCH(QString, family);
    QFETCH(QString, variant);
    // The qualification is needed, since the test method of the same name hides the free function
    // inside this class.
    const auto [f, v] = velto::defaultFontNames(file);
    QCOMPARE(f, family);
    QCOMPARE(v, variant);
}

void UploadFlowsTest::spriteSizing_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<bool>("refused");
    // The shape is kept and the height rounded down: 810 * 9 / 16 is 455.6, so 455.
    QTest::newRow("3840 x 2160 -> 810 x 455") << QSize(3840, 2160) << QSize(810, 455) << false;
    QTest::newRow("600 x 800 unchanged") << QSize(600, 800) << QSize(600, 800) << false;
    // This picture shrinks while 600 x 800 does not, although its longer side is shorter. It has
    // more pixels, 491401 against 480000, so the rule can't rest on the longer side alone.
    QTest::newRow("701 x 701 -> 525 x 525") << QSize(701, 701) << QSize(525, 525) << false;
    QTest::newRow("1920 x 1 unchanged") << QSize(1920, 1) << QSize(1920, 1) << false;
    // Scaling the width to 1920 takes the height to 1920 / 3000 = 0.64, which rounds down to 0.
    // The size is returned like that, and it is spriteSizeRefusal that turns it down.
    QTest::newRow("3000 x 1 -> height 0, refused") << QSize(3000, 1) << QSize(1920, 0) << true;
    QTest::newRow("1 x 70000: past 16 bits, refused") << QSize(1, 70000) << QSize(1, 70000) << true;
}

void UploadFlowsTest::spriteSizing()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, scaled);
    QFETCH(bool, refused);
    const QSize size = spriteUploadSize(picture.width(), picture.height());
    QCOMPARE(size, scaled);
    QCOMPARE(spriteSizeRefusal(size).has_value(), refused);
}

void UploadFlowsTest::spriteNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("up to the first dot") << "/pics/my.logo.png" << "my";
    // Letters means ASCII letters: of "Ünï" just the n is left.
    QTest::newRow("only letters, digits, _, blank, -") << QString::fromUtf8("Ünï code_1-2!@#.png")
                                                        << "n code_1-2";
    QTest::newRow("cut to 16") << "abcdefghijklmnopqrstuvwxyz.png" << "abcdefghijklmnop";
    // The function can return an empty name, so its callers have to cope with one.
    QTest::newRow("may end up empty") << QString::fromUtf8("ÄÖÜ.png") << "";
}

void UploadFlowsTest::spriteNames()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(spriteNameFromFile(file), name);
}

void UploadFlowsTest::fontUpload_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("action");  // in "Font names": upload, cancel, close; empty: never opens
    QTest::addColumn<QString>("typedFamily");  // replaces the default when set
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("storedFamily");
    QTest::addColumn<QString>("storedVariant");

    // An empty stored family marks a row where nothing is uploaded, and the test picks its checks
    // by that. An empty bar text means that no bar may appear.
    QTest::newRow("defaults from the file name") << "Inter-Semi_Bold.ttf" << fakeTtf(2000) << "upload" << ""
                                                 << "Upload font \"Inter\" — done" << "Inter" << "Semi Bold";
    // The blanks at both ends have to survive in the message and in the stored name.
    QTest::newRow("names as typed, not trimmed") << "Roboto.ttf" << fakeTtf(2000) << "upload" << " My Font "
                                                 << "Upload font \" My Font \" — done" << " My Font " << "Regular";
    QTest::newRow("49152 bytes uploaded") << "Big.ttf" << fakeTtf(49152) << "upload" << ""
                                          << "Upload font \"Big\" — done" << "Big" << "Regular";
    QTest::newRow("49153 bytes refused") << "Big.ttf" << fakeTtf(49153) << "" << "" << kFontRefusedBig << ""
                                         << "";
    QTest::newRow("12 bytes refused: no glyf") << "Tiny.ttf" << QByteArray(12, '\0') << "" << ""
                                               << kFontRefusedGlyf << "" << "";
    QTest::newRow("names cancelled") << "Roboto.ttf" << fakeTtf(2000) << "cancel" << "" << "" << "" << "";
    QTest::newRow("names dialog closed") << "Roboto.ttf" << fakeTtf(2000) << "close" << "" << "" << "" << "";
    QTest::newRow("file dialog cancelled") << "" << QByteArray() << "" << "" << "" << "" << "";
}

void UploadFlowsTest::fontUpload()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, action);
    QFETCH(QString, typedFamily);
    QFETCH(QString, bar);
    QFETCH(QString, storedFamily);
    QFETCH(QString, storedVariant);

    FlowFixture f;
    QVERIFY(f.link.connect());
    // With no scripted answer the file dialog counts as cancelled, which the row without a file
    // relies on.
    if (!file.isEmpty())
        f.dialogs.answerOpen(f.file(file, bytes));
    auto outcome = f.link.start(uploadFontFlow(f.screen));

    if (!action.isEmpty()) {
        // The flow is waiting for the user at this point, so the test waits for the dialog itself
        // and not for the outcome, which can't be done before a button is pressed.
        QVERIFY(QTest::qWaitFor([&] { return f.namesDialog() != nullptr; }, test::kSocketWaitMs));
        FontNamesDialog* names = f.namesDialog();
        QCOMPARE(names->windowTitle(), QStringLiteral("Font names"));
        if (!typedFamily.isNull() && !typedFamily.isEmpty())
            names->familyField()->setText(typedFamily);
        if (action == QLatin1String("upload"))
            names->uploadButton()->click();
        else if (action == QLatin1String("cancel"))
            names->cancelButton()->click();
        else
            names->reject();
    }
    QVERIFY(f.finish(outcome));
    // A refusal or a cancel is a normal end of the flow: the task completes without an exception
    // and the bar tells the user.
    QVERIFY(outcome->succeeded());
    QVERIFY(!f.progressDialog());
    QVERIFY(!f.namesDialog());

    const bool uploaded = !storedFamily.isEmpty();
    QCOMPARE(f.sawProgressDialog, uploaded);
    if (bar.isEmpty()) {
        QVERIFY(!f.bar());
    } else {
        QVERIFY(f.bar());
        QCOMPARE(f.bar()->text(), bar);
        QCOMPARE(f.bar()->background(), QColor::fromRgba(uploaded ? 0xFF2E7D32 : 0xFFC62828));
        if (!uploaded)
            QCOMPARE(f.bar()->durationMs(), 8000);
    }
    // Nothing may reach the flash, and the catalogue may not reload either, which would show as a
    // message on the count address.
    if (!uploaded) {
        QCOMPARE(f.writes(), 0);
        QVERIFY(f.link.sim.receivedOn(fontAddresses::kCount).isEmpty());
        return;
    }
    QCOMPARE(f.maxProgress, 1.0);
    const StoredFont stored = storedFont(f.link.flash);
    QCOMPARE(stored.count, 1);
    QCOMPARE(stored.family, field16(storedFamily));
    QCOMPARE(stored.variant, field16(storedVariant));
    QCOMPARE(stored.data, bytes);
    // The catalogue reloads after the upload.
    QVERIFY(f.driveUntil([&] { return !f.link.sim.receivedOn(fontAddresses::kCount).isEmpty(); }));
}

void UploadFlowsTest::fontUploadFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("barStart");
    QTest::newRow("verify fails on a worn byte") << "stuck"
                                                 << "Upload font \"Inter\" failed: Exception: verify failed: ";
    QTest::newRow("font store unreadable") << "store"
                                           << "Upload font \"Inter\" failed: Exception: device font store unreadable";
    QTest::newRow("device silent") << "silent"
                                   << "Upload font \"Inter\" failed: TimeoutException: no reply to "
                                      "/assets/fonts/nor/read";
}

void UploadFlowsTest::fontUploadFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, barStart);

    FlowFixture f;
    QVERIFY(f.link.connect());
    // Address 300 is past the first 56 bytes, which hold the header and the one entry.
    if (fault == QLatin1String("stuck"))
        f.link.flash->faults().stuckAddress = 300;
    // Overwrites the first four bytes, where the store's magic stands, so the upload has to give
    // up on reading the store.
    if (fault == QLatin1String("store"))
        f.link.flash->setBytes(0, QByteArray("VETX"));
    f.dialogs.answerOpen(f.file(QStringLiteral("Inter.ttf"), fakeTtf(3000)));
    auto outcome = f.link.start(uploadFontFlow(f.screen));
    QVERIFY(QTest::qWaitFor([&] { return f.namesDialog() != nullptr; }, test::kSocketWaitMs));
    // Silenced after the names dialog opens and before the click, so the first request of the
    // upload goes unanswered. The expected text names the read address because the store is read
    // before it is written.
    if (fault == QLatin1String("silent"))
        f.link.sim.setSilent(true);
    f.namesDialog()->uploadButton()->click();
    QVERIFY(f.finish(outcome));
    // The flow handles the failure itself and reports it in the bar, so the caller's task still
    // succeeds.
    QVERIFY(outcome->succeeded());

    QVERIFY(f.sawProgressDialog);
    QVERIFY(!f.progressDialog());
    // Hidden dialogs count here as well, so this checks that the dialog was deleted and not merely
    // closed.
    QVERIFY(f.window.findChildren<FlowProgressDialog*>().isEmpty());
    QVERIFY(f.bar());
    // Just the start is compared, as details of the failure may follow it.
    QVERIFY2(f.bar()->text().startsWith(barStart), qPrintable(f.bar()->text()));
    QCOMPARE(f.bar()->tone(), FlowTone::failed);
    // The catalogue reloads whatever the outcome.
    QVERIFY(f.driveUntil([&] { return !f.link.sim.receivedOn(fontAddresses::kCount).isEmpty(); }));
}

// A device that stops answering mid-write: the bar says what failed as soon
// as the write gives up, with the dialog gone, while the store is still
// being read back; what the device holds follows in its own bar.
void UploadFlowsTest::failureShownBeforeTheReadBack()
{
    FlowFixture f;
    QVERIFY(f.link.connect());
    f.dialogs.answerOpen(f.file(QStringLiteral("Inter.ttf"), fakeTtf(3000)));
    auto outcome = f.link.start(uploadFontFlow(f.screen));
    QVERIFY(QTest::qWaitFor([&] { return f.namesDialog() != nullptr; }, test::kSocketWaitMs));
    f.namesDialog()->uploadButton()->click();
    // Waiting for a write puts the silence after the first read of the store. Silenced earlier,
    // the flow would fail on the read, as the "device silent" row does.
    QVERIFY(f.driveUntil([&] { return f.writes() > 0; }));
    f.link.sim.setSilent(true);

    QVERIFY(f.driveUntil([&] { return f.bar() != nullptr; }));
    QCOMPARE(f.bar()->text(), QStringLiteral("Upload font \"Inter\" failed: TimeoutException: no reply to ")
                                  + fontAddresses::kNorWrite);
    QCOMPARE(f.bar()->tone(), FlowTone::failed);
    QVERIFY(!outcome->done);  // the store is still being read back
    // finish() has not run yet, so the deferred deletions are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.progressDialog());

    QVERIFY(f.finish(outcome));
    QVERIFY(outcome->succeeded());
    // The note waits for the failure's bar to have had its time.
    QVERIFY(f.bar()->text().contains(QStringLiteral(" failed: ")));
    // Ends the bar's time at once instead of waiting for it. The note about what the device holds
    // is queued behind it and shows when this bar goes.
    f.bar()->expire();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.bar());
    QCOMPARE(f.bar()->text(), QStringLiteral("Upload font \"Inter\": the device did not say what it now holds"));
    QCOMPARE(f.bar()->tone(), FlowTone::failed);
}

void UploadFlowsTest::spriteUpload_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QString>("name");
    // The stored width is rounded up to a multiple of 32: 810 becomes 26 * 32 = 832, 600 becomes
    // 608 and 525 becomes 544. The height is left as scaled.
    QTest::newRow("3840 x 2160 stored as 832 x 455") << QSize(3840, 2160) << "big.4k.png" << QSize(832, 455) << "big";
    QTest::newRow("600 x 800 stored as 608 x 800") << QSize(600, 800) << "tall-1.png" << QSize(608, 800)
                                                   << "tall-1";
    QTest::newRow("701 x 701 stored as 544 x 525") << QSize(701, 701) << "sq.png" << QSize(544, 525) << "sq";
}

void UploadFlowsTest::spriteUpload()
{
    QFETCH(QSize, picture);
    QFETCH(QString, file);
    QFETCH(QSize, stored);
    QFETCH(QString, name);

    FlowFixture f;
    QVERIFY(f.link.connect());
    f.dialogs.answerOpen(f.file(file, png(quadrants(picture))));
    auto outcome = f.link.start(uploadSpriteFlow(f.screen));
    QVERIFY(f.finish(outcome));
    QVERIFY(outcome->succeeded());
    QCOMPARE(outcome->value, std::optional<bool>(true));
    QVERIFY(f.sawProgressDialog);
    QCOMPARE(f.maxProgress, 1.0);
    QVERIFY(!f.progressDialog());
    QCOMPARE(f.bar()->text(), QStringLiteral("Upload sprite \"%1\" — done").arg(name));
    QCOMPARE(f.bar()->tone(), FlowTone::done);

    const auto sprites = f.sprites->stored();
    QCOMPARE(sprites.size(), 1);
    const sim::SimSprite& s = sprites[0];
    QCOMPARE(s.name, name);
    QCOMPARE(QSize(s.width, s.height), stored);
    // The top-left pixel is red at full opacity; the padding is transparent.
    const int topLeft = quint8(s.pixels[0]) >> 4;
    QCOMPARE(s.palette.mid(topLeft * 4, 4).toHex(' '), QByteArray("\xeb\xff\x10\x10", 4).toHex(' '));
    // The last byte of the first row: at a width of 832 that is byte 415. Its low four bits are
    // the rightmost pixel, which is padding as the picture ends at 810, and padding has index 0.
    const int lastByte = quint8(s.pixels[s.width / 2 - 1]);
    QCOMPARE(lastByte & 0xF, 0);
}

void UploadFlowsTest::spriteRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("bar");
    QTest::newRow("not a picture") << QByteArray("not a png at all")
                                   << "Sprite upload: the file is not a picture that can be read";
    // Neither side is too large in pixels overall; it is the height that doesn't fit a 16-bit
    // field, whose largest value is 65535.
    QTest::newRow("1 x 70000: taller than 16 bits")
        << png(quadrants(QSize(1, 70000)))
        << QString::fromUtf8("Sprite upload: picture is 1 × 70000 after scaling — a sprite is at most 65535 "
                             "pixels a side");
    QTest::newRow("3000 x 1: no rows left")
        << png(quadrants(QSize(3000, 1)))
        << QString::fromUtf8("Sprite upload: picture is 1920 × 0 after scaling — nothing to store");
}

void UploadFlowsTest::spriteRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, bar);
    FlowFixture f;
    QVERIFY(f.link.connect());
    f.dialogs.answerOpen(f.file(QStringLiteral("pic.png"), bytes));
    auto outcome = f.link.start(uploadSpriteFlow(f.screen));
    QVERIFY(f.finish(outcome));
    QCOMPARE(outcome->value, std::optional<bool>(false));
    QVERIFY(!f.sawProgressDialog);
    QCOMPARE(f.bar()->text(), bar);
    QCOMPARE(f.bar()->tone(), FlowTone::failed);
    // The picture is checked before anything is sent, so the simulator has received no message at
    // all.
    QVERIFY(f.link.sim.received().isEmpty());
}

void UploadFlowsTest::sameNameReplacedAtEnd()
{
    FlowFixture f;
    QVERIFY(f.link.connect());
    const auto seeded = SpriteStore::buildBlob({plainSprite("logo"), plainSprite("other")});
    QVERIFY(seeded.ok());
    f.sprites->seed(seeded.value());
    f.dialogs.answerOpen(f.file(QStringLiteral("logo.png"), png(quadrants(QSize(40, 10)))));
    auto outcome = f.link.start(uploadSpriteFlow(f.screen));
    QVERIFY(f.finish(outcome));
    QCOMPARE(outcome->value, std::optional<bool>(true));
    const auto sprites = f.sprites->stored();
    // The new "logo" goes to the end instead of taking the old one's place, so the index of
    // "other" changes from 1 to 0.
    QCOMPARE(namesOf(sprites), (QStringList{"other", "logo"}));
    // 40 pixels are padded to 64, while the seeded "logo" was 32 wide, so this shows that the new
    // picture is the one stored.
    QCOMPARE(sprites[1].width, 64);
    QCOMPARE(sprites[0].pixels, plainSprite("other").pixels);
}

void UploadFlowsTest::deleteSprite_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("bar");
    QTest::newRow("middle one") << 1 << true << QStringList{"a", "c"} << "Delete sprite — done";
    QTest::newRow("last one") << 2 << true << QStringList{"a", "b"} << "Delete sprite — done";
    // With three sprites the valid indexes are 0 to 2, so 3 is the first one past the end.
    QTest::newRow("index = count") << 3 << false << QStringList{"a", "b", "c"}
                                   << "Delete sprite failed: Exception: bad index";
    QTest::newRow("index -1") << -1 << false << QStringList{"a", "b", "c"}
                              << "Delete sprite failed: Exception: bad index";
}

void UploadFlowsTest::deleteSprite()
{
    QFETCH(int, index);
    QFETCH(bool, removed);
    QFETCH(QStringList, left);
    QFETCH(QString, bar);
    FlowFixture f;
    QVERIFY(f.link.connect());
    f.sprites->seed(SpriteStore::buildBlob({plainSprite("a"), plainSprite("b"), plainSprite("c")}).value());
    auto outcome = f.link.start(deleteSpriteFlow(f.screen, index));
    QVERIFY(f.finish(outcome));
    QCOMPARE(outcome->value, std::optional<bool>(removed));
    QCOMPARE(namesOf(f.sprites->stored()), left);
    // Holds for the bad indexes too: the dialog opens before the index is found to be wrong.
    QVERIFY(f.sawProgressDialog);
    QVERIFY(!f.progressDialog());
    QCOMPARE(f.bar()->text(), bar);
    // A bad index is turned down before the first write, so the store is left as it was.
    if (!removed)
        QCOMPARE(f.writes(), 0);
}

void UploadFlowsTest::screenGoneWhileWriting()
{
    FlowFixture f;
    QVERIFY(f.link.connect());
    f.dialogs.answerOpen(f.file(QStringLiteral("gone.png"), png(quadrants(QSize(600, 400)))));
    auto outcome = f.link.start(uploadSpriteFlow(f.screen));
    // Three writes in, the upload is under way, and the next check makes sure that it has not
    // finished already. The picture has to be large enough for that: 608 x 400 pixels at 4 bits
    // are 121600 bytes.
    QVERIFY(f.driveUntil([&] { return f.writes() >= 3; }));
    QVERIFY(f.progressDialog());
    // The flow was given this widget, so from here on it may not touch it. The window and the link
    // stay, which lets the write run to its end.
    delete f.screen;
    QVERIFY(f.finish(outcome));
    QVERIFY(outcome->succeeded());
    // The task ran to its end; its dialog closed, and no bar was shown.
    QCOMPARE(namesOf(f.sprites->stored()), QStringList{"gone"});
    QVERIFY(f.window.findChildren<FlowProgressDialog*>().isEmpty());
    QVERIFY(!f.bar());
}

void UploadFlowsTest::screenGoneWhileNaming()
{
    FlowFixture f;
    QVERIFY(f.link.connect());
    f.dialogs.answerOpen(f.file(QStringLiteral("Inter.ttf"), fakeTtf(2000)));
    auto outcome = f.link.start(uploadFontFlow(f.screen));
    QVERIFY(QTest::qWaitFor([&] { return f.namesDialog() != nullptr; }, test::kSocketWaitMs));
    // Deleted while the flow waits for the names. The wait has to end as if cancelled, or finish()
    // would never see the task done.
    delete f.screen;
    QVERIFY(f.finish(outcome));
    QVERIFY(outcome->succeeded());
    QVERIFY(f.window.findChildren<FontNamesDialog*>().isEmpty());
    QVERIFY(!f.sawProgressDialog);
    QVERIFY(!f.bar());
    // Nothing is sent before the names are confirmed, not even a read of the store.
    QVERIFY(f.link.sim.received().isEmpty());
}

// The class is declared in this source file, so its moc output has to be included after it, or the
// link fails for want of its meta-object.
QTEST_MAIN(UploadFlowsTest)
#include "tst_upload_flows.moc"

// Files the user picks that the program must refuse, each through the page
// and button a user takes (Files, Setup, Send 1) in the shell beside its
// rail: every one gives a message on screen that says what is wrong with
// it, and nothing of it reaches the device's flash or firmware.
#include "app/color/color_lut_actions.h"
#include "app/controls/common/app_button.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/link/osc_registry.h"
#include "app/link/request_queue.h"
#include "app/system/setup/file_management_section.h"
#include "app/pages/send_page.h"
#include "app/pages/setup_page.h"
#include "app/shell/app_root.h"
#include "app/shell/my_home_page.h"
#include "app/shell/page_destinations.h"
#include "app/pages/asset_files_page.h"
#include "app/storage/flow_message_bar.h"
#include "app/system/firmware/firmware_message_dialog.h"
#include "app/system/firmware/firmware_update_section.h"
#include "app/system/firmware/firmware_update_view.h"
#include "app/system/firmware/firmware_upload.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/flash_link.h"
#include "tests/support/pointer_input.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_firmware.h"
#include "tests/support/sim_sprites.h"
#include "tests/support/socket_wait.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

using namespace velto;

namespace {

// Fonts and PNG files store their numbers high byte first, so ttf and pngChunk build on this
// helper and be32; preset writes its size low byte first by itself.
QByteArray be16(quint16 v)
{
    QByteArray out(2, '\0');
    qToBigEndian(v, out.data());
    return out;
}

QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

// A TrueType offset table claiming `tables` tables, then one "glyf" record
// at `offset`, padded with zeros to `size` bytes.
QByteArray ttf(quint16 tables, quint32 offset, quint32 length, int size)
{
    // The offset table takes 4 + 2 + 6 = 12 bytes and the one record 16 (tag, checksum, offset,
    // length), so the directory ends at byte 28 however many tables it claims.
    QByteArray b = be32(0x00010000) + be16(tables) + QByteArray(6, '\0');
    b += QByteArray("glyf") + be32(0) + be32(offset) + be32(length);
    // leftJustified only lengthens: a size below 28 would leave the 28 bytes of the directory as
    // they are.
    return b.leftJustified(size, '\0');
}

// A chunk of a PNG: length, type, data and the CRC of type and data.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    // The CRC covers the type as well as the data but not the length, hence the joined body. It
    // has to be right, or a reader could refuse the picture for its checksum and not for the fault
    // the row is about.
    const QByteArray body = type + data;
    const auto crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    return be32(quint32(data.size())) + body + be32(crc);
}

// A PNG whose IHDR names the size and whose one IDAT holds a few rows, as
// the start of a real picture of that size would.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // These 1024 zero bytes are far less than a large picture needs; a refusal by size has to come
    // from the header, before the pixels run out.
    QByteArray rows(1024, '\0');
    QByteArray packed(int(compressBound(uLong(rows.size()))), '\0');
    // compress reads this as the room it has and overwrites it with the bytes it wrote.
    // compressBound gives the worst case, so the buffer is larger than the result and is cut down
    // afterwards.
    auto packedSize = uLongf(packed.size());
    ::compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.constData()),
               uLong(rows.size()));
    packed.truncate(qsizetype(packedSize));
    // The eight bytes are the PNG signature. After width and height, the IHDR bytes mean 8 bits a
    // channel, RGBA, and the standard compression and filter, without interlacing: 4 bytes a
    // pixel.
    return QByteArray::fromHex("89504E470D0A1A0A")
           + pngChunk("IHDR", be32(width) + be32(height) + QByteArray::fromHex("0806000000"))
           + pngChunk("IDAT", packed) + pngChunk("IEND", {});
}

// "PRST", the payload size the header claims, name and scope, then `payload` bytes.
QByteArray preset(quint32 claimed, int payload)
{
    // The header is 4 + 4 + 32 + 64 = 104 bytes. The claimed size is independent of the payload,
    // so a row can make the two disagree: preset(99, 100) gives 204 bytes, whose header speaks of
    // 99.
    QByteArray image = QByteArray("PRST");
    QByteArray size(4, '\0');
    qToLittleEndian(claimed, size.data());
    image += size + QByteArray("Show").leftJustified(32, '\0') + QByteArray("/").leftJustified(64, '\0');
    return image + QByteArray(payload, '\x5A');
}

// 32 bytes, which start the firmware rows so that the size of the file is what is left to refuse.
QByteArray firmwareHead()
{
    return QByteArray::fromHex("3DB8F396") + QByteArray(28, 'v');
}

// What Qt's reader may decode, at 4 bytes a pixel.
qint64 megapixelsReadable()
{
    // allocationLimit is in MiB. A limit of 256 gives 268435456 bytes, 67108864 pixels and,
    // rounded down, 67 megapixels. The 64-bit type is taken first so that the products cannot
    // overflow an int.
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024 / 4 / 1000000;
}

// Held in 64 bits because 3 * kGiB, used below, does not fit in 32.
constexpr qint64 kGiB = qint64(1) << 30;

// The order of the members matters: the handlers and root are built from link, so link comes first
// and, as members are destroyed in reverse, goes last, after the window that uses its network.
struct Shell {
    test::FlashLink link;
    sim::SimAssets* assets = sim::installAssetHandlers(link.sim, link.flash);
    sim::SimSprites* sprites = sim::installSpriteHandlers(link.sim, link.flash);
    sim::SimFirmware* firmware = sim::installFirmwareHandlers(link.sim);
    AppRoot root{&link.network};
    // Null until start() makes it; root is its parent.
    MyHomePage* home = nullptr;
    test::FakeFileDialogs dialogs;
    QTemporaryDir dir;

    // This body runs while root and link are still whole, as members are destroyed only after it.
    ~Shell()
    {
        // The listing a page started is still running: let it end here,
        // or its requests would wait for ever on a clock nobody moves.
        const QList<AssetFilesPage*> pages = root.findChildren<AssetFilesPage*>();
        (void)link.drive([&pages] {
            // Both halves are needed: the queue can be empty for a moment while a page still has
            // requests to make. With no asset page in the window none_of is true, and only the
            // queue counts.
            return RequestQueue::instance().isIdle()
                   && std::none_of(pages.cbegin(), pages.cend(), [](const AssetFilesPage* p) { return p->isLoading(); });
        });
    }

    // False when the window was not exposed in time or the link did not connect; in the first case
    // no connection is tried. The delay is set before connecting, so it holds for the first
    // answers too.
    bool start()
    {
        // Answers come late, as a busy device's do.
        link.sim.setDelayMs(40);
        home = new MyHomePage(&root);
        root.setContent(home);
        root.resize(1200, 800);
        root.show();
        return QTest::qWaitForWindowExposed(&root) && link.connect();
    }

    // The file at its path; a `size` past its bytes makes the rest a hole,
    // so that gigabytes take no room on the disk.
    QString file(const QString& name, const QByteArray& bytes, qint64 size)
    {
        // An empty path reports a failure to open, write or lengthen the file, and the test checks
        // for it. A size of 0, or one not past the bytes, leaves the file at exactly its bytes,
        // which is what most rows want.
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        if (size > bytes.size() && !f.resize(size))
            return {};
        return path;
    }

    // What the window tells the user now: a flow's bar, the bottom bar, or
    // the firmware card's dialog.
    QString shown() const
    {
        // The dialog is a window of its own, so it is looked for among the top-level widgets and
        // not below root. It is asked first, then the flow's bar, then the bottom bar; an empty
        // text means that nothing is shown yet, which the test waits on.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<FirmwareMessageDialog*>(w); d && d->isVisible())
                return d->message();
        if (FlowMessageBar* bar = FlowMessageBar::current(const_cast<AppRoot*>(&root)))
            return bar->text();
        BottomBarHost* host = BottomBarHost::of(const_cast<AppRoot*>(&root));
        return host && host->currentBar() ? host->currentBar()->message() : QString();
    }

    // Selects the page that holds the button, as a user would, before looking for it. The texts
    // are those of the "where" column; whatever is not named here, such as "cube", ends at the LUT
    // import button. Null tells the test that a page was not found.
    QWidget* buttonFor(const QString& where)
    {
        if (where == QLatin1String("font") || where == QLatin1String("sprite") || where == QLatin1String("preset")) {
            home->select(kFilesIndex);
            // findChild sees only what lies below a widget, so the destination itself is tried by
            // a cast when it holds no such page. The send branch does the same the other way
            // round.
            auto* page = home->page(kFilesIndex)->findChild<AssetFilesPage*>();
            if (!page)
                page = qobject_cast<AssetFilesPage*>(home->page(kFilesIndex));
            const QString label = where == QLatin1String("font")     ? QStringLiteral("Upload Font")
                                  : where == QLatin1String("sprite") ? QStringLiteral("Upload Sprite")
                                                                     : QStringLiteral("Upload Preset");
            return page ? page->headerButton(label) : nullptr;
        }
        if (where == QLatin1String("firmware")) {
            home->select(kSetupIndex);
            return home->page(kSetupIndex)->findChild<FirmwareUpdateSection*>()->view()->button();
        }
        if (where == QLatin1String("configuration")) {
            home->select(kSetupIndex);
            // Found by its object name "load", so renaming the button breaks these rows.
            return home->page(kSetupIndex)->findChild<FileManagementSection*>()->findChild<AppButton*>(
                QStringLiteral("load"));
        }
        home->select(1);
        auto* send = qobject_cast<SendPage*>(home->page(1));
        if (!send)
            send = home->page(1)->findChild<SendPage*>();
        return send ? send->lutActions()->importButton() : nullptr;
    }
};

} // namespace

class RefusedFilesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, so that addresses registered by the last row's
    // shell do not stay in the shared registry.
    void init() { OscRegistry::instance().resetForTesting(); }

    void refusedWithAMessage_data();
    void refusedWithAMessage();
};

// Each row gives the button to press, the file's name and content, and the message expected. Most
// files have one fault only, so that the message shows which check refused them.
void RefusedFilesTest::refusedWithAMessage_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");  // past the bytes: a hole of zeros
    // What the screen shows starts with it; a part after "|" comes later in it.
    QTest::addColumn<QString>("message");

    const QString font = QStringLiteral("Font upload: ");
    QTest::newRow("empty .ttf") << "font" << "a.ttf" << QByteArray() << qint64(0)
                                << font + "the font file is empty — there is nothing to upload.";
    // The length is given because the text starts with a zero byte, where a plain conversion would
    // stop and give an empty array.
    QTest::newRow(".ttf of 5 bytes") << "font" << "a.ttf" << QByteArray("\0\1\0\0\0", 5) << qint64(0)
                                     << font + "the font file is only 5 bytes — too short to be a TrueType font.";
    // 65535 records of 16 bytes after the 12 of the offset table would need 1048572 bytes, and the
    // file has 2000.
    QTest::newRow("65,535 tables, glyf at 0xFFFFFFF0")
        << "font" << "a.ttf" << ttf(0xFFFF, 0xFFFFFFF0u, 16, 2000) << qint64(0)
        << font + "the font file is damaged — its table directory lists 65535 tables, more than its 2000 bytes "
                  "can hold.";
    // 0xFFFFFFF0 + 16 is exactly 2^32, which is 0 in 32 bits: an end worked out in 32 bits would
    // seem to lie inside the file.
    QTest::newRow("one table, glyf at 0xFFFFFFF0") << "font" << "a.ttf" << ttf(1, 0xFFFFFFF0u, 16, 2000) << qint64(0)
                                                   << font + "the font file is damaged — its glyf table lies past "
                                                             "the end of the file (cut short?).";
    // The nearest case past the limit: 1000 + 1001 = 2001, in a file of 2000 bytes.
    QTest::newRow("glyf running one byte past the end") << "font" << "a.ttf" << ttf(1, 1000, 1001, 2000) << qint64(0)
                                                        << font + "the font file is damaged — its glyf table lies "
                                                                  "past the end of the file (cut short?).";
    // The glyf table lies right behind the directory and ends at 128, within the 200 bytes
    // written, so the directory gives no cause and the size alone must.
    QTest::newRow("1 GiB .ttf") << "font" << "a.ttf" << ttf(1, 28, 100, 200) << kGiB
                                << font + "font is 1048576 KiB — the device holds 48 KiB per font.";

    const QString sprite = QStringLiteral("Sprite upload: ");
    // 900 megapixels, or 3.6 GB at 4 bytes a pixel. The limit in the message is worked out at run
    // time, as it follows the reader's setting.
    QTest::newRow("30000 x 30000 PNG") << "sprite" << "big.png" << pngHeader(30000, 30000) << qint64(0)
                                       << sprite
                                              + QString("picture is 30000 × 30000 pixels — too large to open; at "
                                                        "most %1 megapixels can be read")
                                                    .arg(megapixelsReadable());
    QTest::newRow("empty picture") << "sprite" << "a.png" << QByteArray() << qint64(0)
                                   << sprite + "the file is empty — not a picture";
    QTest::newRow("text as a picture") << "sprite" << "a.png" << QByteArray("not a picture at all") << qint64(0)
                                       << sprite + "the file is not a picture that can be read";
    // A header a reader takes, with no pixels after it.
    const QByteArray noPixels = QByteArray::fromHex("89504E470D0A1A0A")
                                + pngChunk("IHDR", be32(10) + be32(10) + QByteArray::fromHex("0806000000"))
                                + pngChunk("IEND", {});
    // The expected text stops at the bracket, so whatever reason follows it is not compared.
    QTest::newRow("PNG without its pixels") << "sprite" << "a.png" << noPixels << qint64(0)
                                            << sprite + "the picture cannot be read (";
    // The header is a modest 10 x 10, which leaves the length of the file as the cause. 3221225472
    // also shows that the size is carried in more than 32 signed bits.
    QTest::newRow("3 GiB picture") << "sprite" << "a.png" << pngHeader(10, 10) << 3 * kGiB
                                   << sprite + "picture file is 3221225472 bytes (3.0 GiB) — at most 64 MiB can be "
                                               "read";

    QTest::newRow("empty .vpre") << "preset" << "a.vpre" << QByteArray() << qint64(0)
                                 << "the file is empty — not a .vpre preset";
    // One byte short of the 104-byte header, the longest file that can be too short.
    QTest::newRow(".vpre of 103 bytes") << "preset" << "a.vpre" << preset(0, 0).left(103) << qint64(0)
                                        << "the file is only 103 bytes — too short for a .vpre preset, whose header "
                                           "alone is 104";
    // In 32 bits 0xFFFFFFFF + 104 wraps to 103, less than the 204 bytes of the file, so a sum of
    // that width would let the claim through.
    QTest::newRow("header claims 0xFFFFFFFF bytes in 204")
        << "preset" << "a.vpre" << preset(0xFFFFFFFFu, 100) << qint64(0)
        << "the preset file is damaged — its header gives 4294967295 bytes of settings, the file holds 100";
    // A claim that is too small is refused as well: the two numbers have to be equal, not merely
    // fit.
    QTest::newRow("header claims one byte less") << "preset" << "a.vpre" << preset(99, 100) << qint64(0)
                                                 << "the preset file is damaged — its header gives 99 bytes of "
                                                    "settings, the file holds 100";
    // The header claims 0 bytes, which does not match the file either, yet the message expected is
    // the one about the slot: the size goes before the header's claim.
    QTest::newRow("3 GiB .vpre") << "preset" << "a.vpre" << preset(0, 0) << 3 * kGiB
                                 << "preset too large for a slot (3221225472 bytes)";

    QTest::newRow("1 GiB firmware with a valid header")
        << "firmware" << "fw.bin" << firmwareHead() << kGiB
        << "The selected file is 1073741824 bytes (1.0 GiB), larger than the 16 MiB a VELTO firmware image can be.";
    // The first size over the limit, 16777216 + 1. The rounded figure still reads 16.0 MiB, and
    // the byte count shows the difference.
    QTest::newRow("firmware one byte past the flash")
        << "firmware" << "fw.bin" << firmwareHead() << FirmwareUpload::kMaxImageBytes + 1
        << "The selected file is 16777217 bytes (16.0 MiB), larger than the 16 MiB a VELTO firmware image can be.";

    const QString load = QStringLiteral("Load failed: ");
    QTest::newRow("configuration not JSON") << "configuration" << "c.config" << QByteArray("hello") << qint64(0)
                                            << load + "c.config: Invalid JSON at line 1, column 1: ";
    // The column where the parser gives up is left open by the "|"; only the text before it and
    // the reason after it are compared.
    QTest::newRow("configuration nested too deep")
        << "configuration" << "c.config" << QByteArray(5000, '[') << qint64(0)
        << load + "c.config: Invalid JSON at line 1, column |nested too deeply";
    // 0xC3 opens a two-byte sequence, and 0x28 cannot be its second byte.
    QTest::newRow("configuration with malformed UTF-8")
        << "configuration" << "c.config" << QByteArray("{\"a\": \"\xC3\x28\"}") << qint64(0)
        << load + "c.config: Invalid JSON at line 1, column |malformed UTF-8 in a string";
    // 1e999 is valid JSON grammar, but a double ends near 1.8e308.
    QTest::newRow("configuration number out of range")
        << "configuration" << "c.config" << QByteArray("{\"a\": 1e999}") << qint64(0)
        << load + "c.config: Invalid JSON at line 1, column |number out of range";
    // "{}" alone would be a valid object, so the length is the fault the message must name.
    QTest::newRow("configuration of 2 MiB + 1 byte")
        << "configuration" << "c.config" << QByteArray("{}") << qint64(2 * 1024 * 1024 + 1)
        << load + "Cannot read c.config: the file is larger than 2 MiB";
    QTest::newRow("configuration with an array on top")
        << "configuration" << "c.config" << QByteArray("[1]") << qint64(0)
        << load + "c.config: The top level of a configuration file must be an object";

    // The explicit length keeps what follows the zero byte; 14 also takes in the zero that closes
    // the literal.
    QTest::newRow("binary .cube") << "cube" << "a.cube" << QByteArray("0.5 \x01\xFF\xFE\x00 junk", 14) << qint64(0)
                                  << "import failed: not a .cube file (it holds binary data, not text)";
    QTest::newRow("empty .cube") << "cube" << "a.cube" << QByteArray() << qint64(0)
                                 << "import failed: the file is empty — not a .cube file";
}

void RefusedFilesTest::refusedWithAMessage()
{
    QFETCH(QString, where);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, message);

    Shell shell;
    QVERIFY(shell.start());
    const QString path = shell.file(name, bytes, size);
    QVERIFY(!path.isEmpty());
    QWidget* button = shell.buttonFor(where);
    QVERIFY(button);
    // An AppButton must have its action as well as be visible, or the tap would do nothing; other
    // widgets need only be visible.
    const auto ready = [button] {
        const auto* app = qobject_cast<AppButton*>(button);
        return button->isVisible() && (!app || app->hasAction());
    };
    QTRY_VERIFY_WITH_TIMEOUT(ready(), test::kSocketWaitMs);
    // Whatever the page asked before (its listing, the LUT's state) is done.
    (void)shell.link.drive([] { return false; }, std::chrono::seconds(3));
    // All 16 MiB are copied once the page's own traffic has ended, and the list of received
    // messages is emptied next, so that what is found later comes from the tap.
    const QByteArray flashBefore = shell.link.flash->bytes(0, 0x1000000);
    shell.link.sim.clearReceived();

    // The answer is laid ready first, because the tap is what opens the file dialog.
    shell.dialogs.answerOpen(path);
    test::tap(button, QRectF(button->rect()).center());
    QVERIFY(shell.link.drive([&] { return !shell.shown().isEmpty(); }, std::chrono::seconds(60)));
    // Kept as one copy, so that the checks below judge the same text even if the message goes
    // away.
    const QString shown = shell.shown();
    const QStringList parts = message.split(u'|');
    QVERIFY2(shown.startsWith(parts.first()), qPrintable(shown));
    // The search starts behind the first part, so the reason has to come after it; -1, for not
    // found, fails the comparison.
    if (parts.size() > 1)
        QVERIFY2(shown.indexOf(parts.last(), parts.first().size()) > 0, qPrintable(shown));
    // Exactly one file dialog: the refusal must not ask for another file.
    QCOMPARE(shell.dialogs.openRequests.size(), 1);

    // Nothing went to the device's flash or firmware, and nothing changed there.
    QVERIFY(shell.link.sim.receivedOn(fontAddresses::kNorErase).isEmpty());
    QVERIFY(shell.link.sim.receivedOn(fontAddresses::kNorWrite).isEmpty());
    QVERIFY(shell.link.sim.receivedOn(FirmwareUpload::kBegin).isEmpty());
    QVERIFY(shell.link.sim.receivedOn(FirmwareUpload::kChunk).isEmpty());
    // The address checks above catch a write that leaves the same bytes; this comparison catches a
    // change that came by some other address.
    QVERIFY(shell.link.flash->bytes(0, 0x1000000) == flashBefore);
    QVERIFY(!shell.firmware->installed());

    // The dialog is closed because shown() looks through every top-level widget, and one left open
    // would pass for the next row's message.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<FirmwareMessageDialog*>(w); d && d->isVisible())
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
    // Objects given to deleteLater are destroyed now, while the shell they may refer to still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(RefusedFilesTest)
#include "tst_refused_files.moc"

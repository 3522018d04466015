// What the readouts show when the device sends values that do not fit their
// field: the overview's tiles and the firmware version, in the window the
// entry builds, with the values arriving from the simulator after it shows.
// A value of the wrong kind or out of any sensible range shows as the
// field's unknown form (empty text, 0, or "—"), never as it came.
#include "app/link/osc_registry.h"
#include "app/system/firmware/firmware_update_section.h"
#include "app/system/firmware/firmware_update_view.h"
#include "app/system/overview/input_tile.h"
#include "app/system/overview/video_format_tile.h"
#include "tests/shell/seeded_shell.h"
#include "tests/support/frame_wait.h"
#include "tests/support/registry_push.h"

#include <QTest>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

using namespace velto;
using namespace velto::test;

namespace {

// Positions handed to SeededShell::show. The tiles are looked up on the page it returns for 0 and
// the firmware card on the one for 6, so both numbers have to follow any change in the page order.
constexpr int kSystemPage = 0;
constexpr int kSetupPage = 6;

// Searches the whole tree under the page and takes the first tile whose configured label matches.
// Gives null when none does, so the caller checks the result before pushing anything.
VideoFormatTile* tileLabelled(QWidget* page, const QString& label)
{
    for (VideoFormatTile* tile : page->findChildren<VideoFormatTile*>()) {
        if (tile->config().label == label)
            return tile;
    }
    return nullptr;
}

InputTile* inputTileOf(QWidget* page, int input)
{
    for (InputTile* tile : page->findChildren<InputTile*>()) {
        if (tile->input() == input)
            return tile;
    }
    return nullptr;
}

// Negated in the rows that need minus infinity, so one constant serves both signs.
const float kInf = std::numeric_limits<float>::infinity();
// The smallest float above zero. It is not equal to 0, so a comparison with zero alone would not
// catch it.
const float kDenormal = std::numeric_limits<float>::denorm_min();

} // namespace

// Each test function runs once per row of its _data function: the row's value is pushed from the
// simulator, and the text the widget then holds is compared with the row's expected text. Rows
// with ordinary values stand among the hostile ones, so a field that showed its unknown form for
// everything would fail too.
class HostileReadoutsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_window.reset(); }

    void formatTiles_data();
    void formatTiles();
    void inputTile_data();
    void inputTile();
    void firmwareVersion_data();
    void firmwareVersion();

private:
    // One window for every row: each row pushes the value it reads back.
    std::unique_ptr<SeededShell> m_window;
};

void HostileReadoutsTest::initTestCase()
{
    // The registry is one object for the whole process, so it is emptied before the window is
    // built on it. This happens once, not per row, because the rows share the window.
    OscRegistry::instance().resetForTesting();
    m_window = std::make_unique<SeededShell>();
    QVERIFY(m_window->open(QSize(1400, 1000)));
}

// The "line" column is the position in the tile's lines(): 0 resolution, 1 frame rate, 2 bit
// depth, 3 colour space. The unknown form differs by line: empty for the resolution, "0.00" for
// the rate, "0 bit" for the depth.
void HostileReadoutsTest::formatTiles_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("shown");
    const QString res = QStringLiteral("/output/resolution");
    const QString rate = QStringLiteral("/output/framerate");
    const QString depth = QStringLiteral("/output/bit_depth");
    const QString space = QStringLiteral("/output/colorspace");
    QTest::newRow("resolution text") << res << QVariantList{"3840x2160"} << 0 << "3840x2160";
    QTest::newRow("resolution false") << res << QVariantList{false} << 0 << "";
    QTest::newRow("resolution denormal") << res << QVariantList{kDenormal} << 0 << "";
    QTest::newRow("resolution int max") << res << QVariantList{INT_MAX} << 0 << "";
    QTest::newRow("resolution bytes") << res << QVariantList{QByteArray("\1\2")} << 0 << "";
    QTest::newRow("frame rate 59.94") << rate << QVariantList{59.94f} << 1 << "59.94";
    // The largest finite float passes a test for infinity or NaN, so only a limit on the range
    // turns it into "0.00".
    QTest::newRow("frame rate float max") << rate << QVariantList{FLT_MAX} << 1 << "0.00";
    QTest::newRow("frame rate -inf") << rate << QVariantList{-kInf} << 1 << "0.00";
    QTest::newRow("frame rate negative") << rate << QVariantList{-60.0f} << 1 << "0.00";
    QTest::newRow("frame rate int min") << rate << QVariantList{INT_MIN} << 1 << "0.00";
    QTest::newRow("frame rate text 1e30") << rate << QVariantList{"1e30"} << 1 << "0.00";
    QTest::newRow("bit depth 10") << depth << QVariantList{10} << 2 << "10 bit";
    QTest::newRow("bit depth int max") << depth << QVariantList{INT_MAX} << 2 << "0 bit";
    QTest::newRow("bit depth int min") << depth << QVariantList{INT_MIN} << 2 << "0 bit";
    // 1000000000 still fits a 32-bit int, so a parser that only refuses overflow would accept it;
    // the depth has to be refused for its size.
    QTest::newRow("bit depth text 1000000000") << depth << QVariantList{"1000000000"} << 2 << "0 bit";
    // The line keeps a space after the colour space even when no chroma follows, so the expected
    // text ends in one, and an unknown colour space leaves the space alone.
    QTest::newRow("colour space text") << space << QVariantList{"BT.709"} << 3 << "BT.709 ";
    QTest::newRow("colour space -inf") << space << QVariantList{-kInf} << 3 << " ";
    QTest::newRow("colour space true") << space << QVariantList{true} << 3 << " ";
    // The return tile's colour space line carries its fixed chroma.
    QTest::newRow("return colour space -inf") << "/analog_format/colorspace" << QVariantList{-kInf} << 3
                                              << " 4:4:4";
    QTest::newRow("return resolution false") << "/analog_format/resolution" << QVariantList{false} << 0 << "";
    // The return tile writes a "p" after the rate and the output tile does not, so an unknown rate
    // reads "0.00p" here and "0.00" in the rows above.
    QTest::newRow("return frame rate denormal") << "/analog_format/framerate" << QVariantList{kDenormal} << 1
                                                << "0.00p";
}

void HostileReadoutsTest::formatTiles()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    QFETCH(int, line);
    QFETCH(QString, shown);

    QVERIFY(m_window);
    SeededShell& w = *m_window;
    QWidget* page = w.show(kSystemPage);
    // The address picks the tile: "/output/framerate" is read on the tile labelled "O", and
    // "/analog_format/framerate" on the one labelled "R".
    const QString label = address.startsWith(QLatin1String("/output")) ? QStringLiteral("O") : QStringLiteral("R");
    VideoFormatTile* tile = tileLabelled(page, label);
    QVERIFY(tile);
    // The value goes out before the frame is awaited. With the two swapped, the frame could still
    // belong to the value of the row before.
    QVERIFY(pushAndWait(w.device.sim, address, args));
    QVERIFY(waitForFrame(tile));
    QCOMPARE(tile->lines().value(line), shown);
}

// The key is the last part of an "/input/2/" address. Wording differs from the format tiles: the
// depth reads "12 bpp" and the rate ends in "p".
void HostileReadoutsTest::inputTile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("resolution text") << "resolution" << QVariantList{"1280x720"} << 0 << "1280x720";
    QTest::newRow("resolution false") << "resolution" << QVariantList{false} << 0 << "";
    QTest::newRow("resolution float max") << "resolution" << QVariantList{FLT_MAX} << 0 << "";
    QTest::newRow("frame rate 50") << "framerate" << QVariantList{50.0f} << 1 << "50.00p";
    QTest::newRow("frame rate float max") << "framerate" << QVariantList{FLT_MAX} << 1 << "0.00p";
    QTest::newRow("frame rate +inf") << "framerate" << QVariantList{kInf} << 1 << "0.00p";
    QTest::newRow("bit depth 12") << "bit_depth" << QVariantList{12} << 2 << "12 bpp";
    QTest::newRow("bit depth int max") << "bit_depth" << QVariantList{INT_MAX} << 2 << "0 bpp";
    QTest::newRow("bit depth -1") << "bit_depth" << QVariantList{-1} << 2 << "0 bpp";
    QTest::newRow("chroma denormal") << "chroma_subsampling" << QVariantList{kDenormal} << 3 << " ";
    // No row here sends a colour space for this input, so its half of the line is empty and the
    // chroma follows the separating space: " 4:2:2".
    QTest::newRow("chroma text") << "chroma_subsampling" << QVariantList{"4:2:2"} << 3 << " 4:2:2";
}

void HostileReadoutsTest::inputTile()
{
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    QFETCH(int, line);
    QFETCH(QString, shown);

    QVERIFY(m_window);
    SeededShell& w = *m_window;
    QWidget* page = w.show(kSystemPage);
    InputTile* tile = inputTileOf(page, 2);
    QVERIFY(tile);
    // Sent in every row, so that no row depends on an earlier one having connected the input; the
    // state is checked again before the text is compared.
    QVERIFY(pushAndWait(w.device.sim, QStringLiteral("/input/2/connected"), {true}));
    QVERIFY(pushAndWait(w.device.sim, QStringLiteral("/input/2/") + key, args));
    QVERIFY(waitForFrame(tile));
    QVERIFY(tile->connected());
    QCOMPARE(tile->lines().value(line), shown);
}

// Text is trimmed, so " 2.4.1 " reads "2.4.1", and a finite whole number is accepted as a version.
// Text that is blank after trimming counts as no version.
void HostileReadoutsTest::firmwareVersion_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("shown");
    const QString none = FirmwareUpdateView::kNoVersion;
    QTest::newRow("text") << QVariantList{" 2.4.1 "} << "2.4.1";
    QTest::newRow("whole number") << QVariantList{7} << "7";
    QTest::newRow("-inf") << QVariantList{-kInf} << none;
    QTest::newRow("+inf") << QVariantList{kInf} << none;
    QTest::newRow("NaN") << QVariantList{std::numeric_limits<float>::quiet_NaN()} << none;
    QTest::newRow("false") << QVariantList{false} << none;
    // The bytes 0xff and 0xfe cannot occur in valid UTF-8, and a blob is not taken for text in any
    // case.
    QTest::newRow("bytes") << QVariantList{QByteArray("\xff\xfe")} << none;
    QTest::newRow("blank text") << QVariantList{"   "} << none;
}

void HostileReadoutsTest::firmwareVersion()
{
    QFETCH(QVariantList, args);
    QFETCH(QString, shown);

    QVERIFY(m_window);
    SeededShell& w = *m_window;
    QWidget* page = w.show(kSetupPage);
    auto* card = page->findChild<FirmwareUpdateSection*>();
    auto* view = page->findChild<FirmwareUpdateView*>();
    QVERIFY(card && view);
    // A version shown first, so that a hostile value has one to replace.
    QVERIFY(pushAndWait(w.device.sim, FirmwareUpdateSection::kVersionAddress, {"1.0"}));
    // Proves that the ordinary version arrived. Without it, a row expecting the unknown form could
    // pass on a view that never showed anything.
    QCOMPARE(view->versionText(), QStringLiteral("1.0"));
    QVERIFY(pushAndWait(w.device.sim, FirmwareUpdateSection::kVersionAddress, args));
    QCOMPARE(view->versionText(), shown);
}

QTEST_MAIN(HostileReadoutsTest)
#include "tst_hostile_readouts.moc"

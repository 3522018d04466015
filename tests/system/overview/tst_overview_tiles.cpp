// The overview's status tiles against the simulator: how each tile kind
// reads its values (types, flags, suffixes), when a line flashes, what the
// cache shows at set-up, and that a gone tile leaves no listener behind.
#include "app/controls/card/input_label_field.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_subscription.h"
#include "app/system/overview/input_tile.h"
#include "app/system/overview/tile_values.h"
#include "app/system/overview/video_format_tile.h"
#include "tests/support/frame_wait.h"
#include "tests/support/registry_push.h"
#include "tests/support/simulated_device.h"

#include <QTest>
#include <QVBoxLayout>

using namespace velto;
using Line = VideoFormatTile::Line;

// Lets a test table store OscArgs in a QVariant, as addColumn and QFETCH need. The macro has to
// stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(velto::OscArgs)

namespace {

// A test calls start() first, since add() uses the column that it sets. Whether add() comes before
// or after a push() matters too: a tile added later can learn the value only from the cache.
struct Bench {
    test::SimulatedDevice device;
    QVBoxLayout* column = nullptr;

    // Returns a bool instead of checking with QVERIFY here, because QVERIFY leaves only the
    // function it stands in and the test would carry on without a device.
    bool start()
    {
        if (!device.connect())
            return false;
        column = device.showColumn({400, 600});
        return true;
    }
    // Returns the pointer with its own type, so a test can create the tile inside the call and
    // still use that tile's methods.
    template <class Tile>
    Tile* add(Tile* tile)
    {
        tile->setFixedSize(200, 100);
        column->addWidget(tile);
        return tile;
    }
    // Until the value is shown: shown cards take values on the frame.
    bool push(const QString& address, const QVariantList& args)
    {
        // The frame is awaited only if the value arrived. Without this second wait a check could
        // read the tile before it has taken the value.
        return test::pushAndWait(device.sim, address, args) && test::waitForFrame(&device.root);
    }
};

} // namespace

class OverviewTilesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before each data row. The registry
    // is a single shared instance, so a value left from one row would otherwise reach the next
    // row's tile through the cache.
    void init() { OscRegistry::instance().resetForTesting(); }

    void flagsByTileKind_data();
    void flagsByTileKind();
    void outTileValues_data();
    void outTileValues();
    void scanSuffixByTile_data();
    void scanSuffixByTile();
    void sendAndReturnNeverDisconnect();
    void returnSyncMark_data();
    void returnSyncMark();
    void inputTileConnectsOnlyOnTrue_data();
    void inputTileConnectsOnlyOnTrue();
    void flashesOncePerChange();
    void cachedValueShowsAndFlashes();
    void inputTileIgnoresTheCache();
    void goneTilesLeaveNoListeners();
};

void OverviewTilesTest::flagsByTileKind_data()
{
    // The two readings differ in strictness. The input flag is set by the boolean true alone; the
    // format flag also takes the integer 1 and the texts t, TRUE and 1. An empty list is false for
    // both.
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<bool>("format");
    QTest::addColumn<bool>("input");
    QTest::newRow("T") << OscArgs{true} << true << true;
    QTest::newRow("F") << OscArgs{false} << false << false;
    QTest::newRow("empty list") << OscArgs{} << false << false;
    QTest::newRow("int 1") << OscArgs{1} << true << false;
    QTest::newRow("int 2") << OscArgs{2} << false << false;
    QTest::newRow("text t") << OscArgs{"t"} << true << false;
    QTest::newRow("text TRUE") << OscArgs{"TRUE"} << true << false;
    QTest::newRow("text 1") << OscArgs{"1"} << true << false;
    QTest::newRow("text yes") << OscArgs{"yes"} << false << false;
    // The type counts as well as the value: the integer 1 sets the format flag, the real 1.0 does
    // not.
    QTest::newRow("real 1.0") << OscArgs{1.0} << false << false;
}

void OverviewTilesTest::flagsByTileKind()
{
    QFETCH(OscArgs, args);
    QFETCH(bool, format);
    QFETCH(bool, input);
    QCOMPARE(tile::formatFlagOf(args), format);
    QCOMPARE(tile::inputFlagOf(args), input);
}

void OverviewTilesTest::outTileValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("lines");
    // What the four lines show before any value: resolution, frame rate, bit depth, and colour
    // space and chroma joined by a space. The last line is therefore a single space when both are
    // empty, and "BT.709 " keeps its trailing space while chroma is missing.
    const QStringList zero{"", "0.00", "0 bit", " "};
    QTest::newRow("bit depth int 10") << "bit_depth" << QVariantList{10} << true
                                      << QStringList{"", "0.00", "10 bit", " "};
    QTest::newRow("bit depth text 10") << "bit_depth" << QVariantList{"10"} << true
                                       << QStringList{"", "0.00", "10 bit", " "};
    // Bit depth accepts an integer or a text holding one, but not a real, so 10.0 leaves the line
    // at 0 bit.
    QTest::newRow("bit depth real 10.0") << "bit_depth" << QVariantList{10.0} << true << zero;
    QTest::newRow("frame rate real") << "framerate" << QVariantList{59.94} << true
                                     << QStringList{"", "59.94", "0 bit", " "};
    QTest::newRow("frame rate text") << "framerate" << QVariantList{"50"} << true
                                     << QStringList{"", "50.00", "0 bit", " "};
    // A text that is no number gives 0.00, whereas "50" is converted and shown with two decimals.
    QTest::newRow("frame rate junk") << "framerate" << QVariantList{"fast"} << true << zero;
    QTest::newRow("resolution") << "resolution" << QVariantList{"3840x2160"} << true
                                << QStringList{"3840x2160", "0.00", "0 bit", " "};
    QTest::newRow("colour space and chroma") << "colorspace" << QVariantList{"BT.709"} << true
                                             << QStringList{"", "0.00", "0 bit", "BT.709 "};
    // A lost connection leaves the format lines as they were; only the connected state and the
    // glyph change.
    QTest::newRow("connected F") << "connected" << QVariantList{false} << false << zero;
    QTest::newRow("connected text no") << "connected" << QVariantList{"no"} << false << zero;
    QTest::newRow("connected TRUE") << "connected" << QVariantList{"TRUE"} << true << zero;
    QTest::newRow("connected int 1") << "connected" << QVariantList{1} << true << zero;
    QTest::newRow("connected text 1") << "connected" << QVariantList{"1"} << true << zero;
}

void OverviewTilesTest::outTileValues()
{
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    QFETCH(bool, connected);
    QFETCH(QStringList, lines);
    Bench b;
    QVERIFY(b.start());
    auto* out = b.add(new VideoFormatTile(VideoFormatTileConfig::hdmiOut()));
    // Connected until told otherwise, with its format lines showing.
    QVERIFY(out->connected());
    // Each row pushes a single value, so the other lines must keep their start text; this catches
    // a value that lands on the wrong line.
    QVERIFY(b.push(QStringLiteral("/output/") + key, args));
    QCOMPARE(out->connected(), connected);
    // On the out tile the glyph follows the connected state, unlike a send tile, where it has a
    // flag of its own.
    QCOMPARE(out->hdmiLit(), connected);
    QCOMPARE(out->lines(), lines);
}

void OverviewTilesTest::scanSuffixByTile_data()
{
    QTest::addColumn<int>("which");  // 0 out, 1 return, 2 send 2
    QTest::addColumn<QVariantList>("interlaced");
    QTest::addColumn<QString>("rate");
    QTest::newRow("out has no suffix") << 0 << QVariantList{true} << "60.00";
    QTest::newRow("return progressive") << 1 << QVariantList{false} << "60.00p";
    QTest::newRow("return interlaced") << 1 << QVariantList{true} << "60.00i";
    QTest::newRow("send interlaced by text t") << 2 << QVariantList{"t"} << "60.00i";
    QTest::newRow("send progressive by int 0") << 2 << QVariantList{0} << "60.00p";
}

void OverviewTilesTest::scanSuffixByTile()
{
    QFETCH(int, which);
    QFETCH(QVariantList, interlaced);
    QFETCH(QString, rate);
    Bench b;
    QVERIFY(b.start());
    // The order matches the numbers in the which column, so a new tile kind has to be added at the
    // end or the rows renumbered.
    const VideoFormatTileConfig configs[] = {VideoFormatTileConfig::hdmiOut(), VideoFormatTileConfig::returnPath(),
                                             VideoFormatTileConfig::analogSend(2)};
    auto* t = b.add(new VideoFormatTile(configs[which]));
    // The out tile takes its rate from /output, the return and send tiles from /analog_format.
    // Pushing 60 to both lets one test body serve all three kinds.
    QVERIFY(b.push(QStringLiteral("/output/framerate"), {60.0}));
    QVERIFY(b.push(QStringLiteral("/analog_format/framerate"), {60.0}));
    QVERIFY(b.push(QStringLiteral("/analog_format/interlaced"), interlaced));
    // Index 1 is the frame rate line, where the return and send tiles append p or i to the number.
    QCOMPARE(t->lines().at(1), rate);
}

void OverviewTilesTest::sendAndReturnNeverDisconnect()
{
    Bench b;
    QVERIFY(b.start());
    auto* ret = b.add(new VideoFormatTile(VideoFormatTileConfig::returnPath()));
    auto* send = b.add(new VideoFormatTile(VideoFormatTileConfig::analogSend(3)));
    // This same message disconnects an out tile, so it shows that the other two kinds pay no heed
    // to it.
    QVERIFY(b.push(QStringLiteral("/output/connected"), {false}));
    QVERIFY(ret->connected());
    QVERIFY(send->connected());
    // Fixed literals: 12 and 10 bits, chroma 4:4:4.
    QCOMPARE(ret->lines().at(2), QStringLiteral("12 bit"));
    QCOMPARE(send->lines().at(2), QStringLiteral("10 bit"));
    QCOMPARE(send->chroma(), QStringLiteral("4:4:4"));
    // Each send's glyph follows its own HDMI link.
    QVERIFY(!send->hdmiLit());
    // The tile was built for send 3, so a flag for send 2 must leave it dark; this catches an
    // address built without the send's number.
    QVERIFY(b.push(QStringLiteral("/send/2/hdmi_connected"), {true}));
    QVERIFY(!send->hdmiLit());
    QVERIFY(b.push(QStringLiteral("/send/3/hdmi_connected"), {true}));
    QVERIFY(send->hdmiLit());
    QVERIFY(!ret->hdmiLit());
}

void OverviewTilesTest::returnSyncMark_data()
{
    // Each entry is the argument list of one push. An empty outer list means nothing is sent at
    // all, while one empty entry means a message without arguments.
    QTest::addColumn<QList<QVariantList>>("pushes");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("valid");
    QTest::newRow("nothing yet: red") << QList<QVariantList>{} << false << false;
    QTest::newRow("empty list changes nothing") << QList<QVariantList>{{}} << false << false;
    QTest::newRow("text t: green") << QList<QVariantList>{{"t"}} << true << true;
    // Red has two causes, no value yet or a value of false, and only the known flag tells them
    // apart.
    QTest::newRow("F is known and red") << QList<QVariantList>{{false}} << true << false;
    // A message without arguments is no reading here: it neither clears the known flag nor turns
    // the earlier true into false.
    QTest::newRow("T then empty stays green") << QList<QVariantList>{{true}, {}} << true << true;
}

void OverviewTilesTest::returnSyncMark()
{
    QFETCH(QList<QVariantList>, pushes);
    QFETCH(bool, known);
    QFETCH(bool, valid);
    Bench b;
    QVERIFY(b.start());
    auto* ret = b.add(new VideoFormatTile(VideoFormatTileConfig::returnPath()));
    for (const QVariantList& args : pushes)
        QVERIFY(b.push(QStringLiteral("/return/tbc/source_valid"), args));
    QCOMPARE(ret->sourceValidKnown(), known);
    QCOMPARE(ret->sourceValid(), valid);
}

void OverviewTilesTest::inputTileConnectsOnlyOnTrue_data()
{
    QTest::addColumn<QVariantList>("connected");
    QTest::addColumn<bool>("shown");
    QTest::newRow("T") << QVariantList{true} << true;
    // The format tiles take this value as connected; the input tile does not, and it refuses the
    // text true as well.
    QTest::newRow("int 1") << QVariantList{1} << false;
    QTest::newRow("text true") << QVariantList{"true"} << false;
    QTest::newRow("F") << QVariantList{false} << false;
}

void OverviewTilesTest::inputTileConnectsOnlyOnTrue()
{
    QFETCH(QVariantList, connected);
    QFETCH(bool, shown);
    Bench b;
    QVERIFY(b.start());
    auto* in = b.add(new InputTile(2));
    // An input tile starts disconnected, the opposite of a format tile, so the rows that expect
    // false check that the push did not change it.
    QVERIFY(!in->connected());
    QVERIFY(b.push(QStringLiteral("/input/2/connected"), connected));
    // The format values are pushed whether or not the tile connects, and the bit depth is expected
    // in every row: the lines are kept up to date on a disconnected tile too.
    QVERIFY(b.push(QStringLiteral("/input/2/bit_depth"), {"8"}));
    QVERIFY(b.push(QStringLiteral("/input/2/interlaced"), {1}));
    QCOMPARE(in->connected(), shown);
    // isVisible() is true only if every parent is shown as well, so this check depends on the
    // bench having its window on screen.
    QCOMPARE(in->nameField()->isVisible(), shown);
    QCOMPARE(in->lines().at(2), QStringLiteral("8 bpp"));
    // Only the boolean true counts as interlaced too.
    QCOMPARE(in->lines().at(1), QStringLiteral("0.00p"));
}

void OverviewTilesTest::flashesOncePerChange()
{
    Bench b;
    QVERIFY(b.start());
    auto* send = b.add(new VideoFormatTile(VideoFormatTileConfig::analogSend(1)));
    QVERIFY(b.push(QStringLiteral("/analog_format/resolution"), {"720x576"}));
    // The same value again asks for no frame: the tile shows it already.
    const auto tick = FrameTick::of(SharedObjects::clockOf(send));
    // Starts as false so that the check also fails if the listener is never called.
    bool idleWhenHeard = false;
    // The listener looks at the frame tick while the message is being delivered; after the push it
    // would be too late, because push() waits for a frame itself. It holds references to the two
    // locals above, so it is declared after them and goes first.
    const OscSubscription after(QStringLiteral("/analog_format/resolution"),
                                OscListener([&](const OscArgs&) { idleWhenHeard = tick->isIdle(); }));
    QVERIFY(b.push(QStringLiteral("/analog_format/resolution"), {"720x576"}));
    QVERIFY(idleWhenHeard);
    // Two pushes of the same text count as one change, the one from the empty start value.
    QCOMPARE(send->flashCount(Line::resolution), 1);
    QCOMPARE(send->flashValue(Line::resolution) < 1.0, true);
    // Scan alone restarts the frame rate's line.
    QVERIFY(b.push(QStringLiteral("/analog_format/interlaced"), {true}));
    // No frame rate was ever pushed: the line goes from "0.00p" to "0.00i", and that change of
    // suffix is the one flash.
    QCOMPARE(send->flashCount(Line::framerate), 1);
    // The text T reads as the same true, so the line stays as it is. What counts is the value as
    // read, not the type it arrived in.
    QVERIFY(b.push(QStringLiteral("/analog_format/interlaced"), {"T"}));
    QCOMPARE(send->flashCount(Line::framerate), 1);
    // Literals never flash.
    QCOMPARE(send->flashCount(Line::bitDepth), 0);
    QCOMPARE(send->flashCount(Line::chroma), 0);
    // Link flags do not flash either (nothing to count, but nothing else moves).
    QVERIFY(b.push(QStringLiteral("/send/1/hdmi_connected"), {true}));
    QCOMPARE(send->flashCount(Line::resolution), 1);
}

void OverviewTilesTest::cachedValueShowsAndFlashes()
{
    Bench b;
    QVERIFY(b.start());
    // Both values arrive before the tile exists, so they can reach it only through the registry's
    // cache.
    QVERIFY(b.push(QStringLiteral("/analog_format/resolution"), {"1280x720"}));
    QVERIFY(b.push(QStringLiteral("/analog_format/framerate"), {0.0}));
    auto* ret = b.add(new VideoFormatTile(VideoFormatTileConfig::returnPath()));
    // Checked without waiting for a frame: the cached value is in place as soon as the tile has
    // been added.
    QCOMPARE(ret->resolution(), QStringLiteral("1280x720"));
    QCOMPARE(ret->flashCount(Line::resolution), 1);
    // A cached value equal to the start value is no change.
    QCOMPARE(ret->flashCount(Line::framerate), 0);
}

void OverviewTilesTest::inputTileIgnoresTheCache()
{
    Bench b;
    QVERIFY(b.start());
    QVERIFY(b.push(QStringLiteral("/input/1/connected"), {true}));
    auto* in = b.add(new InputTile(1));
    // The registry already holds true for this address, yet the tile waits for a message of its
    // own.
    QVERIFY(!in->connected());
    // The value equals the stored one, so this also relies on the registry passing repeated values
    // on to its listeners.
    QVERIFY(b.push(QStringLiteral("/input/1/connected"), {true}));
    QVERIFY(in->connected());
}

void OverviewTilesTest::goneTilesLeaveNoListeners()
{
    Bench b;
    QVERIFY(b.start());
    // An unknown address gives 0 just like one without listeners. The checks for 1 before the
    // tiles are deleted are what give the zeros afterwards their meaning.
    auto listeners = [](const QString& a) {
        const OscParam* p = OscRegistry::instance().allParams().find(a);
        return p ? int(p->listeners().size()) : 0;
    };
    auto* in = b.add(new InputTile(4));
    auto* out = b.add(new VideoFormatTile(VideoFormatTileConfig::hdmiOut()));
    // One listener for each of the seven /input/4 addresses in the list further down; an address
    // added to the tile belongs in that list too.
    QCOMPARE(in->listenerCount(), 7);
    QCOMPARE(listeners(QStringLiteral("/input/4/framerate")), 1);
    QCOMPARE(listeners(QStringLiteral("/output/connected")), 1);
    // A plain delete runs the destructors at once, so the counts below are final; deleteLater()
    // would leave the listeners in place until the event loop ran. Deleting a child widget also
    // takes it out of its parent, so the bench does not delete it again.
    delete in;
    delete out;
    for (const char* a : {"/input/4/connected", "/input/4/resolution", "/input/4/framerate", "/input/4/bit_depth",
                          "/input/4/colorspace", "/input/4/chroma_subsampling", "/input/4/interlaced",
                          "/output/connected", "/output/resolution", "/output/bit_depth"})
        QCOMPARE(listeners(QString::fromLatin1(a)), 0);
    // Values still arrive and are stored, and reach nobody.
    QVERIFY(b.push(QStringLiteral("/input/4/connected"), {true}));
}

// Supplies main() with the application object that widgets need. The moc include below has to
// follow the class, because Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(OverviewTilesTest)
#include "tst_overview_tiles.moc"

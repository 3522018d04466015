// The input source selectors against the device simulator over UDP on
// loopback: what a tap sends, how the two selectors of one send follow each
// other and the device, and the format lines of the input and return tiles.
#include "app/controls/card/input_label_field.h"
#include "app/link/osc_registry.h"
#include "app/send/sources/send_source_selector.h"
#include "app/send/sources/source_tile.h"
#include "app/send/sources/source_tile_bodies.h"
#include "app/system/format/video_format_selection_section.h"
#include "tests/send/send_fixture.h"
#include "tests/support/frame_wait.h"
#include "tests/support/pointer_input.h"
#include "tests/support/shell_window.h"
#include "tests/support/sim_sources.h"
#include "tests/support/socket_wait.h"

#include <QTest>

using namespace velto;
using velto::test::SendDevice;

namespace {

// A send's two selectors: the page's five tiles below "send/<n>", and the
// mixer's 2 × 2 block at the root, both shown.
struct TwoSelectors {
    // Both pointers stay plain so that a test can delete one selector and go on using the other,
    // as listenersGoWithTheSelector does with the block.
    SendSourceSelector* row;
    SendSourceSelector2x2* block;

    // Only the exact text "row" picks the row; any other text gives the block, so a misspelt name
    // in a data row would silently test the block.
    SourceSelectorInner* of(const QString& which) const
    {
        return which == QLatin1String("row") ? row->inner() : block->inner();
    }
    SourceSelectorInner* other(const QString& which) const
    {
        return which == QLatin1String("row") ? block->inner() : row->inner();
    }
};

// Call this after the registry holds whatever the selectors should start from, because they take
// their first highlight while they are built. Geometry is set and the root shown before returning,
// since the taps aim by tile size and the visibility checks need a shown window.
TwoSelectors placeBoth(SendDevice& device, int send)
{
    auto* row = device.place(new SendSourceSelector(send), {QStringLiteral("send/%1").arg(send)});
    auto* block = device.place(new SendSourceSelector2x2(send), {});
    // The row sits inside a nested widget, and Qt clips a child to its parent, so the parent gets
    // the same 1000 × 100 area. The block starts at y 120, below the row's end at 100, so neither
    // covers the other.
    row->parentWidget()->setGeometry(0, 0, 1000, 100);
    row->setGeometry(0, 0, 1000, 100);
    block->setGeometry(0, 120, 300, 240);
    device.root.resize(1200, 800);
    device.root.show();
    return {row, block};
}

// The highlighted tiles' values.
QList<int> highlighted(const SourceSelectorInner* s)
{
    // Collects every selected tile rather than the first, so comparing with a one-element list
    // also proves that no second tile is lit. An empty list means that no tile is lit.
    QList<int> out;
    for (const SourceTile* t : s->tiles()) {
        if (t->isSelected())
            out << t->value();
    }
    return out;
}

// The point lies 6 pixels in from the right and bottom edges of the tile's current size, so the
// selector must have its geometry before this is called.
void tapTile(SourceTile* tile)
{
    test::tap(tile, QPointF(tile->width() - 6, tile->height() - 6));
}

// The cast is unchecked and so is the tile lookup. Pass only an input that the given selector has
// a tile for, and never 5, whose tile holds a ReturnTileBody.
InputTileBody* inputBody(SourceSelectorInner* s, int input)
{
    return static_cast<InputTileBody*>(s->tileFor(input)->body());
}

} // namespace

class TestSourceSelector : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row, not just once per test function. The registry is a
    // singleton, so without the reset a value cached by one row would become the starting value of
    // the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void tapSendsItsValueAndTheOtherSelectorFollows_data();
    void tapSendsItsValueAndTheOtherSelectorFollows();
    void startsAtTheSendOrTheCachedValue_data();
    void startsAtTheSendOrTheCachedValue();
    void deviceValues_data();
    void deviceValues();
    void inputFormatLines_data();
    void inputFormatLines();
    void returnFormatLines_data();
    void returnFormatLines();
    void listenersGoWithTheSelector();
    void aPressTakenAwayIsNoTap_data();
    void aPressTakenAwayIsNoTap();
};

void TestSourceSelector::tapSendsItsValueAndTheOtherSelectorFollows_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("otherShows");

    // The block has no tile for input 4, so after a tap on 4 its highlight goes out instead of
    // staying on the old tile: the expected list is empty for 4 and holds the value itself for 1,
    // 2, 3 and 5. Tile 2 is already lit on send 2, and a tap on it must still send.
    for (int v = 1; v <= 5; ++v)
        QTest::addRow("send 2, row tile %d", v) << 2 << "row" << v << (v == 4 ? QList<int>{} : QList<int>{v});
    QTest::newRow("send 1, 2x2 input 1") << 1 << "block" << 1 << QList<int>{1};
    QTest::newRow("send 3, 2x2 input 3") << 3 << "block" << 3 << QList<int>{3};
    QTest::newRow("send 3, 2x2 return") << 3 << "block" << 5 << QList<int>{5};
}

// One int32 goes out on "/send/<n>/input", and the echo moves the other
// selector of the same send at the next frame.
void TestSourceSelector::tapSendsItsValueAndTheOtherSelectorFollows()
{
    QFETCH(int, send);
    QFETCH(QString, which);
    QFETCH(int, value);
    QFETCH(QList<int>, otherShows);

    SendDevice device;
    QVERIFY(device.connect());
    const TwoSelectors both = placeBoth(device, send);
    const QString address = QStringLiteral("/send/%1/input").arg(send);
    // The shared address is what ties the two selectors together: neither knows the other, and a
    // value on this address reaches both.
    QCOMPARE(both.row->inner()->binding()->oscAddress(), address);
    QCOMPARE(both.block->inner()->binding()->oscAddress(), address);

    tapTile(both.of(which)->tileFor(value));
    // Checked before the frame wait, because the tapped selector must light its tile at once. The
    // other one is compared only after a frame has passed.
    QCOMPARE(highlighted(both.of(which)), QList<int>{value});
    QVERIFY(test::waitForFrame(both.row));
    QCOMPARE(highlighted(both.other(which)), otherShows);

    // The datagram arrives over a real socket some time after the tap, so the count is polled
    // until it reaches 1 or the try times out.
    QTRY_COMPARE(device.sentOn(address).size(), 1);
    const auto sent = device.sentOn(address).first();
    // The type tag is checked as well as the value, because toInt() alone would also accept the
    // text "3" or a real number.
    QCOMPARE(sent.typeTags, QStringLiteral("i"));
    QCOMPARE(sent.args.first().toInt(), value);
}

void TestSourceSelector::startsAtTheSendOrTheCachedValue_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<OscArgs>("cached");
    QTest::addColumn<QList<int>>("rowShows");
    QTest::addColumn<QList<int>>("blockShows");

    // An empty argument list stands for no cached value. The highlight then falls back to the
    // send's own number, so send 3 starts on input 3.
    QTest::newRow("send 1, nothing cached") << 1 << OscArgs{} << QList<int>{1} << QList<int>{1};
    QTest::newRow("send 2, nothing cached") << 2 << OscArgs{} << QList<int>{2} << QList<int>{2};
    QTest::newRow("send 3, nothing cached") << 3 << OscArgs{} << QList<int>{3} << QList<int>{3};
    QTest::newRow("send 2, cached return") << 2 << OscArgs{5} << QList<int>{5} << QList<int>{5};
    // The cached 4 wins over the send's number in the block too: it shows nothing rather than
    // falling back to tile 1.
    QTest::newRow("send 1, cached input 4") << 1 << OscArgs{4} << QList<int>{4} << QList<int>{};
    // The cached text "3" would light tile 3 if it were converted. The expected 2 shows that it is
    // dropped and the send's number is used.
    QTest::newRow("send 2, cached text is refused") << 2 << OscArgs{"3"} << QList<int>{2} << QList<int>{2};
}

void TestSourceSelector::startsAtTheSendOrTheCachedValue()
{
    QFETCH(int, send);
    QFETCH(OscArgs, cached);
    QFETCH(QList<int>, rowShows);
    QFETCH(QList<int>, blockShows);

    SendDevice device;
    const QString address = QStringLiteral("/send/%1/input").arg(send);
    // The value has to be in the registry before the selectors exist. The address is registered by
    // hand first, because no selector has been built yet to do it.
    if (!cached.isEmpty()) {
        OscRegistry::instance().registerAddress(address);
        OscRegistry::instance().dispatch(address, cached);
    }
    const TwoSelectors both = placeBoth(device, send);
    QCOMPARE(highlighted(both.row->inner()), rowShows);
    QCOMPARE(highlighted(both.block->inner()), blockShows);
    // Building sends nothing.
    QVERIFY(device.sentOn(address).isEmpty());
}

void TestSourceSelector::deviceValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<int>>("rowShows");
    QTest::addColumn<QList<int>>("blockShows");

    QTest::newRow("4: the row only") << QVariant(4) << true << QList<int>{4} << QList<int>{};
    QTest::newRow("5: the return in both") << QVariant(5) << true << QList<int>{5} << QList<int>{5};
    QTest::newRow("3 in both") << QVariant(3) << true << QList<int>{3} << QList<int>{3};
    // Being accepted and being shown are separate: 9 is a whole number, so the status is ok, yet
    // no tile has that value and both highlights go out.
    QTest::newRow("9: out of range, no tile") << QVariant(9) << true << QList<int>{} << QList<int>{};
    // The refused rows expect 1, the starting highlight of send 1. The real 2.0 is refused for its
    // type even though its value is whole.
    QTest::newRow("real 2.0 is refused") << QVariant(2.0) << false << QList<int>{1} << QList<int>{1};
    QTest::newRow("text 2 is refused") << QVariant(QStringLiteral("2")) << false << QList<int>{1} << QList<int>{1};
    QTest::newRow("true is refused") << QVariant(true) << false << QList<int>{1} << QList<int>{1};
}

// What the device reports moves both selectors of send 1; anything but a
// whole number is answered with error and moves nothing.
void TestSourceSelector::deviceValues()
{
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QList<int>, rowShows);
    QFETCH(QList<int>, blockShows);

    SendDevice device;
    sim::SimSources* sources = sim::installSourceHandlers(device.sim);
    QVERIFY(device.connect());
    const TwoSelectors both = placeBoth(device, 1);
    const QString address = QStringLiteral("/send/1/input");

    sources->pushSendInput(device.sim, 1, value);
    // The wait is on the registry's cached value, not on the highlight. A refused value leaves the
    // highlight as it was, so waiting on that could not tell a refusal from a message still on its
    // way.
    QTRY_VERIFY(!OscRegistry::instance().allParams().find(address)->value().isEmpty());
    QVERIFY(test::waitForFrame(both.row));
    QCOMPARE(highlighted(both.row->inner()), rowShows);
    QCOMPARE(highlighted(both.block->inner()), blockShows);

    // The registry keeps the arguments even when the selectors refuse them. Handing the same
    // arguments to the handler directly makes its status visible, which the delivery through the
    // registry does not show here.
    const OscArgs received = OscRegistry::instance().allParams().find(address)->value();
    const OscStatus status = both.row->inner()->onOscMessage(received);
    QCOMPARE(status, accepted ? OscStatus::ok : OscStatus::error);
    // A message without arguments is an error in every row, whatever value came before it.
    QCOMPARE(both.block->inner()->onOscMessage({}), OscStatus::error);
}

void TestSourceSelector::inputFormatLines_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QStringList>("lines");

    // A connected input with all seven values set. Most rows change one key of it, so a difference
    // in the expected lines comes from that key.
    const QVariantMap base{{"connected", true},     {"resolution", "1920x1080"}, {"framerate", 59.94},
                           {"bit_depth", 10},       {"colorspace", "YUV"},       {"chroma_subsampling", "4:2:2"},
                           {"interlaced", false}};
    // Works on a copy, so base stays the same for the rows that follow.
    auto with = [&base](const QString& key, const QVariant& v) {
        QVariantMap m = base;
        m.insert(key, v);
        return m;
    };
    QTest::newRow("59.94 progressive") << base << QStringList{"1920x1080", "59.94p", "10 bit", "YUV 4:2:2"};
    QTest::newRow("59.94 interlaced") << with("interlaced", true)
                                      << QStringList{"1920x1080", "59.94i", "10 bit", "YUV 4:2:2"};
    QTest::newRow("interlaced as text T stays p") << with("interlaced", "T")
                                                  << QStringList{"1920x1080", "59.94p", "10 bit", "YUV 4:2:2"};
    // Numeric text is converted and then printed with two decimals, so "50" becomes 50.00. Text
    // that is no number counts as 0, which gives "0.00p" in the next row and "0 bit" for the bit
    // depth further down.
    QTest::newRow("framerate as text") << with("framerate", "50")
                                       << QStringList{"1920x1080", "50.00p", "10 bit", "YUV 4:2:2"};
    QTest::newRow("nonsense framerate") << with("framerate", "fast")
                                        << QStringList{"1920x1080", "0.00p", "10 bit", "YUV 4:2:2"};
    QTest::newRow("12 bit as text") << with("bit_depth", "12")
                                    << QStringList{"1920x1080", "59.94p", "12 bit", "YUV 4:2:2"};
    QTest::newRow("nonsense bit depth") << with("bit_depth", "deep")
                                        << QStringList{"1920x1080", "59.94p", "0 bit", "YUV 4:2:2"};
    // The fourth line joins the colour space and the subsampling, so this row changes both keys,
    // the second one on the copy.
    QVariantMap rgb = with("colorspace", "RGB");
    rgb.insert("chroma_subsampling", "4:4:4");
    QTest::newRow("RGB 4:4:4") << rgb << QStringList{"1920x1080", "59.94p", "10 bit", "RGB 4:4:4"};
    QTest::newRow("not connected") << with("connected", false) << QStringList{"Disconnected"};
    // Only a real boolean true counts as connected. The integer 1 leaves the tile at its single
    // "Disconnected" line, although the other six values are present.
    QTest::newRow("connected as integer 1") << with("connected", 1) << QStringList{"Disconnected"};
}

// The device pushes an input's seven values; the tile in both selectors
// shows the same lines.
void TestSourceSelector::inputFormatLines()
{
    QFETCH(QVariantMap, values);
    QFETCH(QStringList, lines);

    SendDevice device;
    QVERIFY(device.connect());
    const TwoSelectors both = placeBoth(device, 1);
    // Each value travels as its own message, in the map's key order, so the tile can pass through
    // half-filled states. That is why the lines are polled below instead of being compared once.
    for (auto it = values.begin(); it != values.end(); ++it)
        device.sim.push(QStringLiteral("/input/2/") + it.key(), {it.value()});
    QTRY_COMPARE(inputBody(both.row->inner(), 2)->shownLines(), lines);
    QCOMPARE(inputBody(both.block->inner(), 2)->shownLines(), lines);
    // Taken from the expected lines rather than from the pushed value, so the integer 1 row counts
    // as not connected and expects a hidden name field.
    const bool connected = lines != QStringList{"Disconnected"};
    QCOMPARE(inputBody(both.row->inner(), 2)->nameField()->isVisible(), connected);
    // The other inputs heard nothing.
    QCOMPARE(inputBody(both.row->inner(), 1)->shownLines(), QStringList{"Disconnected"});
}

void TestSourceSelector::returnFormatLines_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("lines");

    // An empty key means that nothing is pushed, so this row checks the seeded format alone. The
    // others change one value and keep the remaining lines.
    QTest::newRow("seeded defaults") << QString() << QVariant()
                                     << QStringList{"1920x1080", "60.00p", "12 bit", "YUV 4:4:4"};
    QTest::newRow("interlaced true") << "interlaced" << QVariant(true)
                                     << QStringList{"1920x1080", "60.00i", "12 bit", "YUV 4:4:4"};
    // The text "t" counts as interlaced here, while the integer 1 in the next row does not and
    // leaves the "p".
    QTest::newRow("interlaced as text t") << "interlaced" << QVariant(QStringLiteral("t"))
                                          << QStringList{"1920x1080", "60.00i", "12 bit", "YUV 4:4:4"};
    QTest::newRow("interlaced as integer 1") << "interlaced" << QVariant(1)
                                             << QStringList{"1920x1080", "60.00p", "12 bit", "YUV 4:4:4"};
    QTest::newRow("framerate 59.94") << "framerate" << QVariant(59.94)
                                     << QStringList{"1920x1080", "59.94p", "12 bit", "YUV 4:4:4"};
    QTest::newRow("nonsense framerate") << "framerate" << QVariant(QStringLiteral("n/a"))
                                        << QStringList{"1920x1080", "0.00p", "12 bit", "YUV 4:4:4"};
    // Only the first half of the fourth line changes: the seeded 4:4:4 stays and gives "RGB
    // 4:4:4".
    QTest::newRow("RGB") << "colorspace" << QVariant(QStringLiteral("RGB"))
                         << QStringList{"1920x1080", "60.00p", "12 bit", "RGB 4:4:4"};
}

// The return tile starts from the seeded analog format and follows the
// device's analog format values.
void TestSourceSelector::returnFormatLines()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QStringList, lines);

    // init() has just emptied the registry, so the defaults are seeded again for each row, and
    // before the selectors are built so that the return tiles find them.
    seedAnalogFormatDefaults();
    SendDevice device;
    QVERIFY(device.connect());
    const TwoSelectors both = placeBoth(device, 3);
    // Value 5 is the return in both selectors, which makes this cast and the one at the end of the
    // test valid.
    auto* body = static_cast<ReturnTileBody*>(both.block->inner()->tileFor(5)->body());
    if (!key.isEmpty())
        device.sim.push(QStringLiteral("/analog_format/") + key, {value});
    QTRY_COMPARE(body->shownLines(), lines);
    QCOMPARE(static_cast<ReturnTileBody*>(both.row->inner()->tileFor(5)->body())->shownLines(), lines);
}

// A selector that goes leaves no listener behind: later values reach only
// what still exists.
void TestSourceSelector::listenersGoWithTheSelector()
{
    // The device is never connected in this test. Values are dispatched straight into the
    // registry, so no socket traffic can disturb the listener counts.
    SendDevice device;
    const TwoSelectors both = placeBoth(device, 1);
    // These pointers are read again after the block is deleted: the registry entries outlive the
    // selector, and only its listeners go.
    const auto* input = OscRegistry::instance().allParams().find(QStringLiteral("/input/1/connected"));
    const auto* ret = OscRegistry::instance().allParams().find(QStringLiteral("/analog_format/framerate"));
    const auto* send = OscRegistry::instance().allParams().find(QStringLiteral("/send/1/input"));
    QVERIFY(input && ret && send);
    // One listener per selector on each address, covering an input tile, the return tile and the
    // selection itself.
    QCOMPARE(input->listeners().size(), 2);
    QCOMPARE(ret->listeners().size(), 2);
    QCOMPARE(send->listeners().size(), 2);
    // A direct delete runs the destructor here and now, so the counts can be checked on the next
    // line without an event loop.
    delete both.block;
    QCOMPARE(input->listeners().size(), 1);
    QCOMPARE(ret->listeners().size(), 1);
    QCOMPARE(send->listeners().size(), 1);
    // With a stale listener left behind, this dispatch would call into the deleted block. The row
    // must still take the value, which the format shows after the next frame.
    OscRegistry::instance().dispatch(QStringLiteral("/input/1/connected"), {true});
    QVERIFY(test::waitForFrame(both.row));
    QCOMPARE(inputBody(both.row->inner(), 1)->format().connected, true);
}

void TestSourceSelector::aPressTakenAwayIsNoTap_data()
{
    // The shared helper supplies the "between" and "taps" columns that the test fetches, so those
    // names have to match there and here. The text passed in goes into the row names.
    test::addTapWithRows(QStringLiteral("selector: "));
}

// On Send 1 in the shown window, connected: a press that something takes
// away before its release neither moves the selector nor sends.
void TestSourceSelector::aPressTakenAwayIsNoTap()
{
    QFETCH(QString, between);
    QFETCH(bool, taps);

    test::ShellWindow window;
    QVERIFY(window.show(1));
    QVERIFY(window.connect());
    auto* row = window.page(1)->findChild<SendSourceSelector*>();
    QVERIFY(row);
    SourceTile* tile = row->inner()->tileFor(3);
    QVERIFY(tile && tile->isVisible());
    // Tile 3 must start unlit, as send 1 starts on input 1. Otherwise the later check could not
    // tell a tap from no tap.
    QVERIFY(!tile->isSelected());

    test::tapWith(tile, QPointF(tile->width() / 2.0, tile->height() - 6), between, row);
    // The local echo is immediate; the device's answers come later.
    QCOMPARE(tile->isSelected(), taps);
    // Sets, not the page's questions.
    const auto sets = [&window] {
        QList<QVariantList> out;
        for (const sim::SimMessage& m : window.sim.receivedOn(QStringLiteral("/send/1/input")))
            if (!m.args.isEmpty())
                out << m.args;
        return out;
    };
    // A real tap must give exactly one set holding the single value 3, and the socket gets
    // kSocketWaitMs to deliver it.
    if (taps)
        QTRY_COMPARE_WITH_TIMEOUT(sets(), (QList<QVariantList>{{3}}), test::kSocketWaitMs);
    else
        QVERIFY(sets().isEmpty());
}

// The test class is declared in this source file, so its moc output is included below. Without it
// the Q_OBJECT code would not link.
QTEST_MAIN(TestSourceSelector)
#include "tst_source_selector.moc"

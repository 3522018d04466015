// The sprite panel and its palette editor against the device simulator over
// UDP on loopback: the catalogue with its retries, the show, move, scale
// and hide messages, the palette's live pushes and its write to flash. The
// link, the retries and the flash time-outs run on a fake clock.
#include "app/controls/common/app_button.h"
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_registry.h"
#include "app/link/request_queue.h"
#include "app/link/shared_objects.h"
#include "app/send/region_chip.h"
#include "app/send/shape/shape_selection.h"
#include "app/send/sprites/palette_strip.h"
#include "app/send/sprites/palette_entry_dialog.h"
#include "app/link/paced_asks.h"
#include "app/send/sprites/sprite_panel.h"
#include "app/shell/app_root.h"
#include "app/storage/sprite_store.h"
#include "tests/send/send_fixture.h"
#include "tests/support/flash_link.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_bar_timer.h"
#include "tests/support/sim_sprite_catalog.h"
#include "tests/support/sim_sprites.h"
#include "tests/support/socket_wait.h"

#include <QLabel>
#include <QSet>
#include <QTest>

using namespace velto;
using namespace std::chrono_literals;

namespace {

// Asked with no arguments. The reply is one int, the number of sprites.
const QString kCount = QStringLiteral("/assets/sprites/count");
// Asked with one int, the index. The reply gives that index back, followed by the name, so replies
// may come in any order.
const QString kInfo = QStringLiteral("/assets/sprites/info");

// A palette whose entry i holds [16 + i, 255, 16 + 2i, 16 + 3i].
QByteArray rampPalette()
{
    // Sixteen entries of four bytes, in the order red, alpha, blue, green, with the colours in the
    // limited range 16 to 235. Entry 0 is left at zero. Entry 5, for example, sits at bytes 20 to
    // 23 and holds [21, 255, 26, 31].
    QByteArray p(64, '\0');
    for (int i = 1; i < 16; ++i) {
        p[4 * i] = char(16 + i);
        p[4 * i + 1] = char(255);
        p[4 * i + 2] = char(16 + 2 * i);
        p[4 * i + 3] = char(16 + 3 * i);
    }
    return p;
}

// Every sprite made here gets the same palette, so a test can tell an edited or overwritten entry
// by comparing it with rampPalette().
SpriteAsset asset(const QString& name)
{
    // 32 times 2 makes 64 pixels, and at two to a byte they fill the 32 bytes of data. Change the
    // size and the byte count together.
    return SpriteAsset{name, 32, 2, rampPalette(), QByteArray(32, '\x11')};
}

// The members depend on the order they are declared in: the root takes the link's network, the
// page takes the root as its parent, and the catalogue takes the sprites. Destruction runs the
// other way, so the root and the widgets below it are gone before the link they talk through.
struct SpriteDevice {
    test::FlashLink link;
    AppRoot root{&link.network};
    GridProvider* page = new GridProvider(&root);
    sim::SimSprites* sprites = sim::installSpriteHandlers(link.sim, link.flash);
    // The catalogue is handed the sprites, so a test that calls store() has its names without
    // calling setNames().
    sim::SimSpriteCatalog* catalog = sim::installSpriteCatalogHandlers(link.sim, sprites);
    // What a Shape card hands to everything below it.
    ShapeSelection* shapeSelection = new ShapeSelection(page);

    // The selection is provided and the grid tokens are set before panel() builds anything below
    // the page, since a panel looks both up through its parents.
    SpriteDevice()
    {
        (new SharedObjects(page))->provide<ShapeSelection>(shapeSelection);
        page->setTokens(GridTokens(1200));
        root.setContent(page);
    }

    // Seeds the simulated flash with a blob built by the program's own SpriteStore, so the
    // palettes are read back from a genuine store. Call it before connecting. The names take the
    // indexes 0, 1, 2 in the order given.
    void store(const QStringList& names)
    {
        QList<SpriteAsset> list;
        for (const QString& n : names)
            list << asset(n);
        sprites->seed(SpriteStore::buildBlob(list).value());
    }

    // Nests one OscPathSegment in the next and puts the panel under the innermost, which is how it
    // learns its send: {"send/2"} gives send 2 and {"output"} gives send 1. The panel comes back
    // already bound. Its parent owns it, though a test may delete it sooner.
    SpritePanel* panel(const QStringList& segments = {"send/1"})
    {
        QWidget* parent = page;
        for (const QString& s : segments) {
            auto* segment = new OscPathSegment(s);
            segment->setParent(parent);
            parent = segment;
        }
        auto* p = new SpritePanel(parent);
        p->bindOnce();
        return p;
    }

    // The write and its verify have ended: the flash is one at a time for
    // the whole program, so no test may leave one running.
    bool flashIdle()
    {
        // False when the queue is still busy after 120 s, so callers wrap it in QVERIFY. The queue
        // is a singleton that outlives the device, and work left in it would run on into the next
        // test.
        return link.drive([] { return RequestQueue::instance().isIdle(); }, 120s);
    }

    ShapeSelection* selection() { return shapeSelection; }

    // Fake time in steps of 50 ms, the replies in flight read after each.
    void run(std::chrono::milliseconds total)
    {
        // Time moves in whole steps, so 120 ms would run as 150 ms. One big jump instead would let
        // several retries fall due before the reply to the first ask had been read, and the
        // request counts below would no longer hold.
        for (auto t = 0ms; t < total; t += 50ms) {
            link.clock->advance(50ms);
            link.pump();
            // QVERIFY in a helper returns from the helper alone: the failure is recorded, but the
            // calling test carries on.
            QVERIFY(test::waitOnSocket([this] { return link.watch.quiet(link.sim); }));
        }
    }
    // Everything the simulator has received on the address so far, or since the last
    // clearReceived().
    QList<sim::SimMessage> on(const QString& address) const { return link.sim.receivedOn(address); }
    int infoRequestsFor(int index) const
    {
        int n = 0;
        for (const auto& m : on(kInfo))
            n += m.args == QVariantList{index};
        return n;
    }
};

QByteArray bytes(std::initializer_list<int> values)
{
    // Values above 127 are narrowed to char. 235 becomes negative where char is signed, but the
    // bit pattern stays the same, and that is what the comparison sees.
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QStringList tagsOf(const QList<sim::SimMessage>& messages)
{
    // One string for each message, with one letter for each argument: i for int, s for string, b
    // for blob.
    QStringList out;
    for (const auto& m : messages)
        out << m.typeTags;
    return out;
}

} // namespace

// Every test builds its own SpriteDevice, so nothing on the simulator carries over. What does
// carry over is the state of the process-wide singletons: init() clears the registry, and the
// tests that edit a palette wait for flashIdle() at their end.
class TestSpritePanel : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init() before each test and each data row. A value left in the registry by
        // an earlier one would satisfy the waits that look for a first value, before the new
        // message had arrived.
        OscRegistry::instance().resetForTesting();
    }

    void fullAndLimited_data();
    void fullAndLimited();
    void swatchOrder();
    void catalogueRetries_data();
    void catalogueRetries();
    void retriesAre350msApart();
    void catalogueReplies_data();
    void catalogueReplies();
    void largeCatalogueIsAskedAFewAtATime();
    void countTheStoreCannotHoldIsNoList();
    void showHideAndScale_data();
    void showHideAndScale();
    void moveEcho_data();
    void moveEcho();
    void resetClearsShowState();
    void regionChipsAndSendNumber();
    void stateIsKeptPerSendAndRegion();
    void uploadRefreshesOnlyOnSuccess();
    void paletteLiveOnlyWhileShown();
    void copperMarkMoves();
    void closingWritesTheFlash();
    void unreadablePaletteIsAskedOnce();
};

// Limited range squeezes 0 to 255 into 16 to 235. Towards full, 126 gives (126 - 16) * 255 / 219 =
// 128.08, so 128. Towards limited, 128 gives 16 + 128 * 219 / 255 = 125.9, so 126.
void TestSpritePanel::fullAndLimited_data()
{
    QTest::addColumn<bool>("toFull");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::newRow("full 16 = 0") << true << 16 << 0;
    QTest::newRow("full 235 = 255") << true << 235 << 255;
    QTest::newRow("full 250 = 255 (clamped)") << true << 250 << 255;
    QTest::newRow("full 0 = 0 (clamped)") << true << 0 << 0;
    QTest::newRow("full 126 = 128") << true << 126 << 128;
    // 3 * 255 / 219 is 3.49 and rounds down to 3.
    QTest::newRow("full 19 = 3") << true << 19 << 3;
    QTest::newRow("lim 0 = 16") << false << 0 << 16;
    QTest::newRow("lim 255 = 235") << false << 255 << 235;
    QTest::newRow("lim 128 = 126") << false << 128 << 126;
    // Read with the row for 19 above, this shows that a round trip is not exact: 4 goes to 19, and
    // 19 comes back as 3. The limited range has only 220 steps for 256 values.
    QTest::newRow("lim 4 = 19") << false << 4 << 19;
    QTest::newRow("lim 300 = 235 (clamped)") << false << 300 << 235;
    QTest::newRow("lim -5 = 16 (clamped)") << false << -5 << 16;
}

void TestSpritePanel::fullAndLimited()
{
    QFETCH(bool, toFull);
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(toFull ? paletteFull(in) : paletteLim(in), out);
}

void TestSpritePanel::swatchOrder()
{
    // Entry 0 stays zeroed and must not appear in the order at all, although it is as dark as any.
    QByteArray p(64, '\0');
    // Entries 2 and 7 alike, 4 darker, the rest black: black first in entry
    // order, then 4, then 2 before 7. Alpha does not count.
    auto set = [&](int i, int r, int a, int b, int g) {
        p[4 * i] = char(r);
        p[4 * i + 1] = char(a);
        p[4 * i + 2] = char(b);
        p[4 * i + 3] = char(g);
    };
    // Black in limited range is 16, not 0. All fifteen entries start black, and the three that
    // matter are then overwritten, which leaves twelve black ones.
    for (int i = 1; i < 16; ++i)
        set(i, 16, 255, 16, 16);
    set(2, 200, 10, 100, 150);
    set(7, 200, 255, 100, 150);
    set(4, 100, 255, 50, 80);
    const QList<int> order = paletteOrder(p);
    QCOMPARE(order, (QList<int>{1, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 4, 2, 7}));
    QVERIFY(!order.contains(0));
    // Alpha is handed over as stored. It uses the full 0 to 255 and is not stretched like the
    // colours.
    QCOMPARE(swatchColor(p, 2).alpha(), 10);
    // Entry 3 starts at byte 12, past the end of these 10 bytes. A palette that is too short gives
    // a transparent colour instead of a read out of bounds.
    QCOMPARE(swatchColor(QByteArray(10, '\0'), 3), QColor(0, 0, 0, 0));
    // 128 / 255 is 50.2 percent, shown as a whole number.
    QCOMPARE(PaletteEntryDialog::percentOf(128), 50);
}

void TestSpritePanel::catalogueRetries_data()
{
    // The simulator can stay silent on the count or on one info index, and -1 silences none. The
    // expected counts include the first ask, so eight retries make nine requests.
    QTest::addColumn<bool>("countSilent");
    QTest::addColumn<int>("silentIndex");
    QTest::addColumn<int>("countRequests");
    QTest::addColumn<int>("info1Requests");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("all answered: asked once")
        << false << -1 << 1 << 1 << QStringList{"alpha", "beta", "gamma"};
    // One silent index does not hold up the rest: gamma at index 2 still arrives, and index 1
    // keeps its placeholder name.
    QTest::newRow("info 1 missing: asked again 8 times")
        << false << 1 << 1 << 9 << QStringList{"alpha", "(sprite 1)", "gamma"};
    // The info asks depend on the count. Without one there is no index to ask for, hence 0
    // requests.
    QTest::newRow("no count: asked again 8 times") << true << -1 << 9 << 0 << QStringList{};
}

void TestSpritePanel::catalogueRetries()
{
    QFETCH(bool, countSilent);
    QFETCH(int, silentIndex);
    QFETCH(int, countRequests);
    QFETCH(int, info1Requests);
    QFETCH(QStringList, names);

    SpriteDevice device;
    device.catalog->setNames({"alpha", "beta", "gamma"});
    device.catalog->setCountSilent(countSilent);
    // What the simulator keeps silent about is settled before the link connects, since the panel
    // may ask as soon as it is bound.
    if (silentIndex >= 0)
        device.catalog->setSilentIndex(silentIndex, true);
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    // Nine asks 350 ms apart put the last at 2800 ms. The 2.2 s that remain would show a tenth.
    device.run(5000ms);
    QCOMPARE(panel->names(), names);
    QCOMPARE(device.on(kCount).size(), countRequests);
    // No arguments means an empty tag string.
    QCOMPARE(device.on(kCount).first().typeTags, QString());
    QCOMPARE(device.infoRequestsFor(1), info1Requests);
    if (!names.isEmpty())
        QCOMPARE(tagsOf(device.on(kInfo)).first(), QStringLiteral("i"));
    // Placeholders count as names here: the dropdown is usable as soon as the count is known, even
    // if an info reply never came.
    QCOMPARE(panel->spriteDropdown()->look().enabled, !names.isEmpty());
    if (names.isEmpty())
        QCOMPARE(panel->spriteDropdown()->valueText(), QStringLiteral("no sprites"));
}

void TestSpritePanel::retriesAre350msApart()
{
    SpriteDevice device;
    device.catalog->setCountSilent(true);
    QVERIFY(device.link.connect());
    device.panel();
    // The asks fall at 0, 350 and 700 ms. The test looks 50 ms before and after the first retry,
    // then on either side of the second, so both a shorter and a longer interval would fail.
    device.run(300ms);
    QCOMPARE(device.on(kCount).size(), 1);
    device.run(100ms);  // 400 ms
    QCOMPARE(device.on(kCount).size(), 2);
    device.run(250ms);  // 650 ms
    QCOMPARE(device.on(kCount).size(), 2);
    device.run(100ms);  // 750 ms
    QCOMPARE(device.on(kCount).size(), 3);
}

void TestSpritePanel::catalogueReplies_data()
{
    QTest::addColumn<QList<QVariantList>>("pushes");  // each [last address segment, args…]
    QTest::addColumn<QStringList>("names");
    const QVariantList count3{"count", 3};
    // A name for an index past the count makes the list longer: index 5 turns three names into
    // six, and the gap is filled with placeholders.
    QTest::newRow("info 5 with three names: placeholders 3 and 4")
        << QList<QVariantList>{count3, {"info", 5, "five"}}
        << QStringList{"(sprite 0)", "(sprite 1)", "(sprite 2)", "(sprite 3)", "(sprite 4)", "five"};
    QTest::newRow("empty name: placeholder") << QList<QVariantList>{count3, {"info", 1, ""}}
                                             << QStringList{"(sprite 0)", "(sprite 1)", "(sprite 2)"};
    // A repeated count must not wipe names already received.
    QTest::newRow("same count again changes nothing")
        << QList<QVariantList>{count3, {"info", 0, "zero"}, count3}
        << QStringList{"zero", "(sprite 1)", "(sprite 2)"};
    QTest::newRow("another count restarts the names")
        << QList<QVariantList>{count3, {"info", 0, "zero"}, {"count", 2}}
        << QStringList{"(sprite 0)", "(sprite 1)"};
    QTest::newRow("negative and huge indexes are ignored")
        << QList<QVariantList>{count3, {"info", -1, "neg"}, {"info", 70000, "far"}}
        << QStringList{"(sprite 0)", "(sprite 1)", "(sprite 2)"};
    // Nothing is converted: a real is not taken for an index or a count, nor an int for a name,
    // even where the value itself would fit.
    QTest::newRow("wrong types are ignored")
        << QList<QVariantList>{count3, {"info", 1.0f, "real"}, {"info", 1, 7}, {"count", 2.0f}}
        << QStringList{"(sprite 0)", "(sprite 1)", "(sprite 2)"};
}

void TestSpritePanel::catalogueReplies()
{
    QFETCH(QList<QVariantList>, pushes);
    QFETCH(QStringList, names);

    SpriteDevice device;
    // Only the test's own pushes answer.
    device.catalog->setCountSilent(true);
    for (int i = 0; i < 3; ++i)
        device.catalog->setSilentIndex(i, true);
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    // Lets the panel's own first asks go out, so that the pushes meet a panel already waiting for
    // replies.
    device.run(100ms);
    for (QVariantList push : pushes) {
        // takeFirst() also removes the segment from this copy of the row, which leaves just the
        // arguments for the push.
        const QString address = QStringLiteral("/assets/sprites/") + push.takeFirst().toString();
        device.link.sim.push(address, push);
        // Running after each push makes the panel handle them one by one. The rows that send two
        // counts depend on that order.
        device.run(50ms);
    }
    QTRY_COMPARE(panel->names(), names);
}

void TestSpritePanel::largeCatalogueIsAskedAFewAtATime()
{
    SpriteDevice device;
    QStringList names;
    for (int i = 0; i < 200; ++i) {
        names << QStringLiteral("s%1").arg(i);
        device.catalog->setSilentIndex(i, true);
    }
    device.catalog->setNames(names);
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    // A device that answers no info is asked for no more than a window of
    // them, again on each retry, never for all 200.
    device.run(1s);
    // A set, because retries ask for the same index again and only the number of different indexes
    // is limited.
    QSet<int> asked;
    for (const auto& m : device.on(kInfo))
        asked.insert(m.args.value(0).toInt());
    QVERIFY2(asked.size() <= PacedAsks::kWindow, qPrintable(QString::number(asked.size())));

    // Once it answers, each answer makes room for the next ask.
    for (int i = 0; i < 200; ++i)
        device.catalog->setSilentIndex(i, false);
    // Forgets the asks made during the silence, so the counts at the end cover just the time in
    // which the device answers.
    device.link.sim.clearReceived();
    // The silence lasted 1 s, less than the 2.8 s that eight retries take, so the waiting asks
    // still have tries left and go on by themselves.
    device.run(10s);
    QCOMPARE(panel->names(), names);
    // Exactly one request means that an answered index is not asked for again, and that the later
    // ones were reached through the room the answers made.
    for (int i : {8, 9, 100, 199})
        QCOMPARE(device.infoRequestsFor(i), 1);
}

void TestSpritePanel::countTheStoreCannotHoldIsNoList()
{
    SpriteDevice device;
    device.catalog->setCountSilent(true);
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    device.run(100ms);
    // One more than the limit, the smallest count that has to be refused.
    device.link.sim.push(kCount, {SpritePanel::kMaxSprites + 1});
    // Longer than one retry interval, so an info ask that was merely late would be seen too.
    device.run(500ms);
    QVERIFY(panel->names().isEmpty());
    QVERIFY(device.on(kInfo).isEmpty());
    QVERIFY(!panel->spriteDropdown()->look().enabled);
    // A text of its own, distinct from the "no sprites" shown when no count ever came.
    QCOMPARE(panel->spriteDropdown()->valueText(), QStringLiteral("sprite list unreadable"));

    // A count it can hold makes a list again.
    device.link.sim.push(kCount, {2});
    // The refusal is not final. No info is answered here, so the two entries show their
    // placeholders.
    device.run(500ms);
    QCOMPARE(panel->names().size(), 2);
    QCOMPARE(panel->spriteDropdown()->valueText(), QStringLiteral("(sprite 0)"));
}

void TestSpritePanel::showHideAndScale_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("scale 1: no scale message") << 1;
    QTest::newRow("scale 2 follows the show") << 2;
    QTest::newRow("scale 4 follows the show") << 4;
}

void TestSpritePanel::showHideAndScale()
{
    QFETCH(int, scale);

    SpriteDevice device;
    device.catalog->setNames({"a", "b", "c"});
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel({"send/2"});
    device.run(200ms);
    QCOMPARE(panel->names().size(), 3);
    QCOMPARE(panel->sendNumber(), 2);

    // Hidden: nothing goes out.
    panel->selectSprite(2);
    panel->setX(300);
    // Made while hidden, these settings are only remembered. They reach the device with the show
    // below.
    panel->setScale(scale);
    device.run(100ms);
    for (const char* a : {"show", "move", "scale", "hide"})
        QVERIFY(device.on(QStringLiteral("/assets/sprites/") + a).isEmpty());

    // The first toggle shows the sprite, the second hides it. What is changed between the two goes
    // out at once.
    panel->toggleLive();
    QCOMPARE(panel->showButton()->options().label, std::optional<QString>(QStringLiteral("Hide")));
    panel->setY(250);
    // Has to differ from the scale already set, so that there is something to send in each row.
    panel->setScale(scale == 4 ? 2 : 4);
    panel->toggleLive();
    QCOMPARE(panel->showButton()->options().label, std::optional<QString>(QStringLiteral("Show")));
    device.run(100ms);

    const auto show = device.on("/assets/sprites/show");
    QCOMPARE(show.size(), 1);
    QCOMPARE(show[0].typeTags, QStringLiteral("iiiii"));
    // Send, region, sprite, x, y. The y is still the default 200, because setY(250) comes after
    // the show.
    QCOMPARE(show[0].args, (QVariantList{2, 2, 2, 300, 200}));
    const auto scales = device.on("/assets/sprites/scale");
    // A scale of 1 is what a show starts with and needs no message, so that row sees only the
    // change made while shown. The others also see the one that follows the show.
    QCOMPARE(scales.size(), scale == 1 ? 1 : 2);
    if (scale != 1)
        QCOMPARE(scales[0].args, (QVariantList{2, 2, scale}));
    QCOMPARE(scales.last().typeTags, QStringLiteral("iii"));
    QCOMPARE(scales.last().args, (QVariantList{2, 2, scale == 4 ? 2 : 4}));
    const auto move = device.on("/assets/sprites/move");
    QCOMPARE(move.size(), 1);
    QCOMPARE(move[0].typeTags, QStringLiteral("iiii"));
    QCOMPARE(move[0].args, (QVariantList{2, 2, 300, 250}));
    const auto hide = device.on("/assets/sprites/hide");
    QCOMPARE(hide.size(), 1);
    QCOMPARE(hide[0].typeTags, QStringLiteral("ii"));
    // Send and region are enough to hide: each region holds one sprite.
    QCOMPARE(hide[0].args, (QVariantList{2, 2}));
    // The canvas follows through the local echo.
    QCOMPARE(OscRegistry::instance().allParams().find("/assets/sprites/hide")->value(), (OscArgs{2, 2}));
}

void TestSpritePanel::moveEcho_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // Reals are accepted and cut, not rounded: 640.7 gives 640.
    QTest::newRow("[1, 2, 640.7, 360] truncates") << QVariantList{1, 2, 640.7f, 360} << 640 << 360;
    // The panel is on send 1, region 2. In the ignored rows x and y keep their default of 200.
    QTest::newRow("another send: ignored") << QVariantList{2, 2, 640, 360} << 200 << 200;
    QTest::newRow("another region: ignored") << QVariantList{1, 3, 640, 360} << 200 << 200;
    QTest::newRow("three arguments: ignored") << QVariantList{1, 2, 640} << 200 << 200;
    QTest::newRow("text among them: ignored") << QVariantList{1, 2, QStringLiteral("x"), 360} << 200 << 200;
}

void TestSpritePanel::moveEcho()
{
    QFETCH(QVariantList, args);
    QFETCH(int, x);
    QFETCH(int, y);

    SpriteDevice device;
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    device.link.sim.push("/assets/sprites/move", args);
    // The registry stores the message whether or not the panel uses it. Waiting for that proves
    // that it arrived. Without the wait the ignored rows would pass before anything had been
    // delivered.
    QVERIFY(test::waitOnSocket([] {
        const OscParam* p = OscRegistry::instance().allParams().find("/assets/sprites/move");
        return p && !p->value().isEmpty();
    }));
    QCOMPARE(panel->x(), x);
    QCOMPARE(panel->y(), y);
    QCOMPARE(panel->xKnob()->value(), double(x));
}

void TestSpritePanel::resetClearsShowState()
{
    SpriteDevice device;
    device.catalog->setNames({"a", "b"});
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    device.run(200ms);
    panel->selectSprite(1);
    panel->setX(321);
    panel->toggleLive();
    panel->setScale(4);
    panel->setCopper(3, true);
    // A reset drops what belongs to the show: live state, scale and copper mark. The position and
    // the chosen sprite stay as the user left them.
    device.link.sim.push("/config/reset", {});
    QTRY_VERIFY(!panel->isLive());
    QCOMPARE(panel->scale(), 1);
    QVERIFY(panel->scaleChip(1)->isSelected());
    QVERIFY(!panel->copper());
    QCOMPARE(panel->x(), 321);
    QCOMPARE(panel->sprite(), 1);
    QCOMPARE(panel->showButton()->options().label, std::optional<QString>(QStringLiteral("Show")));
}

void TestSpritePanel::regionChipsAndSendNumber()
{
    SpriteDevice device;
    ShapeSelection* selection = device.selection();
    // Region 3 is marked before the panel exists, so this also covers a chip that starts out
    // blocked.
    selection->setTextOccupied(3, true);
    SpritePanel* panel = device.panel({"output"});
    QCOMPARE(panel->sendNumber(), 1);
    QCOMPARE(panel->region(), 2);
    // The panel claims the selection through the event loop, hence the retrying compare. Once it
    // has, the plain compare of the index is enough.
    QTRY_COMPARE(selection->sel(), ShapeSel::sprite);
    QCOMPARE(selection->index(), 2);

    QVERIFY(panel->regionChip(3)->isBlocked());
    QCOMPARE(panel->regionChip(3)->toolTip(), QStringLiteral("Region 3 has text"));
    // Tapping a blocked chip must leave the region as it is.
    panel->regionChip(3)->tap();
    QCOMPARE(panel->region(), 2);
    panel->regionChip(4)->tap();
    QCOMPARE(panel->region(), 4);
    QCOMPARE(selection->index(), 4);
    // Without sprites the scale chips are dimmed and the show button does nothing.
    QVERIFY(!panel->scaleChip(2)->isTappable());
    QVERIFY(!panel->showButton()->hasAction());

    // The region of the send outlives the panel.
    delete panel;
    // Moves the selection away first, so the 4 found by the new panel can only come from what was
    // kept for the send.
    selection->select(ShapeSel::none, 1);
    SpritePanel* again = device.panel({"output"});
    QCOMPARE(again->region(), 4);
}

void TestSpritePanel::stateIsKeptPerSendAndRegion()
{
    SpriteDevice device;
    SpritePanel* first = device.panel({"send/1"});
    first->setX(640);
    first->setScale(2);
    delete first;

    SpritePanel* otherSend = device.panel({"send/2"});
    // Send 2 starts from the defaults, untouched by what was set on send 1.
    QCOMPARE(otherSend->region(), 2);
    QCOMPARE(otherSend->x(), SpriteMemory::kDefaultX);
    QCOMPARE(otherSend->scale(), 1);
    // Changes the region of send 2 alone. The next panel on send 1 finds its 640 again, which
    // shows that it is still on region 2.
    otherSend->selectRegion(4);
    delete otherSend;

    SpritePanel* again = device.panel({"send/1"});
    QCOMPARE(again->x(), 640);
    QCOMPARE(again->scale(), 2);
    again->selectRegion(4);
    // Position is kept for each region as well: region 4 of send 1 has not been moved yet.
    QCOMPARE(again->x(), SpriteMemory::kDefaultX);
}

void TestSpritePanel::uploadRefreshesOnlyOnSuccess()
{
    // The flow ends at once and reports that nothing was written: the
    // catalogue is not asked again.
    SpriteDevice device;
    device.catalog->setNames({"a"});
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    device.run(200ms);
    const auto asked = device.on(kCount).size();
    QCOMPARE(panel->uploadButton()->options().tooltip, std::optional<QString>(QStringLiteral("Upload sprite")));
    QVERIFY(panel->uploadButton()->hasAction());
    // Calls the button's handler directly, so no mouse event or visible window is needed.
    panel->uploadButton()->options().onPressed();
    device.run(200ms);
    QCOMPARE(device.on(kCount).size(), asked);
    // What a successful upload does.
    panel->refresh();
    device.run(100ms);
    QCOMPARE(device.on(kCount).size(), asked + 1);
}

void TestSpritePanel::paletteLiveOnlyWhileShown()
{
    SpriteDevice device;
    device.store({"a", "b"});
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel({"send/3"});
    // The palette is read from flash in pieces over the link, so the wait drives the clock until
    // it is there, for 60 s at most.
    QVERIFY(device.link.drive([&] { return panel->palette().has_value(); }, 60s));
    QCOMPARE(*panel->palette(), rampPalette());
    QCOMPARE(panel->paletteSprite(), std::optional<int>(0));
    QVERIFY(panel->palettePanel()->isVisibleTo(panel));

    panel->editSwatch(5);
    PaletteEntryDialog* editor = panel->editor();
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Palette colour 5"));
    editor->slideAlpha(128);
    QCOMPARE(editor->percentLabel()->text(), QStringLiteral("50%"));
    // Byte 21 is 4 * 5 + 1, the alpha of entry 5. The edit shows in the panel's own copy at once,
    // although nothing is sent while hidden.
    QCOMPARE(quint8(panel->palette()->at(21)), 128);
    device.run(100ms);
    QVERIFY(device.sprites->palettes().isEmpty());

    // Installed before the toggle, or the show would be missing from the captured rows.
    test::LogCapture log;
    panel->toggleLive();
    // The slider gives fractions and the palette stores bytes: 64.4 becomes 64.
    editor->slideAlpha(64.4);
    editor->pickColour(QColor(4, 128, 255));
    device.run(100ms);
    // One push for each edit. The show itself sends no palette.
    QCOMPARE(device.sprites->palettes().size(), 2);
    const QVariantList last = device.sprites->palettes().last();
    QCOMPARE(last.size(), 3);
    // Send 3, region 2, then the whole 64-byte palette, even though a single entry changed.
    QCOMPARE(last[0].toInt(), 3);
    QCOMPARE(last[1].toInt(), 2);
    const QByteArray blob = last[2].toByteArray();
    QCOMPARE(blob, *panel->palette());
    QCOMPARE(blob.size(), 64);
    // Entry 5 starts at byte 20. Red 4 becomes 19, blue 255 becomes 235 and green 128 becomes 126.
    // The 64 is the alpha set just before, which picking a colour must not touch.
    QCOMPARE(QByteArray(blob.mid(20, 4)), bytes({19, 64, 235, 126}));
    const auto tags = device.on("/assets/sprites/palette");
    QCOMPARE(tags.last().typeTags, QStringLiteral("iib"));
    // The show is in the log; the palettes never are.
    QStringList logged;
    for (const OscLogEntry& row : log.rows)
        logged << row.address;
    QVERIFY(logged.contains(QStringLiteral("/assets/sprites/show")));
    QVERIFY(!logged.contains(QStringLiteral("/assets/sprites/palette")));
    // Dismissing saves too; the flash is one at a time, so let it end.
    editor->reject();
    QVERIFY(device.flashIdle());
}

void TestSpritePanel::copperMarkMoves()
{
    SpriteDevice device;
    device.store({"a"});
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    QVERIFY(device.link.drive([&] { return panel->palette().has_value(); }, 60s));
    panel->setCopper(3, true);
    device.run(100ms);
    // The copper message goes out even while hidden, unlike the palette.
    QCOMPARE(device.sprites->coppers().size(), 1);
    QVERIFY(device.sprites->palettes().isEmpty());  // hidden, and nothing moved

    panel->toggleLive();
    panel->editSwatch(5);
    PaletteEntryDialog* editor = panel->editor();
    QCOMPARE(editor->copperButton()->options().label, std::optional<QString>(QStringLiteral("Copper")));
    editor->pressCopper();
    // There is one mark at most. Pressing on entry 5 takes it away from entry 3.
    QCOMPARE(panel->copper(), std::optional<int>(5));
    QCOMPARE(editor->copperButton()->options().label, std::optional<QString>(QStringLiteral("Copper on")));
    QVERIFY(editor->copperButton()->options().selected);
    editor->pressCopper();
    QVERIFY(!panel->copper());
    device.run(100ms);
    const auto coppers = device.sprites->coppers();
    QCOMPARE(coppers.size(), 3);
    // Send, region, entry, on or off. The move from 3 to 5 is a single message: no separate one
    // switches 3 off.
    QCOMPARE(coppers[0], (QVariantList{1, 2, 3, 1}));
    QCOMPARE(coppers[1], (QVariantList{1, 2, 5, 1}));
    QCOMPARE(coppers[2], (QVariantList{1, 2, 5, 0}));
    // The mark moved from 3, then came off: the shown palette each time.
    QCOMPARE(device.sprites->palettes().size(), 2);
    editor->reject();
    QVERIFY(device.flashIdle());
}

void TestSpritePanel::closingWritesTheFlash()
{
    SpriteDevice device;
    device.store({"a", "b", "c"});
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    QVERIFY(device.link.drive([&] { return panel->palette().has_value(); }, 60s));
    panel->selectSprite(1);
    // Waits for the palette of sprite 1. An edit made earlier would still work on that of sprite
    // 0.
    QVERIFY(device.link.drive([&] { return panel->paletteSprite() == 1; }, 60s));

    panel->editSwatch(2);
    panel->editor()->pickColour(QColor(255, 0, 0));
    // A QPointer turns null by itself if the dialog is deleted once it has closed.
    QPointer<PaletteEntryDialog> editor = panel->editor();
    // Bars now leave only when test::expire() is called, so none can pass unseen during the long
    // write.
    const auto bars = test::ManualBarTimer::install(BottomBarHost::of(panel));
    editor->accept();
    QVERIFY(device.link.drive([&] { return device.sprites->stored().value(1).palette == *panel->palette(); }, 120s));
    // The palettes lie 96 bytes apart, the first at 0x800028, so that of sprite 1 starts at
    // 0x800088.
    const QByteArray entry = device.link.flash->bytes(0x800028 + 1 * 96, 64);
    QCOMPARE(entry, *panel->palette());
    // Entry 2 is bytes 8 to 11: red 255 becomes 235, alpha stays 255, and blue and green 0 become
    // 16.
    QCOMPARE(QByteArray(entry.mid(8, 4)), bytes({235, 255, 16, 16}));
    // The other sprites keep theirs.
    QCOMPARE(device.link.flash->bytes(0x800028, 64), rampPalette());
    // NOR flash is erased in whole sectors, so changing one entry means writing its neighbours
    // back as well. Both sides are checked for that reason.
    QCOMPARE(device.link.flash->bytes(0x800028 + 2 * 96, 64), rampPalette());
    QVERIFY(device.flashIdle());
    // The saved message is brief; a failure would stand for the usual 2 s.
    BottomBarHost* host = BottomBarHost::of(panel);
    // Bars queue, so earlier ones are expired until the wanted message is up. The loop also ends
    // when no bar is left or nothing can be expired, and the check after it then fails.
    while (host->currentBar() && host->currentBar()->message() != QStringLiteral("Palette saved")
           && test::expire(*bars)) {
    }
    QVERIFY(host->currentBar());
    QCOMPARE(host->currentBar()->message(), QStringLiteral("Palette saved"));
    // The last timer started belongs to the bar now showing.
    QCOMPARE(bars->starts.last(), SpritePanel::kPaletteSavedMs);
}

void TestSpritePanel::unreadablePaletteIsAskedOnce()
{
    // Names without a store: every read finds no valid header.
    SpriteDevice device;
    device.catalog->setNames({"a", "b"});
    QVERIFY(device.link.connect());
    SpritePanel* panel = device.panel();
    // The sprite is recorded even though its palette could not be read. That record is what stops
    // the panel from reading the same one over and over.
    QVERIFY(device.link.drive([&] { return panel->paletteSprite().has_value(); }, 60s));
    QVERIFY(!panel->palette());
    QVERIFY(!panel->palettePanel()->isVisibleTo(panel));
    const auto reads = device.on("/nor/read").size();
    // Moving the sprite updates the panel twice, which would set off new reads if a missing
    // palette alone were the reason to ask.
    panel->setX(500);
    panel->setY(500);
    device.run(500ms);
    QCOMPARE(device.on("/nor/read").size(), reads);
}

// Expands to main(). The class has Q_OBJECT in a .cpp file, so the generated moc file has to be
// included after it.
QTEST_MAIN(TestSpritePanel)
#include "tst_sprite_panel.moc"

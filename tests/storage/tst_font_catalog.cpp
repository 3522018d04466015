// The font catalogue against the simulator's "/assets/fonts/count" and
// "/assets/fonts/info": partial and changed counts, the info text and the
// replies it ignores, and the 1500 ms count poll on the fake clock.
#include "app/link/device_addresses.h"
#include "app/link/osc_registry.h"
#include "app/storage/font_catalog.h"
#include "tests/support/flash_link.h"
#include "tests/support/sim_fonts.h"
#include "tests/support/socket_wait.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace std::chrono_literals;
using velto::test::FlashLink;

namespace {

// Joins the three fields with the 0x1F separator, giving the text the device sends for one font.
// `sizes` is itself a comma list, so info("Sans", "Bold", "16,24") carries two sizes in its third
// field.
QString info(const QString& family, const QString& variant, const QString& sizes)
{
    return family + QChar(0x1F) + variant + QChar(0x1F) + sizes;
}

// Keeps the catalogue's order, so a compare against a list checks the order of the entries as well
// as which ones are there.
QList<int> indicesOf(const QList<FontEntry>& entries)
{
    QList<int> out;
    for (const FontEntry& e : entries)
        out << e.index;
    return out;
}

// The index each info request asked for, in order of receipt. Tests call clearReceived() first
// when they want one round of requests alone.
QList<int> infoRequests(const sim::DeviceSim& sim)
{
    QList<int> out;
    for (const sim::SimMessage& m : sim.receivedOn(fontAddresses::kInfo))
        out << m.args.value(0).toInt();
    return out;
}

// A connected link with the font family, and a catalogue of its own.
struct CatalogFixture {
    // Declared first because `fonts` is set up from link.sim, and destroyed last so that the
    // catalogue goes before the link whose network it was given.
    FlashLink link;
    sim::SimFonts* fonts = sim::installFontHandlers(link.sim);
    FontCatalog catalog;

    // Hands over the font list before connecting, so the first count reply already matches it.
    bool start(const QStringList& infos)
    {
        fonts->setFonts(infos);
        return link.connect();
    }
    // Runs the loop until `done`, nudging the fake clock past the send
    // queue's 33 ms between flushes so queued requests leave.
    bool waitFor(const std::function<bool()>& done)
    {
        // At most 200 rounds, about 2 s of real time and 7000 ms of fake time. A wait of 43 rounds
        // or more passes 1500 ms on the fake clock (43 * 35 = 1505), so a count poll can fall
        // inside it.
        for (int i = 0; i < 200; ++i) {
            if (QTest::qWaitFor(done, 10))
                return true;
            link.clock->advance(35ms);
        }
        // The last advance may have let the awaited message out, so the condition gets one more
        // look.
        return done();
    }
    // Lets replies in flight arrive, the send queue's flushes among them.
    void settle()
    {
        // Four rounds move the clock by 140 ms, enough for several flushes yet far short of the
        // 1500 ms poll.
        for (int i = 0; i < 4; ++i) {
            link.clock->advance(35ms);
            QVERIFY(test::waitOnSocket([this] { return link.watch.quiet(link.sim); }));
        }
    }
};

} // namespace

// A `_data` slot feeds its rows to the slot of the same name. Each test builds its own fixture and
// shapes the simulator's answers before loadWith(), because that call asks for the count at once.
class FontCatalogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so no row starts with what an earlier one left in
    // the shared registry.
    void init() { OscRegistry::instance().resetForTesting(); }

    void partialCounts_data();
    void partialCounts();
    void changedCountDropsEntries();
    void infoText_data();
    void infoText();
    void familiesAndVariants();
    void pollsUntilLoaded();
    void secondLoadRestartsOnePoll();
    void countBeyondTheStoreIsUnreadable_data();
    void countBeyondTheStoreIsUnreadable();
    void infoRequestsStayBounded_data();
    void infoRequestsStayBounded();
};

// `silent` lists the indices whose info goes unanswered, `present` the entries expected all the
// same. With 0 fonts the count reply alone completes the list.
void FontCatalogTest::partialCounts_data()
{
    QTest::addColumn<int>("fonts");
    QTest::addColumn<QList<int>>("silent");
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("0 fonts: loaded, empty") << 0 << QList<int>{} << QList<int>{} << true;
    QTest::newRow("3 fonts, all answered") << 3 << QList<int>{} << QList<int>{0, 1, 2} << true;
    QTest::newRow("3 fonts, 1 unanswered") << 3 << QList<int>{1} << QList<int>{0, 2} << false;
    QTest::newRow("3 fonts, 0 and 2 unanswered") << 3 << QList<int>{0, 2} << QList<int>{1} << false;
}

// First round: every index is asked for once and the answered ones are listed. Rows left
// incomplete go on to a second round, where the silent fonts answer.
void FontCatalogTest::partialCounts()
{
    QFETCH(int, fonts);
    QFETCH(QList<int>, silent);
    QFETCH(QList<int>, present);
    QFETCH(bool, loaded);

    CatalogFixture f;
    QStringList infos;
    for (int i = 0; i < fonts; ++i)
        infos << info(QStringLiteral("F%1").arg(i), QStringLiteral("Regular"), QStringLiteral("24"));
    QVERIFY(f.start(infos));
    for (int i : silent)
        f.fonts->setSilentIndex(i, true);
    QSignalSpy changed(&f.catalog, &FontCatalog::changed);

    f.catalog.loadWith(&f.link.network);
    QVERIFY(f.link.waitForRequests(fontAddresses::kCount, 1));
    // The signal count is only a lower bound: at least one even for 0 fonts, where just the count
    // can cause it, and two for 3 fonts with 1 silent. settle() then lets the remaining replies in
    // before the compares.
    QVERIFY(f.waitFor([&] { return changed.size() >= qMax(1, int(present.size())); }));
    f.settle();
    QCOMPARE(indicesOf(f.catalog.entries()), present);
    QCOMPARE(f.catalog.isLoaded(), loaded);
    // Silent fonts count here too: they were asked once, and nothing is repeated before the next
    // poll.
    QCOMPARE(infoRequests(f.link.sim).size(), fonts);
    if (loaded)
        return;

    // The next poll asks again for the missing infos only.
    for (int i : silent)
        f.fonts->setSilentIndex(i, false);
    // Without this the first round's requests would still be listed and the compare with `silent`
    // below would fail.
    f.link.sim.clearReceived();
    f.link.advance(FontCatalog::kPollInterval);
    QVERIFY(f.waitFor([&] { return f.catalog.isLoaded(); }));
    QCOMPARE(infoRequests(f.link.sim), silent);
    QCOMPARE(f.catalog.entries().size(), fonts);
}

void FontCatalogTest::changedCountDropsEntries()
{
    CatalogFixture f;
    QVERIFY(f.start({info("A", "Regular", "16"), info("B", "Bold", "24")}));
    f.catalog.loadWith(&f.link.network);
    QVERIFY(f.waitFor([&] { return f.catalog.isLoaded(); }));

    // A count reply nobody here asked for, with a new count: every entry
    // goes and every info is asked for again.
    f.fonts->setFonts({info("A", "Regular", "16"), info("C", "Light", "12"), info("B", "Bold", "24")});
    // Keeps the new list at 2 of 3 entries, so the second push below still has something to ask
    // for.
    f.fonts->setSilentIndex(2, true);
    f.link.sim.clearReceived();
    f.link.sim.push(fontAddresses::kCount, {3});
    QVERIFY(f.waitFor([&] { return infoRequests(f.link.sim).size() == 3; }));
    QVERIFY(f.waitFor([&] { return f.catalog.entries().size() == 2; }));
    f.settle();
    QVERIFY(!f.catalog.isLoaded());
    QCOMPARE(infoRequests(f.link.sim), (QList<int>{0, 1, 2}));
    // Index 1 was "B" under the old count. Finding "C" shows the entry was replaced, not carried
    // over.
    QCOMPARE(f.catalog.entryByIndex(1)->family, QStringLiteral("C"));
    QVERIFY(!f.catalog.entryByIndex(2));

    // The same count again keeps what arrived and asks for the rest.
    f.link.sim.clearReceived();
    // Entries 0 and 1 stay because the count is still 3, so index 2 is the only request.
    f.link.sim.push(fontAddresses::kCount, {3});
    QVERIFY(f.waitFor([&] { return !infoRequests(f.link.sim).isEmpty(); }));
    f.settle();
    QCOMPARE(infoRequests(f.link.sim), QList<int>{2});
    QCOMPARE(f.catalog.entries().size(), 2);
}

// `reply` is the raw argument list, index then text, sent to a catalogue that knows of 2 fonts:
// indices 0 and 1 are in range, -1 and 2 are not. Refused rows leave the expected fields blank.
void FontCatalogTest::infoText_data()
{
    QTest::addColumn<QVariantList>("reply");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QList<int>>("sizes");
    // Of the five items in "32,,x,64,-8" only 32 and 64 are positive numbers. A bad item costs
    // itself, not the whole reply.
    QTest::newRow("sizes: empty, junk and negative items dropped")
        << QVariantList{1, info("Sans", "Bold", "32,,x,64,-8")} << true << "Sans" << "Bold" << QList<int>{32, 64};
    QTest::newRow("empty sizes") << QVariantList{1, info("Mono", "Regular", "")} << true << "Mono" << "Regular"
                                 << QList<int>{};
    QTest::newRow("fields past the third ignored")
        << QVariantList{1, info("Serif", "Italic", "10,20") + QChar(0x1F) + "extra"} << true << "Serif" << "Italic"
        << QList<int>{10, 20};
    QTest::newRow("blank family kept as typed")
        << QVariantList{1, info(" Sans ", "", "8")} << true << " Sans " << "" << QList<int>{8};
    QTest::newRow("two fields") << QVariantList{1, QStringLiteral("Sans") + QChar(0x1F) + "Bold"} << false << ""
                                << "" << QList<int>{};
    QTest::newRow("index -1") << QVariantList{-1, info("Sans", "Bold", "8")} << false << "" << "" << QList<int>{};
    QTest::newRow("index equal to the count") << QVariantList{2, info("Sans", "Bold", "8")} << false << "" << ""
                                              << QList<int>{};
    // The text "1" is not converted to the number 1; the whole reply is ignored.
    QTest::newRow("index as text") << QVariantList{QStringLiteral("1"), info("Sans", "Bold", "8")} << false << ""
                                   << "" << QList<int>{};
    QTest::newRow("text missing") << QVariantList{1} << false << "" << "" << QList<int>{};
    QTest::newRow("text as a number") << QVariantList{1, 5} << false << "" << "" << QList<int>{};
}

void FontCatalogTest::infoText()
{
    QFETCH(QVariantList, reply);
    QFETCH(bool, taken);
    QFETCH(QString, family);
    QFETCH(QString, variant);
    QFETCH(QList<int>, sizes);

    // Two fonts that never answer on their own; the test's replies are the only ones.
    CatalogFixture f;
    QVERIFY(f.start({info("X", "X", "1"), info("Y", "Y", "2")}));
    f.fonts->setSilentIndex(0, true);
    f.fonts->setSilentIndex(1, true);
    f.catalog.loadWith(&f.link.network);
    // Both requests show that the count has been handled, so the range check has its 2. The spy is
    // made only afterwards and so misses the count's own signal.
    QVERIFY(f.waitFor([&] { return infoRequests(f.link.sim).size() == 2; }));
    QSignalSpy changed(&f.catalog, &FontCatalog::changed);

    f.link.sim.push(fontAddresses::kInfo, reply);
    // A marker after it: once the marker is in, the reply was handled.
    f.link.sim.push(fontAddresses::kInfo, {0, info("Marker", "M", "1")});
    QVERIFY(f.waitFor([&] { return f.catalog.entryByIndex(0).has_value(); }));
    // One signal for the marker and one more if the reply was taken; an ignored reply stays
    // silent.
    QCOMPARE(changed.size(), taken ? 2 : 1);
    const auto got = f.catalog.entryByIndex(1);
    QCOMPARE(got.has_value(), taken);
    QCOMPARE(f.catalog.entries().size(), taken ? 2 : 1);
    if (!taken)
        return;
    QCOMPARE(got->index, 1);
    QCOMPARE(got->family, family);
    QCOMPARE(got->variant, variant);
    QCOMPARE(got->sizes, sizes);
}

// Five fonts make four families, listed in order of first appearance. Names match exactly: case
// and a trailing space both set families apart, so "SANS" finds nothing.
void FontCatalogTest::familiesAndVariants()
{
    CatalogFixture f;
    QVERIFY(f.start({info("Sans", "Regular", "16"), info("Mono", "Regular", "12"), info("Sans", "Bold", "16"),
                     info("sans", "Light", "8"), info("Sans ", "Thin", "8")}));
    f.catalog.loadWith(&f.link.network);
    QVERIFY(f.waitFor([&] { return f.catalog.isLoaded(); }));
    QCOMPARE(f.catalog.families(), (QStringList{"Sans", "Mono", "sans", "Sans "}));
    QCOMPARE(indicesOf(f.catalog.variantsOf(QStringLiteral("Sans"))), (QList<int>{0, 2}));
    QCOMPARE(indicesOf(f.catalog.variantsOf(QStringLiteral("SANS"))), QList<int>{});
    QVERIFY(!f.catalog.entryByIndex(-1));
    // Five fonts end at index 4, so 5 is the first past the end.
    QVERIFY(!f.catalog.entryByIndex(5));
}

void FontCatalogTest::pollsUntilLoaded()
{
    CatalogFixture f;
    QVERIFY(f.start({info("A", "Regular", "16")}));
    f.fonts->setCountSilent(true);
    f.catalog.loadWith(&f.link.network);
    QVERIFY(f.link.waitForRequests(fontAddresses::kCount, 1));

    // One count request per 1500 ms while nothing answers.
    f.link.advance(1250ms);
    QVERIFY(test::waitOnSocket([&f] { return f.link.watch.quiet(f.link.sim); }));  // nothing more in flight
    QCOMPARE(f.link.sim.receivedOn(fontAddresses::kCount).size(), 1);
    f.link.advance(250ms);
    QVERIFY(f.link.waitForRequests(fontAddresses::kCount, 2));
    f.link.advance(3000ms);
    QVERIFY(f.link.waitForRequests(fontAddresses::kCount, 4));
    QVERIFY(!f.catalog.isLoaded());

    // Once the device answers and the list is complete, the poll stops.
    f.fonts->setCountSilent(false);
    f.link.advance(1500ms);
    QVERIFY(f.waitFor([&] { return f.catalog.isLoaded(); }));
    // Taken as found, since waitFor() moves the clock itself. The 6000 ms that follow would hold
    // four more polls if the timer were still running.
    const auto asked = f.link.sim.receivedOn(fontAddresses::kCount).size();
    f.link.advance(6000ms);
    QVERIFY(test::waitOnSocket([&f] { return f.link.watch.quiet(f.link.sim); }));  // nothing more in flight
    QCOMPARE(f.link.sim.receivedOn(fontAddresses::kCount).size(), asked);
}

void FontCatalogTest::secondLoadRestartsOnePoll()
{
    CatalogFixture f;
    QVERIFY(f.start({info("A", "Regular", "16")}));
    f.fonts->setCountSilent(true);
    f.catalog.loadWith(&f.link.network);
    f.link.advance(750ms);
    // The second load must replace the running timer: one added beside it would raise this number
    // and double the polling.
    const int timersBefore = f.link.clock->activeTimers();
    f.catalog.loadWith(&f.link.network);
    QCOMPARE(f.link.clock->activeTimers(), timersBefore);
    // The second load asks at once too, without waiting for the interval.
    QVERIFY(f.link.waitForRequests(fontAddresses::kCount, 2));

    // The restarted timer is due 1500 ms after the second load, not after the first.
    f.link.advance(1250ms);
    QVERIFY(test::waitOnSocket([&f] { return f.link.watch.quiet(f.link.sim); }));  // nothing more in flight
    QCOMPARE(f.link.sim.receivedOn(fontAddresses::kCount).size(), 2);
    f.link.advance(250ms);
    QVERIFY(f.link.waitForRequests(fontAddresses::kCount, 3));
    QVERIFY(test::waitOnSocket([&f] { return f.link.watch.quiet(f.link.sim); }));  // nothing more in flight
    QCOMPARE(f.link.sim.receivedOn(fontAddresses::kCount).size(), 3);
}

// 65536 is the first count past the limit of 65535, and 2^31 - 1 is the largest a 32-bit int can
// hold.
void FontCatalogTest::countBeyondTheStoreIsUnreadable_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("a billion") << 1000000000;
    QTest::newRow("65536") << 65536;
    QTest::newRow("2^31 - 1") << 2147483647;
}

void FontCatalogTest::countBeyondTheStoreIsUnreadable()
{
    QFETCH(int, count);
    CatalogFixture f;
    QVERIFY(f.start({info("A", "Regular", "16")}));
    f.fonts->setCountOverride(count);
    QSignalSpy changed(&f.catalog, &FontCatalog::changed);
    f.catalog.loadWith(&f.link.network);
    QVERIFY(f.waitFor([&] { return f.catalog.problem().has_value(); }));
    // Three more polls bring the same count again. The problem must stand, and still no info may
    // be asked for.
    f.link.advance(3 * FontCatalog::kPollInterval);
    f.settle();

    QCOMPARE(*f.catalog.problem(),
             QStringLiteral("font list unreadable: the device reports %1 fonts; its store holds at most 65535").arg(count));
    // The problem is announced through changed() even though no entry came or went.
    QVERIFY(!changed.isEmpty());
    QVERIFY(!f.catalog.isLoaded());
    QVERIFY(f.catalog.entries().isEmpty());
    QCOMPARE(f.fonts->infoRequests(), 0);

    // A count the store can hold again clears it.
    f.fonts->setCountOverride(std::nullopt);
    // Polling goes on while the count is unreadable, which is how the catalogue recovers here
    // without another loadWith().
    f.link.advance(FontCatalog::kPollInterval);
    QVERIFY(f.waitFor([&] { return f.catalog.isLoaded(); }));
    QVERIFY(!f.catalog.problem());
    QCOMPARE(f.catalog.entries().size(), 1);
}

void FontCatalogTest::infoRequestsStayBounded_data()
{
    QTest::addColumn<int>("answered");  // of the 65535 fonts the device claims
    QTest::newRow("none answered") << 0;
    QTest::newRow("all answered") << 65535;
}

// Claims the largest permitted count and checks that the catalogue doesn't flood the link with
// info requests, whether the device answers none of them or all.
void FontCatalogTest::infoRequestsStayBounded()
{
    QFETCH(int, answered);
    CatalogFixture f;
    QStringList infos;
    for (int i = 0; i < answered; ++i)
        infos << info(QStringLiteral("F%1").arg(i), QStringLiteral("Regular"), QStringLiteral("24"));
    QVERIFY(f.start(infos));
    // In the "none answered" row the font list is empty, so this override alone makes the device
    // claim 65535 fonts.
    f.fonts->setCountOverride(FontCatalog::kMaxFonts);
    f.catalog.loadWith(&f.link.network);

    // Six seconds of the link's time, the loop running between steps.
    constexpr auto kSpan = 6000ms;
    // 200 steps of 30 ms. Waiting for a quiet socket in each lets replies come in before the clock
    // moves on, so answered requests can make room for new ones.
    for (auto passed = 0ms; passed < kSpan; passed += 30ms) {
        f.link.clock->advance(30ms);
        QVERIFY(test::waitOnSocket([&f] { return f.link.watch.quiet(f.link.sim); }));
    }
    // Adds 140 ms to the span, which the 200 ms of slack in the bound below covers.
    f.settle();

    const int polls = int(f.link.sim.receivedOn(fontAddresses::kCount).size());
    const int asked = f.fonts->infoRequests();
    // The request made by loadWith() and the polls due at 1500, 3000 and 4500 ms make four; one
    // due right at the end isn't relied on.
    QVERIFY(polls >= 4);
    // Without this a catalogue that asked for nothing would meet the bound.
    QVERIFY(asked > 0);
    // Unanswered requests hold their places in the window until the next
    // count; answered ones are spaced out.
    const int bound = answered == 0 ? polls * FontCatalog::kMaxInFlight
                                    : int((kSpan + 200ms) / FontCatalog::kAskSpacing) + FontCatalog::kMaxInFlight;
    QVERIFY2(asked <= bound, qPrintable(QStringLiteral("%1 info requests, at most %2").arg(asked).arg(bound)));
}

QTEST_MAIN(FontCatalogTest)
#include "tst_font_catalog.moc"

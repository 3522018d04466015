// A card's presets against the device simulator over UDP on loopback: the
// requests and replies of save, load and reset, the card's messages, the
// time-out, and the one queue that keeps two cards from waiting on one
// address at once.
#include "app/controls/card/labeled_card.h"
#include "app/controls/card/labeled_card_button.h"
#include "app/controls/card/labeled_card_dialogs.h"
#include "app/controls/card/labeled_card_message_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/shell/app_root.h"
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/request_queue.h"
#include "tests/support/device_sim.h"
#include "tests/support/manual_bar_timer.h"
#include "tests/support/sim_presets.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"
#include "tests/support/registry_push.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;
using namespace velto;
using velto::sim::DeviceSim;
using velto::sim::SimMessage;
using velto::sim::SimPresetStore;

// Lets a tone be the type of a QTest data column and be read back with QFETCH. The macro has to
// stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(velto::AppAlertTone)

namespace {


// The messages of a window's cards, in the order they show.
struct Messages {
    std::shared_ptr<velto::test::ManualBarTimer::Log> log;
    BottomBarHost* bars = nullptr;

    // Has to run before the first message, so that every bar is started on the manual timer and
    // recorded in the log.
    void attach(QWidget* window)
    {
        bars = BottomBarHost::of(window);
        log = velto::test::ManualBarTimer::install(bars);
    }
    // Everything shown or waiting, the time of each bar run out.
    QStringList take(QList<AppAlertTone>* tones = nullptr)
    {
        QStringList out;
        // Running out one bar's time brings up the next, so the loop empties the queue in display
        // order and ends when no bar is left.
        while (AppAlertBar* bar = bars->currentBar()) {
            out << bar->message();
            if (tones)
                *tones << bar->tone();
            // Called through a copy, since the call can start the next bar's timer and thereby
            // replace the stored callback while it is still running.
            auto expired = log->expired;
            // With no callback pending the bar could not be moved on, and the loop would not end.
            if (!expired)
                break;
            expired();
        }
        return out;
    }
};

// The program's root over a link to the simulator, with cards under
// address segments.
struct Bench {
    // With automatic reconnecting off, the link is up only if a test calls connect(), which the
    // tests without a device depend on.
    test::SimulatedDevice device{{.autoReconnect = false}};
    // Null until connect() has run, so a test without a device must not touch it.
    SimPresetStore* store = nullptr;
    QVBoxLayout* column = nullptr;
    Messages messages;

    Bench()
    {
        column = device.showColumn({900, 700});
        messages.attach(&device.root);
    }

    // Puts the preset handlers in place before the link comes up, so the simulator can answer from
    // the first request on.
    bool connect()
    {
        store = sim::installPresetHandlers(device.sim);
        return device.connect(/*echoSets=*/true);
    }

    LabeledCard* card(const QString& segment, const QString& title, const QString& snapshot,
                      std::function<void()> onReset = {})
    {
        // The card becomes the child of the segment made on the next line. That gives it its
        // scope, and deleting card->parentWidget() removes both.
        auto* c = new LabeledCard(title, new QWidget, {.snapshotPath = snapshot, .onReset = std::move(onReset)});
        column->addWidget(new OscPathSegment(segment, c));
        return c;
    }

    // The preset requests that reached the device, as "verb [args] tags".
    QStringList requests() const
    {
        QStringList out;
        for (const SimMessage& m : device.sim.received()) {
            if (!m.address.startsWith(QLatin1String("/assets/presets/")))
                continue;
            QStringList args;
            for (const QVariant& a : m.args)
                args << a.toString();
            // The prefix "/assets/presets/" has 16 characters, so mid(16) leaves the verb. A save
            // gives "save /send/2/shape,Wide shot ss"; a count, with neither arguments nor tags,
            // gives "count" and two spaces.
            out << m.address.mid(16) + QLatin1Char(' ') + args.join(QLatin1Char(',')) + QLatin1Char(' ') + m.typeTags;
        }
        return out;
    }

    // Replies to `address` with `args` instead of the store.
    void answer(const QString& address, const QVariantList& args)
    {
        // Returning true takes the message, so the store does not answer as well; returning false
        // passes other addresses on. Address and arguments are captured by value because the
        // handler outlives this call.
        device.sim.addHandler(address, [address, args](DeviceSim& s, const SimMessage& m) {
            if (m.address != address)
                return false;
            s.reply(m, address, args);
            return true;
        });
    }
};

template <class Dialog>
Dialog* openDialog(QWidget* window)
{
    // Runs the event loop for up to five seconds, because a list dialog appears only after the
    // count and info replies have crossed the socket. Null means that none came in time, and
    // callers check for it.
    Dialog* found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (Dialog* d : window->findChildren<Dialog*>()) {
            if (d->isVisible())
                found = d;
        }
        return found != nullptr;
    }, 5000);
    return found;
}

// Tells apart two list dialogs that are open under one root at the same time, where openDialog
// could return either.
PresetListDialog* dialogTitled(QWidget* window, const QString& title)
{
    PresetListDialog* found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (auto* d : window->findChildren<PresetListDialog*>()) {
            if (d->isVisible() && d->windowTitle() == title)
                found = d;
        }
        return found != nullptr;
    }, 5000);
    return found;
}

// Types the text as given, spaces included, and accepts with Enter, which leaves any trimming to
// the dialog.
void enterName(QWidget* window, const QString& text)
{
    auto* dialog = openDialog<PresetNameDialog>(window);
    QVERIFY(dialog);
    QTest::keyClicks(dialog->field(), text);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
}

// Waits first for the card's own action, then for the shared queue. A preset call marks the action
// as running before it returns, so this can't succeed early by being called too soon.
bool finished(LabeledCard* card)
{
    return QTest::qWaitFor([card] { return !card->presetActionRunning(); }, test::kSocketWaitMs)
        && QTest::qWaitFor([] { return RequestQueue::instance().isIdle(); }, test::kSocketWaitMs);
}

} // namespace

// Each test makes a new Bench, with its own simulator and root. The registry, the request queue
// and the preset time-out are shared by the whole process, so they have to be reset or idle
// between tests.
class LabeledCardPresetsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }
    // The time-out is static. QTest calls cleanup() after a failed test too, so a short value
    // can't leak into the tests that follow.
    void cleanup() { LabeledCard::setPresetTimeoutForTesting(std::nullopt); }

    void saveRoundTrip();
    void saveReplies_data();
    void saveReplies();
    void blankOrCancelledNameSendsNothing();
    void loadRoundTrip();
    void loadReplies_data();
    void loadReplies();
    void listingAsksAtMost36_data();
    void listingAsksAtMost36();
    void repeatedReplyIsNotTakenForTheNextPlace();
    void listingStopsAtFirstTimeout();
    void silentDeviceTimesOut_data();
    void silentDeviceTimesOut();
    void resetIsQueuedEchoedAndCalledBack();
    void resetNotSentSaysSo();
    void twoCardsTakeTurns();
    void cardClosedMidRequestEndsSilently();
};

void LabeledCardPresetsTest::saveRoundTrip()
{
    Bench b;
    QVERIFY(b.connect());
    LabeledCard* card = b.card("send/2", "Shape", "shape");
    // Drops the traffic of connecting, so the record holds just what the card sends.
    b.device.sim.clearReceived();

    card->saveButton()->click();
    // The action counts as running from the click on, while the name is still being typed, and all
    // three buttons stay disabled until it ends.
    QVERIFY(card->presetActionRunning());
    QVERIFY(!card->saveButton()->isEnabled());
    QVERIFY(!card->loadButton()->isEnabled());
    QVERIFY(!card->resetButton()->isEnabled());
    enterName(&b.device.root, "  Wide shot  ");
    QVERIFY(finished(card));

    // The name goes out trimmed, as the second of two string arguments after the scope.
    QCOMPARE(b.requests(), QStringList{"save /send/2/shape,Wide shot ss"});
    QCOMPARE(b.store->presets().size(), 1);
    QCOMPARE(b.store->presets()[0].scope, QStringLiteral("/send/2/shape"));
    QCOMPARE(b.store->presets()[0].name, QStringLiteral("Wide shot"));
    QList<AppAlertTone> tones;
    QCOMPARE(b.messages.take(&tones), QStringList{"Shape: saved \"Wide shot\""});
    QCOMPARE(tones, QList<AppAlertTone>{AppAlertTone::success});
    QCOMPARE(b.messages.log->starts, QList<int>{2000});
    QVERIFY(card->saveButton()->isEnabled());

    // The save went out at once, not through the 33 ms send queue: alone in
    // its datagram, not in a bundle.
    const auto saves = b.device.sim.receivedOn("/assets/presets/save");
    QCOMPARE(saves.size(), 1);
    QVERIFY(!saves[0].inBundle);
}

// In a row with an empty reply the store answers, with the forced code; in the others the given
// arguments replace its reply. Success needs an integer as third argument. A missing, text or real
// code turns into -99 on the card's side and is not converted.
void LabeledCardPresetsTest::saveReplies_data()
{
    QTest::addColumn<QVariantList>("reply");  // empty: the store answers
    QTest::addColumn<int>("forcedCode");      // 0: none
    QTest::addColumn<QString>("message");
    QTest::addColumn<AppAlertTone>("tone");
    QTest::newRow("device refuses with -3") << QVariantList{} << -3 << "Color: save failed (-3)" << AppAlertTone::error;
    // Zero counts as success, so the card must look for a negative code and not for a zero one.
    QTest::newRow("third argument 0 is success")
        << QVariantList{"/send/1/color", "Night", 0} << 0 << "Color: saved \"Night\"" << AppAlertTone::success;
    QTest::newRow("two arguments fail with -99")
        << QVariantList{"/send/1/color", "Night"} << 0 << "Color: save failed (-99)" << AppAlertTone::error;
    QTest::newRow("code as text fails with -99")
        << QVariantList{"/send/1/color", "Night", "12"} << 0 << "Color: save failed (-99)" << AppAlertTone::error;
    QTest::newRow("code as real fails with -99")
        << QVariantList{"/send/1/color", "Night", 12.0} << 0 << "Color: save failed (-99)" << AppAlertTone::error;
}

void LabeledCardPresetsTest::saveReplies()
{
    QFETCH(QVariantList, reply);
    QFETCH(int, forcedCode);
    QFETCH(QString, message);
    QFETCH(AppAlertTone, tone);
    Bench b;
    QVERIFY(b.connect());
    // The store exists only after connect(), and its handlers are already installed, so both
    // overrides are set here, between connecting and the first request.
    if (!reply.isEmpty())
        b.answer("/assets/presets/save", reply);
    if (forcedCode != 0)
        b.store->setForcedSaveCode(forcedCode);
    LabeledCard* card = b.card("send/1", "Color", "color");

    card->savePreset();
    enterName(&b.device.root, "Night");
    QVERIFY(finished(card));
    QList<AppAlertTone> tones;
    QCOMPARE(b.messages.take(&tones), QStringList{message});
    QCOMPARE(tones, QList<AppAlertTone>{tone});
}

// Three ways to end up without a name: spaces that trim to nothing, Cancel, and Escape. Each must
// end the action without a request and without a message, and leave the card ready for the next
// try.
void LabeledCardPresetsTest::blankOrCancelledNameSendsNothing()
{
    Bench b;
    QVERIFY(b.connect());
    LabeledCard* card = b.card("send/1", "Shape", "shape");
    b.device.sim.clearReceived();

    card->savePreset();
    enterName(&b.device.root, "    ");
    QVERIFY(finished(card));

    card->savePreset();
    auto* dialog = openDialog<PresetNameDialog>(&b.device.root);
    QVERIFY(dialog);
    QTest::keyClicks(dialog->field(), "Kept");
    dialog->cancelButton()->click();
    QVERIFY(finished(card));

    card->savePreset();
    dialog = openDialog<PresetNameDialog>(&b.device.root);
    QVERIFY(dialog);
    QTest::keyClicks(dialog->field(), "Kept");
    QTest::keyClick(dialog->field(), Qt::Key_Escape);
    QVERIFY(finished(card));

    // A request that was sent by mistake could still be on its way. The round trip gives it time
    // to arrive, so the empty list below means that nothing was sent.
    QVERIFY(test::roundTrip(b.device.sim, b.device.network));
    QVERIFY(b.requests().isEmpty());
    QVERIFY(b.messages.take().isEmpty());
}

void LabeledCardPresetsTest::loadRoundTrip()
{
    Bench b;
    QVERIFY(b.connect());
    // The order of adding sets the places 0 to 3. Just places 1 and 3 belong to /send/2/shape, so
    // the dialog must show two of the four, in that order.
    b.store->add("/send/1/shape", "Other send");
    b.store->add("/send/2/shape", "Close up");
    b.store->add("/send/2/color", "Warm");
    b.store->add("/send/2/shape", "<b>Wide</b>");
    LabeledCard* card = b.card("send/2", "Shape", "shape");
    b.device.sim.clearReceived();

    card->loadButton()->click();
    auto* dialog = openDialog<PresetListDialog>(&b.device.root);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Load Shape preset"));
    QStringList shown;
    for (int i = 0; i < dialog->list()->count(); ++i)
        shown << dialog->list()->item(i)->text();
    // Device names are shown as they are, never as markup.
    QCOMPARE(shown, (QStringList{"Close up", "<b>Wide</b>"}));
    // Row 1 of the dialog is place 3 on the device: the row number is not the place, and the load
    // request goes by name.
    QListWidgetItem* item = dialog->list()->item(1);
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                      dialog->list()->visualItemRect(item).center());
    QVERIFY(finished(card));

    // The scope is known only from each info reply, so all four places are asked and the filtering
    // happens in the card. The load carries the name alone.
    QCOMPARE(b.requests(), (QStringList{"count  ", "info 0 i", "info 1 i", "info 2 i", "info 3 i",
                                        "load <b>Wide</b> s"}));
    QCOMPARE(b.store->loads(), QStringList{"<b>Wide</b>"});
    QCOMPARE(b.messages.take(), QStringList{"Shape: loaded \"<b>Wide</b>\""});
}

// An empty address leaves all replies to the store. Otherwise the reply replaces the store's
// answer on that one address. Malformed count and info replies end as an empty listing, while a
// malformed load reply is a failure with -99.
void LabeledCardPresetsTest::loadReplies_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("store holds none of this scope") << QString() << QVariantList{} << "Shape: no saved presets";
    QTest::newRow("device refuses the load with -5")
        << "/assets/presets/load" << QVariantList{"Mine", -5} << "Shape: load failed (-5)";
    QTest::newRow("one-argument load reply fails with -99")
        << "/assets/presets/load" << QVariantList{"Mine"} << "Shape: load failed (-99)";
    QTest::newRow("load status as text fails with -99")
        << "/assets/presets/load" << QVariantList{"Mine", "0"} << "Shape: load failed (-99)";
    QTest::newRow("info of 4 arguments is skipped")
        << "/assets/presets/info" << QVariantList{0, 0, "Mine", "/send/1/shape"} << "Shape: no saved presets";
    // The name must arrive as text: 7 is not turned into "7", and the entry is dropped.
    QTest::newRow("info with a number for the name is skipped")
        << "/assets/presets/info" << QVariantList{0, 0, 7, "/send/1/shape", 616} << "Shape: no saved presets";
    QTest::newRow("count as text lists nothing")
        << "/assets/presets/count" << QVariantList{"1"} << "Shape: no saved presets";
    QTest::newRow("empty count reply lists nothing")
        << "/assets/presets/count" << QVariantList{} << "Shape: no saved presets";
    QTest::newRow("negative count lists nothing")
        << "/assets/presets/count" << QVariantList{-4} << "Shape: no saved presets";
}

void LabeledCardPresetsTest::loadReplies()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, reply);
    QFETCH(QString, message);
    Bench b;
    QVERIFY(b.connect());
    // With an override, a matching preset is stored, so an empty listing can come only from the
    // reply under test. Without one, the sole preset lies in the color scope, which a shape card
    // must ignore.
    if (!address.isEmpty()) {
        b.store->add("/send/1/shape", "Mine");
        b.answer(address, reply);
    } else {
        b.store->add("/send/1/color", "Mine");
    }
    LabeledCard* card = b.card("send/1", "Shape", "shape");

    card->loadPreset();
    // Only the load rows get as far as a dialog. The others end with their message right after the
    // listing.
    if (address == QLatin1String("/assets/presets/load")) {
        auto* dialog = openDialog<PresetListDialog>(&b.device.root);
        QVERIFY(dialog);
        QCOMPARE(dialog->list()->count(), 1);
        // Activation, as by the keyboard, has to choose an entry just as the mouse click in
        // loadRoundTrip does.
        emit dialog->list()->itemActivated(dialog->list()->item(0));
    }
    QVERIFY(finished(card));
    QCOMPARE(b.messages.take(), QStringList{message});
    // The override took the load message before the store saw it, so the store has no load on
    // record in any row.
    QVERIFY(b.store->loads().isEmpty());
}

// The limit is inclusive: 36 is asked in full, 37 is refused as a whole and not cut down to 36.
// The larger counts show that a huge number costs no requests at all.
void LabeledCardPresetsTest::listingAsksAtMost36_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("message");
    QTest::newRow("36: every slot asked") << 36 << 36 << "Shape: no saved presets";
    QTest::newRow("37: more than the slots, none asked")
        << 37 << 0 << "Shape: presets unreadable: the device reports 37, more than its 36 slots";
    QTest::newRow("1000: none asked")
        << 1000 << 0 << "Shape: presets unreadable: the device reports 1000, more than its 36 slots";
    QTest::newRow("a billion: none asked")
        << 1000000000 << 0 << "Shape: presets unreadable: the device reports 1000000000, more than its 36 slots";
}

void LabeledCardPresetsTest::listingAsksAtMost36()
{
    QFETCH(int, count);
    QFETCH(int, asked);
    QFETCH(QString, message);
    Bench b;
    QVERIFY(b.connect());
    // Only the count is made up. The store itself is empty, so in the row of 36 no place yields a
    // preset and the message says so.
    b.answer("/assets/presets/count", {count});
    LabeledCard* card = b.card("send/1", "Shape", "shape");
    b.device.sim.clearReceived();

    card->loadPreset();
    QVERIFY(finished(card));
    const auto infos = b.device.sim.receivedOn("/assets/presets/info");
    QCOMPARE(infos.size(), asked);
    // Places count from 0, so 36 requests end with place 35.
    if (asked > 0)
        QCOMPARE(infos.last().args, QVariantList{asked - 1});
    QCOMPARE(b.messages.take(), QStringList{message});
}

void LabeledCardPresetsTest::repeatedReplyIsNotTakenForTheNextPlace()
{
    Bench b;
    QVERIFY(b.connect());
    for (const char* name : {"A", "B", "C"})
        b.store->add("/send/1/shape", name);
    // The reply to place 0 comes again just before the one to place 1.
    bool repeated = false;
    b.device.sim.addHandler("/assets/presets/info", [&repeated](DeviceSim& s, const SimMessage& m) {
        // Steps in once, when place 1 is asked: it sends the old reply for place 0 and then
        // returns false, so the store still gives the proper reply for place 1.
        if (!repeated && m.args.value(0).toInt() == 1) {
            repeated = true;
            s.reply(m, m.address, {0, 0, "A", "/send/1/shape", 616});
        }
        return false;
    });
    LabeledCard* card = b.card("send/1", "Shape", "shape");

    card->loadPreset();
    auto* dialog = openDialog<PresetListDialog>(&b.device.root);
    QVERIFY(dialog);
    QStringList listed;
    for (int i = 0; i < dialog->list()->count(); ++i)
        listed << dialog->list()->item(i)->text();
    // If the repeated reply were taken for place 1, every later reply would move up by one and the
    // list would read A, A, B.
    QCOMPARE(listed, (QStringList{"A", "B", "C"}));
    // Makes sure the extra reply was really sent; without it the list would be right for the wrong
    // reason.
    QVERIFY(repeated);
    // The action waits for a choice, so the dialog has to be closed before the card can finish.
    dialog->reject();
    QVERIFY(finished(card));
}

void LabeledCardPresetsTest::listingStopsAtFirstTimeout()
{
    Bench b;
    QVERIFY(b.connect());
    // Short enough to keep the test quick, while the answered requests on loopback still have time
    // to complete.
    LabeledCard::setPresetTimeoutForTesting(150ms);
    for (const char* name : {"A", "B", "C"})
        b.store->add("/send/1/shape", name);
    // Only the first info is answered.
    int infos = 0;
    // The first request returns false and goes on to the store. From the second on, the handler
    // returns true without replying, which the card sees as silence.
    b.device.sim.addHandler("/assets/presets/info", [&infos](DeviceSim&, const SimMessage&) { return ++infos > 1; });
    LabeledCard* card = b.card("send/1", "Shape", "shape");
    b.device.sim.clearReceived();

    card->loadPreset();
    auto* dialog = openDialog<PresetListDialog>(&b.device.root);
    QVERIFY(dialog);
    // What was read before the time-out is still offered, so the dialog opens with A alone.
    QCOMPARE(dialog->list()->count(), 1);
    QCOMPARE(dialog->list()->item(0)->text(), QStringLiteral("A"));
    dialog->reject();
    QVERIFY(finished(card));
    // Place 0 was answered and place 1 timed out; place 2 was not asked. Going on would cost one
    // full time-out for each remaining place.
    QCOMPARE(b.device.sim.receivedOn("/assets/presets/info").size(), 2);
    QVERIFY(b.messages.take().isEmpty());
}

// A silent device and no device must look the same to the user: a save fails with -99, and a load
// finds no presets.
void LabeledCardPresetsTest::silentDeviceTimesOut_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("silent save") << true << "save" << "Texture: save failed (-99)";
    QTest::newRow("silent count") << true << "load" << "Texture: no saved presets";
    QTest::newRow("save with no device") << false << "save" << "Texture: save failed (-99)";
    QTest::newRow("load with no device") << false << "load" << "Texture: no saved presets";
}

void LabeledCardPresetsTest::silentDeviceTimesOut()
{
    QFETCH(bool, connected);
    QFETCH(QString, action);
    QFETCH(QString, message);
    Bench b;
    if (connected) {
        QVERIFY(b.connect());
        // Silences both addresses in either row; the action chosen uses just one of them first.
        b.store->setSilent("/assets/presets/save", true);
        b.store->setSilent("/assets/presets/count", true);
    }
    LabeledCard::setPresetTimeoutForTesting(300ms);
    LabeledCard* card = b.card("send/3", "Texture", "texture");

    QElapsedTimer clock;
    if (action == QLatin1String("save")) {
        card->savePreset();
        enterName(&b.device.root, "Late");
    } else {
        card->loadPreset();
    }
    // Started after the name has been entered, so typing is not counted. The request may have gone
    // out slightly earlier, which is why the check below accepts 280 ms of the 300.
    clock.start();
    QVERIFY(finished(card));
    QVERIFY2(clock.elapsed() >= 280, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(b.messages.take(), QStringList{message});
    // No listener is left waiting on the address.
    const QString address = action == QLatin1String("save") ? "/assets/presets/save" : "/assets/presets/count";
    // A listener left behind would take the reply to a later request on the same address, so the
    // time-out has to remove it as well.
    QVERIFY(OscRegistry::instance().allParams().find(address)->listeners().isEmpty());
}

void LabeledCardPresetsTest::resetIsQueuedEchoedAndCalledBack()
{
    Bench b;
    QVERIFY(b.connect());
    OscRegistry::instance().registerAddress("/assets/presets/reset");
    QList<OscArgs> echoed;
    // Stands for any other part of the program that listens on the reset address. It must hear the
    // card's reset once, with the scope as its single argument.
    OscRegistry::instance().registerListener("/assets/presets/reset", OscListener([&echoed](const OscArgs& a) {
        echoed << a;
    }));
    int resets = 0;
    LabeledCard* card = b.card("send/3", "Texture", "texture", [&resets] { ++resets; });
    // A control inside the card that re-reads its section on a reset.
    QList<OscArgs> heard;
    // A child of the card's content, so the reset is also shown to reach a binding that sits
    // inside the card itself.
    auto* control = new QWidget(card->content());
    new OscBinding(control, [&heard](const OscArgs& a) {
        heard << a;
        return OscStatus::ok;
    }, OscBindingOptions::fixed("/assets/presets/reset", OscFlow::receive));
    b.device.sim.clearReceived();

    card->resetButton()->click();
    QVERIFY(finished(card));
    QCOMPARE(resets, 1);
    QCOMPARE(echoed, QList<OscArgs>{OscArgs{"/send/3/texture"}});
    QCOMPARE(heard, QList<OscArgs>{OscArgs{"/send/3/texture"}});
    QCOMPARE(b.messages.take(), QStringList{"Texture: reset to defaults"});
    // Retried, because the reset goes through the send queue: the card's action can end before the
    // message has reached the device.
    QTRY_COMPARE(b.store->resets(), QStringList{"/send/3/texture"});
    // One request only, which also shows that hearing its own reset does not make the card or the
    // control send another.
    QCOMPARE(b.requests(), QStringList{"reset /send/3/texture s"});
}

void LabeledCardPresetsTest::resetNotSentSaysSo()
{
    // connect() is not called, so b.store stays null and nothing can be sent.
    Bench b;  // no device
    OscRegistry::instance().registerAddress("/assets/presets/reset");
    int echoes = 0;
    OscRegistry::instance().registerListener("/assets/presets/reset",
                                             OscListener([&echoes](const OscArgs&) { ++echoes; }));
    int resets = 0;
    LabeledCard* card = b.card("send/3", "Texture", "texture", [&resets] { ++resets; });

    card->resetPreset();
    QVERIFY(finished(card));
    // The callback runs even though the send failed, while listeners on the address hear nothing.
    // The user learns of the failure from the error bar.
    QCOMPARE(resets, 1);
    QCOMPARE(echoes, 0);
    QList<AppAlertTone> tones;
    QCOMPARE(b.messages.take(&tones), QStringList{"Texture: reset not sent"});
    QCOMPARE(tones, QList<AppAlertTone>{AppAlertTone::error});
}

void LabeledCardPresetsTest::twoCardsTakeTurns()
{
    Bench b;
    QVERIFY(b.connect());
    // The delay keeps each reply outstanding long enough for the other card's request to overlap
    // it if the queue let it through.
    b.store->setReplyDelayMs(30);
    // "One" gets place 0 and "Two" place 1. Both cards ask for both places, and each keeps the one
    // in its own scope.
    b.store->add("/send/1/shape", "One");
    b.store->add("/send/2/color", "Two");
    LabeledCard* shape = b.card("send/1", "Shape", "shape");
    LabeledCard* color = b.card("send/2", "Color", "color");
    b.device.sim.clearReceived();

    // Both listings ask "count" and then "info" 0 and 1; run side by side
    // they would take each other's replies.
    shape->loadPreset();
    color->loadPreset();
    // Both requests are counted before the event loop has run, so the second card is queued behind
    // the first and not turned away.
    QCOMPARE(RequestQueue::instance().pending(), 2);

    // Each card shows its own names.
    PresetListDialog* first = dialogTitled(&b.device.root, "Load Shape preset");
    // Both dialogs can be open together, because a card holds its place in the queue for a single
    // request and not while the user chooses.
    PresetListDialog* second = dialogTitled(&b.device.root, "Load Color preset");
    QVERIFY(first && second);
    QCOMPARE(first->list()->count(), 1);
    QCOMPARE(first->list()->item(0)->text(), QStringLiteral("One"));
    QCOMPARE(second->list()->count(), 1);
    QCOMPARE(second->list()->item(0)->text(), QStringLiteral("Two"));
    emit first->list()->itemActivated(first->list()->item(0));
    // Waits until the first load has arrived before the second is chosen, which fixes the order of
    // the last two requests and of the two messages.
    QTRY_COMPARE(b.device.sim.receivedOn("/assets/presets/load").size(), 1);
    emit second->list()->itemActivated(second->list()->item(0));
    QVERIFY(finished(shape));
    QVERIFY(finished(color));

    // The highest number of unanswered requests that the device saw at one time.
    QCOMPARE(b.store->maxOutstanding(), 1);
    // Each request waits its turn behind the other card's, and only one
    // reply is ever awaited.
    QCOMPARE(b.requests(), (QStringList{"count  ", "count  ", "info 0 i", "info 0 i", "info 1 i", "info 1 i",
                                        "load One s", "load Two s"}));
    QCOMPARE(b.messages.take(), (QStringList{"Shape: loaded \"One\"", "Color: loaded \"Two\""}));
}

void LabeledCardPresetsTest::cardClosedMidRequestEndsSilently()
{
    Bench b;
    QVERIFY(b.connect());
    // Leaves a gap between request and reply that is wide enough to delete the card in.
    b.store->setReplyDelayMs(100);
    LabeledCard* card = b.card("send/1", "Shape", "shape");

    card->savePreset();
    enterName(&b.device.root, "Gone");
    // The save must have reached the device first; otherwise the card might go before anything was
    // sent, and no late reply would come.
    QTRY_COMPARE(b.device.sim.receivedOn("/assets/presets/save").size(), 1);
    // Deletes the path segment, and with it the card as its child.
    delete card->parentWidget();
    // The queue outlives the card, so the abandoned request must still give up its turn, or the
    // requests of other cards would wait behind it.
    QTRY_VERIFY(RequestQueue::instance().isIdle());
    // The late reply sent, and read by the link behind a marker.
    QVERIFY(test::waitOnSocket([&b] { return b.store->outstanding() == 0; }));
    QVERIFY(test::roundTrip(b.device.sim, b.device.network));
    QVERIFY(b.messages.take().isEmpty());
}

QTEST_MAIN(LabeledCardPresetsTest)
#include "tst_labeled_card_presets.moc"

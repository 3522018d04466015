// The Mixer page against the device simulator over UDP on loopback: the
// shell's destination, the cells' controls and their addresses, and the
// picture-in-picture messages that group changes and crossfades produce.
#include "app/controls/card/labeled_card.h"
#include "app/link/network.h"
#include "app/link/osc_binding.h"
#include "app/link/osc_registry.h"
#include "app/pages/mixer_page.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "app/send/sources/send_source_selector.h"
#include "app/shell/app_root.h"
#include "app/shell/page_destinations.h"
#include "app/system/mixer/ab_toggle.h"
#include "app/system/mixer/crossfader.h"
#include "app/system/mixer/mixer_cell.h"
#include "app/system/mixer/mixer_matrix.h"
#include "tests/support/device_sim.h"
#include "tests/support/sim_sources.h"
#include "tests/support/socket_wait.h"
#include "tests/support/simulated_device.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace velto;

namespace {

// No test row sends this address itself, so flush() can count it in the simulator's log without
// mixing it up with the traffic under test.
const QString kMarker = QStringLiteral("/test/marker");

// The base class is built first, so `sim` exists by the time the handlers are installed on it, and
// `page` exists before the constructor body hands it to `root`. Keep that order if members are
// added.
struct MixerDevice : test::SimulatedDevice {
    sim::SimSources* sources = sim::installSourceHandlers(sim);
    MixerPage* page = new MixerPage;

    MixerDevice() { root.setContent(page); }

    // Sends a marker behind the messages under test and waits until the simulator has it, which is
    // taken to mean that the earlier ones have arrived too. Returns false when the marker can't be
    // sent or doesn't arrive in time, so wrap calls in QVERIFY.
    bool flush()
    {
        // Counted before sending, since an earlier flush may have left its own marker: with one
        // already in the log, the wait ends at two.
        const qsizetype before = sim.receivedOn(kMarker).size();
        if (!network.sendOscMessage(kMarker, {1}))
            return false;
        return test::waitOnSocket([this, before] { return sim.receivedOn(kMarker).size() > before; });
    }

    // "<layer>/<key> <tag> [<value>]" of every pip message of send 1, in order.
    QStringList pipOfSend1() const
    {
        QStringList out;
        for (const auto& m : sim.received()) {
            if (!m.address.startsWith(QLatin1String("/send/1/pip/")))
                continue;
            // Cuts the common prefix, so "/send/1/pip/2/alpha" with a float 0.5 comes out as
            // "2/alpha f 0.5". The tags T and F are values in themselves, so "2/enabled T" gets
            // nothing after the tag.
            const QString what = m.address.mid(QStringLiteral("/send/1/pip/").size());
            QString value;
            // Six significant digits hide the rounding of a 32-bit float: 0.7 travels as about
            // 0.69999999 and still prints as 0.7.
            if (m.typeTags == QLatin1String("f"))
                value = QLatin1Char(' ') + QString::number(m.args.value(0).toDouble(), 'g', 6);
            else if (m.typeTags == QLatin1String("i"))
                value = QLatin1Char(' ') + QString::number(m.args.value(0).toInt());
            out << what + QLatin1Char(' ') + m.typeTags + value;
        }
        return out;
    }
};

// Steps on send 1's row: "2A" taps A on layer 2, "x 0.3" moves the
// crossfader there.
void run(MixerMatrix* matrix, const QString& script)
{
    // Skipping empty parts makes the empty script do nothing, which the rows without a setup rely
    // on.
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString s = step.trimmed();
        // The matrix takes the row as 0 here for send 1, while crossfader(1) and flash(1) in the
        // tests count from 1. The layer is a single digit, and a second letter other than A means
        // B.
        if (s.startsWith(QLatin1String("x ")))
            matrix->requestCrossfade(0, s.mid(2).toDouble());
        else
            matrix->setGroup(0, s.left(1).toInt(), s.at(1) == QLatin1Char('A') ? ABGroup::a : ABGroup::b);
    }
}

// The messages expected when a cell joins or leaves a group, in the order they are sent. `enabled`
// is the bare type tag "T" or "F", and alpha is formatted as in pipOfSend1() so that the two lists
// compare as text.
QStringList five(int layer, const char* enabled, double alpha)
{
    const QString l = QString::number(layer);
    return {l + QStringLiteral("/enabled ") + QLatin1String(enabled), l + QStringLiteral("/opaque_blend i 0"),
            l + QStringLiteral("/alpha f ") + QString::number(alpha, 'g', 6),
            l + QStringLiteral("/opaque_thres_y i 0"), l + QStringLiteral("/opaque_thres_c i 0")};
}

} // namespace

class TestMixerPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so what one row left in the
    // process-wide registry doesn't reach the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void shellDestinationShowsThePage();
    void cellsHoldTheSendControls();
    void pipMessages_data();
    void pipMessages();
    void autoFadeSendsTheGroupedCellsAlpha();
};

void TestMixerPage::shellDestinationShowsThePage()
{
    // Found by its label, not its position, so the destinations can be reordered without touching
    // this test.
    const auto& destinations = pageDestinations();
    const auto it = std::find_if(destinations.begin(), destinations.end(),
                                 [](const PageDestination& d) { return d.label == QLatin1String("Mixer"); });
    QVERIFY(it != destinations.end());
    QWidget holder;
    QWidget* page = it->makePage(&holder);
    QVERIFY(qobject_cast<MixerPage*>(page));
    QCOMPARE(static_cast<MixerPage*>(page)->card()->title(), QStringLiteral("Mixer"));
}

// The diagonal cells choose the send's source, every other cell holds the
// layer's picture-in-picture controls on its absolute addresses.
void TestMixerPage::cellsHoldTheSendControls()
{
    MixerDevice device;
    OscBinding::bindTree(&device.root);
    // Twelve cells: three on the diagonal with a source selector, nine with overlay controls.
    // Layer 4 has no send of the same number here, so its cells are all overlays.
    for (int send = 1; send <= 3; ++send) {
        for (int layer = 1; layer <= 4; ++layer) {
            MixerCell* cell = device.page->matrix()->cell(send, layer);
            QVERIFY(cell);
            if (send == layer) {
                auto* selector = qobject_cast<SendSourceSelector2x2*>(cell->control());
                QVERIFY(selector);
                QCOMPARE(selector->inner()->binding()->oscAddress(), QStringLiteral("/send/%1/input").arg(send));
            } else {
                auto* pip = qobject_cast<SendOverlayCompactControls*>(cell->control());
                QVERIFY(pip);
                QCOMPARE(pip->addressOf(PipMixModel::Key::alpha),
                         QStringLiteral("/send/%1/pip/%2/alpha").arg(send).arg(layer));
                // An ungrouped cell has full weight, so a crossfader standing at 0.5 doesn't dim
                // it.
                QCOMPARE(pip->model().weight(), 1.0);
                QVERIFY(!pip->model().inGroup());
            }
        }
    }
}

void TestMixerPage::pipMessages_data()
{
    // `setup` brings the row into its starting state and its traffic is thrown away; `sent` and
    // `flashes` are what `action` alone causes.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("flashes");

    // No "x" step has run, so the crossfader stands at 0.5. At position x a cell in A gets alpha 1
    // - x and a cell in B gets x.
    QTest::newRow("layer 2 joins A at 0.5: all five, alpha 0.5") << "" << "2A" << five(2, "T", 0.5) << 0;
    QTest::newRow("A moves from 2 to 3: 2 leaves with its own alpha, 3 joins")
        << "2A" << "3A" << (five(2, "F", 0) + five(3, "T", 0.5)) << 0;
    // Choosing the group a cell is already in takes it out again.
    QTest::newRow("A back to none") << "2A" << "2A" << five(2, "F", 0) << 0;
    // Both groups weigh 0.5 in the middle, so the change of side leaves every value as it was and
    // there is nothing to send.
    QTest::newRow("A to B at 0.5: nothing") << "2A" << "2B" << QStringList{} << 0;
    // The crossfader only moves with both groups filled, so layer 3 joins B for the move and then
    // leaves it. Layer 2 goes from 1 - 0.2 = 0.8 in A to 0.2 in B.
    QTest::newRow("A to B at 0.2: enabled and alpha 0.2")
        << "2A; 3B; x 0.2; 3B" << "2B" << QStringList{"2/enabled T", "2/alpha f 0.2"} << 0;
    QTest::newRow("crossfade moves both grouped cells")
        << "2A; 4B" << "x 0.3" << QStringList{"2/enabled T", "2/alpha f 0.7", "4/enabled T", "4/alpha f 0.3"} << 0;
    // The cell of send 1 on layer 1 is the source selector and has no pip messages, yet it counts
    // as the A side, so the crossfade is allowed.
    QTest::newRow("diagonal in A: the crossfade moves the B cell alone")
        << "1A; 3B" << "x 0.3" << QStringList{"3/enabled T", "3/alpha f 0.3"} << 0;
    QTest::newRow("crossfade to 1: the A cell is off")
        << "2A; 3B" << "x 1" << QStringList{"2/enabled F", "2/alpha f 0", "3/enabled T", "3/alpha f 1"} << 0;
    // A refused crossfade shows as one more flash of the row, which is what tells it from an
    // unchanged one.
    QTest::newRow("crossfade without B: nothing, the row flashes") << "2A" << "x 0.3" << QStringList{} << 1;
    QTest::newRow("crossfade without groups: nothing, the row flashes") << "" << "x 0.9" << QStringList{} << 1;
    // The positions differ by 0.00001, too little to count as a move, and this is no refusal, so
    // the row doesn't flash either.
    QTest::newRow("the same crossfade again: nothing") << "2A; 3B; x 0.3" << "x 0.30001" << QStringList{} << 0;
}

void TestMixerPage::pipMessages()
{
    QFETCH(QString, setup);
    QFETCH(QString, action);
    QFETCH(QStringList, sent);
    QFETCH(int, flashes);

    MixerDevice device;
    QVERIFY(device.connect());
    OscBinding::bindTree(&device.root);
    MixerMatrix* matrix = device.page->matrix();
    run(matrix, setup);
    // The setup's messages must have arrived before the log is cleared, or late ones would be
    // counted as the action's.
    QVERIFY(device.flush());
    device.sim.clearReceived();
    const int flashedBefore = matrix->flash(1)->count();

    run(matrix, action);
    // Rows that expect no messages depend on this: once the marker is in, silence means that
    // nothing was sent, not that it is still on its way.
    QVERIFY(device.flush());
    QCOMPARE(device.pipOfSend1(), sent);
    QCOMPARE(matrix->flash(1)->count() - flashedBefore, flashes);
    // Nothing reaches the other sends' pairs.
    for (const auto& m : device.sim.received())
        QVERIFY2(!m.address.startsWith(QLatin1String("/send/2/")) && !m.address.startsWith(QLatin1String("/send/3/")),
                 qPrintable(m.address));
}

// A fade in real time: the device gets the grouped cell's alpha in steps,
// ending at the target, and the queue coalesces them.
void TestMixerPage::autoFadeSendsTheGroupedCellsAlpha()
{
    MixerDevice device;
    QVERIFY(device.connect());
    OscBinding::bindTree(&device.root);
    MixerMatrix* matrix = device.page->matrix();
    // Layer 1 is send 1's diagonal cell, so layer 3 alone has an alpha to send during the fade
    // from 0.5 to 1.
    run(matrix, QStringLiteral("1A; 3B"));
    QVERIFY(device.flush());
    device.sim.clearReceived();

    matrix->crossfader(1)->startAuto(1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!matrix->crossfader(1)->isFading(), 3000);
    QVERIFY(device.flush());
    const QStringList sent = device.pipOfSend1();
    // A jump straight to the target would give just an enabled and an alpha message; four or more
    // show steps in between.
    QVERIFY(sent.size() >= 4);
    QCOMPARE(sent.last(), QStringLiteral("3/alpha f 1"));
    for (const QString& m : sent)
        QVERIFY2(m.startsWith(QLatin1String("3/enabled")) || m.startsWith(QLatin1String("3/alpha")), qPrintable(m));
    // Read from the simulator's stored state, so the last message was not only received but also
    // applied.
    QCOMPARE(device.sources->pip(1, 3, QStringLiteral("alpha")).toDouble(), 1.0);
}

QTEST_MAIN(TestMixerPage)
#include "tst_mixer_page.moc"

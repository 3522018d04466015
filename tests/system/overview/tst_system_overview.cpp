// The signal-flow overview against the simulator: the arrows drawn for each
// send's source as the device reports it, the sizing of the tiles at the
// page's widths, the scaling below 895, and the debounce after a resize.
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_registry.h"
#include "app/system/overview/input_tile.h"
#include "app/system/overview/system_overview.h"
#include "app/system/overview/video_format_tile.h"
#include "tests/support/fake_clock.h"
#include "tests/support/registry_push.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace velto;

namespace {

// Puts a SystemOverview under its GridProvider in a window on the simulated device. The overview
// runs on the device's clock, so its debounce moves only when a test advances that clock.
struct Bench {
    test::SimulatedDevice device{{.time = test::SimulatedDevice::FakeTime::Kept}};
    GridProvider* provider = nullptr;
    SystemOverview* overview = nullptr;

    // The grid tokens are built from u * 100, so callers pass u as a hundredth of the width: 1200
    // with 12, 700 with 7. Gives false when the link, the window or the first drawing of arrows
    // fails to come; after true, a test can read arrows() at once.
    bool start(int width = 1200, qreal u = 12)
    {
        if (!device.connect())
            return false;
        QVBoxLayout* column = device.showColumn({width, 700});
        column->setContentsMargins(0, 0, 0, 0);
        provider = new GridProvider;
        provider->setTokens(GridTokens(u * 100));
        overview = new SystemOverview;
        overview->setClock(device.clock);
        provider->setChild(overview);
        column->addWidget(provider);
        column->addStretch(1);
        return QTest::qWaitForWindowExposed(&device.root) && QTest::qWaitFor([this] { return overview->arrowUpdates() > 0; });
    }
    bool push(int send, const QVariant& value)
    {
        // The count is taken before the value is sent. Taken afterwards, it could already include
        // the redraw, and the wait below would then run out.
        const int before = overview->arrowUpdates();
        if (!test::pushAndWait(device.sim, QStringLiteral("/send/%1/input").arg(send), {value}))
            return false;
        return test::waitOnSocket([&] { return overview->arrowUpdates() > before; });
    }
    // Middle of the tile's upper edge, as fractions of its size. Arrow ends are compared with
    // these points, so both must be in the same unscaled coordinates.
    QPointF top(const QWidget* t) const { return overview->anchorOf(t, {0.5, 0}); }
    QPointF bottom(const QWidget* t) const { return overview->anchorOf(t, {0.5, 1}); }

    // The arrows as "from>to" with the lift, e.g. "in2>s1" or "ret>s2^30".
    QStringList arrows() const
    {
        // Works backwards from geometry to names. An end that lies on no known tile leaves its
        // name empty, as in ">s1", so a misplaced arrow fails the comparison instead of being
        // dropped.
        QStringList out;
        for (const Arrow& a : overview->arrows()) {
            QString from, to;
            for (int i = 1; i <= 4; ++i)
                if (a.start == bottom(overview->inputTile(i)))
                    from = QStringLiteral("in%1").arg(i);
            if (a.start == top(overview->returnTile()))
                from = QStringLiteral("ret");
            for (int s = 1; s <= 3; ++s)
                if (a.end == top(overview->sendTile(s)))
                    to = QStringLiteral("s%1").arg(s);
            if (a.end == bottom(overview->outTile()))
                to = QStringLiteral("out");
            out << from + u'>' + to + (a.lift > 0 ? QStringLiteral("^%1").arg(a.lift) : QString());
        }
        return out;
    }
};

} // namespace

class SystemOverviewTest : public QObject {
    Q_OBJECT
private slots:
    // The registry is one object for the whole process, so a source stored by one test or data row
    // would otherwise decide the arrows of the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void withoutValuesEachSendFollowsItsInput();
    void arrowsFollowTheSource_data();
    void arrowsFollowTheSource();
    void tileWidth_data();
    void tileWidth();
    void scalesDownBelowTheMinimum();
    void resizeRedrawsAfterTheDebounce();
    void screenChangeRedrawsAfterTheDebounce();
    void registersTheSourceAddresses();
};

void SystemOverviewTest::withoutValuesEachSendFollowsItsInput()
{
    Bench b;
    QVERIFY(b.start());
    // The order is part of the check: sends 1 to 3 first, then the fixed arrow from the return to
    // the output.
    QCOMPARE(b.arrows(), (QStringList{"in1>s1", "in2>s2", "in3>s3", "ret>out"}));
    // Input n stands straight above send n.
    for (const Arrow& a : b.overview->arrows().mid(0, 3))
        QCOMPARE(a.start.x(), a.end.x());
}

void SystemOverviewTest::arrowsFollowTheSource_data()
{
    // Sources 1 to 4 are the inputs and 5 is the return, whose arrow into a send carries a lift of
    // 30. A number sent as text is accepted, but a real is not, even a whole one such as 2.0.
    QTest::addColumn<int>("send");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("into");  // the arrow into that send, or "" for none
    QTest::newRow("1 from input 1") << 1 << QVariant(1) << "in1>s1";
    QTest::newRow("1 from input 4") << 1 << QVariant(4) << "in4>s1";
    QTest::newRow("2 from input 3") << 2 << QVariant(3) << "in3>s2";
    QTest::newRow("3 from input 2") << 3 << QVariant(2) << "in2>s3";
    QTest::newRow("2 from the return") << 2 << QVariant(5) << "ret>s2^30";
    QTest::newRow("text 3") << 3 << QVariant(QStringLiteral("3")) << "in3>s3";
    QTest::newRow("0: none") << 1 << QVariant(0) << "";
    QTest::newRow("6: none") << 2 << QVariant(6) << "";
    QTest::newRow("real 2.0: none") << 2 << QVariant(2.0) << "";
    QTest::newRow("text x: none") << 3 << QVariant(QStringLiteral("x")) << "";
}

void SystemOverviewTest::arrowsFollowTheSource()
{
    QFETCH(int, send);
    QFETCH(QVariant, value);
    QFETCH(QString, into);
    Bench b;
    QVERIFY(b.start());
    QVERIFY(b.push(send, value));
    // The sends that were not touched keep their own input. For send 2 set to 5 this gives in1>s1,
    // ret>s2^30, in3>s3, ret>out; for a source of 0 the send's entry is left out and three arrows
    // remain.
    QStringList expected;
    for (int s = 1; s <= 3; ++s) {
        if (s != send)
            expected << QStringLiteral("in%1>s%1").arg(s);
        else if (!into.isEmpty())
            expected << into;
    }
    expected << QStringLiteral("ret>out");
    QCOMPARE(b.arrows(), expected);
}

void SystemOverviewTest::tileWidth_data()
{
    QTest::addColumn<qreal>("maxWidth");
    QTest::addColumn<qreal>("u");
    QTest::addColumn<qreal>("tile");
    QTest::newRow("1200 at u 12") << 1200.0 << 12.0 << 202.125;
    QTest::newRow("895 at u 6") << 895.0 << 6.0 << 151.0;
    QTest::newRow("895 at u 20") << 895.0 << 20.0 << 151.0;
    // Narrower than the minimum gives the same tile as 895, since the width is raised before the
    // tile is computed; the shortfall is made up by scaling.
    QTest::newRow("600 at u 6") << 600.0 << 6.0 << 151.0;
    QTest::newRow("3000 stops at 332.2") << 3000.0 << 20.0 << 332.2;
}

void SystemOverviewTest::tileWidth()
{
    QFETCH(qreal, maxWidth);
    QFETCH(qreal, u);
    QFETCH(qreal, tile);
    // The two steps are chained as a layout needs them: the available width first becomes a
    // diagram width within its limits, and the tile is computed from that.
    QCOMPARE(SystemOverview::tileWidth(SystemOverview::diagramWidth(maxWidth), u), tile);
}

void SystemOverviewTest::scalesDownBelowTheMinimum()
{
    Bench b;
    QVERIFY(b.start(700, 7));
    // A 700 wide card is still laid out at the minimum width with tiles of 151, and the finished
    // diagram is then shrunk.
    QCOMPARE(b.overview->laidOutWidth(), SystemOverview::kMinDiagramWidth);
    QCOMPARE(b.overview->laidOutTileWidth(), 151.0);
    QVERIFY(b.overview->diagramScale() < 1.0);
    // The diagram fits the card, and the arrows stay in unscaled units.
    QVERIFY(b.overview->diagram()->width() <= b.overview->width());
    QCOMPARE(b.arrows(), (QStringList{"in1>s1", "in2>s2", "in3>s3", "ret>out"}));
    // The last arrow starts at the return tile. Its x lies beyond the 700 wide window, which it
    // could not do if the scale had been applied to it.
    QVERIFY(b.overview->arrows().last().start.x() > 700);
}

void SystemOverviewTest::screenChangeRedrawsAfterTheDebounce()
{
    Bench b;
    QVERIFY(b.start(1400, 14));
    const int before = b.overview->arrowUpdates();
    // What Qt sends a window moved to a screen of another pixel ratio.
    QEvent moved(QEvent::ScreenChangeInternal);
    QCoreApplication::sendEvent(b.overview->window(), &moved);
    // The debounce is 180 ms, tested from both sides: nothing after 179 ms, one redraw after 1 ms
    // more. Running the events in between gives a redraw that came too early the chance to show.
    b.device.clock->advance(179ms);
    QCoreApplication::processEvents();
    QCOMPARE(b.overview->arrowUpdates(), before);
    b.device.clock->advance(1ms);
    QVERIFY(test::waitOnSocket([&] { return b.overview->arrowUpdates() == before + 1; }));
}

void SystemOverviewTest::resizeRedrawsAfterTheDebounce()
{
    Bench b;
    QVERIFY(b.start(1400, 14));
    const int before = b.overview->arrowUpdates();
    // Index 2 is the arrow into send 3. Its end is kept to show later that the redraw used the new
    // width and not just the old positions again.
    const QPointF send3 = b.overview->arrows().at(2).end;
    b.device.root.resize(1100, 700);
    QCoreApplication::processEvents();
    // A second resize before the clock has moved: both must end in a single redraw, hence the
    // exact before + 1 below.
    b.device.root.resize(1000, 700);
    QCoreApplication::processEvents();
    b.device.clock->advance(179ms);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(b.overview->arrowUpdates(), before);
    b.device.clock->advance(1ms);
    QVERIFY(test::waitOnSocket([&] { return b.overview->arrowUpdates() == before + 1; }));
    QCOMPARE(b.arrows(), (QStringList{"in1>s1", "in2>s2", "in3>s3", "ret>out"}));
    QVERIFY(b.overview->arrows().at(2).end != send3);
}

void SystemOverviewTest::registersTheSourceAddresses()
{
    Bench b;
    QVERIFY(b.start());
    for (int s = 1; s <= 3; ++s)
        QVERIFY(OscRegistry::instance().allParams().contains(QStringLiteral("/send/%1/input").arg(s)));
    // Even an unchanged value redraws.
    QVERIFY(b.push(1, 1));
    // The same value as the line before. push() is true only when the count of redraws has risen,
    // so this fails if unchanged values are filtered out.
    QVERIFY(b.push(1, 1));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(SystemOverviewTest)
#include "tst_system_overview.moc"

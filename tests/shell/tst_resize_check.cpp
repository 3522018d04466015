// The System Overview's arrows after the window was resized while another
// destination was shown: once System is shown again, every arrow starts and
// ends on the anchors of the tiles it names, at their new positions.
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/shell/app_root.h"
#include "app/shell/my_home_page.h"
#include "app/shell/my_app.h"
#include "app/shell/page_destinations.h"
#include "app/system/overview/input_tile.h"
#include "app/system/overview/system_overview.h"
#include "app/system/overview/video_format_tile.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QTest>

#include <cmath>

using namespace std::chrono_literals;
using namespace velto;

namespace {

// The arrows as "from>to", each end named by the tile whose anchor it sits
// on now ("?" when it sits on none), e.g. "in2>s1", "ret>s2", "ret>out".
QStringList joined(const SystemOverview* o)
{
    const qreal s = o->diagramScale();
    // A tile's anchor from its box in the diagram, in unscaled units.
    auto at = [&](const QWidget* tile, qreal fy) {
        const QRectF r(QPointF(tile->mapTo(o->diagram(), QPoint(0, 0))), QSizeF(tile->size()));
        return QPointF(r.center().x(), r.top() + fy * r.height()) / s;
    };
    auto near = [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1 && std::abs(a.y() - b.y()) < 1; };
    QStringList out;
    for (const Arrow& a : o->arrows()) {
        QString from = QStringLiteral("?");
        QString to = QStringLiteral("?");
        for (int i = 1; i <= SystemOverview::kInputs; ++i)
            if (near(a.start, at(o->inputTile(i), 1)))
                from = QStringLiteral("in%1").arg(i);
        if (near(a.start, at(o->returnTile(), 0)))
            from = QStringLiteral("ret");
        for (int i = 1; i <= SystemOverview::kSends; ++i)
            if (near(a.end, at(o->sendTile(i), 0)))
                to = QStringLiteral("s%1").arg(i);
        if (near(a.end, at(o->outTile(), 1)))
            to = QStringLiteral("out");
        out << from + u'>' + to;
    }
    return out;
}

// The boxes and tiles the diagram's own area cuts: each must lie whole
// inside the diagram, and the diagram inside the area the card gave it.
QStringList cut(const SystemOverview* o)
{
    const QWidget* diagram = o->diagram();
    const QWidget* area = diagram->parentWidget();
    QStringList out;
    if (!QRect(QPoint(), area->size()).contains(diagram->geometry()))
        out << QStringLiteral("diagram %1 px in %2 px").arg(diagram->height()).arg(area->height());
    for (const QWidget* w : diagram->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!diagram->rect().contains(w->geometry()))
            out << QStringLiteral("%1 ends at %2 of %3")
                       .arg(QLatin1String(w->metaObject()->className()))
                       .arg(w->geometry().bottom())
                       .arg(diagram->height());
    return out;
}

} // namespace

class ResizeCheckTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void arrowsJoinTheirTilesAfterAResizeElsewhere();
};

void ResizeCheckTest::arrowsJoinTheirTilesAfterAResizeElsewhere()
{
    // The pages' own timers, the overview's debounce among them, run on the
    // fake clock.
    test::SimulatedDevice device{{.time = test::SimulatedDevice::FakeTime::Root}};
    AppRoot& root = device.root;
    applyAppTheme();
    root.setContent(new MyApp(&root));
    auto* home = root.findChild<MyHomePage*>();
    QVERIFY(home);
    root.resize(1200, 800);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // Sets echoed, as the device does.
    QVERIFY(device.connect(true));
    // Sources that are not each send's own input, so that a stale arrow
    // cannot pass for a right one.
    device.sim.push(QStringLiteral("/send/1/input"), {2});
    device.sim.push(QStringLiteral("/send/2/input"), {5});
    device.sim.push(QStringLiteral("/send/3/input"), {4});
    auto* overview = home->page(0)->findChild<SystemOverview*>();
    QVERIFY(overview);
    const QStringList expected{"in2>s1", "ret>s2", "in4>s3", "ret>out"};
    QTRY_COMPARE_WITH_TIMEOUT(joined(overview), expected, test::kSocketWaitMs);
    QVERIFY2(cut(overview).isEmpty(), qPrintable(cut(overview).join(QStringLiteral(", "))));

    const QList<QSize> sizes{{1600, 1000}, {1200, 800}, {1920, 1200}, {1400, 900}};
    const auto& destinations = pageDestinations();
    for (int d = 1; d < int(destinations.size()); ++d) {
        const QSize size = sizes[(d - 1) % sizes.size()];
        home->select(d);
        QCoreApplication::processEvents();
        root.resize(size);
        // Well past the debounce, with the other page shown all along.
        for (int step = 0; step < 5; ++step) {
            device.clock->advance(100ms);
            QCoreApplication::processEvents();
        }
        home->select(0);
        const QString step = QStringLiteral("%1 x %2 on %3").arg(size.width()).arg(size.height()).arg(destinations[size_t(d)].label);
        QTRY_VERIFY2_WITH_TIMEOUT(joined(overview) == expected,
                                  qPrintable(step + QStringLiteral(": ") + joined(overview).join(u' ')), 2000);
        QVERIFY2(cut(overview).isEmpty(), qPrintable(step + QStringLiteral(": ") + cut(overview).join(QStringLiteral(", "))));
    }
    device.network.disconnect();
}

QTEST_MAIN(ResizeCheckTest)
#include "tst_resize_check.moc"

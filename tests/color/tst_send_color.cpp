// The colour card body: its height for a width, where its knobs are bound
// and where they snap (dragged, as the simulator sees it), switching the
// grade wheels on and off, and the curves editor in its place: its address,
// its grade handles and the OKLCH picker of its region dialog.
#include "app/color/grade_wheel.h"
#include "app/color/grade_wheels.h"
#include "app/color/grade_zone.h"
#include "app/color/lut_editor.h"
#include "app/color/lut_painter.h"
#include "app/color/lut_plot.h"
#include "app/color/oklch_color_picker.h"
#include "app/color/color_wheel_arc.h"
#include "app/color/posterize_button.h"
#include "app/color/send_color.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/shell/app_root.h"
#include "tests/support/device_sim.h"
#include "tests/support/pointer_input.h"
#include "tests/support/socket_wait.h"
#include "tests/support/simulated_device.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTest>

#include <cmath>
#include <limits>

using namespace velto;
using velto::sim::DeviceSim;

namespace {

// A send page's colour card under a grid, over a link to the simulator.
struct Card : test::SimulatedDevice {
    // Borrowed pointers for the tests: grid has root as its parent, and color hangs below it
    // inside the page.
    GridProvider* grid = nullptr;
    SendColor* color = nullptr;

    // Builds the tree from the card outwards, then binds it, then sizes it. The link is not opened
    // here; tests that exchange messages call connect() themselves.
    explicit Card(bool grading, int width = 1200)
    {
        grid = new GridProvider(&root);
        // The tokens stay those of a 1200 px grid whatever width is asked for, so the unit is 12
        // px in narrow cards too and the gap checked in layout() stays 18.
        grid->setTokens(GridTokens(1200));
        auto* page = new OscPathSegment(QStringLiteral("send/1"));
        // The grade base is a full address and is not derived from the page around the card. The
        // explicit optional type is needed because a bare string and nullopt have no common type
        // in a conditional.
        color = new SendColor(grading, grading ? std::optional<QString>("/send/1/color/grade") : std::nullopt);
        page->setChild(color);
        grid->setChild(page);
        // Binding has to come after the setChild calls: an address is put together from the
        // segments around a control, and before that the knobs have no page above them.
        OscBinding::bindTree(&root);
        // The height follows from the width, as on a real page; the grid is then sized by hand to
        // fill the root.
        root.resize(width, SendColor::bodyHeight(width));
        grid->resize(root.size());
    }

    // Grabs the inner knob near its top and drags it sideways.
    static void drag(RotaryKnob* knob, double dx)
    {
        // Horizontally centred and 4 px below the top edge.
        const QPointF grip(knob->width() / 2.0, 4);
        test::press(knob, grip);
        test::sendMouse(knob, QEvent::MouseMove, grip + QPointF(dx, 0));
        // Released where the move ended, so the release adds no further travel to dx.
        test::release(knob, grip + QPointF(dx, 0));
    }
};

// Looks a knob up by the name used in the data rows. A grade name needs a card with grade wheels,
// since they are used without a check; an unknown zone gives null.
OscRotaryKnob* knobAt(const SendColor* color, const QString& which)
{
    if (which == "brightness")
        return color->knobs()[0];
    if (which == "contrast")
        return color->knobs()[1];
    if (which == "saturation")
        return color->knobs()[2];
    if (which == "hue")
        return color->knobs()[3];
    // "midtones/contrast" and the like: a grade zone's knob.
    const QStringList parts = which.split('/');
    for (GradeZone* z : color->gradeWheels()->zones()) {
        if (z->zone() == parts[0])
            return parts[1] == "contrast" ? z->contrastKnob() : z->saturationKnob();
    }
    return nullptr;
}

} // namespace

class TestSendColor : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The registry is one object for the process, and
    // values or listeners of an earlier card would otherwise carry over to addresses that the next
    // card uses again.
    void init() { OscRegistry::instance().resetForTesting(); }

    void bodyHeight_data();
    void bodyHeight();
    void knobsAreBoundBelowThePage();
    void knobsSnap_data();
    void knobsSnap();
    void switchingGradingKeepsTheKnobs();
    void gradingWithoutABaseBuildsNoWheels();
    void layout_data();
    void layout();
    void editorEdits_data();
    void editorEdits();
    void switchingGradingMovesTheEditorsHandles();
    void regionDialogPicksInOklch();
};

void TestSendColor::bodyHeight_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("height");
    // The height is 0.45 of the width, rounded and held between 400 and 700. 890 * 0.45 = 400.5 is
    // the first row above the lower limit, and 1556 * 0.45 = 700.2 already meets the upper one.
    QTest::newRow("nothing: 400") << 0.0 << 400;
    QTest::newRow("889 px: 400") << 889.0 << 400;
    QTest::newRow("890 px: 400.5 rounds to 401") << 890.0 << 401;
    QTest::newRow("1200 px: 540") << 1200.0 << 540;
    QTest::newRow("1556 px: 700") << 1556.0 << 700;
    QTest::newRow("4000 px: 700") << 4000.0 << 700;
    QTest::newRow("unbounded: 700") << std::numeric_limits<double>::infinity() << 700;
    // A NaN compares false with both limits, so plain comparisons would not settle it; the result
    // is to be the lower limit.
    QTest::newRow("not a number: 400") << std::numeric_limits<double>::quiet_NaN() << 400;
}

void TestSendColor::bodyHeight()
{
    QFETCH(double, width);
    QFETCH(int, height);
    QCOMPARE(SendColor::bodyHeight(width), height);
    // Converting infinity or NaN to int is undefined, so heightForWidth is asked about finite
    // widths alone.
    if (std::isfinite(width)) {
        SendColor color;
        QCOMPARE(color.heightForWidth(int(width)), height);
    }
}

void TestSendColor::knobsAreBoundBelowThePage()
{
    // Not connected: the addresses depend on the tree alone and not on the link.
    Card card(true);
    QStringList addresses;
    for (OscRotaryKnob* k : card.color->knobs())
        addresses << k->boundAddress();
    QCOMPARE(addresses, (QStringList{"/send/1/color/brightness", "/send/1/color/contrast",
                                     "/send/1/color/saturation", "/send/1/color/hue"}));
    // The editor's address is worked out from its place in the tree, without waiting for the
    // editor to bind.
    QCOMPARE(OscPathSegment::addressFor(card.color->lutEditor()), QStringLiteral("/send/1/color/lut"));
    // Zone 2 is the highlights. This address grows from the grade base given to the constructor,
    // the four above from the page's segment.
    QCOMPARE(card.color->gradeWheels()->zones()[2]->contrastKnob()->boundAddress(),
             QStringLiteral("/send/1/color/grade/highlights/contrast"));
    // The hue runs to both sides of zero, as the rows at 20 and -20 degrees in knobsSnap use it.
    QVERIFY(card.color->knobs()[3]->config().knob.bipolar);
}

void TestSendColor::knobsSnap_data()
{
    QTest::addColumn<QString>("knob");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("sent");
    // 400 px span the whole range: 1/400 per px on 0..1, 0.9 degrees on the hue.
    QTest::newRow("brightness 0.1 - 36 px: 0.01 snaps to 0") << "brightness" << 0.1 << -36.0 << 0.0;
    // 0.1 - 28 / 400 = 0.03. Together with the row before, this puts the reach of the snap at 0
    // between 0.01 and 0.03.
    QTest::newRow("brightness 0.1 - 28 px: 0.03 stays") << "brightness" << 0.1 << -28.0 << 0.03;
    QTest::newRow("contrast 0.6 - 36 px: 0.51 snaps to 0.5") << "contrast" << 0.6 << -36.0 << 0.5;
    QTest::newRow("saturation 0.9 + 36 px: 0.99 snaps to 1") << "saturation" << 0.9 << 36.0 << 1.0;
    QTest::newRow("hue 20 - 16 px: 5.6 snaps to 0") << "hue" << 20.0 << -16.0 << 0.0;
    // 20 - 14 * 0.9 = 7.4, against 5.6 in the row before: the hue's snap reaches somewhere between
    // the two.
    QTest::newRow("hue 20 - 14 px: 7.4 stays") << "hue" << 20.0 << -14.0 << 7.4;
    // The same distance from the other side, so the snap has to work on the absolute value.
    QTest::newRow("hue -20 + 16 px: -5.6 snaps to 0") << "hue" << -20.0 << 16.0 << 0.0;
    QTest::newRow("grade contrast 0.6 - 36 px: snaps to 0.5") << "shadows/contrast" << 0.6 << -36.0 << 0.5;
    // The same drag as in the first brightness row, where 0.01 becomes 0. A grade zone's
    // saturation has to keep the small value.
    QTest::newRow("grade saturation 0.1 - 36 px: 0.01, no snap at 0")
        << "highlights/saturation" << 0.1 << -36.0 << 0.01;
}

void TestSendColor::knobsSnap()
{
    QFETCH(QString, knob);
    QFETCH(double, start);
    QFETCH(double, dx);
    QFETCH(double, sent);
    Card card(true);
    QVERIFY(card.connect());
    OscRotaryKnob* k = knobAt(card.color, knob);
    // Stops the row at an unknown knob name, before the pointer is used.
    QVERIFY(k);
    // The start value is to go in without a message: the check below expects a single one, from
    // the drag.
    k->setValue(start, false);
    Card::drag(k->knob(), dx);

    // The datagram arrives through the event loop, so the check is repeated until it is there.
    // Press, move and release together may send one message.
    QTRY_COMPARE(card.sim.receivedOn(k->boundAddress()).size(), 1);
    const sim::SimMessage m = card.sim.receivedOn(k->boundAddress()).first();
    QCOMPARE(m.typeTags, QStringLiteral("f"));
    // The value crosses the link as a 32-bit float, which cannot hold 0.03 exactly.
    QVERIFY2(std::fabs(m.args.first().toDouble() - sent) < 1e-5, qPrintable(m.args.first().toString()));
}

void TestSendColor::switchingGradingKeepsTheKnobs()
{
    Card card(false);
    QVERIFY(!card.color->gradeWheels());
    // A list of pointers, so the comparisons below ask for the very same knob objects and not for
    // equal new ones.
    const auto knobs = card.color->knobs();
    knobs[0]->setValue(0.8, false);

    card.color->setGrading(true, QStringLiteral("/send/1/color/grade"));
    QVERIFY(card.color->gradeWheels());
    QCOMPARE(card.color->gradeWheels()->zones()[0]->wheel()->base(), QStringLiteral("/send/1/color/grade/shadows"));
    QCOMPARE(card.color->knobs(), knobs);
    // A knob rebuilt on the switch would have lost the 0.8, which was set here and did not come
    // from a device.
    QCOMPARE(knobs[0]->value(), 0.8);

    card.color->setGrading(false);
    QVERIFY(!card.color->gradeWheels());
    QCOMPARE(card.color->knobs(), knobs);
    QCOMPARE(knobs[0]->value(), 0.8);
}

void TestSendColor::gradingWithoutABaseBuildsNoWheels()
{
    SendColor color(true, std::nullopt);
    // grading() tells what was asked for, while the wheels also need a base. Code that uses them
    // has to test gradeWheels() and not this flag.
    QVERIFY(color.grading());
    QVERIFY(!color.gradeWheels());
}

void TestSendColor::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("1200 px") << 1200;
    QTest::newRow("700 px") << 700;
    QTest::newRow("300 px: zones under 40 px") << 300;
    QTest::newRow("60 px") << 60;
}

void TestSendColor::layout()
{
    QFETCH(int, width);
    Card card(true, width);
    // Qt lays widgets out when they are shown and through posted events, so the geometry is read
    // after the window is exposed and the queue has been worked off.
    card.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card.root));
    QApplication::processEvents();

    const SendColor* color = card.color;
    QCOMPARE(color->height(), SendColor::bodyHeight(width));
    const Panel* global = color->globalPanel();
    const GradeWheels* wheels = color->gradeWheels();
    // The grade wheels start 1.5u (u = 12) under the panel and reach the bottom.
    const QPoint panelBottom = global->mapTo(color, QPoint(0, global->height()));
    const QPoint wheelsTop = wheels->mapTo(color, QPoint(0, 0));
    QCOMPARE(global->mapTo(color, QPoint(0, 0)).y(), 0);
    QCOMPARE(wheelsTop.y() - panelBottom.y(), 18);
    // With the panel at 0 and the gap fixed at 18, this makes panel, gap and wheels add up to the
    // card's full height.
    QCOMPARE(wheels->mapTo(color, QPoint(0, wheels->height())).y(), color->height());
    for (GradeZone* z : wheels->zones()) {
        const QWidget* content = z->wheel()->parentWidget();
        // In the narrowest cards little is left for a wheel. Its side has to shrink with the
        // content and may reach zero, but must not turn negative.
        QVERIFY2(z->wheel()->side() <= content->width() && z->wheel()->side() >= 0,
                 qPrintable(QString("%1 in %2").arg(z->wheel()->side()).arg(content->width())));
    }
}

void TestSendColor::editorEdits_data()
{
    QTest::addColumn<bool>("grading");
    QTest::addColumn<bool>("bottom");  // pressed in the margin under the plot
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("bundled");
    QTest::newRow("a linked Y edit: one bundle of R, G, B")
        << false << false
        << QStringList{"/send/1/color/lut/R", "/send/1/color/lut/G", "/send/1/color/lut/B"} << true;
    // The handle sends level and blend as two separate messages, unlike the curves, whose three
    // channels share one bundle.
    QTest::newRow("under the plot with grading: the shadows' level handle")
        << true << true
        << QStringList{"/send/1/color/grade/shadows/level", "/send/1/color/grade/shadows/blend"} << false;
    // The same press as in the row before. With no handles to take it, it falls through to the
    // curves.
    QTest::newRow("under the plot without grading: a curve point")
        << false << true
        << QStringList{"/send/1/color/lut/R", "/send/1/color/lut/G", "/send/1/color/lut/B"} << true;
}

void TestSendColor::editorEdits()
{
    QFETCH(bool, grading);
    QFETCH(bool, bottom);
    QFETCH(QStringList, addresses);
    QFETCH(bool, bundled);
    Card card(grading);
    QVERIFY(card.connect());
    card.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card.root));
    LUTEditor* editor = card.color->lutEditor();
    // The editor binds from the path on its first turn.
    QTRY_COMPARE(editor->address(), QStringLiteral("/send/1/color/lut"));
    QCOMPARE(editor->hasGradeHandles(), grading);
    // The count below covers all addresses, so messages sent while connecting and binding have to
    // be gone first.
    card.sim.clearReceived();

    LutPlot* plot = editor->plot();
    // On the shadows' level flag at 0.25.
    const QPointF at(LUTPainter::kMargin + 0.25 * LUTPainter::plotWidth(plot->width(), false),
                     bottom ? plot->height() - 8 : plot->height() * 0.4);
    // Press and release at one point, with no move: the press alone has to make the edit.
    test::press(plot, at);
    test::release(plot, at);

    // Separate messages arrive one datagram at a time: wait for all of them.
    QTRY_COMPARE(card.sim.received().size(), addresses.size());
    QStringList heard;
    for (const sim::SimMessage& m : card.sim.received()) {
        heard << m.address;
        // The size check covers an empty tag string, which would otherwise satisfy "all are f".
        QVERIFY2(m.typeTags.count('f') == m.typeTags.size() && !m.typeTags.isEmpty(), qPrintable(m.typeTags));
        QCOMPARE(m.inBundle, bundled);
    }
    // Compares in order of arrival, so R, G, B and level before blend are part of what is tested.
    QCOMPARE(heard, addresses);
}

void TestSendColor::switchingGradingMovesTheEditorsHandles()
{
    Card card(false);
    LUTEditor* editor = card.color->lutEditor();
    // Does the editor's setup now; without it the handles would be checked before the editor's
    // first turn.
    editor->ensureSetUp();
    QVERIFY(!editor->hasGradeHandles());

    card.color->setGrading(true, QStringLiteral("/send/1/color/grade"));
    // The switch must keep the editor object, or the pointer held here would be stale.
    QCOMPARE(card.color->lutEditor(), editor);
    QVERIFY(editor->hasGradeHandles());
    // The handles follow the device from now on.
    OscRegistry::instance().dispatchLocal(QStringLiteral("/send/1/color/grade/midtones/level"), {0.6});
    QCOMPARE(editor->grade().midLevel, 0.6);

    card.color->setGrading(false);
    QVERIFY(!editor->hasGradeHandles());
    OscRegistry::instance().dispatchLocal(QStringLiteral("/send/1/color/grade/midtones/level"), {0.3});
    // 0.3 no longer arrives because the editor has stopped listening to the grade addresses; the
    // last value stays as it was.
    QCOMPARE(editor->grade().midLevel, 0.6);
}

void TestSendColor::regionDialogPicksInOklch()
{
    Card card(false);
    QVERIFY(card.connect());
    card.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card.root));
    LUTEditor* editor = card.color->lutEditor();
    // The band messages below are sent under this address, so the editor has to be bound before
    // the tap.
    QTRY_VERIFY(!editor->address().isEmpty());
    QWidget* posterize = editor->posterizeButton()->tapArea();
    test::tap(posterize, QRectF(posterize->rect()).center());
    QVERIFY(editor->posterize().on);
    // Switching on pushes every band.
    QTRY_COMPARE(card.sim.receivedOn("/send/1/color/poster/band").size(), 16);
    card.sim.clearReceived();
    // A grey from the device, so the wheel has chroma to give.
    card.sim.push("/send/1/color/poster/band", {0, 7, 0x808080});
    // The dialog takes its starting colour from the region, so the push has to be applied before
    // the dialog is opened.
    QTRY_COMPARE(editor->posterize().colors[0], std::optional<int>(0x808080));

    LutPlot* plot = editor->plot();
    // A point at the right edge of the plot and near its bottom, which picks region 0, the one
    // coloured above.
    const QPointF column(plot->width() - 24, plot->height() - 30);
    test::press(plot, column);
    test::release(plot, column);
    PosterizeRegionDialog* dialog = editor->regionDialog();
    QVERIFY(dialog);
    // The release pushes every band; what follows is the picker's.
    QTRY_COMPARE(card.sim.receivedOn("/send/1/color/poster/band").size(), 16);
    card.sim.clearReceived();

    auto* picker = dialog->findChild<OklchColorPicker*>();
    QVERIFY(picker);
    QCOMPARE(picker->control()->width(), 150);
    // Starts at the region's colour.
    const QColor start = picker->currentColor();
    // Grey lies at the wheel's centre with no chroma to lose, so the way through the picker has to
    // return it exactly, without the two steps allowed elsewhere.
    QCOMPARE(start, QColor(0x80, 0x80, 0x80));

    ColorWheelArc* wheel = picker->control();
    // A drag from the centre towards hue 0.
    const QPointF centre(wheel->width() / 2.0, wheel->height() / 2.0);
    const QPointF red = centre + QPointF(40, 0);
    // The press at the centre leaves the colour grey; the move to the right then raises the chroma
    // at hue 0 while the lightness stays.
    test::press(wheel, centre);
    test::sendMouse(wheel, QEvent::MouseMove, red);
    test::release(wheel, red);
    const QColor chosen = picker->currentColor();
    // Hue 0 is a pinkish red. Half way out at L 0.6 it is (186, 94, 125), so red exceeds blue
    // clearly but blue is not small.
    QVERIFY2(chosen.red() > chosen.blue(), qPrintable(chosen.name()));

    // rgb() carries alpha 255 in its top byte, which would make the int negative; the message
    // holds the lower 24 bits.
    const int rgb = int(chosen.rgb() & 0xFFFFFF);
    auto lastBand = [&] {
        const QList<sim::SimMessage> bands = card.sim.receivedOn("/send/1/color/poster/band");
        // -1 matches no colour, so the wait goes on while nothing has arrived.
        return bands.isEmpty() ? -1 : bands.last().args.value(2).toInt();
    };
    // A drag may send several bands on its way, so the wait is for the last one to carry the final
    // colour and not for a count.
    QTRY_COMPARE(lastBand(), rgb);
    const sim::SimMessage band = card.sim.receivedOn("/send/1/color/poster/band").last();
    QCOMPARE(band.typeTags, QStringLiteral("iii"));
    QCOMPARE(band.args[0].toInt(), 0);
    QCOMPARE(band.args[2].toInt(), int(chosen.rgb() & 0xFFFFFF));
    // The editor's own state has to follow the picker too, not just the device.
    QCOMPARE(editor->posterize().colors[0], std::optional<int>(int(chosen.rgb() & 0xFFFFFF)));
    dialog->reject();
}

QTEST_MAIN(TestSendColor)
#include "tst_send_color.moc"

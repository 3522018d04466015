// The Shape card against the device simulator over UDP on loopback: the tab
// lists, tabs following the selection, the linked knob pair, the transform
// knobs' addresses and the send-3 warning of the Rotation panel.
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/send/colorfield/color_field_inspector.h"
#include "app/send/colorfield/color_field_panel.h"
#include "app/send/colorfield/color_field_state.h"
#include "app/send/shape/linkable_knob_pair.h"
#include "app/send/shape/rotation_warning_icon.h"
#include "app/send/shape/shape.h"
#include "app/send/shape/shape_canvas.h"
#include "tests/send/send_fixture.h"
#include "tests/support/socket_wait.h"
#include "tests/support/registry_push.h"

#include <QFrame>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using velto::test::controlOn;
using velto::test::KnobHand;
using velto::test::SendDevice;
using velto::test::travelFor;

// Test data columns travel through QVariant, and the steps column holds a list of pairs with a
// ShapeSel inside, so the enum has to be known to the meta-type system. The macro must stand at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(ShapeSel)

namespace {

using Step = std::pair<ShapeSel, int>;

// Narrows to float and widens again, giving the double a float32 argument turns into on arrival.
// 0.6 comes back as about 0.6000000238, so comparing it with the plain literal would fail, while
// 0.25 or 2.5 pass through unchanged.
double f32(double v)
{
    return double(float(v));
}

// Walks up from each knob pair to its nearest enclosing Panel and compares that panel's title.
// Returns null when no pair sits in a panel of that title, so callers verify the result before
// using it.
LinkableKnobPair* pairIn(const Shape* card, const QString& panel)
{
    for (auto* pair : card->findChildren<LinkableKnobPair*>()) {
        for (const QWidget* w = pair; w; w = w->parentWidget()) {
            if (auto* found = qobject_cast<const Panel*>(w)) {
                if (found->options().title == panel)
                    return pair;
                // Only the nearest panel counts: a pair in a differently titled panel must not
                // match because of some outer panel further up.
                break;
            }
        }
    }
    return nullptr;
}

// Pushes a last message and waits until it has been dispatched: what the
// simulator sent before it has been handled by then.
bool fence(SendDevice& device)
{
    const QString address = QStringLiteral("/test/fence");
    bool seen = false;
    // The listener captures a local by reference, so it has to be unregistered before this
    // function returns. That is why the wait's result is kept in a variable and returned only
    // after the clean-up, on a timeout too.
    const OscListener listener([&seen](const OscArgs&) { seen = true; });
    OscRegistry::instance().registerAddress(address);
    OscRegistry::instance().registerListener(address, listener);
    device.sim.push(address, {1});
    const bool ok = test::waitOnSocket([&seen] { return seen; });
    OscRegistry::instance().unregisterListener(address, listener);
    return ok;
}

// First argument of each message the simulator received on the address, in the order of its log.
// Every such message must carry an argument, since first() on an empty list is invalid; an address
// that is also queried without arguments can't be read this way.
QList<double> sentValues(const SendDevice& device, const QString& address)
{
    QList<double> out;
    for (const auto& m : device.sentOn(address))
        out << m.args.first().toDouble();
    return out;
}

} // namespace

// Each test builds its own SendDevice and places a fresh Shape in it, so the state that could pass
// from one test to the next is the process-wide OscRegistry. Slots ending in _data supply the rows
// for the slot of the same name.
class TestShapeCard : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row. Without it a
    // value cached by one row, such as a scale of 2.5, would become the starting value of the next
    // row's knobs.
    void init() { OscRegistry::instance().resetForTesting(); }

    void tabs_data();
    void tabs();
    void selectionSwitchesTabs_data();
    void selectionSwitchesTabs();
    void eachCardOwnsItsSelection();
    void tabBodiesAreBuiltAfresh();
    void colorFieldOutlivesItsTab();
    void transformKnobs_data();
    void transformKnobs();
    void linking_data();
    void linking();
    void positionHasNoLink();
    void warningIcon_data();
    void warningIcon();
    void warningIconAsksTheDevice();
};

// The path segment and the send number are separate inputs: the segment says where the card is
// placed, the number goes to Shape's constructor. The output page is built with number 2 and so
// gets the three-tab list.
void TestShapeCard::tabs_data()
{
    QTest::addColumn<QString>("segment");
    QTest::addColumn<int>("send");
    QTest::addColumn<QStringList>("labels");
    const QStringList plain{"Transform", "Text", "Sprites"};
    QTest::newRow("send 1") << "send/1" << 1 << QStringList{"Transform", "Warp", "Text", "Sprites", "Color Field"};
    QTest::newRow("send 2") << "send/2" << 2 << plain;
    QTest::newRow("send 3") << "send/3" << 3 << plain;
    QTest::newRow("Return page output") << "output" << 2 << plain;
}

// Every tab of the list can be shown, and only the shown one has a body;
// the canvas mode follows the tab.
void TestShapeCard::tabs()
{
    QFETCH(QString, segment);
    QFETCH(int, send);
    QFETCH(QStringList, labels);

    SendDevice device;
    auto* card = device.place(new Shape(send), {segment});
    QCOMPARE(card->tabLabels(), labels);
    QCOMPARE(card->selectedTab(), 0);
    QCOMPARE(card->canvasMode(), QStringLiteral("transform"));
    const QStringList modes{"transform", "transform", "text", "sprites", "colorField"};
    for (int i = 0; i < labels.size(); ++i) {
        card->selectTab(i);
        QCOMPARE(card->selectedLabel(), labels[i]);
        // Counts the direct children of the body's parent, hidden ones included. A previous body
        // that was merely hidden, or still waiting for deletion, would make this 2.
        QCOMPARE(card->tabBody()->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
                 1);
        QCOMPARE(card->canvas()->mode(), Shape::canvasModeOf(labels[i]));
    }
    QCOMPARE(Shape::canvasModeFor(QStringLiteral("Warp")), QStringLiteral("transform"));
    QCOMPARE(Shape::canvasModeFor(QStringLiteral("Color Field")), QStringLiteral("colorField"));
    // The Warp tab (and its rotation knob) exists on send 1 only.
    card->selectTab(1);
    // Index 1 is Warp in the five-tab list but Text in the three-tab one, so the same call yields
    // one icon on send 1 and none elsewhere.
    QCOMPARE(card->findChildren<RotationWarningIcon*>().size(), send == 1 && segment != "output" ? 1 : 0);
}

// Steps and tabs run in parallel: tabs[i] is the label expected after steps[i]. A row therefore
// needs as many tabs as steps.
void TestShapeCard::selectionSwitchesTabs_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("tabs");  // the tab shown after each step
    // Expected number of tabChanged signals over the whole row. It tells a real switch from a
    // repeated one: selecting text 3 twice shows Text both times but counts 1.
    QTest::addColumn<int>("switches");

    QTest::newRow("text region 3 brings Text forward")
        << 2 << QList<Step>{{ShapeSel::text, 3}} << QStringList{"Text"} << 1;
    QTest::newRow("the same region again does nothing")
        << 2 << QList<Step>{{ShapeSel::text, 3}, {ShapeSel::text, 3}} << QStringList{"Text", "Text"} << 1;
    QTest::newRow("none leaves the tab")
        << 2 << QList<Step>{{ShapeSel::text, 3}, {ShapeSel::none, 3}} << QStringList{"Text", "Text"} << 1;
    QTest::newRow("a sprite brings Sprites forward on send 1")
        << 1 << QList<Step>{{ShapeSel::sprite, 2}} << QStringList{"Sprites"} << 1;
    // The region stays 2 while the kind changes from text to sprite, which is enough for a second
    // switch.
    QTest::newRow("text then sprite of the same region")
        << 3 << QList<Step>{{ShapeSel::text, 2}, {ShapeSel::sprite, 2}} << QStringList{"Text", "Sprites"} << 2;
}

void TestShapeCard::selectionSwitchesTabs()
{
    QFETCH(int, send);
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, tabs);
    QFETCH(int, switches);

    SendDevice device;
    auto* card = device.place(new Shape(send), {QStringLiteral("send/%1").arg(send)});
    // Created after the card has been placed, so only switches caused by the steps are counted,
    // not anything emitted during construction.
    QSignalSpy changed(card, &Shape::tabChanged);
    for (int i = 0; i < steps.size(); ++i) {
        card->selection()->select(steps[i].first, steps[i].second);
        // Checked straight after select() without running the event loop, so the tab has to follow
        // the selection synchronously.
        QCOMPARE(card->selectedLabel(), tabs[i]);
    }
    QCOMPARE(changed.size(), switches);
    // Choosing a tab never changes the selection.
    const ShapeSel before = card->selection()->sel();
    // Every row ends on Text or Sprites, so going to index 0 is a real tab change and the
    // unchanged selection below means something.
    card->selectTab(0);
    QCOMPARE(card->selection()->sel(), before);
}

// Two cards, two selections: what lies below each card finds its own, and
// the program's root offers none.
void TestShapeCard::eachCardOwnsItsSelection()
{
    SendDevice device;
    auto* first = device.place(new Shape(1), {QStringLiteral("send/1")});
    auto* second = device.place(new Shape(2), {QStringLiteral("send/2")});
    QVERIFY(first->selection() != second->selection());
    QCOMPARE(SharedObjects::find<ShapeSelection>(first->canvas()), first->selection());
    QCOMPARE(SharedObjects::find<ShapeSelection>(second->tabBody()), second->selection());
    // The network is provided outside the card. Finding it from the canvas shows that the card's
    // own shared selection doesn't block the lookup of objects from further out.
    QCOMPARE(SharedObjects::find<Network>(second->canvas()), &device.network);
    QCOMPARE(SharedObjects::find<ShapeSelection>(&device.root), nullptr);

    // Both cards start on Transform. If they shared one selection, the first would jump to Text as
    // well.
    second->selection()->select(ShapeSel::text, 1);
    QCOMPARE(first->selectedLabel(), QStringLiteral("Transform"));
    QCOMPARE(second->selectedLabel(), QStringLiteral("Text"));
}

// Leaving a tab drops its controls; coming back binds them afresh with the
// registry's values, and the scale pair is linked again with nothing moved.
void TestShapeCard::tabBodiesAreBuiltAfresh()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new Shape(2), {QStringLiteral("send/2")});
    LinkableKnobPair* scale = pairIn(card, QStringLiteral("Scale"));
    QVERIFY(scale);
    // Unlinked on purpose: a new pair starts linked, so finding it linked after the round trip
    // proves that it was rebuilt and not kept.
    scale->toggleLink();
    QVERIFY(!scale->isLinked());

    card->selectTab(1);
    // The old pair is gone from here on and its pointer must not be used again; it is looked up
    // anew after the return to the first tab.
    QCOMPARE(card->findChildren<LinkableKnobPair*>().size(), 0);
    // Arrives while no scale knob exists, so the 2.5 can reach the rebuilt knob only through the
    // value the registry has kept.
    OscRegistry::instance().dispatch(QStringLiteral("/send/2/shape/scale/x"), {2.5});
    card->selectTab(0);
    scale = pairIn(card, QStringLiteral("Scale"));
    QVERIFY(scale);
    QVERIFY(scale->isLinked());
    // Taking over the registry's value doesn't count as a move, so this pair has no source to copy
    // from yet.
    QVERIFY(!scale->lastMovedKey());
    QCOMPARE(scale->xKnob()->boundAddress(), QStringLiteral("/send/2/shape/scale/x"));
    QCOMPARE(scale->xKnob()->value(), 2.5);
    // Y keeps 1.0 next to an X of 2.5: being linked passes on turns of a knob, not values picked
    // up while binding.
    QCOMPARE(scale->yKnob()->value(), 1.0);
}

// The field's points live with the canvas, not with the tab's body: they
// survive a trip to another tab, whose canvas mode hides them.
void TestShapeCard::colorFieldOutlivesItsTab()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new Shape(1), {QStringLiteral("send/1")});
    // isVisible() is true only when all ancestors are shown too, so the header and inspector
    // checks below need the root on screen.
    device.root.show();
    const int fieldTab = int(card->tabLabels().indexOf(QStringLiteral("Color Field")));
    card->selectTab(fieldTab);
    QVERIFY(qobject_cast<ColorFieldPanel*>(card->tabBody()));
    ShapeCanvas* canvas = card->canvas();
    ColorFieldState* field = canvas->colorFieldState();
    QVERIFY(field && field->isBound());
    QVERIFY(canvas->colorFieldHeader()->isVisible());
    const QSizeF frame(320, 180);
    for (const QPointF& at : {QPointF(40, 40), QPointF(200, 100)}) {
        // Drives the field state directly instead of through mouse events. Each start() on an
        // empty spot adds a point and selects it, and endDrag() closes that gesture before the
        // next one; two rounds leave two points with index 1 selected.
        field->start(at, frame);
        field->endDrag();
    }
    QVERIFY(canvas->colorFieldInspector()->isVisible());

    card->selectTab(0);
    QCOMPARE(canvas->mode(), ShapeCanvasMode::transform);
    QVERIFY(!canvas->colorFieldHeader()->isVisible());
    QVERIFY(!canvas->colorFieldInspector()->isVisible());
    QVERIFY(!card->findChild<ColorFieldPanel*>());
    card->selectTab(fieldTab);
    QCOMPARE(canvas->mode(), ShapeCanvasMode::colorField);
    // The same object, not an equal copy: the canvas keeps its state across the mode change,
    // whereas the panel was destroyed with its tab.
    QCOMPARE(canvas->colorFieldState(), field);
    QCOMPARE(field->model().points().size(), size_t(2));
    QCOMPARE(field->model().selected(), std::optional<int>(1));
    QVERIFY(canvas->colorFieldInspector()->isVisible());
    QVERIFY(canvas->colorFieldHeader()->clearButton()->isVisible());
}

// The max, initial and format columns check the knob's setup; "to" is where the drag aims and
// "sent" is what must remain after snapping. The two differ where a snap point is near, as with
// 2.07 ending at 2, and agree where none is, as with 0.6.
void TestShapeCard::transformKnobs_data()
{
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("initial");
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("sent");

    QTest::newRow("crop left 0.26 snaps to 0.25")
        << "send/2" << "shape/crop/left" << 0.95 << 0.0 << "%.3f" << 0.258 << 0.25;
    QTest::newRow("crop bottom 0.6 on the output")
        << "output" << "shape/crop/bottom" << 0.95 << 0.0 << "%.3f" << 0.6 << 0.6;
    // The knob starts on 0.5 itself, so this row checks that a drag can leave that value and isn't
    // pulled back to it.
    QTest::newRow("position y from 0.5 to 0.3 lets go of 0.5")
        << "send/3" << "shape/pos/y" << 1.0 << 0.5 << "%.3f" << 0.3 << 0.3;
    QTest::newRow("scale x 2.07 snaps to 2")
        << "output" << "shape/scale/x" << 4.0 << 1.0 << "%.3f" << 2.07 << 2.0;
    QTest::newRow("rotation 95 snaps to 90 on send 1")
        << "send/1" << "shape/rotation" << 360.0 << 180.0 << "%.1f" << 95.0 << 90.0;
}

// The card's knobs send float32 below the page's path.
void TestShapeCard::transformKnobs()
{
    QFETCH(QString, segment);
    QFETCH(QString, key);
    QFETCH(double, max);
    QFETCH(double, initial);
    QFETCH(QString, format);
    QFETCH(double, to);
    QFETCH(double, sent);

    SendDevice device;
    QVERIFY(device.connect());
    // Only the send/1 row needs the number 1, because the rotation knob exists there alone. The
    // other rows share number 2, even on send/3, since the expected address is built from the
    // segment.
    auto* card = device.place(new Shape(segment == "send/1" ? 1 : 2), {segment});
    // A tab's controls exist only while it is shown, so the rotation knob can't be found until the
    // second tab has been selected.
    if (key == QLatin1String("shape/rotation"))
        card->selectTab(1);
    const QString address = QLatin1Char('/') + segment + QLatin1Char('/') + key;
    OscRotaryKnob* knob = controlOn<OscRotaryKnob>(card, address);
    QVERIFY(knob);
    QCOMPARE(knob->value(), initial);
    QCOMPARE(knob->config().knob.format, format);
    QCOMPARE(knob->config().knob.max, max);

    // The lower end is 0 for every row. travelFor is given the range, the start and the target, so
    // the start must match the value verified above or the drag would end elsewhere.
    KnobHand{knob->knob()}.drag({travelFor(0, max, initial, to)});
    QCOMPARE(knob->value(), sent);
    // The knob's own value is already final, but the datagram reaches the simulator later, hence
    // the polling here.
    QTRY_VERIFY(!device.sentOn(address).isEmpty());
    QCOMPARE(device.sentOn(address).last().typeTags, QStringLiteral("f"));
    // The last message is the one compared because a drag may send values on its way. Sending is
    // float32, so 0.6 is expected as its rounded form.
    QCOMPARE(device.sentOn(address).last().args.first().toDouble(), f32(sent));
}

void TestShapeCard::linking_data()
{
    // Each step: "x=<v>" or "y=<v>" turns a knob, "link" taps the chain.
    QTest::addColumn<QStringList>("steps");
    // Final positions of both knobs. The two lists that follow hold everything sent per address,
    // in order, so a surplus message fails the row even when the positions are right.
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QList<double>>("sentX");
    QTest::addColumn<QList<double>>("sentY");

    QTest::newRow("linked X to 2 moves Y and sends both")
        << QStringList{"x=2"} << 2.0 << 2.0 << QList<double>{2} << QList<double>{2};
    // While linked, 2 goes out on both addresses. After unlinking, 3 goes out on X only; linking
    // again copies it to Y, which sends its own 3. X isn't sent a second time, giving 2, 3 on each
    // side.
    QTest::newRow("unlinked X to 3 leaves Y; linking copies X")
        << QStringList{"x=2", "link", "x=3", "link"} << 3.0 << 3.0 << QList<double>{2, 3} << QList<double>{2, 3};
    // X sends 3 and Y sends 0.5 independently. Y moved last, so linking copies 0.5 to X: X has
    // sent 3 and 0.5, Y just 0.5.
    QTest::newRow("unlinked Y moved last is the source")
        << QStringList{"link", "x=3", "y=0.5", "link"} << 0.5 << 0.5 << QList<double>{3, 0.5}
        << QList<double>{0.5};
    QTest::newRow("linking before any move copies nothing")
        << QStringList{"link", "link"} << 1.0 << 1.0 << QList<double>{} << QList<double>{};
}

// The last-moved knob is the source when the pair is linked again.
void TestShapeCard::linking()
{
    QFETCH(QStringList, steps);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QList<double>, sentX);
    QFETCH(QList<double>, sentY);

    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new Shape(2), {QStringLiteral("send/2")});
    LinkableKnobPair* scale = pairIn(card, QStringLiteral("Scale"));
    QVERIFY(scale);
    QVERIFY(scale->isLinked());
    QVERIFY(scale->linkToggle());
    // Gives the pair a definite size before the taps, which aim at the centre of the toggle's
    // rectangle.
    scale->resize(400, scale->sizeHint().height());
    for (const QString& step : steps) {
        if (step == QLatin1String("link")) {
            test::tap(scale->linkToggle(), QPointF(scale->linkToggle()->rect().center()));
            continue;
        }
        OscRotaryKnob* knob = step.startsWith('x') ? scale->xKnob() : scale->yKnob();
        const double to = step.mid(2).toDouble();
        // Each drag starts from the knob's present value, which an earlier step or the link may
        // have changed: "x=3" after "x=2" travels from 2 to 3 on the 0 to 4 range.
        KnobHand{knob->knob()}.drag({travelFor(0, 4, knob->value(), to)});
    }
    QCOMPARE(scale->xKnob()->value(), x);
    QCOMPARE(scale->yKnob()->value(), y);
    const QString xAddress = QStringLiteral("/send/2/shape/scale/x");
    const QString yAddress = QStringLiteral("/send/2/shape/scale/y");
    // Waits for the total over both addresses, since their messages may come in any mix; the split
    // is compared further down. A row expecting nothing passes at once, so for it the round trip
    // below is what shows that nothing was sent.
    QTRY_COMPARE(sentValues(device, xAddress).size() + sentValues(device, yAddress).size(),
                 sentX.size() + sentY.size());
    // And nothing after them.
    QVERIFY(test::roundTrip(device.sim, device.network));
    // The rows state plain doubles; both lists are narrowed to float32 before the comparison with
    // what arrived.
    QList<double> wantX, wantY;
    for (double v : sentX)
        wantX << f32(v);
    for (double v : sentY)
        wantY << f32(v);
    QCOMPARE(sentValues(device, xAddress), wantX);
    QCOMPARE(sentValues(device, yAddress), wantY);
}

// The position knobs never follow each other, and have no chain to tap.
void TestShapeCard::positionHasNoLink()
{
    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new Shape(3), {QStringLiteral("send/3")});
    LinkableKnobPair* position = pairIn(card, QStringLiteral("Position"));
    QVERIFY(position);
    QVERIFY(!position->isLinked());
    // The pair offers no toggle at all here, so code that works on any pair has to allow for null.
    QCOMPARE(position->linkToggle(), nullptr);
    KnobHand{position->xKnob()->knob()}.drag({travelFor(0, 1, 0.5, 0.8)});
    QCOMPARE(position->xKnob()->value(), 0.8);
    // The same kind of drag on the linked scale pair would have moved Y to 0.8 too.
    QCOMPARE(position->yKnob()->value(), 0.5);
}

// The icon needs two facts at once: send 3 reads input 1, 2 or 3, and that very input is
// connected. The rows vary one fact at a time, along with the argument types in which the device
// may state it.
void TestShapeCard::warningIcon_data()
{
    QTest::addColumn<QVariantList>("input");  // of "/send/3/input"; empty: never sent
    QTest::addColumn<QVariantList>("connected");  // of that input's "/input/<i>/connected"
    QTest::addColumn<int>("which");  // the input whose connection is told
    QTest::addColumn<bool>("shows");

    QTest::newRow("input 2 connected shows") << QVariantList{2} << QVariantList{true} << 2 << true;
    QTest::newRow("input 2 not connected") << QVariantList{2} << QVariantList{false} << 2 << false;
    QTest::newRow("input 1 \"T\" shows") << QVariantList{1} << QVariantList{"T"} << 1 << true;
    QTest::newRow("input 1 \"1\" shows") << QVariantList{1} << QVariantList{"1"} << 1 << true;
    QTest::newRow("input 1 as 1 shows") << QVariantList{1} << QVariantList{1} << 1 << true;
    // Text isn't true merely by being non-empty: "T" and "1" count, "yes" doesn't.
    QTest::newRow("input 1 \"yes\" does not") << QVariantList{1} << QVariantList{"yes"} << 1 << false;
    QTest::newRow("input 1 as 0 does not") << QVariantList{1} << QVariantList{0} << 1 << false;
    // An empty list here still pushes a message, one without arguments, which must read as not
    // connected. An empty list in the input column means that no message is pushed.
    QTest::newRow("input 1 empty does not") << QVariantList{1} << QVariantList{} << 1 << false;
    // The fraction is dropped, not rounded: 3.7 gives input 3, which may show, whereas rounding
    // would give 4, which never does.
    QTest::newRow("input 3.7 reads as 3") << QVariantList{3.7} << QVariantList{true} << 3 << true;
    QTest::newRow("input \"2\" reads as 2") << QVariantList{"2"} << QVariantList{true} << 2 << true;
    QTest::newRow("input 4 never shows") << QVariantList{4} << QVariantList{true} << 4 << false;
    QTest::newRow("the return never shows") << QVariantList{5} << QVariantList{true} << 5 << false;
    QTest::newRow("input 2 connected, send 3 unknown") << QVariantList{} << QVariantList{true} << 2 << false;
}

// The Rotation panel's warning follows the registry, from the device.
void TestShapeCard::warningIcon()
{
    QFETCH(QVariantList, input);
    QFETCH(QVariantList, connected);
    QFETCH(int, which);
    QFETCH(bool, shows);

    SendDevice device;
    QVERIFY(device.connect());
    auto* card = device.place(new Shape(1), {QStringLiteral("send/1")});
    card->selectTab(1);
    auto* icon = card->findChild<RotationWarningIcon*>();
    QVERIFY(icon);
    QVERIFY(!icon->shouldShow());
    // While hidden the icon asks for no room, so it leaves no gap in the layout; once shown it
    // asks for 16 by 16.
    QCOMPARE(icon->sizeHint(), QSize(0, 0));
    if (!input.isEmpty())
        device.sim.push(QStringLiteral("/send/3/input"), input);
    device.sim.push(QStringLiteral("/input/%1/connected").arg(which), connected);
    // Both pushes have been dispatched once this returns. Rows that expect no icon depend on it,
    // as they would otherwise pass before the messages had arrived.
    QVERIFY(fence(device));
    QCOMPARE(icon->shouldShow(), shows);
    QCOMPARE(icon->sizeHint(), shows ? QSize(16, 16) : QSize(0, 0));

    // A fresh icon starts from the cached values.
    card->selectTab(0);
    // The first icon was destroyed with its tab, so the pointer has to be fetched again. Nothing
    // is pushed in between, which leaves the registry as the new icon's source.
    card->selectTab(1);
    icon = card->findChild<RotationWarningIcon*>();
    QVERIFY(icon);
    QCOMPARE(icon->shouldShow(), shows);
}

// Shown on a connected link, the icon asks for send 3's input and the
// inputs' connections once, and the device's answers show it.
void TestShapeCard::warningIconAsksTheDevice()
{
    SendDevice device;
    // The simulator must hold its answers before the link comes up and the icon starts asking.
    // Only input 2 gets a value; the other two inputs are asked about all the same.
    device.sim.setValue(QStringLiteral("/send/3/input"), {2});
    device.sim.setValue(QStringLiteral("/input/2/connected"), {true});
    QVERIFY(device.connect());
    auto* card = device.place(new Shape(1), {QStringLiteral("send/1")});
    card->selectTab(1);
    auto* icon = card->findChild<RotationWarningIcon*>();
    QVERIFY(icon);
    device.root.resize(1200, 900);
    device.root.show();
    // The questions depend on the icon being shown, so the window has to be on screen before any
    // answer can be expected.
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    QTRY_VERIFY(icon->shouldShow());
    // Inputs 1 to 3 are the ones that can raise the warning, so input 4 isn't in the list.
    const QStringList asked{"/send/3/input", "/input/1/connected", "/input/2/connected", "/input/3/connected"};
    for (const QString& a : asked) {
        // Exactly one question per address: repeats on showing the icon or on receiving an answer
        // would raise the count.
        QCOMPARE(device.sentOn(a).size(), 1);
        QCOMPARE(device.sentOn(a).first().typeTags, QString());
    }
    QCOMPARE(icon->toolTip(), QString());
    QCOMPARE(RotationWarningIcon::kTooltip, QStringLiteral("Adjusting rotation will disable Send 3."));
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestShapeCard)
#include "tst_shape_card.moc"

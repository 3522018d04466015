// The selection a Shape card's canvas, text card and sprite panel share:
// when it notifies, and where it is found.
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/shared_objects.h"
#include "app/send/shape/shape_selection.h"
#include "app/shell/app_root.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;

namespace {

using Step = std::pair<ShapeSel, int>;

} // namespace

// The tables below have columns of these two types, and QTest::addColumn and QFETCH pass column
// values through Qt's meta-type system, so both are declared to it here.
Q_DECLARE_METATYPE(ShapeSel)
Q_DECLARE_METATYPE(std::optional<int>)

class TestShapeSelection : public QObject {
    Q_OBJECT
private slots:
    void freshSelection();
    // Qt Test pairs a slot ending in _data with the slot of the same name: the first fills a
    // table, then the second runs once for each row with a new ShapeSelection.
    void select_data();
    void select();
    void panelClaims_data();
    void panelClaims();
    void occupancy_data();
    void occupancy();
    void foundFromBelowTheCard();
};

// The start state is none at index 1, not index 0, because regions count from 1. The rows that
// select none on a fresh selection depend on exactly this pair.
void TestShapeSelection::freshSelection()
{
    ShapeSelection s;
    QCOMPARE(s.sel(), ShapeSel::none);
    QCOMPARE(s.index(), 1);
    QCOMPARE(s.textOccupied(), (ShapeSelection::Occupancy{false, false, false, false}));
    QCOMPARE(s.spriteOccupied(), (ShapeSelection::Occupancy{false, false, false, false}));
}

void TestShapeSelection::select_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<int>("notifications");
    QTest::addColumn<ShapeSel>("sel");
    QTest::addColumn<int>("index");

    // Kind and region count as one value. Repeating text 3 leaves the pair as it was, so the
    // second call is silent, while a change in either half alone notifies again, as the next two
    // rows show.
    QTest::newRow("text 3 twice notifies once") << QList<Step>{{ShapeSel::text, 3}, {ShapeSel::text, 3}} << 1
                                                << ShapeSel::text << 3;
    QTest::newRow("sprite 3 after text 3 notifies") << QList<Step>{{ShapeSel::text, 3}, {ShapeSel::sprite, 3}} << 2
                                                    << ShapeSel::sprite << 3;
    QTest::newRow("text 2 after text 3 notifies") << QList<Step>{{ShapeSel::text, 3}, {ShapeSel::text, 2}} << 2
                                                  << ShapeSel::text << 2;
    // The pair equals the start state, so nothing is emitted. With none 2 the kind still stays
    // none, but the index goes from 1 to 2, and that alone is a change.
    QTest::newRow("none 1 on a fresh selection is no change") << QList<Step>{{ShapeSel::none, 1}} << 0
                                                              << ShapeSel::none << 1;
    QTest::newRow("none 2 on a fresh selection notifies") << QList<Step>{{ShapeSel::none, 2}} << 1 << ShapeSel::none
                                                          << 2;
}

void TestShapeSelection::select()
{
    QFETCH(QList<Step>, steps);
    QFETCH(int, notifications);
    QFETCH(ShapeSel, sel);
    QFETCH(int, index);

    ShapeSelection s;
    // The spy is attached before the first step, so its count covers the whole script, including a
    // first step that repeats the start state.
    QSignalSpy changed(&s, &ShapeSelection::changed);
    for (const auto& [kind, region] : steps)
        s.select(kind, region);
    QCOMPARE(changed.size(), notifications);
    QCOMPARE(s.sel(), sel);
    QCOMPARE(s.index(), index);
}

void TestShapeSelection::panelClaims_data()
{
    // The selection starts at `start`; a panel of kind `panel` shows
    // `region`.
    QTest::addColumn<Step>("start");
    QTest::addColumn<Step>("panel");
    // What regionToFollow returns before the claim, and then what claim itself returns. Both hold
    // a region only when the selection already has the panel's kind at a different region.
    QTest::addColumn<std::optional<int>>("follow");
    QTest::addColumn<std::optional<int>>("claimed");
    QTest::addColumn<Step>("after");

    QTest::newRow("nothing selected: the panel's region becomes it")
        << Step{ShapeSel::none, 1} << Step{ShapeSel::text, 2} << std::optional<int>() << std::optional<int>()
        << Step{ShapeSel::text, 2};
    // Sprite 4 is selected and a text panel shows 2. The claim moves the selection to text 2 and
    // returns nothing, since the panel already shows the right region. This gives one
    // notification.
    QTest::newRow("the other kind: taken over at the panel's region")
        << Step{ShapeSel::sprite, 4} << Step{ShapeSel::text, 2} << std::optional<int>() << std::optional<int>()
        << Step{ShapeSel::text, 2};
    // Here the panel gives way: it shows sprite 1, gets 4 back as the region to go to, and the
    // selection stays at sprite 4 without notifying.
    QTest::newRow("its kind elsewhere: the panel follows")
        << Step{ShapeSel::sprite, 4} << Step{ShapeSel::sprite, 1} << std::optional<int>(4) << std::optional<int>(4)
        << Step{ShapeSel::sprite, 4};
    QTest::newRow("its kind at its region: nothing to do")
        << Step{ShapeSel::text, 3} << Step{ShapeSel::text, 3} << std::optional<int>() << std::optional<int>()
        << Step{ShapeSel::text, 3};
}

void TestShapeSelection::panelClaims()
{
    QFETCH(Step, start);
    QFETCH(Step, panel);
    QFETCH(std::optional<int>, follow);
    QFETCH(std::optional<int>, claimed);
    QFETCH(Step, after);
    ShapeSelection s;
    // Selecting the start pair comes before the spy, so that only the calls made by the panel are
    // counted.
    s.select(start.first, start.second);
    QSignalSpy spy(&s, &ShapeSelection::changed);
    // The question is asked before the claim because the claim may move the selection and so
    // change the answer. Asking must leave the selection silent.
    QCOMPARE(s.regionToFollow(panel.first, panel.second), follow);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(s.claim(panel.first, panel.second), claimed);
    QCOMPARE(Step(s.sel(), s.index()), after);
    // A claim notifies once if it moved the selection and not at all otherwise, so the expected
    // count follows from comparing the pairs before and after.
    QCOMPARE(spy.count(), after == start ? 0 : 1);
}

void TestShapeSelection::occupancy_data()
{
    QTest::addColumn<bool>("sprite");
    QTest::addColumn<QList<int>>("regions");     // set occupied, in turn
    QTest::addColumn<QList<int>>("freed");       // then set free, in turn
    QTest::addColumn<int>("notifications");
    QTest::addColumn<QList<bool>>("occupied");   // regions 1 to 4 at the end

    QTest::newRow("text 2 and 4") << false << QList<int>{2, 4} << QList<int>{} << 2
                                  << QList<bool>{false, true, false, true};
    QTest::newRow("text 2 twice notifies once") << false << QList<int>{2, 2} << QList<int>{} << 1
                                                << QList<bool>{false, true, false, false};
    // Setting the flag and clearing it are two changes, hence two notifications, although the
    // flags end as they began.
    QTest::newRow("sprite 3 set and freed") << true << QList<int>{3} << QList<int>{3} << 2
                                            << QList<bool>{false, false, false, false};
    QTest::newRow("freeing a free region is no change") << true << QList<int>{} << QList<int>{1} << 0
                                                        << QList<bool>{false, false, false, false};
    // 0 and 5 are the nearest values outside regions 1 to 4. The setter refuses them by returning
    // false, and no flag or notification results.
    QTest::newRow("regions 0 and 5 change nothing") << false << QList<int>{0, 5} << QList<int>{} << 0
                                                    << QList<bool>{false, false, false, false};
}

// The canvas's writes notify once for every flag that changes; the other
// kind's flags stay as they are.
void TestShapeSelection::occupancy()
{
    QFETCH(bool, sprite);
    QFETCH(QList<int>, regions);
    QFETCH(QList<int>, freed);
    QFETCH(int, notifications);
    QFETCH(QList<bool>, occupied);

    ShapeSelection s;
    QSignalSpy changed(&s, &ShapeSelection::changed);
    auto write = [&](int region, bool on) {
        // The setter's result tells whether the region exists, not whether its flag changed:
        // writing text 2 twice returns true both times but notifies once.
        const bool inRange = region >= 1 && region <= 4;
        QCOMPARE(sprite ? s.setSpriteOccupied(region, on) : s.setTextOccupied(region, on), inRange);
    };
    for (int r : regions)
        write(r, true);
    for (int r : freed)
        write(r, false);
    QCOMPARE(changed.size(), notifications);
    // Entry 0 of an Occupancy belongs to region 1, so the row's list reads as regions 1 to 4 from
    // left to right.
    const ShapeSelection::Occupancy& mine = sprite ? s.spriteOccupied() : s.textOccupied();
    const ShapeSelection::Occupancy& other = sprite ? s.textOccupied() : s.spriteOccupied();
    QCOMPARE(QList<bool>(mine.begin(), mine.end()), occupied);
    QCOMPARE(other, (ShapeSelection::Occupancy{false, false, false, false}));
}

// Each card hands its own selection to its subtree; what the card does not
// provide still comes from the program's root, and the root has no
// selection of its own.
void TestShapeSelection::foundFromBelowTheCard()
{
    // Declared before the root, which is given its address, so that it is destroyed after the
    // root.
    Network network;
    AppRoot root(&network);
    QList<ShapeSelection*> selections;
    QList<QWidget*> canvases;
    for (const char* segment : {"send/1", "send/2"}) {
        auto* page = new OscPathSegment(QString::fromLatin1(segment), nullptr, &root);
        auto* card = new QWidget(page);
        auto* selection = new ShapeSelection(card);
        (new SharedObjects(card))->provide<ShapeSelection>(selection);
        selections << selection;
        // The canvas sits two levels below the card with a plain widget between them, so the
        // lookup has to climb past a parent that provides nothing.
        canvases << new QWidget(new QWidget(card));
    }

    QCOMPARE(SharedObjects::find<ShapeSelection>(canvases[0]), selections[0]);
    QCOMPARE(SharedObjects::find<ShapeSelection>(canvases[1]), selections[1]);
    // The card has a SharedObjects of its own but no Network in it. The search must go on above
    // the card instead of stopping at the first SharedObjects it meets.
    QCOMPARE(SharedObjects::find<Network>(canvases[1]), &network);
    // Watching the second card while the first one's selection changes shows that the two share no
    // state.
    QSignalSpy other(selections[1], &ShapeSelection::changed);
    SharedObjects::find<ShapeSelection>(canvases[0])->select(ShapeSel::text, 2);
    QCOMPARE(selections[0]->sel(), ShapeSel::text);
    QCOMPARE(other.size(), 0);

    // Both cards below the root provide a selection, yet the root finds none: the lookup goes up
    // through parents and never down into children.
    QCOMPARE(SharedObjects::find<ShapeSelection>(&root), nullptr);
    // A widget without a parent has nothing to climb, and the lookup returns null.
    QWidget loose;
    QCOMPARE(SharedObjects::find<ShapeSelection>(&loose), nullptr);
}

QTEST_MAIN(TestShapeSelection)
#include "tst_shape_selection.moc"

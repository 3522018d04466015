/*
 * Tests the popup menu on two levels: the placement arithmetic alone, fed with rows of numbers,
 * and a real menu opened over a button in a shown window and driven by synthetic clicks, keys and
 * wheel turns. The drawn tests take the menu's own placement as the expected value, so the table
 * of numbers is what pins the geometry. A closed menu is deleted a little later by the event loop,
 * so tests that follow it to its end hold a QPointer and wait for null. The dropdown test goes the
 * whole way from button click to reported value.
 */
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/text/text_elision.h"

#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace velto;

namespace {

// Clicks the deepest widget under `pos` (in the menu layer's coordinates),
// as a real click would reach it.
void clickAt(NeumorphicMenu* menu, QPoint pos)
{
    // childAt gives null where no child lies under the point, and then the layer itself takes the
    // click. mouseClick wants the target's own coordinates, hence the mapping.
    QWidget* target = menu->childAt(pos);
    if (!target)
        target = menu;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(menu, pos));
}

// An index outside 0 to n - 1, such as -1, leaves no item marked.
QList<MenuItem> itemsWithCurrent(int n, int current)
{
    QList<MenuItem> items;
    for (int i = 0; i < n; ++i)
        items.append(MenuItem{QStringLiteral("Item %1").arg(i), i == current});
    return items;
}

// A window of the given height with a 160 x 32 button at (left, top).
struct Window {
    // Must stay declared before `button`, whose initializer makes it a child of this window. The
    // window then deletes the button with itself.
    QWidget window;
    QWidget* button;

    Window(int height, QPoint at)
        : button(new QWidget(&window))
    {
        window.resize(400, height);
        button->setGeometry(QRect(at, QSize(160, 32)));
        window.show();
    }
};

} // namespace

class MenuTest : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void drawnMenuFollowsPlacement_data();
    void drawnMenuFollowsPlacement();
    void tapOnRowClosesThenReports();
    void tapOutsideOrEscapeCloses();
    void wheelScrollsWithinList();
    void windowResizeKeepsMenuInside();
    void dropdownOpensWithCurrentMarked();
    void menuIsAsWideAsItsWidestItem_data();
    void menuIsAsWideAsItsWidestItem();
};

void MenuTest::placement_data()
{
    // The column types must match the streamed values and the QFETCH types, hence 400.0 and not
    // 400 in the double columns.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("buttonTop");  // a 32 px high button
    QTest::addColumn<double>("windowHeight");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("offset");

    // The selected row's centre (top + 4 + 36k + 18) is level with the button's (buttonTop + 16).
    QTest::newRow("3 items, second selected") << 3 << 1 << 400.0 << 800.0 << 358.0 << 116.0 << 0.0;
    QTest::newRow("8 items fit in 296") << 8 << 0 << 400.0 << 800.0 << 394.0 << 296.0 << 0.0;
    QTest::newRow("9 items capped at 300") << 9 << 0 << 400.0 << 800.0 << 394.0 << 300.0 << 0.0;
    // Scrolled so that row 10's centre, 4 + 360 + 18 - 232, is the middle of 300.
    QTest::newRow("20 items, row 10 centred") << 20 << 10 << 400.0 << 800.0 << 34.0 << 300.0 << 232.0;
    // Level with the button the top would be 416 - 706 = -290, so it stops at the margin of 8.
    // Centring row 19 would need an offset of 706 - 150 = 556, held to the end of the list at 728
    // - 300 = 428.
    QTest::newRow("20 items, last row at the end") << 20 << 19 << 400.0 << 800.0 << 8.0 << 300.0 << 428.0;
    // Index -1 fits the same sum: its centre would be 4 - 36 + 18 = -14, so the top is 416 + 14 =
    // 430.
    QTest::newRow("value not among the items") << 3 << -1 << 400.0 << 800.0 << 430.0 << 116.0 << 0.0;
    // The top would be 776 - 22 = 754, but the menu must end 8 above the bottom: 800 - 8 - 188 =
    // 604.
    QTest::newRow("button near the bottom opens upwards") << 5 << 0 << 760.0 << 800.0 << 604.0 << 188.0 << 0.0;
    QTest::newRow("button near the top stays 8 below") << 5 << 4 << 20.0 << 800.0 << 8.0 << 188.0 << 0.0;
    QTest::newRow("window too low: menu shortened") << 20 << 10 << 80.0 << 200.0 << 8.0 << 184.0 << 290.0;
    // The height stops at 0 where 10 - 16 would be negative; the offset is then row 0's centre,
    // 22, less half of nothing.
    QTest::newRow("window lower than its margins") << 3 << 0 << 0.0 << 10.0 << 8.0 << 0.0 << 22.0;
}

void MenuTest::placement()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(double, buttonTop);
    QFETCH(double, windowHeight);
    QFETCH(double, top);
    QFETCH(double, height);
    QFETCH(double, offset);
    const MenuPlacement m = MenuPlacement::compute(n, k, QRectF(100, buttonTop, 160, 32), windowHeight);
    QCOMPARE(m.contentHeight, n * 36.0 + 8);
    QCOMPARE(m.top, top);
    QCOMPARE(m.height, height);
    QCOMPARE(m.scrollOffset, offset);
}

void MenuTest::drawnMenuFollowsPlacement_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("buttonTop");
    QTest::newRow("5 rows, row 3 level with the button") << 5 << 3 << 400;
    QTest::newRow("30 rows, row 15 in the middle") << 30 << 15 << 400;
    QTest::newRow("6 rows near the bottom edge") << 6 << 0 << 760;
}

void MenuTest::drawnMenuFollowsPlacement()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(int, buttonTop);
    Window w(800, QPoint(30, buttonTop));
    NeumorphicMenu* menu = NeumorphicMenu::open(w.button, itemsWithCurrent(n, k), {});
    const MenuPlacement& m = menu->placement();
    QCOMPARE(menu->menuGeometry(), QRect(30, int(m.top), 160, int(m.height)));
    QCOMPARE(menu->scrollOffset(), int(m.scrollOffset));
    QVERIFY(w.window.rect().contains(menu->menuGeometry()));
    // The rows are drawn at the pitch the placement counts.
    const QRect row = menu->rowGeometry(k);
    QCOMPARE(row.height(), 36);
    // Needs a row k + 1, so k in the table must stay below n - 1.
    QCOMPARE(menu->rowGeometry(k + 1).top() - row.top(), 36);
    const double rowCentre = row.top() + row.height() / 2.0;
    // A scrolled list has the row in its middle as long as the offset is not held at either end;
    // here it is 562 - 150 = 412 of at most 788. A menu ending at 792 was pushed up by the margin,
    // so its row need not be level with the button.
    if (m.scrollOffset > 0)
        QCOMPARE(rowCentre, m.top + m.height / 2);
    else if (m.top > 8 && m.top + m.height < 792)
        QCOMPARE(rowCentre, buttonTop + 16.0);
    menu->dismiss();
}

void MenuTest::tapOnRowClosesThenReports()
{
    Window w(800, QPoint(30, 400));
    // Declared before open() so that the callback can refer to it; the QPointer turns null if the
    // menu is deleted first.
    QPointer<NeumorphicMenu> menu;
    QList<int> chosen;
    bool visibleWhenReported = true;
    menu = NeumorphicMenu::open(w.button, itemsWithCurrent(4, 1), [&](int index) {
        chosen << index;
        visibleWhenReported = menu && menu->isVisible();
    });
    clickAt(menu, menu->rowGeometry(2).center());
    QCOMPARE(chosen, QList<int>{2});
    QVERIFY(!visibleWhenReported);
    QTRY_VERIFY(menu.isNull());
}

void MenuTest::tapOutsideOrEscapeCloses()
{
    Window w(800, QPoint(30, 400));
    int reports = 0;
    int closed = 0;
    QPointer<NeumorphicMenu> menu = NeumorphicMenu::open(w.button, itemsWithCurrent(4, 1), [&](int) { ++reports; });
    connect(menu, &NeumorphicMenu::closed, this, [&closed] { ++closed; });
    // The menu's own padding is no outside.
    clickAt(menu, menu->menuGeometry().topLeft() + QPoint(80, 2));
    QVERIFY(menu->isVisible());
    clickAt(menu, QPoint(350, 50));
    QCOMPARE(closed, 1);
    QTRY_VERIFY(menu.isNull());

    menu = NeumorphicMenu::open(w.button, itemsWithCurrent(4, 1), [&](int) { ++reports; });
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(!menu->isVisible());
    QTRY_VERIFY(menu.isNull());
    // Counts for both menus: padding, an outside click and Escape must report nothing.
    QCOMPARE(reports, 0);
}

void MenuTest::wheelScrollsWithinList()
{
    Window w(800, QPoint(30, 400));
    NeumorphicMenu* menu = NeumorphicMenu::open(w.button, itemsWithCurrent(20, 0), {});
    QCOMPARE(menu->scrollOffset(), 0);
    const QPoint inside = menu->menuGeometry().center();
    QWidget* target = menu->childAt(inside);
    QVERIFY(target);
    auto wheel = [&](int dy) {
        // The list takes the wheel: find it above the row under the pointer.
        QWidget* list = target->parentWidget()->parentWidget();
        // With no pixel delta the angle delta decides, 120 being one notch. sendEvent delivers at
        // once, so the offset can be read straight after.
        QWheelEvent e(QPointF(list->mapFrom(menu, inside)), QPointF(), QPoint(0, 0), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
    };
    // Fifty notches run to the end of the range, 728 - 300 = 428, and fifty back must stop at 0.
    wheel(-120 * 50);
    QCOMPARE(menu->scrollOffset(), int(menu->placement().contentHeight - menu->placement().height));
    wheel(120 * 50);
    QCOMPARE(menu->scrollOffset(), 0);
    menu->dismiss();
}

void MenuTest::windowResizeKeepsMenuInside()
{
    Window w(800, QPoint(30, 700));
    NeumorphicMenu* menu = NeumorphicMenu::open(w.button, itemsWithCurrent(20, 5), {});
    QCOMPARE(menu->menuGeometry().height(), 300);
    // The button now lies below the window's edge; the open menu is placed anew with height 250 -
    // 16 = 234 and top 8.
    w.window.resize(400, 250);
    QCOMPARE(menu->geometry(), w.window.rect());
    QCOMPARE(menu->menuGeometry(), QRect(30, 8, 160, 234));
    menu->dismiss();
}

void MenuTest::dropdownOpensWithCurrentMarked()
{
    // An unbound dropdown whose value is not an item shows the value's own
    // text and opens with no row marked, placed as for index -1.
    QWidget window;
    window.resize(400, 800);
    QList<double> chosen;
    auto* dropdown = new NeumorphicDropdown<double>(
        {.label = "Rate", .items = {60.0, 50.0, 30.0}, .value = 29.97, .onChanged = [&chosen](const double& v) {
             chosen << v;
         }},
        &window);
    dropdown->move(20, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(dropdown->valueText(), QStringLiteral("29.97"));
    QCOMPARE(dropdown->selectedIndex(), -1);
    QWidget* button = dropdown->button();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    NeumorphicMenu* menu = dropdown->menu();
    QVERIFY(menu);
    // Measured from the real button, since the dropdown decides where it sits; index -1 then puts
    // the top 14 below its centre.
    const QRectF b(QPointF(button->mapTo(&window, QPoint(0, 0))), QSizeF(button->size()));
    QCOMPARE(menu->placement().top, b.center().y() + 14);
    clickAt(menu, menu->rowGeometry(1).center());
    QCOMPARE(chosen, QList<double>{50.0});
    // The value stays the owner's until it rebuilds the dropdown.
    QCOMPARE(dropdown->valueText(), QStringLiteral("29.97"));
}

void MenuTest::menuIsAsWideAsItsWidestItem_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("buttonLeft");
    QTest::addColumn<int>("buttonWidth");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("cut");  // the window is too narrow for the items
    QTest::newRow("Progressive in a 110 px button")
        << 800 << 30 << 110 << QStringList{"Interlaced", "Progressive"} << 1 << false;
    QTest::newRow("64 px current in a 60 px button")
        << 800 << 30 << 60 << QStringList{"16 px", "32 px", "48 px", "64 px"} << 3 << false;
    QTest::newRow("Regular current in a 50 px button") << 800 << 30 << 50 << QStringList{"Regular", "Bold"} << 0 << false;
    QTest::newRow("Above, current, in a 40 px button") << 800 << 30 << 40 << QStringList{"Below", "Above"} << 1 << false;
    QTest::newRow("short items keep the button's width") << 800 << 30 << 160 << QStringList{"A", "B"} << 0 << false;
    // From 330 just 62 px remain to the margin at 392, so a menu widened for this text must start
    // further left.
    QTest::newRow("at the right edge it moves left")
        << 400 << 330 << 60 << QStringList{"A rather long item name"} << 0 << false;
    QTest::newRow("a window too narrow cuts the rows")
        << 160 << 20 << 60 << QStringList{"An item far too long for this little window"} << 0 << true;
}

void MenuTest::menuIsAsWideAsItsWidestItem()
{
    QFETCH(int, windowWidth);
    QFETCH(int, buttonLeft);
    QFETCH(int, buttonWidth);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    QFETCH(bool, cut);
    QWidget window;
    window.resize(windowWidth, 800);
    auto* button = new QWidget(&window);
    button->setGeometry(buttonLeft, 400, buttonWidth, 32);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<MenuItem> rows;
    for (int i = 0; i < items.size(); ++i)
        rows.append(MenuItem{items[i], i == current});
    QStringList elided;
    // The probe refers to the local `elided`, so it is removed before the first check below: a
    // failed check returns at once and would leave it with a dead list.
    setElisionProbe([&elided](const QWidget*, const QString& text, const QString&) { elided << text; });
    NeumorphicMenu* menu = NeumorphicMenu::open(button, rows, {});
    (void)menu->grab();
    setElisionProbe({});
    const QRect box = menu->menuGeometry();
    QVERIFY2(QRect(8, 0, windowWidth - 16, 800).contains(box), qPrintable(QDebug::toString(box)));
    QVERIFY(box.width() >= buttonWidth);
    if (box.width() == buttonWidth && buttonLeft + buttonWidth <= windowWidth - 8)
        QCOMPARE(box.left(), buttonLeft);
    QCOMPARE(elided.isEmpty(), !cut);
    menu->dismiss();
}

QTEST_MAIN(MenuTest)
#include "tst_menu.moc"

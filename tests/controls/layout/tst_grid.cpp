// Grid tokens, providers and the kit's layouts.
#include "app/controls/layout/card_body.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/control_grid.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"

#include <QtTest>

#include <cmath>

using namespace velto;

namespace {

// A widget of a fixed preferred size that counts the change events of u.
class Box : public QWidget {
public:
    explicit Box(QSize hint = QSize(40, 30))
        : m_hint(hint)
    {
    }
    QSize sizeHint() const override { return m_hint; }
    // Counts deliveries rather than noting that one came, so a test can tell a missed notification
    // from a doubled one.
    int tokenChanges = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == GridProvider::changeEventType())
            ++tokenChanges;
        // The event still goes to the base class after it is counted, so showing and resizing work
        // as for a plain widget.
        return QWidget::event(e);
    }

private:
    QSize m_hint;
};

// Lays a widget out at a width and returns it shown.
template <typename W>
W* layOut(W* w, int width, QWidget* host)
{
    // Moving a widget to another parent hides it, so show() has to come after this call.
    w->setParent(host);
    // The window stays at least 1 pixel wide even when the test asks for width 0; w itself still
    // gets the exact width further down.
    host->window()->resize(std::max(width, 1), 600);
    host->window()->show();
    w->show();
    QCoreApplication::processEvents(); // layouts show their children on the next turn
    // The height is asked for the very width that is set next. sizeHint() alone would ignore how
    // the height depends on that width.
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    w->setGeometry(0, 0, width, h);
    QCoreApplication::processEvents();
    return w;
}

} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void unitFromWidth_data();
    void unitFromWidth();
    void textStyles();
    void spacingTokens();
    void lookupWithoutProvider();
    void providerNotifiesOnlyWhenUnitChanges();
    void rowGutters_data();
    void rowGutters();
    void rowSingleCellFillsWidth();
    void rowWidthsFollowSpans();
    void rowHeights();
    void rowWithoutGutterSourceOrWidthIsEmpty();
    void controlGridRows();
    void cardColumnGaps();
    void cardBodyPadding();
};

void TestGrid::unitFromWidth_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("u");
    // u is a hundredth of the width, held between 6 and 20: 1337 gives 13.37, while 0 and 600 both
    // give 6, and 5000 would be 50 but stops at 20.
    QTest::newRow("0 -> 6") << 0.0 << 6.0;
    QTest::newRow("600 -> 6") << 600.0 << 6.0;
    QTest::newRow("1000 -> 10") << 1000.0 << 10.0;
    QTest::newRow("1200 -> 12") << 1200.0 << 12.0;
    QTest::newRow("1337 -> 13.37") << 1337.0 << 13.37;
    QTest::newRow("2000 -> 20") << 2000.0 << 20.0;
    QTest::newRow("5000 -> 20") << 5000.0 << 20.0;
    QTest::newRow("negative -> 6") << -50.0 << 6.0;
    // NaN compares false with both bounds, so a clamp alone could let it through; the result has
    // to be the lower bound. Infinity is ordered and ends at the upper one.
    QTest::newRow("NaN -> 6") << qQNaN() << 6.0;
    QTest::newRow("infinity -> 20") << qInf() << 20.0;
}

void TestGrid::unitFromWidth()
{
    QFETCH(qreal, width);
    QFETCH(qreal, u);
    // QCOMPARE compares floating-point values with a relative tolerance, so 13.37 need not match
    // to the last bit.
    QCOMPARE(GridTokens(width).u(), u);
}

void TestGrid::textStyles()
{
    const GridTokens t(1000); // u = 10
    const TextStyle label = t.textLabel();
    QCOMPARE(label.family, QStringLiteral("DINPro"));
    QCOMPARE(label.fontWeight(), 400);
    QVERIFY(label.tabularFigures);
    QCOMPARE(label.fontSize(), 11.0);
    QCOMPARE(label.color.rgba(), 0xFFD2D2D4u);
    QVERIFY(qFuzzyCompare(label.spacing(), 0.281));

    QCOMPARE(t.textCaption().fontSize(), 9.0);
    QVERIFY(qFuzzyCompare(t.textCaption().spacing(), 0.289));
    QVERIFY(qFuzzyCompare(t.textPanelTitle().spacing(), 0.09 * 9 + 0.189));
    QCOMPARE(t.textHeading().fontSize(), 14.0);
    QCOMPARE(t.textTitle().fontSize(), 20.0);
    QVERIFY(qFuzzyCompare(t.textTitle().spacing(), 0.57));

    // Value and body are the label with another colour (and line height).
    TextStyle value = t.textValue();
    QCOMPARE(value.color.rgba(), 0xFFF2F2F2u);
    // Once the colour is put back the whole styles are compared, so a difference in any other
    // compared field fails here.
    QCOMPARE(value.withColor(label.color), label);
    TextStyle body = t.textBody();
    // A style without a line height reads as 0 here and fails the comparison instead of
    // dereferencing an empty optional.
    QCOMPARE(body.height.value_or(0), 1.45);
    QCOMPARE(body.color.rgba(), 0xFFC8C8CEu);
    QCOMPARE(body.withHeight(std::nullopt).withColor(label.color), label);
}

void TestGrid::spacingTokens()
{
    // 1200 gives u = 12, so the expected values are multiples of it: 36 is 3u, 12 is u and 6 is
    // half of u.
    const GridTokens t(1200);
    QCOMPARE(t.pagePadding(), QMarginsF(36, 36, 36, 36));
    QCOMPARE(t.panelPadding(), QMarginsF(6, 6, 6, 6));
    QCOMPARE(t.panelContentInset(), 12.0);
    QVERIFY(qFuzzyCompare(t.labelLineHeight(), 19.14));
    // The field starts below the label's line, so the sum opens with the same 19.14 as
    // labelLineHeight() and comes to 26.94.
    QVERIFY(qFuzzyCompare(t.labeledFieldTop(), 19.14 + 6 + 1.8));
    QCOMPARE(t.cardTitleAlignToPanelTitle(), 36.0);
}

void TestGrid::lookupWithoutProvider()
{
    QWidget lone;
    QCOMPARE(GridProvider::of(&lone).u(), 12.0);
    // With no provider above, the second argument stands in for the width: 1000 gives 10. Left
    // out, the result is 12, the same as for a width of 1200.
    QCOMPARE(GridProvider::of(&lone, 1000).u(), 10.0);
    QVERIFY(!GridProvider::maybeOf(&lone));
    QVERIFY(!GridGutterProvider::maybeOf(&lone));
}

void TestGrid::providerNotifiesOnlyWhenUnitChanges()
{
    GridProvider provider;
    auto* inner = new QWidget;
    // The leaf sits two levels below the provider, so its counter shows that the change event
    // travels past the direct child.
    auto* leaf = new Box;
    leaf->setParent(inner);
    provider.setChild(inner);
    QSignalSpy spy(&provider, &GridProvider::tokensChanged);

    // A hidden widget gets its resize event only when it is shown, so the new width counts after
    // show() and a turn of the event loop. 2100 would be 21 and is held at 20.
    provider.resize(2100, 300);
    provider.show();
    QCoreApplication::processEvents();
    QCOMPARE(GridProvider::of(leaf).u(), 20.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(leaf->tokenChanges, 1);

    provider.resize(2500, 300); // still u = 20
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(leaf->tokenChanges, 1);

    // From 20 down to 10 is a real change, so the signal and the leaf's counter each go up by
    // exactly one.
    provider.resize(1000, 300);
    QCoreApplication::processEvents();
    QCOMPARE(GridProvider::of(leaf).u(), 10.0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(leaf->tokenChanges, 2);

    // Fixed tokens no longer follow the width.
    provider.setTokens(GridTokens(1000));
    // The fixed tokens carry the same u = 10 that was just measured, so setting them notifies
    // nobody.
    QCOMPARE(spy.count(), 2);
    // A provider that still followed its width would report 15 here.
    provider.resize(1500, 300);
    QCoreApplication::processEvents();
    QCOMPARE(GridProvider::of(leaf).u(), 10.0);
}

void TestGrid::rowGutters_data()
{
    QTest::addColumn<int>("source"); // 0 none, 1 provider, 2 gutter provider
    QTest::addColumn<qreal>("value");
    QTest::addColumn<int>("gap");
    QTest::newRow("provider u=10: 2u") << 1 << 1000.0 << 20;
    QTest::newRow("provider u=20: 2u") << 1 << 3000.0 << 40;
    QTest::newRow("gutter provider 30") << 2 << 30.0 << 30;
    // With no source above it the row falls back to its own width: 1.3 % of 1000 is 13.
    QTest::newRow("neither, 1000 wide: 1.3 %") << 0 << 0.0 << 13;
}

void TestGrid::rowGutters()
{
    QFETCH(int, source);
    QFETCH(qreal, value);
    QFETCH(int, gap);
    QWidget host;
    QWidget* parent = &host;
    if (source == 1) {
        auto* p = new GridProvider(&host);
        // Fixed tokens keep u at the row's value; the host is 1000 wide in each case and would
        // otherwise decide it.
        p->setTokens(GridTokens(value));
        parent = p;
    } else if (source == 2) {
        parent = new GridGutterProvider(value, &host);
    }
    auto* a = new Box;
    auto* b = new Box;
    auto* row = layOut(new GridRow({{a, 7}, {b, 5}}, true), 1000, parent);
    Q_UNUSED(row);
    // The gutter lies only between cells, so the first cell starts at 0 and the last one ends at
    // the full 1000, whatever the gap.
    QCOMPARE(a->x(), 0);
    QCOMPARE(b->x() - (a->x() + a->width()), gap);
    QCOMPARE(b->x() + b->width(), 1000);
}

void TestGrid::rowSingleCellFillsWidth()
{
    QWidget host;
    auto* a = new Box;
    // The last argument insets the row on both sides: 800 - 2 * 16 leaves 768. A lone cell has no
    // neighbour, so it loses nothing to a gutter, and its span of 5 makes no difference.
    layOut(new GridRow({{a, 5}}, true, 16), 800, &host);
    QCOMPARE(a->geometry(), QRect(16, 0, 800 - 32, 30));
}

void TestGrid::rowWidthsFollowSpans()
{
    // Slots share the width by span, whatever the child's own preference;
    // inner cells lose a whole gutter, outer cells half of one.
    QWidget host;
    auto* p = new GridProvider(&host);
    p->setTokens(GridTokens(1000)); // gutter 20
    auto* a = new Box(QSize(700, 30));
    auto* b = new Box(QSize(10, 30));
    auto* c = new Box(QSize(10, 30));
    layOut(new GridRow({{a, 2}, {b, 1}, {c, 1}}, true), 800, p);
    // 800 over 4 spans is 200 a span. The first slot is 400 and loses 10 at its right: 390. The
    // middle one loses 10 on both sides: 180, starting at 410. The last loses 10 at its left: 190,
    // starting at 610.
    QCOMPARE(a->geometry(), QRect(0, 0, 390, 30));
    QCOMPARE(b->geometry(), QRect(410, 0, 180, 30));
    QCOMPARE(c->geometry(), QRect(610, 0, 190, 30));
}

void TestGrid::rowHeights()
{
    for (bool stretch : {true, false}) {
        QWidget host;
        auto* low = new Box(QSize(10, 20));
        auto* tall = new Box(QSize(10, 50));
        auto* row = layOut(new GridRow({{low, 1}, {tall, 1}}, stretch), 400, &host);
        QCOMPARE(row->height(), 50);
        QCOMPARE(low->y(), 0);
        // The tallest child sets the row height of 50. A stretched neighbour takes all of it;
        // otherwise it keeps its own 20 and stays at the top.
        QCOMPARE(low->height(), stretch ? 50 : 20);
        QCOMPARE(tall->height(), 50);
    }
}

void TestGrid::rowWithoutGutterSourceOrWidthIsEmpty()
{
    QWidget host;
    auto* a = new Box;
    auto* b = new Box;
    auto* row = new GridRow({{a, 1}, {b, 1}}, true);
    // The row has no parent yet, so only the given width could yield a gutter, and a zero,
    // infinite or NaN width yields none.
    QVERIFY(!row->gutterFor(0));
    QVERIFY(!row->gutterFor(qInf()));
    QVERIFY(!row->gutterFor(qQNaN()));
    layOut(row, 0, &host);
    // Without a gutter no cell can be worked out, so the children are collapsed to nothing rather
    // than left at their old size.
    QCOMPARE(a->size(), QSize(0, 0));
    QCOMPARE(b->size(), QSize(0, 0));
}

void TestGrid::controlGridRows()
{
    QWidget host;
    auto* p = new GridProvider(&host);
    p->setTokens(GridTokens(1000)); // u = 10: 2.5 each side of a child, rows 10 apart
    QList<QWidget*> kids;
    for (int i = 0; i < 5; ++i)
        kids.append(new Box(QSize(40, 30)));
    kids.append(new Box(QSize(400, 60))); // too wide: shrunk as a whole
    auto* grid = layOut(new ControlGrid(kids, 4), 400, p);
    // Slots are 100 wide; children keep their size and sit centred.
    QCOMPARE(kids[0]->geometry(), QRect(30, 0, 40, 30));
    QCOMPARE(kids[3]->geometry(), QRect(330, 0, 40, 30));
    QCOMPARE(kids[4]->geometry(), QRect(30, 40, 40, 30));
    // The slot leaves 100 - 2 * 2.5 = 95 for a child 400 wide. The scale 95 / 400 also applies to
    // the height: 60 becomes 14.25, rounded to 14.
    QCOMPARE(kids[5]->geometry(), QRect(103, 40, 95, 14)); // left edge 102.5
    // Two rows of 30 and one gap of 10. The second row counts the shrunk height of its wide child,
    // not the 60 it asked for.
    QCOMPARE(grid->height(), 70);
    QCOMPARE(grid->heightForWidth(400), 70);
}

void TestGrid::cardColumnGaps()
{
    QWidget host;
    auto* p = new GridProvider(&host);
    p->setTokens(GridTokens(1000));
    auto* one = new Box(QSize(10, 30));
    auto* single = layOut(new CardColumn({one}), 300, p);
    // Gaps go between cards only, so a single card adds none. Its width is stretched from 10 to
    // the full 300.
    QCOMPARE(single->height(), 30);
    QCOMPARE(one->geometry(), QRect(0, 0, 300, 30));

    QList<QWidget*> cards{new Box(QSize(10, 30)), new Box(QSize(10, 40)), new Box(QSize(10, 50))};
    auto* column = layOut(new CardColumn(cards), 300, p);
    QCOMPARE(column->height(), 30 + 40 + 50 + 2 * 20);
    // The gap is 20, which is 2u: the second card starts at 30 + 20 and the third at 50 + 40 + 20.
    QCOMPARE(cards[1]->y(), 50);
    QCOMPARE(cards[2]->y(), 110);
}

void TestGrid::cardBodyPadding()
{
    QWidget host;
    auto* p = new GridProvider(&host);
    p->setTokens(GridTokens(1200));
    auto* child = new Box(QSize(10, 30));
    auto* body = layOut(new CardBody(child, 7), 300, p);
    // The 7 passed in is the space above the child and nothing is added below it: 7 + 30 = 37. The
    // sides take u = 12 each, leaving 276 of 300.
    QCOMPARE(body->height(), 37);
    QCOMPARE(child->geometry(), QRect(12, 7, 276, 30));
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"

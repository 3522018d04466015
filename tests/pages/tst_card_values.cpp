// What device values cost the cards that listen for themselves, in a shown
// window on a fake clock: a value a card already shows costs no paint; a
// stream within one frame reaches the card once, on the frame, and it ends
// on the last value; so it does a hidden card, which paints nothing.
#include "app/color/color_wheel_arc.h"
#include "app/color/grade_wheel.h"
#include "app/controls/card/input_label_field.h"
#include "app/link/frame_tick.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "app/send/sources/source_tile.h"
#include "app/send/sources/source_tile_bodies.h"
#include "app/system/overview/input_tile.h"
#include "app/system/setup/network_field.h"
#include "app/system/setup/network_setup_section.h"
#include "tests/support/fake_clock.h"
#include "tests/support/frame_wait.h"
#include "tests/support/paint_count.h"
#include "tests/support/shell_window.h"
#include "tests/support/simulated_device.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QVBoxLayout>

#include <functional>

using namespace velto;

namespace {

// A card, the address it listens on, and what it shows of that address;
// for a tile, the connection that makes it show a format, and its name field.
struct Card {
    QWidget* widget = nullptr;
    QString address;
    std::function<QString()> shown;
    QString connected = {};
    QWidget* name = nullptr;
};

using Make = std::function<Card()>;

Card inputTile()
{
    auto* tile = new InputTile(1);
    tile->setFixedSize(220, 140);
    return {tile, QStringLiteral("/input/1/resolution"), [tile] { return tile->lines().join(u'|'); },
            QStringLiteral("/input/1/connected"), tile->nameField()};
}

Card sourceTile()
{
    auto* body = new InputTileBody(2);
    body->setFixedSize(200, 120);
    return {body, QStringLiteral("/input/2/framerate"), [body] { return body->shownLines().join(u'|'); },
            QStringLiteral("/input/2/connected"), body->nameField()};
}

Card networkForm()
{
    auto* form = new NetworkSetupSection;
    return {form, QStringLiteral("/network/ip"), [form] { return form->ip()->text(); }};
}

Card gradeWheel()
{
    auto* wheel = new GradeWheel(QStringLiteral("/t/grade"), 160);
    return {wheel, QStringLiteral("/t/grade/shift_x"),
            [wheel] { return QString::number(wheel->control()->state().wheelX()); }};
}

Card mixerCell()
{
    auto* cell = new SendOverlayCompactControls(1, 2);
    return {cell, cell->addressOf(PipMixModel::Key::yKey), [cell] { return QString::number(cell->model().yKey()); }};
}

struct Window {
    test::SimulatedDevice device{{.time = test::SimulatedDevice::FakeTime::Root}};
    Card card;

    bool open(const Make& make)
    {
        QVBoxLayout* column = device.showColumn({700, 700});
        card = make();
        column->addWidget(card.widget);
        column->addStretch(1);
        if (!QTest::qWaitForWindowExposed(&device.root))
            return false;
        if (!card.connected.isEmpty()) {
            OscRegistry::instance().dispatch(card.connected, OscArgs{true});
            settle();
        }
        return true;
    }
    // Runs the frames and paints that are due.
    void settle()
    {
        device.clock->advance(FrameTick::kFrame);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

Q_DECLARE_METATYPE(Make)

class CardValuesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void sameValueCostsNothing_data() { rows(); }
    void sameValueCostsNothing();
    void streamWithinAFrameReachesTheCardOnce_data() { rows(); }
    void streamWithinAFrameReachesTheCardOnce();
    void hiddenCardTakesTheNewestOnTheFrame_data() { rows(); }
    void hiddenCardTakesTheNewestOnTheFrame();
    void newFormatRepaintsTheTileLinesAlone_data();
    void newFormatRepaintsTheTileLinesAlone();
    void newLineRepaintsWhatItChanges_data();
    void newLineRepaintsWhatItChanges();
    void newLinesOnAShownPageLeaveAFullPaint_data();
    void newLinesOnAShownPageLeaveAFullPaint();

private:
    static void rows();
};

void CardValuesTest::rows()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<OscArgs>("first");
    QTest::addColumn<OscArgs>("last");
    QTest::newRow("System's input tile") << Make(inputTile) << OscArgs{QStringLiteral("1920x1080")}
                                         << OscArgs{QStringLiteral("1280x720")};
    QTest::newRow("a send's source tile") << Make(sourceTile) << OscArgs{50.0} << OscArgs{59.94};
    QTest::newRow("the network form") << Make(networkForm) << OscArgs{QStringLiteral("10.0.0.1")}
                                      << OscArgs{QStringLiteral("10.0.0.2")};
    QTest::newRow("a grade wheel") << Make(gradeWheel) << OscArgs{0.25} << OscArgs{-0.5};
    QTest::newRow("a mixer cell") << Make(mixerCell) << OscArgs{20} << OscArgs{80};
}

void CardValuesTest::sameValueCostsNothing()
{
    QFETCH(Make, make);
    QFETCH(OscArgs, first);
    Window w;
    QVERIFY(w.open(make));
    auto& registry = OscRegistry::instance();
    registry.dispatch(w.card.address, first);
    // A relayout runs up the tree over a few turns.
    for (int i = 0; i < 3; ++i)
        w.settle();
    const QString shown = w.card.shown();
    test::PaintCount costs(w.card.widget);
    for (int i = 0; i < 3; ++i) {
        registry.dispatch(w.card.address, first);
        w.settle();
    }
    QCOMPARE(w.card.shown(), shown);
    QCOMPARE(costs.paints, 0);
    QCOMPARE(costs.layouts, 0);
}

void CardValuesTest::streamWithinAFrameReachesTheCardOnce()
{
    QFETCH(Make, make);
    QFETCH(OscArgs, first);
    QFETCH(OscArgs, last);
    Window w;
    QVERIFY(w.open(make));
    auto& registry = OscRegistry::instance();
    registry.dispatch(w.card.address, last);
    w.settle();
    const QString lastShown = w.card.shown();
    registry.dispatch(w.card.address, first);
    w.settle();
    const QString before = w.card.shown();
    QVERIFY(before != lastShown);

    test::PaintCount costs(w.card.widget);
    for (int i = 0; i < 20; ++i)
        registry.dispatch(w.card.address, i % 2 ? first : last);
    registry.dispatch(w.card.address, last);
    QCoreApplication::processEvents();
    // Nothing reaches the card before the frame; the registry has it all.
    QCOMPARE(w.card.shown(), before);
    QCOMPARE(costs.paints, 0);
    QCOMPARE(registry.allParams().find(w.card.address)->value(), last);
    w.settle();
    QCOMPARE(w.card.shown(), lastShown);
    const int paints = costs.paints;
    QVERIFY(paints >= 1);
    // Each widget of the card painted at most once.
    QVERIFY2(paints <= 1 + int(w.card.widget->findChildren<QWidget*>().size()), qPrintable(QString::number(paints)));
    w.settle();
    QCOMPARE(costs.paints, paints);
}

// A card on a page not shown still does each change's work, so a stream
// reaches it on the frame as it does a shown card; it paints nothing. Before
// its window is shown, it takes each value at once.
void CardValuesTest::hiddenCardTakesTheNewestOnTheFrame()
{
    QFETCH(Make, make);
    QFETCH(OscArgs, first);
    QFETCH(OscArgs, last);
    Window w;
    QVERIFY(w.open(make));
    auto& registry = OscRegistry::instance();
    registry.dispatch(w.card.address, first);
    w.settle();
    const QString firstShown = w.card.shown();
    w.card.widget->hide();
    test::PaintCount costs(w.card.widget);
    const auto tick = FrameTick::of(SharedObjects::clockOf(w.card.widget));
    for (int i = 0; i < 20; ++i)
        registry.dispatch(w.card.address, i % 2 ? first : last);
    registry.dispatch(w.card.address, last);
    QCOMPARE(w.card.shown(), firstShown);
    QVERIFY(!tick->isIdle());
    w.settle();
    const QString lastShown = w.card.shown();
    QVERIFY(lastShown != firstShown);
    QCOMPARE(costs.paints, 0);

    w.device.root.hide();
    registry.dispatch(w.card.address, first);
    QCOMPARE(w.card.shown(), firstShown);
    registry.dispatch(w.card.address, last);
    QCOMPARE(w.card.shown(), lastShown);
    QVERIFY(tick->isIdle());
}

void CardValuesTest::newFormatRepaintsTheTileLinesAlone_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("second");
    QTest::addColumn<OscArgs>("first");
    QTest::addColumn<OscArgs>("last");
    QTest::newRow("System's input tile") << Make(inputTile) << QStringLiteral("/input/1/framerate")
                                         << OscArgs{QStringLiteral("1920x1080")} << OscArgs{QStringLiteral("1280x720")};
    QTest::newRow("a send's source tile") << Make(sourceTile) << QStringLiteral("/input/2/resolution") << OscArgs{50.0}
                                          << OscArgs{59.94};
}

// A format streamed to two of a connected tile's addresses within a frame
// lays out nothing (the lines keep their size) and repaints the lines, not
// the name above them; the tile ends on the last values.
void CardValuesTest::newFormatRepaintsTheTileLinesAlone()
{
    QFETCH(Make, make);
    QFETCH(QString, second);
    QFETCH(OscArgs, first);
    QFETCH(OscArgs, last);
    Window w;
    QVERIFY(w.open(make));
    QVERIFY(w.card.name && w.card.name->isVisible());
    auto& registry = OscRegistry::instance();
    registry.dispatch(w.card.address, last);
    registry.dispatch(second, OscArgs{25.0});
    for (int i = 0; i < 3; ++i)
        w.settle();
    const QString lastShown = w.card.shown();
    registry.dispatch(w.card.address, first);
    for (int i = 0; i < 3; ++i)
        w.settle();
    QVERIFY(w.card.shown() != lastShown);

    test::PaintCount costs(w.card.widget);
    test::PaintCount name(w.card.name);
    for (int i = 0; i < 20; ++i) {
        registry.dispatch(w.card.address, i % 2 ? first : last);
        registry.dispatch(second, OscArgs{i % 2 ? 30.0 : 25.0});
    }
    registry.dispatch(w.card.address, last);
    registry.dispatch(second, OscArgs{25.0});
    w.settle();
    QCOMPARE(w.card.shown(), lastShown);
    QVERIFY(costs.paints >= 1);
    QCOMPARE(name.paints, 0);
    QCOMPARE(costs.layouts, 0);
}

void CardValuesTest::newLineRepaintsWhatItChanges_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("key");
    QTest::addColumn<OscArgs>("first");
    QTest::addColumn<OscArgs>("last");
    const struct {
        const char* name;
        const char* key;
        OscArgs first;
        OscArgs last;
    } lines[] = {
        {"resolution", "resolution", {QStringLiteral("1920x1080")}, {QStringLiteral("1280x720")}},
        {"rate", "framerate", {50.0}, {59.94}},
        {"colour space, chroma moves along", "colorspace", {QStringLiteral("YCbCr")}, {QStringLiteral("RGB")}},
        {"chroma", "chroma_subsampling", {QStringLiteral("4:2:2")}, {QStringLiteral("4:4:4")}},
    };
    const struct {
        const char* name;
        Make make;
    } tiles[] = {{"System's input tile", inputTile}, {"a send's source tile", sourceTile}};
    for (const auto& tile : tiles) {
        for (const auto& line : lines)
            QTest::addRow("%s, new %s", tile.name, line.name) << tile.make << QString::fromLatin1(line.key)
                                                              << line.first << line.last;
    }
}

// A stream that changes one line of a tile repaints about the pixels that
// line changes, not the tile's other lines, its title or what lies behind
// them; and the window then holds what a paint of everything gives.
void CardValuesTest::newLineRepaintsWhatItChanges()
{
    QFETCH(Make, make);
    QFETCH(QString, key);
    QFETCH(OscArgs, first);
    QFETCH(OscArgs, last);
    Window w;
    QVERIFY(w.open(make));
    const QString address = QString(w.card.connected).replace(QLatin1String("connected"), key);
    auto& registry = OscRegistry::instance();
    registry.dispatch(address, first);
    for (int i = 0; i < 3; ++i)
        w.settle();
    QScreen* screen = w.device.root.windowHandle()->screen();
    const QRect card(w.card.widget->mapTo(&w.device.root, QPoint()), w.card.widget->size());
    const auto shot = [&] { return screen->grabWindow(w.device.root.winId()).toImage(); };
    // From a paint of everything, which the window shown first need not be.
    w.device.root.repaint();
    const QImage before = shot();

    // What each widget of the card painted, in the card's pixels.
    struct PaintLog : QObject {
        QWidget* card = nullptr;
        QRegion painted;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                auto* widget = static_cast<QWidget*>(o);
                painted += static_cast<QPaintEvent*>(e)->region().translated(widget->mapTo(card, QPoint()));
            }
            return false;
        }
    } log;
    log.card = w.card.widget;
    w.card.widget->installEventFilter(&log);
    for (QWidget* child : w.card.widget->findChildren<QWidget*>())
        child->installEventFilter(&log);
    registry.dispatch(address, last);
    w.settle();
    const QImage after = shot();

    QRect changed;
    for (int y = card.top(); y <= card.bottom(); ++y) {
        for (int x = card.left(); x <= card.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!changed.isEmpty());
    // The line's text, old or new: the green pixels in the changed rows.
    int textRight = changed.right();
    for (int y = changed.top(); y <= changed.bottom(); ++y) {
        for (int x = changed.left(); x <= card.right(); ++x) {
            for (const QImage* image : {&before, &after}) {
                const QColor c = image->pixelColor(x, y);
                if (c.green() > c.red() + 40)
                    textRight = std::max(textRight, x);
            }
        }
    }
    changed.translate(-card.topLeft());
    textRight -= card.left();
    // The line's rows, shy of the next line's text, from the tile's left
    // edge to a few pixels past the text.
    const QRect allowed(0, changed.top() - 7, textRight + 5, changed.height() + 14);
    const QRect painted = log.painted.boundingRect();
    QVERIFY2(allowed.contains(painted), qPrintable(QStringLiteral("painted (%1, %2) %3 x %4 for a change in (%5, %6) %7 x %8")
                                                       .arg(painted.x())
                                                       .arg(painted.y())
                                                       .arg(painted.width())
                                                       .arg(painted.height())
                                                       .arg(changed.x())
                                                       .arg(changed.y())
                                                       .arg(changed.width())
                                                       .arg(changed.height())));
    w.device.root.repaint();
    QCOMPARE(shot(), after);
}

void CardValuesTest::newLinesOnAShownPageLeaveAFullPaint_data()
{
    QTest::addColumn<int>("page");
    // Destinations in the rail's order.
    QTest::newRow("System") << 0;
    QTest::newRow("Send 1") << 1;
}

// On the page as the shell shows it, a tile's lines repainted alone leave
// the window as a paint of everything: the arrows, the section's outline
// and label and the tile's title, left out where the repaint does not reach
// them, show as before.
void CardValuesTest::newLinesOnAShownPageLeaveAFullPaint()
{
    QFETCH(int, page);
    test::ShellWindow w;
    QVERIFY(w.show(page));
    QVERIFY(w.connect());
    const auto shown = [&w, page]() -> QString {
        if (page == 0) {
            for (InputTile* tile : w.page(page)->findChildren<InputTile*>()) {
                if (tile->input() == 1)
                    return tile->connected() ? tile->lines().join(u'|') : QString();
            }
        }
        for (InputTileBody* body : w.page(page)->findChildren<InputTileBody*>()) {
            if (body->input() == 1 && body->isVisible())
                return body->shownLines().join(u'|');
        }
        return {};
    };
    w.sim.push(QStringLiteral("/input/1/connected"), {QVariant(true)});
    QTRY_VERIFY(!shown().isEmpty() && !shown().startsWith(QLatin1String("Disconnected")));
    struct Value {
        const char* address;
        QVariantList value;
    };
    // A first format, which lays out more than the tile.
    const Value first[] = {
        {"/input/1/resolution", {QStringLiteral("1920x1080")}},
        {"/input/1/framerate", {50.0f}},
        {"/input/1/colorspace", {QStringLiteral("YCbCr")}},
        {"/input/1/chroma_subsampling", {QStringLiteral("4:2:2")}},
    };
    for (const auto& [address, value] : first)
        w.sim.push(QString::fromLatin1(address), value);
    QTRY_VERIFY(shown().contains(QLatin1String("4:2:2")));
    // Every widget painted whole, which the window shown first need not be.
    const auto paintEverything = [&w] {
        for (QWidget* widget : w.root.findChildren<QWidget*>())
            widget->update();
        return test::waitForQuietPaints(&w.root);
    };
    QVERIFY(paintEverything());
    // The System page whole; on a send page, the tile (the shape canvas
    // below it has repaints of its own).
    QRect compared = w.onScreen().rect();
    if (page != 0) {
        for (SourceTile* tile : w.page(page)->findChildren<SourceTile*>()) {
            if (tile->value() == 1 && tile->isVisible())
                compared = w.onScreenRect(tile);
        }
    }
    const Value changes[] = {
        {"/input/1/resolution", {QStringLiteral("1280x720")}},
        {"/input/1/framerate", {59.94f}},
        {"/input/1/colorspace", {QStringLiteral("RGB")}},
        {"/input/1/chroma_subsampling", {QStringLiteral("4:4:4")}},
        {"/input/1/resolution", {QStringLiteral("1920x1080")}},
        {"/input/1/framerate", {50.0f}},
    };
    for (const auto& [address, value] : changes) {
        const QString before = shown();
        w.sim.push(QString::fromLatin1(address), value);
        QTRY_VERIFY2(shown() != before, address);
        QVERIFY(test::waitForQuietPaints(&w.root));
        const QImage partly = w.onScreen().copy(compared);
        QVERIFY(paintEverything());
        QVERIFY2(w.onScreen().copy(compared) == partly, address);
    }
}

QTEST_MAIN(CardValuesTest)
#include "tst_card_values.moc"

// The colour field as send 1's shape canvas drives it, against the device
// simulator over UDP on loopback and on the fake clock: drags on the surface
// place points whose cells go out on the next 90 ms tick, the header's mode
// buttons and "Clear", the inspector under the canvas, and no field at all
// on sends 2 and 3.
#include "app/send/colorfield/color_field_inspector.h"
#include "app/send/colorfield/color_field_state.h"
#include "tests/send/shape/shape_canvas_fixture.h"

#include <QtEndian>

#include <chrono>

using namespace velto;
using namespace std::chrono_literals;
using velto::test::Canvas;

namespace {

const QString kCells = ColorFieldState::kCellsAddress;
const QString kFx = ColorFieldState::kFxAddress;
const QString kEnable = ColorFieldState::kEnableAddress;

// One tick of the 90 ms check, and everything sent by then has arrived.
[[nodiscard]] bool tick(Canvas& c)
{
    c.clock->advance(90ms);
    return c.flushed();
}

qint16 cell(const QByteArray& blob, int k, int channel)
{
    return qFromLittleEndian<qint16>(reinterpret_cast<const uchar*>(blob.constData()) + 6 * k + 2 * channel);
}

} // namespace

class TestShapeCanvasColorField : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void dragPlacesAPointSentOnTheNextTick();
    void onlyTheFirstPointSwitchesTheFieldOn();
    void headerButtons_data();
    void headerButtons();
    void inspectorUnderTheCanvas();
    void disposingStopsTheCheck();
    void noFieldOnOtherSends_data();
    void noFieldOnOtherSends();
};

void TestShapeCanvasColorField::dragPlacesAPointSentOnTheNextTick()
{
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::colorField));
    ColorFieldState* field = c.canvas->colorFieldState();
    QVERIFY(field && field->isBound());
    QCOMPARE(int(field->model().gainG().size()), 220);

    // The drag starts once past the threshold, where the press was.
    const QPointF at(c.frame().width() * 0.25, c.frame().height() * 0.5);
    c.drag(at, at + QPointF(40, 0));
    QCOMPARE(field->model().points().size(), size_t(1));
    const ColorFieldPoint& p = field->model().points()[0];
    QCOMPARE(p.x, (at.x() + 40) / c.frame().width());
    QVERIFY(qAbs(p.y - 0.5) < 1e-9);
    QVERIFY(c.state().activeHandle.isEmpty());
    QVERIFY(!field->model().isDragging());

    QVERIFY(c.flushed());
    QVERIFY(c.on(kCells).isEmpty());
    QVERIFY(tick(c));
    QCOMPARE(c.on(kCells).size(), 1);
    const sim::SimMessage m = c.on(kCells).first();
    QCOMPARE(m.typeTags, QStringLiteral("iib"));
    QCOMPARE(m.args[0].toInt(), 20);
    QCOMPARE(m.args[1].toInt(), 11);
    const QByteArray blob = m.args[2].toByteArray();
    QCOMPARE(blob.size(), 1320);
    QCOMPARE(blob, field->model().cellsBlob());
    // Red everywhere; green lowered under the point, untouched far away.
    const int under = 5 * 20 + int(p.x * 20);
    QCOMPARE(cell(blob, under, 0), qint16(1023));
    QVERIFY(cell(blob, under, 1) < 700);
    QCOMPARE(cell(blob, 10 * 20 + 19, 1), qint16(1023));
    // Unchanged since: nothing more.
    QVERIFY(tick(c));
    QVERIFY(tick(c));
    QCOMPARE(c.on(kCells).size(), 1);
}

void TestShapeCanvasColorField::onlyTheFirstPointSwitchesTheFieldOn()
{
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::colorField));
    c.drag(QPointF(60, 60), QPointF(80, 80));
    QVERIFY(c.flushed());
    QCOMPARE(c.on(kFx).size(), 1);
    QCOMPARE(c.on(kEnable).size(), 1);
    QCOMPARE(c.on(kFx)[0].typeTags, QStringLiteral("i"));
    QCOMPARE(c.on(kFx)[0].args[0].toInt(), 0);
    QCOMPARE(c.on(kEnable)[0].typeTags, QStringLiteral("i"));
    QCOMPARE(c.on(kEnable)[0].args[0].toInt(), 1);
    // Echoed, so the panel's controls show it at once.
    QCOMPARE(OscRegistry::instance().allParams().find(kEnable)->value(), OscArgs{1});

    // A second point, and a drag of the first one: neither switches again.
    c.drag(QPointF(200, 40), QPointF(220, 60));
    c.drag(QPointF(80, 80), QPointF(100, 100));
    QVERIFY(c.flushed());
    QCOMPARE(c.canvas->colorFieldState()->model().points().size(), size_t(2));
    QCOMPARE(c.on(kFx).size(), 1);
    QCOMPARE(c.on(kEnable).size(), 1);
}

void TestShapeCanvasColorField::headerButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("pointsAfter");
    QTest::addColumn<bool>("unityCells");
    QTest::newRow("Fill") << "Fill" << 1 << false;
    QTest::newRow("Falloff") << "Falloff" << 1 << false;
    QTest::newRow("Clear") << "Clear" << 0 << true;
}

void TestShapeCanvasColorField::headerButtons()
{
    QFETCH(QString, button);
    QFETCH(int, pointsAfter);
    QFETCH(bool, unityCells);
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::colorField));
    ColorFieldHeader* header = c.canvas->colorFieldHeader();
    QVERIFY(header->isVisible());
    QVERIFY(header->falloffButton()->isVisible());
    QVERIFY(header->fillButton()->isVisible());
    QVERIFY(!header->clearButton()->isVisible());

    c.drag(QPointF(100, 60), QPointF(120, 80));
    QVERIFY(header->clearButton()->isVisible());
    QVERIFY(tick(c));
    QCOMPARE(c.on(kCells).size(), 1);

    ColorFieldButton* b = button == QLatin1String("Fill") ? header->fillButton()
                          : button == QLatin1String("Falloff") ? header->falloffButton()
                                                               : header->clearButton();
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(int(c.canvas->colorFieldState()->model().points().size()), pointsAfter);
    QCOMPARE(header->clearButton()->isVisible(), pointsAfter > 0);
    if (button != QLatin1String("Clear"))
        QVERIFY(b->isCurrent());
    // Every one of them is an edit: the cells go out again on the next tick.
    QVERIFY(tick(c));
    QCOMPARE(c.on(kCells).size(), 2);
    const QByteArray blob = c.on(kCells)[1].args[2].toByteArray();
    QCOMPARE(blob, c.canvas->colorFieldState()->model().cellsBlob());
    bool unity = true;
    for (int k = 0; k < 220; ++k)
        unity = unity && cell(blob, k, 1) == 1023;
    QCOMPARE(unity, unityCells);
}

void TestShapeCanvasColorField::inspectorUnderTheCanvas()
{
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::colorField));
    ColorFieldInspector* inspector = c.canvas->colorFieldInspector();
    QVERIFY(!inspector->isVisible());
    c.drag(QPointF(60, 60), QPointF(80, 80));
    c.drag(QPointF(200, 60), QPointF(220, 80));
    QTRY_VERIFY(inspector->isVisible());
    QCOMPARE(inspector->title(), QStringLiteral("Point 2"));
    QCOMPARE(inspector->sliders()[0]->value(), 47.0);
    // Below the drawing surface, inside the canvas.
    QTRY_VERIFY(inspector->mapTo(c.canvas, QPoint(0, 0)).y() >
                c.canvas->surface()->mapTo(c.canvas, QPoint(0, c.canvas->surface()->height())).y());

    // Other modes hide the field's header and inspector; coming back shows
    // them with the same points.
    c.canvas->setMode(ShapeCanvasMode::text);
    QVERIFY(!inspector->isVisible());
    QVERIFY(!c.canvas->colorFieldHeader()->isVisible());
    c.canvas->setMode(ShapeCanvasMode::colorField);
    QVERIFY(inspector->isVisible());
    QCOMPARE(c.canvas->colorFieldState()->model().points().size(), size_t(2));

    QTest::mouseClick(inspector->deleteButton(), Qt::LeftButton);
    QVERIFY(!inspector->isVisible());
    QCOMPARE(c.canvas->colorFieldState()->model().points().size(), size_t(1));
}

void TestShapeCanvasColorField::disposingStopsTheCheck()
{
    Canvas c;
    QVERIFY(c.open(1, ShapeCanvasMode::colorField));
    c.drag(QPointF(60, 60), QPointF(80, 80));
    delete c.canvas;
    c.canvas = nullptr;
    QVERIFY(tick(c));
    QVERIFY(tick(c));
    QVERIFY(c.on(kCells).isEmpty());
}

void TestShapeCanvasColorField::noFieldOnOtherSends_data()
{
    QTest::addColumn<int>("send");
    QTest::newRow("send 2") << 2;
    QTest::newRow("send 3") << 3;
}

void TestShapeCanvasColorField::noFieldOnOtherSends()
{
    QFETCH(int, send);
    Canvas c;
    QVERIFY(c.open(send, ShapeCanvasMode::colorField, {QStringLiteral("send/%1").arg(send)}));
    QVERIFY(!c.canvas->colorFieldState());
    QVERIFY(!c.canvas->colorFieldHeader());
    QVERIFY(!c.canvas->colorFieldInspector());
    c.drag(QPointF(60, 60), QPointF(80, 80));
    QVERIFY(tick(c));
    QVERIFY(tick(c));
    QVERIFY(c.on(kCells).isEmpty());
    QVERIFY(c.on(kFx).isEmpty());
    QVERIFY(c.on(kEnable).isEmpty());
}

QTEST_MAIN(TestShapeCanvasColorField)
#include "tst_shape_canvas_color_field.moc"

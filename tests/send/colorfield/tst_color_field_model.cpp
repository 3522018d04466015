// The colour field's gains, cells and gestures as plain data, without a
// window or a device.
#include "app/send/colorfield/color_field_model.h"

#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace velto;

namespace {

// Drives ColorFieldModel with pointer positions in a 320 by 180 frame and checks the gains it
// bakes per cell, the bytes made from them, and its points, selection and dirty mark. A gain of
// 1023 is unity, and a point lowers the channels its colour lacks. fillTables() has to come before
// the first point if gains are wanted, since without tables a point is kept but nothing is baked.
// start() then places or selects a point, and update() moves it until endDrag().
const QSizeF kFrame(320, 180);

FieldRgb cellAt(const ColorFieldModel& m, int row, int column)
{
    // Cells run row by row, 20 to a row: row 5, column 10 is cell 110.
    const size_t k = size_t(row * ColorFieldModel::kColumns + column);
    return {double(m.gainR()[k]), double(m.gainG()[k]), double(m.gainB()[k])};
}

// A model whose tables are in use, with one point placed at (x, y).
ColorFieldModel withPoint(double x, double y, ColorFieldMode mode)
{
    ColorFieldModel m;
    m.fillTables();
    m.setMode(mode);
    // The callers give fractions of the frame, while start() takes pixels. As the first point of a
    // new model it gets hue 0, which is why the tests below expect red.
    m.start(QPointF(x * kFrame.width(), y * kFrame.height()), kFrame);
    m.endDrag();
    return m;
}

} // namespace

class TestColorFieldModel : public QObject {
    Q_OBJECT
private slots:
    void hueToColour_data();
    void hueToColour();
    void noPointsIsUnity_data();
    void noPointsIsUnity();
    void oneRedPointInFill();
    void oneRedPointInFalloff();
    void falloffAtThePointItself();
    void cellsBlobIsLittleEndianInt16();
    void withoutTablesNothingIsBaked();
    void placingPoints();
    void hitPicksTheLaterPoint();
    void draggingPinsToTheFrame_data();
    void draggingPinsToTheFrame();
    void selectingDoesNotBake();
    void deleteAndClear();
};

void TestColorFieldModel::hueToColour_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<FieldRgb>("rgb");
    QTest::newRow("0 red") << 0.0 << FieldRgb{1, 0, 0};
    QTest::newRow("30 orange") << 30.0 << FieldRgb{1, 0.5, 0};
    QTest::newRow("60 yellow") << 60.0 << FieldRgb{1, 1, 0};
    QTest::newRow("120 green") << 120.0 << FieldRgb{0, 1, 0};
    QTest::newRow("180 cyan") << 180.0 << FieldRgb{0, 1, 1};
    QTest::newRow("240 blue") << 240.0 << FieldRgb{0, 0, 1};
    QTest::newRow("300 magenta") << 300.0 << FieldRgb{1, 0, 1};
    // Hues wrap in both directions: -60 + 360 = 300, and 750 - 2 * 360 = 30.
    QTest::newRow("-60 is 300") << -60.0 << FieldRgb{1, 0, 1};
    QTest::newRow("750 is 30") << 750.0 << FieldRgb{1, 0.5, 0};
}

void TestColorFieldModel::hueToColour()
{
    QFETCH(double, hue);
    QFETCH(FieldRgb, rgb);
    const FieldRgb got = ColorFieldPoint::hueRgb(hue);
    for (size_t c = 0; c < 3; ++c)
        QVERIFY2(std::abs(got[c] - rgb[c]) < 1e-12, qPrintable(QString::number(got[c])));
}

void TestColorFieldModel::noPointsIsUnity_data()
{
    QTest::addColumn<ColorFieldMode>("mode");
    QTest::newRow("falloff") << ColorFieldMode::falloff;
    QTest::newRow("fill") << ColorFieldMode::fill;
}

void TestColorFieldModel::noPointsIsUnity()
{
    QFETCH(ColorFieldMode, mode);
    ColorFieldModel m;
    m.fillTables();
    m.setMode(mode);
    for (int k = 0; k < ColorFieldModel::kCells; ++k) {
        QCOMPARE(m.gainR()[size_t(k)], 1023);
        QCOMPARE(m.gainG()[size_t(k)], 1023);
        QCOMPARE(m.gainB()[size_t(k)], 1023);
    }
}

void TestColorFieldModel::oneRedPointInFill()
{
    // In fill mode a single point colours every cell alike, wherever it lies. Its amount of 0.7
    // leaves green and blue at 1023 * (1 - 0.7) = 306.9, rounded to 307, and red stays at unity.
    const ColorFieldModel m = withPoint(0.3, 0.6, ColorFieldMode::fill);
    for (int row = 0; row < ColorFieldModel::kRows; ++row) {
        for (int column = 0; column < ColorFieldModel::kColumns; ++column)
            QCOMPARE(cellAt(m, row, column), (FieldRgb{1023, 307, 307}));
    }
}

void TestColorFieldModel::oneRedPointInFalloff()
{
    const double px = 0.5, py = 0.5;
    const ColorFieldModel m = withPoint(px, py, ColorFieldMode::falloff);
    int untouched = 0;
    for (int row = 0; row < ColorFieldModel::kRows; ++row) {
        for (int column = 0; column < ColorFieldModel::kColumns; ++column) {
            // Distances run from the cell's centre, hence the 0.5, and are measured in frame
            // heights. The factor 16 / 9 is the frame's 320 / 180, and without it the falloff
            // would be an ellipse on screen.
            const double dx = ((column + 0.5) / 20 - px) * 16 / 9;
            const double dy = (row + 0.5) / 11 - py;
            const double d = std::sqrt(dx * dx + dy * dy);
            // s falls from 1 at the point to 0 at the falloff distance of 0.34 and is then
            // smoothed by s * s * (3 - 2 * s). Halfway, at d = 0.17, s is 0.5 and so is the
            // smoothed weight, which gives 1023 * (1 - 0.35) = 664.95, rounded to 665.
            const double s = 1 - std::min(1.0, d / 0.34);
            const long gb = std::lround(1023 * (1 - 0.7 * s * s * (3 - 2 * s)));
            const FieldRgb cell = cellAt(m, row, column);
            QCOMPARE(cell[0], 1023.0);
            QCOMPARE(cell[1], double(gb));
            QCOMPARE(cell[2], double(gb));
            if (d >= 0.34) {
                QCOMPARE(cell[1], 1023.0);
                ++untouched;
            }
        }
    }
    // Makes sure the branch above really ran. The circle covers about a fifth of the field, so
    // well over 100 of the 220 cells must stay at unity.
    QVERIFY(untouched > 100);
}

void TestColorFieldModel::falloffAtThePointItself()
{
    // A point placed exactly at the centre of cell (row 5, column 9).
    const ColorFieldModel m = withPoint(9.5 / 20, 5.5 / 11, ColorFieldMode::falloff);
    // gainAt() gives gains as fractions of unity, at any place in the frame. Here the distance is
    // 0, so the full amount applies and 1 - 0.7 = 0.3 is left, which the cell holds as 307.
    const FieldRgb g = m.gainAt(9.5 / 20, 5.5 / 11);
    QCOMPARE(g[0], 1.0);
    QVERIFY(std::abs(g[1] - 0.3) < 1e-12);
    QVERIFY(std::abs(g[2] - 0.3) < 1e-12);
    QCOMPARE(cellAt(m, 5, 9), (FieldRgb{1023, 307, 307}));
}

void TestColorFieldModel::cellsBlobIsLittleEndianInt16()
{
    ColorFieldModel unity;
    unity.fillTables();
    QByteArray blob = unity.cellsBlob();
    // 220 cells of three channels, two bytes each. 1023 is 0x03FF, so its low byte FF comes first.
    QCOMPARE(blob.size(), 1320);
    QCOMPARE(blob.left(6), QByteArray("\xFF\x03\xFF\x03\xFF\x03", 6));

    const ColorFieldModel red = withPoint(0.5, 0.5, ColorFieldMode::fill);
    blob = red.cellsBlob();
    const auto* bytes = reinterpret_cast<const uchar*>(blob.constData());
    for (int k = 0; k < ColorFieldModel::kCells; ++k) {
        // Cell k starts at byte 6 * k, with red, green and blue two bytes apart.
        QCOMPARE(qFromLittleEndian<qint16>(bytes + 6 * k), qint16(1023));
        QCOMPARE(qFromLittleEndian<qint16>(bytes + 6 * k + 2), qint16(307));
        QCOMPARE(qFromLittleEndian<qint16>(bytes + 6 * k + 4), qint16(307));
    }
}

void TestColorFieldModel::withoutTablesNothingIsBaked()
{
    ColorFieldModel m;
    // start() still reports a first point here, but the dirty mark stays off because no gains have
    // changed.
    QVERIFY(m.start(QPointF(10, 10), kFrame));
    QCOMPARE(m.points().size(), size_t(1));
    QVERIFY(!m.hasTables());
    QVERIFY(!m.isDirty());
}

void TestColorFieldModel::placingPoints()
{
    ColorFieldModel m;
    m.fillTables();
    QList<double> hues;
    QList<bool> firsts;
    for (int i = 0; i < 5; ++i) {
        // The presses are 60 px apart, out of reach of the earlier points, so each one places a
        // new point and selects it. Hues step by 47 degrees, and start() returns true for the
        // first point alone.
        firsts << m.start(QPointF(20 + 60 * i, 90), kFrame);
        m.endDrag();
        hues << m.points().back().hue();
        QCOMPARE(m.selected(), std::optional<int>(i));
    }
    QCOMPARE(hues, (QList<double>{0, 47, 94, 141, 188}));
    QCOMPARE(firsts, (QList<bool>{true, false, false, false, false}));
    QCOMPARE(m.points()[0].amount, 0.7);
    QCOMPARE(m.points()[0].falloff, 0.34);
    QVERIFY(m.isDirty());
}

void TestColorFieldModel::hitPicksTheLaterPoint()
{
    ColorFieldModel m;
    m.fillTables();
    m.start(QPointF(100, 100), kFrame);
    m.endDrag();
    m.start(QPointF(120, 100), kFrame);
    m.endDrag();
    // 10 px from both points, so the later one wins. The next two checks bracket the reach: 13 px
    // from the first point still hits it, 14 px does not.
    QCOMPARE(m.hitPoint(QPointF(110, 100), kFrame), std::optional<int>(1));
    QCOMPARE(m.hitPoint(QPointF(87, 100), kFrame), std::optional<int>(0));
    QCOMPARE(m.hitPoint(QPointF(100, 114), kFrame), std::nullopt);
}

void TestColorFieldModel::draggingPinsToTheFrame_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("at");
    QTest::newRow("past the left and top") << QPointF(-50, -20) << QPointF(0, 0);
    // Each axis is pinned on its own: 900 / 320 is held at 1, while 90 / 180 stays 0.5.
    QTest::newRow("past the right") << QPointF(900, 90) << QPointF(1, 0.5);
    QTest::newRow("past the bottom") << QPointF(160, 400) << QPointF(0.5, 1);
}

void TestColorFieldModel::draggingPinsToTheFrame()
{
    QFETCH(QPointF, to);
    QFETCH(QPointF, at);
    ColorFieldModel m;
    m.fillTables();
    m.start(QPointF(160, 90), kFrame);
    // The press that placed the point also began its drag, so no second press is needed to move
    // it.
    m.update(to, kFrame);
    QCOMPARE(QPointF(m.points()[0].x, m.points()[0].y), at);
    m.endDrag();
    // Without a drag the point stays.
    m.update(QPointF(10, 10), kFrame);
    QCOMPARE(QPointF(m.points()[0].x, m.points()[0].y), at);
}

void TestColorFieldModel::selectingDoesNotBake()
{
    ColorFieldModel m;
    m.fillTables();
    m.start(QPointF(100, 100), kFrame);
    m.endDrag();
    m.start(QPointF(200, 100), kFrame);
    m.endDrag();
    m.setDirty(false);
    // About 1.4 px from the first point, so the press selects it instead of placing a third. The
    // gains do not depend on the selection, so the dirty mark, cleared just above, must stay off.
    QVERIFY(!m.start(QPointF(101, 101), kFrame));
    QCOMPARE(m.selected(), std::optional<int>(0));
    QVERIFY(!m.isDirty());
    QCOMPARE(m.points().size(), size_t(2));
}

void TestColorFieldModel::deleteAndClear()
{
    ColorFieldModel m;
    m.fillTables();
    m.start(QPointF(100, 100), kFrame);
    m.endDrag();
    m.start(QPointF(200, 100), kFrame);
    m.endDrag();
    // edit() works on the selected point, here the second, as it was placed last.
    m.edit([](ColorFieldPoint& p) { p.setHue(120); });
    QCOMPARE(m.points()[1].rgb(), (FieldRgb{0, 1, 0}));
    m.setDirty(false);
    m.deleteSelected();
    QCOMPARE(m.points().size(), size_t(1));
    // Deleting leaves nothing selected; the selection does not pass to the remaining point.
    QCOMPARE(m.selected(), std::nullopt);
    QVERIFY(m.isDirty());
    // Nothing is selected: edits and deletes do nothing.
    m.setDirty(false);
    m.edit([](ColorFieldPoint& p) { p.amount = 0; });
    m.deleteSelected();
    QVERIFY(!m.isDirty());
    QCOMPARE(m.points()[0].amount, 0.7);
    m.clear();
    QVERIFY(m.points().empty());
    // Clearing brings the gains back to unity and counts as a change: the mark was off before it,
    // so it can only come from clear().
    QCOMPARE(cellAt(m, 5, 10), (FieldRgb{1023, 1023, 1023}));
    QVERIFY(m.isDirty());
}

QTEST_MAIN(TestColorFieldModel)
#include "tst_color_field_model.moc"

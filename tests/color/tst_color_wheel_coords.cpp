// The opponent-colour plane: coordinates of known colours, the inverse,
// pointer positions on the wheel square, 8-bit channels and the matrix holder.
#include "app/color/color_wheel_coords.h"

#include <QTest>

#include <cmath>
#include <limits>

using velto::ColorSpaceMatrix;
using velto::Matrix3x3;
using velto::Rgb;
using velto::Rgb8;
using velto::WheelCoords;

// Qt Test stores its table cells as meta-types, so a type must be declared before addColumn and
// QFETCH can use it. The macro specialises a Qt template and therefore stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Rgb)
Q_DECLARE_METATYPE(WheelCoords)

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The margin is absolute and inclusive. Equal infinities fail as well, since their difference is
// NaN, so non-finite results need std::isfinite.
bool near(double a, double b, double eps = 1e-12) { return std::fabs(a - b) <= eps; }

// Seventeen significant digits tell any two doubles apart, so a failure near the 1e-12 margin is
// still readable.
QByteArray show(const Rgb& c)
{
    return QByteArray::number(c[0], 'g', 17) + ", " + QByteArray::number(c[1], 'g', 17) + ", "
        + QByteArray::number(c[2], 'g', 17);
}

} // namespace

class ColorWheelCoordsTest : public QObject {
    Q_OBJECT
private slots:
    void knownColours_data();
    void knownColours();
    void nonFiniteChannelsReachEveryAxis();
    void pointerPosition_data();
    void pointerPosition();
    void eightBitChannels_data();
    void eightBitChannels();
    void matrixHolderOwnsItsRows();
};

void ColorWheelCoordsTest::knownColours_data()
{
    QTest::addColumn<Rgb>("rgb");
    QTest::addColumn<WheelCoords>("expected");
    // This is 2 / sqrt 3. A pure primary has two channels at 0, each 1 below white, and z sums the
    // distances from white over sqrt 3.
    const double s = 1.1547005383792517;
    QTest::newRow("white is the origin") << Rgb{1, 1, 1} << WheelCoords{0, 0, 0};
    QTest::newRow("black lies on the axis at -sqrt 3") << Rgb{0, 0, 0} << WheelCoords{0, 0, -1.7320508075688772};
    QTest::newRow("red at 30 degrees") << Rgb{1, 0, 0} << WheelCoords{0.7071067811865475, 0.4082482904638631, -s};
    QTest::newRow("green at 150 degrees") << Rgb{0, 1, 0} << WheelCoords{-0.7071067811865475, 0.4082482904638631, -s};
    QTest::newRow("blue straight down") << Rgb{0, 0, 1} << WheelCoords{0, -0.8164965809277261, -s};
    // Less white this is (1, -1.5, 0), so x = 2.5 / sqrt 2, y = -0.5 / sqrt 6 and z = -0.5 / sqrt
    // 3. Nothing is clamped on the way in or back.
    QTest::newRow("out of gamut carried through") << Rgb{2, -0.5, 1} << WheelCoords{1.7677669529663687, -0.20412414523193154, -0.28867513459481287};
}

void ColorWheelCoordsTest::knownColours()
{
    QFETCH(Rgb, rgb);
    QFETCH(WheelCoords, expected);
    const WheelCoords got = velto::rgbToWheelCoords(rgb);
    QVERIFY2(near(got.x, expected.x) && near(got.y, expected.y) && near(got.z, expected.z),
             qPrintable(QString("%1, %2, %3").arg(got.x, 0, 'g', 17).arg(got.y, 0, 'g', 17).arg(got.z, 0, 'g', 17)));
    // And back: the basis is orthonormal, so the inverse is its transpose.
    const Rgb back = velto::wheelCoordsToRgb(got.x, got.y, got.z);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(near(back[i], rgb[i], 1e-12), show(back));
}

void ColorWheelCoordsTest::nonFiniteChannelsReachEveryAxis()
{
    // Blue has weight 0 in x, and 0 times infinity is NaN. A shortcut that left out the zero term
    // would return a finite x and hide the bad channel.
    QVERIFY(!std::isfinite(velto::rgbToWheelCoords({1, 1, kInf}).x));
    // The same in the other direction: x has weight 0 in blue, so the term must still be
    // multiplied out.
    QVERIFY(!std::isfinite(velto::wheelCoordsToRgb(kInf, 0, 0)[2]));
}

void ColorWheelCoordsTest::pointerPosition_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("z");
    QTest::addColumn<Rgb>("expected");
    // One over the lengths of the axes (1, -1, 0), (1, 1, -2) and (1, 1, 1); the expected colours
    // are white plus steps along them.
    const double r2 = 1 / std::sqrt(2.0), r6 = 1 / std::sqrt(6.0), r3 = 1 / std::sqrt(3.0);
    // The centre is half the side and the rim lies at wheel radius 2, so a pointer offset is
    // divided by half the side and doubled.
    QTest::newRow("centre, z 0 -> white") << QPointF(100, 100) << 200.0 << 0.0 << Rgb{1, 1, 1};
    QTest::newRow("centre, z -sqrt 3 -> black") << QPointF(100, 100) << 200.0 << -std::sqrt(3.0) << Rgb{0, 0, 0};
    QTest::newRow("(300, 100) of 200 clamps to the rim at x 2")
        << QPointF(300, 100) << 200.0 << 0.0 << Rgb{1 + 2 * r2, 1 - 2 * r2, 1};
    // The offset 100 / 100 * 2 gives exactly 2, the same colour as the clamped row above, so there
    // is no jump at the rim.
    QTest::newRow("exactly on the rim stays") << QPointF(200, 100) << 200.0 << 0.0 << Rgb{1 + 2 * r2, 1 - 2 * r2, 1};
    QTest::newRow("far above clamps to the top at y 2")
        << QPointF(100, -900) << 200.0 << 0.0 << Rgb{1 + 2 * r6, 1 + 2 * r6, 1 - 4 * r6};
    // With side 100 the centre is (50, 50). The pointer is 25 above it, and 25 / 50 * 2 = 1,
    // positive because wheel y points up.
    QTest::newRow("half way up: screen y flips to wheel y 1")
        << QPointF(50, 25) << 100.0 << 0.0 << Rgb{1 + r6, 1 + r6, 1 - 2 * r6};
    QTest::newRow("z lifts every channel alike") << QPointF(50, 50) << 100.0 << 0.5 << Rgb{1 + 0.5 * r3, 1 + 0.5 * r3, 1 + 0.5 * r3};
}

void ColorWheelCoordsTest::pointerPosition()
{
    QFETCH(QPointF, position);
    QFETCH(double, side);
    QFETCH(double, z);
    QFETCH(Rgb, expected);
    // The height is passed in rather than derived from the pointer: the position settles x and y
    // only.
    const Rgb got = velto::wheelPositionToRgb(position, side, z);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(near(got[i], expected[i], 1e-12), show(got));
}

void ColorWheelCoordsTest::eightBitChannels_data()
{
    QTest::addColumn<double>("channel");
    QTest::addColumn<int>("expected");
    // 0.5 * 255 = 127.5, which truncation or rounding half to even downwards would not bring to
    // 128.
    QTest::newRow("0.5 -> 128 (half rounds up)") << 0.5 << 128;
    QTest::newRow("0 -> 0") << 0.0 << 0;
    QTest::newRow("1 -> 255") << 1.0 << 255;
    QTest::newRow("0.2 -> 51") << 0.2 << 51;
    // Values beyond the range stop at the ends; a plain cast to eight bits would wrap them round
    // instead.
    QTest::newRow("below 0 -> 0") << -0.3 << 0;
    QTest::newRow("above 1 -> 255") << 1.4 << 255;
}

void ColorWheelCoordsTest::eightBitChannels()
{
    QFETCH(double, channel);
    QFETCH(int, expected);
    QCOMPARE(Rgb8::to8(channel), expected);
    // Green stays at 0 while red and blue carry the value, so a mix-up with green shows. For -0.3
    // and 1.4 QColor switches to its extended RGB form, which holds channels outside 0 to 1.
    const Rgb8 colour(QColor::fromRgbF(float(channel), 0.f, float(channel)));
    QCOMPARE(colour.r8(), expected);
    QCOMPARE(colour.g8(), 0);
    QCOMPARE(colour.b8(), expected);
}

void ColorWheelCoordsTest::matrixHolderOwnsItsRows()
{
    Matrix3x3 rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ColorSpaceMatrix held(rows);
    // Writes to the source after construction, then to a returned copy. The holder must still be
    // the identity after both, so it shares storage with neither.
    rows[0][0] = 9;
    Matrix3x3 copy = held.matrix();
    copy[1][1] = 7;
    QCOMPARE(held.matrix(), (Matrix3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));

    // The owner writes one input channel's column, then one entry.
    held.setColumn(2, {0.5, 0.25, 2});
    held.setEntry(0, 1, -0.75);
    QCOMPARE(held.matrix(), (Matrix3x3{{{1, -0.75, 0.5}, {0, 1, 0.25}, {0, 0, 2}}}));
    // Row 3, column -1 and column 3 lie outside the matrix. Such writes are ignored whole, so the
    // comparison below repeats the previous matrix.
    held.setEntry(3, 0, 5);
    held.setEntry(0, -1, 5);
    held.setColumn(3, {5, 5, 5});
    QCOMPARE(held.matrix(), (Matrix3x3{{{1, -0.75, 0.5}, {0, 1, 0.25}, {0, 0, 2}}}));
}

// Colours and points need no window system, so the core application is enough.
QTEST_GUILESS_MAIN(ColorWheelCoordsTest)
#include "tst_color_wheel_coords.moc"

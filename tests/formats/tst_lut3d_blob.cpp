/*
 * Checks the binary form of a table: a 40-byte header followed by 17³ grid points of three
 * little-endian 16-bit words. The tests pack small or resampled tables and read single words back
 * through `word`, which computes the offset on its own and so pins down both layout and order.
 * Colours are compared as integers from 0 to 4095.
 */
#include "app/formats/cube_lut.h"
#include "app/formats/lut3d_blob.h"

#include <QTest>
#include <QtEndian>

using velto::lut::CubeLut;
using velto::lut::kLut3dBlobSize;
using velto::lut::packLut3dBlob;

namespace {

constexpr int kHeader = 40;

// The word of grid point (r, g, b), component c, red fastest.
int word(const QByteArray& blob, int r, int g, int b, int c)
{
    // The last word, (16, 16, 16) blue, is number 3 × 4912 + 2 = 14738 and starts at byte 40 +
    // 29476 = 29516, so it ends exactly at 29518.
    const int at = kHeader + 2 * (3 * (r + 17 * (g + 17 * b)) + c);
    return qFromLittleEndian<quint16>(blob.constData() + at);
}

// A 2³ table holding `v` everywhere.
CubeLut flat(double v) { return *CubeLut::fromValues(2, std::vector<double>(24, v)); }

} // namespace

class Lut3dBlobTest : public QObject {
    Q_OBJECT
private slots:
    void header();
    void name_data();
    void name();
    void quantising_data();
    void quantising();
    void resamplesAnySize_data();
    void resamplesAnySize();
};

void Lut3dBlobTest::header()
{
    const QByteArray blob = packLut3dBlob(CubeLut::identity(2), "id");
    // 40 + 17³ × 3 × 2 = 29518, whatever the size of the source table.
    QCOMPARE(blob.size(), 29518);
    QCOMPARE(kLut3dBlobSize, 29518);
    // 0: magic, 4: int32 −1, 8: name.
    QCOMPARE(blob.left(8), QByteArray("LUT3\xFF\xFF\xFF\xFF"));
    QCOMPARE(blob.mid(8, 32), QByteArray("id") + QByteArray(30, '\0'));
}

void Lut3dBlobTest::name_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray(32, '\0');
    QTest::newRow("40 characters keep the first 31, byte 39 stays 0")
        << QString("0123456789abcdefghijklmnopqrstuvwxyzABCD") << QByteArray("0123456789abcdefghijklmnopqrstu") + '\0';
    // The literal is split before "b", since \xACb would be read as one hex escape.
    QTest::newRow("a character above U+00FF keeps its low byte")
        << QString::fromUtf8("a€b") << QByteArray("a\xAC" "b") + QByteArray(29, '\0');  // € is U+20AC
    QTest::newRow("Latin-1 stays as it is") << QString::fromLatin1("caf\xE9") << QByteArray("caf\xE9") + QByteArray(28, '\0');
}

void Lut3dBlobTest::name()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QByteArray blob = packLut3dBlob(CubeLut::identity(2), name);
    QCOMPARE(blob.mid(8, 32), bytes);
    QCOMPARE(blob.size(), 29518);
}

void Lut3dBlobTest::quantising_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("0.5 -> 2048 (2047.5 away from zero)") << 0.5 << 2048;
    QTest::newRow("0 -> 0") << 0.0 << 0;
    QTest::newRow("-0 -> 0") << -0.0 << 0;
    QTest::newRow("-0.2 -> 0") << -0.2 << 0;
    QTest::newRow("1 -> 4095") << 1.0 << 4095;
    QTest::newRow("1.7 -> 4095") << 1.7 << 4095;
    // Scaling gives about 1000.4999, below the tie, so the word must not be 1001.
    QTest::newRow("just under a half step stays down") << 1000.4999 / 4095 << 1000;
    QTest::newRow("1e300 -> 4095") << 1e300 << 4095;
}

void Lut3dBlobTest::quantising()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    // A constant table resamples to the same value at any point, so the first, the last and an
    // inner word can share one expectation.
    const QByteArray blob = packLut3dBlob(flat(value), "q");
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(word(blob, 0, 0, 0, c), expected);
        QCOMPARE(word(blob, 16, 16, 16, c), expected);
        QCOMPARE(word(blob, 3, 9, 14, c), expected);
    }
}

void Lut3dBlobTest::resamplesAnySize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("2³") << 2;
    // 17 matches the blob's own grid, while 33 and 65 contain its points at each second and fourth
    // index; 2 leaves all points between the ends to interpolation.
    QTest::newRow("17³") << 17;
    QTest::newRow("33³") << 33;
    QTest::newRow("65³") << 65;
}

void Lut3dBlobTest::resamplesAnySize()
{
    QFETCH(int, size);
    // The identity resamples to the identity, red fastest: word (r, g, b)
    // holds round(r / 16 × 4095) and so on.
    const QByteArray blob = packLut3dBlob(CubeLut::identity(size), "identity");
    QCOMPARE(blob.size(), 29518);
    for (int b = 0; b < 17; ++b)
        for (int g = 0; g < 17; ++g)
            for (int r = 0; r < 17; ++r) {
                // lround takes ties away from zero, as the packer must: r = 8 gives 2047.5 and so
                // 2048, r = 1 gives 255.94 and so 256.
                const int want[3] = {int(std::lround(r / 16.0 * 4095)), int(std::lround(g / 16.0 * 4095)),
                                     int(std::lround(b / 16.0 * 4095))};
                for (int c = 0; c < 3; ++c)
                    if (word(blob, r, g, b, c) != want[c])
                        QFAIL(qPrintable(QStringLiteral("(%1, %2, %3)[%4] = %5, want %6")
                                             .arg(r).arg(g).arg(b).arg(c).arg(word(blob, r, g, b, c)).arg(want[c])));
            }
    // A plain number here, so the check does not rest on the formula above.
    QCOMPARE(word(blob, 8, 0, 0, 0), 2048);  // 0.5 in red
}

QTEST_GUILESS_MAIN(Lut3dBlobTest)
#include "tst_lut3d_blob.moc"

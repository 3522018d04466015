// Our .cube files against OpenColorIO, an independent reader: every file we
// write must load there, and on the device's 17³ grid our reading of a file
// must agree with OpenColorIO's trilinear evaluation of the same file.
#include "app/color/color_cube.h"
#include "app/formats/cube_lut.h"

#include <OpenColorIO/OpenColorIO.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace velto::lut;
namespace OCIO = OCIO_NAMESPACE;

namespace {

// Grid coordinates are multiples of 1/16, which float and double both hold exactly, so the two
// readers are asked about the very same points.
constexpr int kGrid = 17;
constexpr double kTolerance = 1e-5;

// OpenColorIO's values on the 17³ grid, red fastest, or an empty list and
// its error text.
std::vector<float> ocioGrid(const QString& path, QString* error)
{
    try {
        // OpenColorIO keeps loaded files in a cache for the whole process; clearing it makes each
        // call read from disk.
        OCIO::ClearAllCaches();
        // A raw configuration brings no colour management of its own, so the file's table is the
        // only thing that changes the values.
        const OCIO::ConstConfigRcPtr config = OCIO::Config::CreateRaw();
        const OCIO::FileTransformRcPtr transform = OCIO::FileTransform::Create();
        transform->setSrc(path.toLocal8Bit().constData());
        // Asked for by name, because OpenColorIO also offers tetrahedral interpolation, which
        // differs from trilinear between the table's nodes.
        transform->setInterpolation(OCIO::INTERP_LINEAR);
        const OCIO::ConstCPUProcessorRcPtr cpu = config->getProcessor(transform)->getDefaultCPUProcessor();
        std::vector<float> pixels;
        pixels.reserve(3 * kGrid * kGrid * kGrid);
        for (int b = 0; b < kGrid; ++b)
            for (int g = 0; g < kGrid; ++g)
                for (int r = 0; r < kGrid; ++r)
                    pixels.insert(pixels.end(), {float(r) / (kGrid - 1), float(g) / (kGrid - 1), float(b) / (kGrid - 1)});
        // The descriptor wraps the vector without copying, as one row of 17³ pixels with three
        // channels. apply() then works in place, so the inputs turn into the results that are
        // returned.
        OCIO::PackedImageDesc image(pixels.data(), long(pixels.size() / 3), 1, 3);
        cpu->apply(image);
        return pixels;
    } catch (const OCIO::Exception& e) {
        *error = QString::fromLocal8Bit(e.what());
        return {};
    }
}

// A smooth table that is far from linear, so that the two interpolations
// are really compared, with values a little outside [0, 1].
CubeLut curvedCube(int n)
{
    // Three numbers per node with red fastest, the order the file format needs. The steps divide
    // by n - 1, so n must be at least 2.
    std::vector<double> values;
    values.reserve(std::size_t(3 * n * n * n));
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double r = double(i) / (n - 1), g = double(j) / (n - 1), b = double(k) / (n - 1);
                // The first channel can run from -0.15 to 1.15. Each output mixes the inputs in
                // its own way, so swapped axes or channels would not cancel out.
                values.insert(values.end(), {std::pow(r, 2.2) * 1.1 - 0.05 + 0.1 * std::sin(7 * g),
                                             0.5 + 0.5 * std::sin(3 * g + b) * std::cos(2 * r),
                                             std::sqrt(b) * (1 - 0.3 * r * g)});
            }
    return *CubeLut::fromValues(n, std::move(values), QStringLiteral("curved %1").arg(n));
}

// Moves the knobs, two curves and one field in each of three zones away from rest, so the written
// table is far from the plain page in the row before it.
CubeLut gradedPage()
{
    ColorPageValues page;
    page.knobs = {0.55, 0.6, 0.7, 25};
    page.red = {0, 0.02, 0.3, 0.25, 0.7, 0.8, 1, 0.97};
    page.blue = {0, 0, 0.5, 0.6, 1, 1};
    page.zones[0].lift = 0.04;
    page.zones[1].shiftX = 0.2;
    page.zones[2].saturation = 0.3;
    return composeColorCube(page, QStringLiteral("VELTO send 1 color page"));
}

} // namespace

class CubeOcioTest : public QObject {
    Q_OBJECT
private slots:
    void ocioReadsWhatWeWrite_data();
    void ocioReadsWhatWeWrite();
    void ocioReadsTheExponentialForm();
    void readersAgree_data();
    void readersAgree();

private:
    // Writes the bytes to disk for OpenColorIO, parses the same bytes from memory and compares
    // both at every grid point. A failed check leaves only this function, so callers have nothing
    // after it.
    void compareOnGrid(const QByteArray& text);
    QTemporaryDir m_dir;
    int m_files = 0;
};

void CubeOcioTest::compareOnGrid(const QByteArray& text)
{
    // The counter outlives single rows, since one test object runs them all; every file gets a
    // name of its own.
    const QString path = m_dir.filePath(QStringLiteral("f%1.cube").arg(++m_files));
    QFile file(path);
    // Opened without text mode, so line ends reach the disk as given and the CR LF row stays CR LF
    // on every platform.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    // Closing flushes the data before the other reader opens the file by its path.
    file.close();

    const auto ours = CubeLut::parse(text);
    QVERIFY2(ours.ok(), qPrintable(ours.error()));
    QString error;
    const std::vector<float> theirs = ocioGrid(path, &error);
    QVERIFY2(!theirs.empty(), qPrintable(error));

    double worst = 0;
    std::size_t at = 0;
    // Must nest exactly as in ocioGrid, because the running index at steps through that flat list
    // one channel at a time.
    for (int b = 0; b < kGrid; ++b)
        for (int g = 0; g < kGrid; ++g)
            for (int r = 0; r < kGrid; ++r) {
                const Rgb s = ours.value().sample(double(r) / (kGrid - 1), double(g) / (kGrid - 1), double(b) / (kGrid - 1));
                for (int c = 0; c < 3; ++c, ++at) {
                    // Absolute up to a magnitude of 1 and relative above it. At 1234567 single
                    // precision moves in steps of 0.125, which no fixed 1e-5 could accept.
                    const double d = std::fabs(s[c] - theirs[at]) / std::max(1.0, std::fabs(s[c]));
                    worst = std::max(worst, d);
                }
            }
    QVERIFY2(worst <= kTolerance, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

void CubeOcioTest::ocioReadsWhatWeWrite_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("identity 2³, no title") << CubeLut::identity(2).format();
    QTest::newRow("a page at rest, 33³") << composeColorCube(ColorPageValues{}, "VELTO send 2 color page").format();
    QTest::newRow("a graded page, 33³") << gradedPage().format();
    QTest::newRow("curved 17³") << curvedCube(17).format();
    std::vector<double> wide = CubeLut::identity(2).values();
    wide[3] = -2.5;
    wide[4] = 3.5;
    // The fraction is 1/128, exact in binary, so rounding to six decimals meets a true tie. Index
    // 23 is the blue of the last node, where red, green and blue are all 1.
    wide[23] = 1234567.0078125;
    QTest::newRow("negative, large and exactly halved values") << CubeLut::fromValues(2, wide, "wide")->format();
}

void CubeOcioTest::ocioReadsWhatWeWrite()
{
    QFETCH(QByteArray, text);
    compareOnGrid(text);
}

// Beside ordinary values a float blend would lose them, so this one is
// checked at the corners only.
void CubeOcioTest::ocioReadsTheExponentialForm()
{
    std::vector<double> values = CubeLut::identity(2).values();
    // Indices 3 to 5 are the second node, red 1 and the others 0, so these become its green and
    // blue.
    values[4] = 1e21;
    values[5] = -1.5e25;
    const QByteArray text = CubeLut::fromValues(2, values)->format();
    // Within one line, ordinary numbers have six decimals and very large ones an exponent.
    QVERIFY(text.contains("1.000000 1e+21 -1.5e+25\n"));
    const QString path = m_dir.filePath(QStringLiteral("exponential.cube"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QString error;
    const std::vector<float> theirs = ocioGrid(path, &error);
    QVERIFY2(!theirs.empty(), qPrintable(error));
    // With red fastest, the 17th pixel is index 48. It falls exactly on a table node, so no
    // neighbour is blended in.
    const std::size_t corner = 3 * (kGrid - 1);  // red 1, green 0, blue 0
    QCOMPARE(theirs[corner], 1.0f);
    QCOMPARE(theirs[corner + 1], 1e21f);
    QCOMPARE(theirs[corner + 2], -1.5e25f);
}

void CubeOcioTest::readersAgree_data()
{
    QTest::addColumn<QByteArray>("text");
    // Grid point r falls at r * (n - 1) / 16 in the table. For 2 and 5 nodes most points lie
    // between nodes and test the interpolation; for 33 and 65 they hit every second or fourth node
    // and test reading and order.
    QTest::newRow("curved 2³") << curvedCube(2).format();
    QTest::newRow("curved 5³") << curvedCube(5).format();
    QTest::newRow("curved 33³") << curvedCube(33).format();
    QTest::newRow("curved 65³") << curvedCube(65).format();

    // Written as other tools write them: CR LF, comments, full precision.
    QByteArray other = "# made elsewhere\r\nTITLE \"Other\"\r\n\r\nLUT_3D_SIZE 3\r\n";
    const CubeLut c3 = curvedCube(3);
    // One node per line, with each channel in a different notation: shortest, exponential and
    // fixed.
    for (std::size_t i = 0; i < c3.values().size(); i += 3)
        other += QByteArray::number(c3.values()[i], 'g', 17) + ' ' + QByteArray::number(c3.values()[i + 1], 'e', 9)
            + ' ' + QByteArray::number(c3.values()[i + 2], 'f', 12) + "\r\n";
    QTest::newRow("CR LF, comments, other number forms") << other;

    // For a table linear in its indices, rescaled values and a rescaled input
    // domain come to the same thing.
    QByteArray domain = "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\n";
    // With the domain 0 to 2, an input of 1 lands halfway along each axis. Doubled red and blue
    // then give 1 and plain green gives 0.5; halving the table's values instead gives the same
    // three numbers.
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                domain += QByteArray::number(2 * i) + ' ' + QByteArray::number(j) + ' ' + QByteArray::number(2 * k) + '\n';
    QTest::newRow("domain 0 to 2 on a linear table") << domain;
}

void CubeOcioTest::readersAgree()
{
    QFETCH(QByteArray, text);
    compareOnGrid(text);
}

QTEST_GUILESS_MAIN(CubeOcioTest)
#include "tst_cube_ocio.moc"

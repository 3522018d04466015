#pragma once

// ".cube" 3D look-up tables: reading any size from 2 to 256, writing with
// 6 decimals, and trilinear sampling.
#include "app/formats/result.h"
#include "app/formats/rgb.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;

namespace velto::lut {

class CubeLut;
enum class CubeError;
// A table, or why the file holds none; line() is the 1-based line of the
// fault, 0 when it concerns the whole file.
using CubeParseResult = Result<CubeLut, CubeError>;

class CubeLut {
public:
    static constexpr int kMinSize = 2;
    // 256³ entries are 400 MB of reals: anything larger is refused before a
    // count is multiplied out or a value stored.
    static constexpr int kMaxSize = 256;

    // Reads the file's bytes, one byte per character. Keywords match in any
    // case; DOMAIN_MIN/DOMAIN_MAX take one value for all three channels.
    [[nodiscard]] static CubeParseResult parse(QByteArrayView text);
    // The same, read from the device's position on as a stream, a block at a
    // time: it holds the values of the declared grid and never the file. A
    // device that can seek is read twice when the final size line comes
    // after values it sizes; one that cannot keeps what it may need.
    [[nodiscard]] static CubeParseResult parse(QIODevice& device);

    // A table from values in file order (red fastest). Refused (nullopt)
    // unless the size is 2 to 256, there are 3 × size³ values and every one
    // is finite, so a CubeLut never holds a value it could not write.
    [[nodiscard]] static std::optional<CubeLut> fromValues(int size, std::vector<double> values, QString title = {});

    [[nodiscard]] static CubeLut identity(int size, QString title = {});

    int size() const { return m_size; }
    const std::vector<double>& values() const { return m_values; }
    const QString& title() const { return m_title; }

    // The entry at red index i, green j, blue k, each 0 to size − 1.
    [[nodiscard]] Rgb entry(int i, int j, int k) const;

    // The ".cube" text as UTF-8, every line ending in "\n". Values have
    // exactly 6 decimals, exact halves rounded away from zero ("-0.000000"
    // only for a negative value that rounds to zero); magnitudes from 1e21
    // are written in the shortest exponential form.
    [[nodiscard]] QByteArray format() const;

    // Trilinear blend of the 8 entries around (r, g, b), each clamped to
    // [0, 1] first (NaN counts as 1).
    [[nodiscard]] Rgb sample(double r, double g, double b) const;

private:
    CubeLut(int size, std::vector<double> values, QString title)
        : m_size(size)
        , m_values(std::move(values))
        , m_title(std::move(title))
    {
    }

    int m_size = 0;
    std::vector<double> m_values;
    QString m_title;
};

enum class CubeError {
    oneDimensional,      // "1D .cube files are not supported"
    noSizeLine,          // "not a .cube file (no LUT_3D_SIZE line)"
    badCount,            // "bad .cube: size <size>, <count> values (want <expected>)"
    sizeOutOfRange,      // "bad .cube: size <size> (want 2 to 256)"
    badDomain,           // "bad .cube: domain <min> to <max>"
    invalidDouble,       // "Invalid double: <token>"
    invalidSize,         // "Invalid integer in LUT_3D_SIZE: <token>"
    missingDomainValue,  // "DOMAIN_MIN without a value", "DOMAIN_MAX without a value"
    readFailed,          // "could not read the file: <error>", or the system's text
    emptyFile,           // "the file is empty — not a .cube file"
    binaryData,          // "not a .cube file (it holds binary data, not text)"
};

} // namespace velto::lut

#pragma once

// The 3D LUT actions' exchanges with the device, each a request answered on
// its own address: a colour page read back for export, an imported table
// written to the NOR flash and applied, and the active-LUT status.
#include "app/color/color_cube.h"
#include "app/formats/cube_lut.h"
#include "app/formats/result.h"
#include "app/storage/nor_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace velto {

inline constexpr std::chrono::milliseconds kLut3dTimeout{20000};

// "/send/<n>/color".
[[nodiscard]] QString colorBase(int sendNumber);

// The name a file gives its LUT: the file name with every ".cube" removed
// (case-sensitive).
[[nodiscard]] QString lutNameForFile(const QString& path);

// A .cube file read and packed for the device.
struct Lut3dUpload {
    QString name;
    int sourceSize = 0;
    QByteArray blob;  // the "LUT3" bytes, always 29,518
};

// The packed table, or why the file was refused with the reader's message.
using Lut3dUploadResult = Result<Lut3dUpload, lut::CubeError>;

// Reads the file at `path` as a stream, its bytes one per character as the
// reader wants them: a file of any size costs a block and the values of
// the grid it declares, never its whole length. An empty file and one with
// binary bytes are refused before it is read as text.
[[nodiscard]] Lut3dUploadResult prepareLut3dUpload(const QString& path);

// One real under `address`: the first reply argument when it is a finite
// number, else 0.5.
[[nodiscard]] QCoro::Task<RequestResult<double>> queryColorValue(NorClient nor, QString address);
// A curve's flat point list x0, y0, x1, y1, … (an odd last value dropped).
// A reply holding anything but numbers is refused.
[[nodiscard]] QCoro::Task<RequestResult<std::vector<double>>> queryCurvePoints(NorClient nor, QString address);
// The seven values of "<base>/grade/<zone>/…", one request after another.
[[nodiscard]] QCoro::Task<RequestResult<lut::GradeZone>> queryGradeZone(NorClient nor, QString base, QString zone);
// The knobs, the R, G and B curves and, with `withZones`, the three zones;
// otherwise the default zones. Every request waits for the one before it;
// the first that fails ends the read with its failure.
[[nodiscard]] QCoro::Task<RequestResult<lut::ColorPageValues>> readColorPage(NorClient nor, QString base,
                                                                             bool withZones);

// In one turn of the flash queue: erase the LUT region, write the blob
// with its chunk CRCs and verify it, then "<base>/lut3d/apply".
[[nodiscard]] QCoro::Task<RequestResult<void>> writeLut3d(NorClient nor, QString base, QByteArray blob);

// The device's answer to "<base>/lut3d/status".
struct Lut3dStatus {
    bool valid = false;             // [integer, text] came back
    std::optional<QString> active;  // the active LUT's name; none when off
};
// Never fails: a time-out or a reply of other types is not valid.
[[nodiscard]] QCoro::Task<Lut3dStatus> queryLut3dStatus(NorClient nor, QString base);

} // namespace velto

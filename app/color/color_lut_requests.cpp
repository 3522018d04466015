/*
 * Carries out the device side of the LUT actions: it reads a colour page value by value, uploads a
 * packed table and asks which LUT is active. Requests are awaited one at a time, and in reads and
 * uploads the first failure ends the sequence and is handed to the caller. The coroutines take
 * their arguments by value, because they go on running after the caller's own variables may be
 * gone. Checking and packing a .cube file is plain local work that comes before the upload.
 */
#include "app/color/color_lut_requests.h"

#include "app/formats/cube_lut.h"
#include "app/formats/lut3d_blob.h"
#include "app/formats/flash_map.h"
#include "app/link/device_addresses.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>

namespace velto {
namespace {

// The order is that of GradeZone's fields, which queryGradeZone fills by position; moving a key
// here would put its value in another field.
constexpr std::array<const char*, 7> kZoneKeys{
    "shift_x", "shift_y", "lift", "contrast", "saturation", "level", "blend"};
// The position is the index into the page's zones, so the order must stay shadows, midtones,
// highlights.
constexpr std::array<const char*, 3> kZones{"shadows", "midtones", "highlights"};

QString under(const QString& base, const QString& key)
{
    return base + QLatin1Char('/') + key;
}

// Meant to run while the flash queue is held, as writeLut3d arranges. Each step starts only if the
// one before it succeeded, so a table that failed to write is not applied.
QCoro::Task<RequestResult<void>> uploadSteps(NorClient nor, QString base, QByteArray blob)
{
    // The size comes first, then the address. The erase has to precede the write, because
    // programming NOR flash can only turn 1 bits into 0.
    const OscArgs erase{qint64(lut::kLut3dBlobSize), qint64(flash::kLut3dAddress)};
    if (const RequestResult<OscArgs> erased = co_await nor.call(fontAddresses::kNorErase, erase, kLut3dTimeout); !erased)
        co_return erased.failure();
    if (RequestResult<void> written = co_await nor.writeBlob(flash::kLut3dAddress, blob); !written)
        co_return written;
    const OscArgs none;
    const RequestResult<OscArgs> applied = co_await nor.call(under(base, QStringLiteral("lut3d/apply")), none,
                                                             kLut3dTimeout);
    if (!applied)
        co_return applied.failure();
    co_return {};
}

enum class Scanned { text, binary, unreadable };

// Control bytes other than white space mean the file is no text, wherever
// they are; read a block at a time.
Scanned scanForBinary(QIODevice& file)
{
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return Scanned::unreadable;
        if (n == 0)
            return Scanned::text;
        for (qint64 i = 0; i < n; ++i) {
            // Where char is signed, a byte such as 0xC3 would read as -61, fall below 0x20 and
            // make accented text in a title look binary.
            const auto b = static_cast<unsigned char>(block[i]);
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\v' && b != '\f') || b == 0x7F)
                return Scanned::binary;
        }
    }
}

} // namespace

QString colorBase(int sendNumber)
{
    return QStringLiteral("/send/%1/color").arg(sendNumber);
}

QString lutNameForFile(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    // "Look.cube.cube" becomes "Look", while "Look.CUBE" keeps its ending.
    name.remove(QStringLiteral(".cube"), Qt::CaseSensitive);
    return name;
}

Lut3dUploadResult prepareLut3dUpload(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {lut::CubeError::readFailed, file.errorString()};
    if (file.size() == 0)
        return {lut::CubeError::emptyFile, QStringLiteral("the file is empty — not a .cube file")};
    switch (scanForBinary(file)) {
    case Scanned::text:
        break;
    case Scanned::binary:
        return {lut::CubeError::binaryData, QStringLiteral("not a .cube file (it holds binary data, not text)")};
    case Scanned::unreadable:
        return {lut::CubeError::readFailed, file.errorString()};
    }
    // The scan left the position at the end of the file; without the rewind the parser would find
    // nothing to read.
    if (!file.seek(0))
        return {lut::CubeError::readFailed, file.errorString()};
    auto parsed = lut::CubeLut::parse(file);
    if (!parsed.ok())
        return parsed.failure();
    Lut3dUpload upload;
    upload.name = lutNameForFile(path);
    upload.sourceSize = parsed.value().size();
    // The name goes into the blob as well as into the struct, where the toasts take it from.
    upload.blob = lut::packLut3dBlob(parsed.value(), upload.name);
    return upload;
}

QCoro::Task<RequestResult<double>> queryColorValue(NorClient nor, QString address)
{
    const RequestResult<OscArgs> answered = co_await nor.call(address, OscArgs());
    if (!answered)
        co_return answered.failure();
    const OscArgs& reply = answered.value();
    // A non-finite value would reach the cube and the file.
    if (!reply.isEmpty() && reply.first().isNumber() && std::isfinite(reply.first().toReal()))
        co_return reply.first().toReal();
    // An empty, non-numeric or non-finite reply is not an error; only a failed request is.
    co_return 0.5;
}

QCoro::Task<RequestResult<std::vector<double>>> queryCurvePoints(NorClient nor, QString address)
{
    const RequestResult<OscArgs> answered = co_await nor.call(address, OscArgs());
    if (!answered)
        co_return answered.failure();
    const OscArgs& reply = answered.value();
    std::vector<double> values;
    // Whole pairs only: 5 values give 2 pairs, so 4 are read and the fifth is dropped without a
    // look at its type. An empty reply gives an empty list, the identity curve.
    const qsizetype pairs = reply.size() / 2;
    values.reserve(std::size_t(pairs) * 2);
    for (qsizetype i = 0; i < pairs * 2; ++i) {
        if (!reply[i].isNumber())
            co_return RequestFailure{RequestError::refused,
                                     QStringLiteral("bad curve from %1: %2").arg(address, NorClient::printed(reply))};
        values.push_back(reply[i].toReal());
    }
    co_return values;
}

QCoro::Task<RequestResult<lut::GradeZone>> queryGradeZone(NorClient nor, QString base, QString zone)
{
    std::array<double, kZoneKeys.size()> v{};
    for (std::size_t i = 0; i < kZoneKeys.size(); ++i) {
        const QString address = base + QStringLiteral("/grade/") + zone + QLatin1Char('/') + QLatin1String(kZoneKeys[i]);
        // One zone takes seven round trips, at addresses such as
        // "/send/1/color/grade/shadows/lift".
        const RequestResult<double> value = co_await queryColorValue(nor, address);
        if (!value)
            co_return value.failure();
        v[i] = value.value();
    }
    co_return lut::GradeZone{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

QCoro::Task<RequestResult<lut::ColorPageValues>> readColorPage(NorClient nor, QString base, bool withZones)
{
    // The tables below hold pointers into this object. It lives in the coroutine's frame, so they
    // stay good across the waits.
    lut::ColorPageValues page;
    // The knobs, then the curves, each request after the one before.
    const std::array<std::pair<double*, const char*>, 4> knobs{{{&page.knobs.brightness, "brightness"},
                                                                 {&page.knobs.contrast, "contrast"},
                                                                 {&page.knobs.saturation, "saturation"},
                                                                 {&page.knobs.hue, "hue"}}};
    for (const auto& [into, key] : knobs) {
        const RequestResult<double> value = co_await queryColorValue(nor, under(base, QLatin1String(key)));
        if (!value)
            co_return value.failure();
        *into = value.value();
    }
    const std::array<std::pair<std::vector<double>*, const char*>, 3> curves{
        {{&page.red, "lut/R"}, {&page.green, "lut/G"}, {&page.blue, "lut/B"}}};
    for (const auto& [into, key] : curves) {
        RequestResult<std::vector<double>> points = co_await queryCurvePoints(nor, under(base, QLatin1String(key)));
        if (!points)
            co_return points.failure();
        *into = points.takeValue();
    }
    // When skipped, page.zones keeps the default zones it was built with.
    if (withZones) {
        for (std::size_t z = 0; z < kZones.size(); ++z) {
            const RequestResult<lut::GradeZone> zoneValues = co_await queryGradeZone(nor, base, QLatin1String(kZones[z]));
            if (!zoneValues)
                co_return zoneValues.failure();
            page.zones[z] = zoneValues.value();
        }
    }
    co_return page;
}

QCoro::Task<RequestResult<void>> writeLut3d(NorClient nor, QString base, QByteArray blob)
{
    // Erase, write and apply hold the flash queue together, so no other
    // flash job lands between them.
    auto job = [base = std::move(base), blob = std::move(blob)](NorClient& held) {
        // uploadSteps copies its arguments into its own frame, so the running upload does not
        // depend on this lambda's captures.
        return uploadSteps(held, base, blob);
    };
    auto upload = nor.exclusive(std::move(job));
    co_return co_await std::move(upload);
}

QCoro::Task<Lut3dStatus> queryLut3dStatus(NorClient nor, QString base)
{
    // Starts as not valid, which is what the caller gets unless a well-formed reply arrives.
    Lut3dStatus status;
    // A failed poll is quiet: the chip simply stays as it was.
    const RequestResult<OscArgs> answered = co_await nor.call(under(base, QStringLiteral("lut3d/status")), OscArgs());
    if (!answered)
        co_return status;
    const OscArgs& reply = answered.value();
    if (reply.size() >= 2 && reply[0].isInt() && reply[1].isString()) {
        status.valid = true;
        // Zero means no LUT is active, whatever the text says: [0, "Film"] is valid without a
        // name, [1, "Film"] makes "Film" the active one.
        if (reply[0].toInt() != 0)
            status.active = reply[1].toString();
    }
    co_return status;
}

} // namespace velto

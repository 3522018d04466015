/*
 * Converts asset data already in memory into what a list, a usage bar or a saved file needs. Rows
 * pass through sortedAssets as copies, and usageBar turns byte counts per region into segment
 * weights on a scale of 1000. spriteToPng builds on spriteToImage, which unpacks 4-bit pixels
 * through a 16-entry palette. The preset helpers read an image's header and accept input that is
 * too short. No function keeps state between calls.
 */
#include "app/storage/asset_files.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr qint64 kFlashBytes = qint64(1) << 24;

struct KnownRegion {
    const char* name;
    QRgb color;
};
// Row order here is the order of the bar's segments. A reported region whose name is not in this
// table gets no segment and does not count as used either.
constexpr KnownRegion kRegions[] = {
    {"fonts", 0xFFC9B066},
    {"sprites", 0xFF83A6C9},
    {"presets", 0xFF7FBF7F},
};

int typeOrder(AssetType t)
{
    return int(t);
}

// A limited-range channel (16 to 235) back to full range.
int fullRange(int stored)
{
    // Maps 16 to 0 and 235 to 255; 126 gives 110 * 255 / 219 = 128.08, so 128. Stored values
    // outside 16 to 235 land outside 0 to 255 and are clamped.
    const double v = (stored - 16) * 255.0 / 219.0;
    return int(std::clamp<long>(std::lround(v), 0, 255));
}

} // namespace

QString assetTypeName(AssetType type)
{
    switch (type) {
    case AssetType::font:
        return QStringLiteral("Font");
    case AssetType::sprite:
        return QStringLiteral("Sprite");
    case AssetType::preset:
        return QStringLiteral("Preset");
    }
    return {};
}

AssetFile unreadableAsset(AssetType type, int index)
{
    return {type, QStringLiteral("unreadable"), 0, index,
            QStringLiteral("%1 %2 did not answer").arg(assetTypeName(type).toLower()).arg(index + 1), false};
}

QString formatSize(qint64 n)
{
    if (n >= 0x100000)
        return QString::number(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QList<AssetFile> sortedAssets(QList<AssetFile> files, AssetColumn column, bool ascending)
{
    const auto less = [column](const AssetFile& a, const AssetFile& b) {
        const QString an = a.name.toLower();
        const QString bn = b.name.toLower();
        switch (column) {
        case AssetColumn::type:
            if (a.type != b.type)
                return typeOrder(a.type) < typeOrder(b.type);
            break;
        case AssetColumn::size:
            if (a.size != b.size)
                return a.size < b.size;
            break;
        case AssetColumn::name:
            break;
        }
        return an < bn;
    };
    std::stable_sort(files.begin(), files.end(), less);
    if (!ascending)
        std::reverse(files.begin(), files.end());
    return files;
}

UsageBar usageBar(const QList<RegionUsage>& regions)
{
    UsageBar bar;
    qint64 total = 0;
    for (const KnownRegion& known : kRegions) {
        std::optional<qint64> used;
        for (const RegionUsage& r : regions) {
            if (r.name == QLatin1String(known.name))
                used = r.used;  // a later reply for the same name wins
        }
        if (!used || *used < 1)
            continue;
        // Thousandths of the flash, rounded up so that a single used byte still gets weight 1. For
        // 1 MiB, 1048576 * 1000 / 16777216 = 62.5 becomes 63.
        const qint64 weight = qint64(std::ceil(double(*used) * 1000.0 / double(kFlashBytes)));
        bar.regions.append({QString::fromLatin1(known.name), QColor::fromRgba(known.color), *used,
                            int(std::clamp<qint64>(weight, 1, 1000000))});
        total += *used;
    }
    // Past a full flash the free part is simply not drawn.
    bar.freeBytes = std::max<qint64>(0, kFlashBytes - total);
    // Taken from the byte total, not from the rounded-up weights: with 1 MiB used, 937.5 rounds to
    // 938, so the weights can add up to more than 1000.
    const double free = std::round(1000.0 - double(total) * 1000.0 / double(kFlashBytes));
    bar.freeWeight = free > 0 ? int(free) : 0;
    return bar;
}

QImage spriteToImage(const SpriteAsset& sprite)
{
    if (sprite.width <= 0 || sprite.height <= 0)
        return {};
    QImage image(sprite.width, sprite.height, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    const qint64 rowBytes = spriteRowBytes(sprite.width);
    QRgb colours[16];
    for (int i = 0; i < 16; ++i) {
        const auto byte = [&](int k) { return i * 4 + k < sprite.palette.size() ? quint8(sprite.palette[i * 4 + k]) : 0; };
        // Opacity is byte 1 as it stands: 255 from the converter, 0 to 255
        // from the palette editor.
        const int alpha = i == 0 ? 0 : byte(1);
        colours[i] = qRgba(fullRange(byte(0)), fullRange(byte(3)), fullRange(byte(2)), alpha);
    }
    for (int y = 0; y < sprite.height; ++y) {
        auto* line = reinterpret_cast<uchar*>(image.scanLine(y));
        for (int x = 0; x < sprite.width; ++x) {
            const qint64 at = y * rowBytes + x / 2;
            if (at >= sprite.pixels.size())
                break;
            const int b = quint8(sprite.pixels[at]);
            // Two pixels share a byte, the even column in the high half: x = 5 reads byte 2 of the
            // row and takes its low four bits.
            const QRgb c = colours[x % 2 == 0 ? b >> 4 : b & 0xF];
            // Format_RGBA8888 fixes the byte order in memory, so the channels are written one by
            // one; a QRgb stored whole would depend on the machine's byte order.
            uchar* p = line + x * 4;
            p[0] = uchar(qRed(c));
            p[1] = uchar(qGreen(c));
            p[2] = uchar(qBlue(c));
            p[3] = uchar(qAlpha(c));
        }
    }
    return image;
}

QByteArray spriteToPng(const SpriteAsset& sprite)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    spriteToImage(sprite).save(&buffer, "PNG");
    return out;
}

QString safeFileName(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        const bool reserved = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
        out += reserved ? QChar(u'_') : c;
    }
    // Runs after the replacement, so "../a" has become ".._a" by now and ends as "_a".
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("file") : out.left(200);
}

bool isPresetImage(QByteArrayView bytes)
{
    return bytes.size() >= 4 && bytes.first(4) == QByteArrayView("PRST");
}

QString presetImageName(QByteArrayView bytes)
{
    if (bytes.size() <= 8)
        return {};
    // The name field is 32 bytes at offset 8; a shorter input gives the part that is there, and a
    // field without a zero byte is used whole.
    QByteArrayView field = bytes.sliced(8, std::min<qsizetype>(32, bytes.size() - 8));
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.first(end));
}

} // namespace velto

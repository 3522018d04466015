#include "app/storage/upload_checks.h"

#include "app/formats/sprite_image.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

namespace velto {

bool ttfHasGlyf(QByteArrayView bytes)
{
    if (bytes.size() < 12)
        return false;
    const int tables = qFromBigEndian<quint16>(bytes.data() + 4);
    for (qint64 i = 0; i < tables && 12 + 16 * i + 16 <= bytes.size(); ++i) {
        if (bytes.sliced(12 + 16 * i, 4) == QByteArrayView("glyf"))
            return true;
    }
    return false;
}

std::optional<QString> fontUploadRefusal(QByteArrayView bytes)
{
    if (bytes.size() > kMaxFontBytes) {
        return QStringLiteral("font is %1 KiB — the device holds %2 KiB per font. Subset it first with "
                              "tools/fonts/glyphpack.py add (it strips to ASCII).")
            .arg(bytes.size() / 1024)
            .arg(kMaxFontBytes / 1024);
    }
    if (!ttfHasGlyf(bytes)) {
        return QStringLiteral(
            "font has no TrueType glyf outlines (OTF/CFF?) — convert to .ttf first (glyphpack rejects these too).");
    }
    return std::nullopt;
}

std::pair<QString, QString> defaultFontNames(const QString& fileName)
{
    QString base = QFileInfo(fileName).fileName();
    base.remove(QStringLiteral(".ttf"), Qt::CaseSensitive);
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    const QStringList parts = base.split(separators);
    if (parts.size() <= 1)
        return {base, QStringLiteral("Regular")};
    return {parts.first(), parts.mid(1).join(QLatin1Char(' '))};
}

QSize spriteUploadSize(int width, int height)
{
    qint64 w = width;
    qint64 h = height;
    if (w > kMaxSpriteWidth) {
        h = h * kMaxSpriteWidth / w;
        w = kMaxSpriteWidth;
    }
    while (h * spriteRowBytes(w) > kMaxSpritePixelBytes) {
        const qint64 nextW = w * 3 / 4;
        const qint64 nextH = h * 3 / 4;
        w = nextW;
        h = nextH;
    }
    return {int(w), int(h)};
}

std::optional<QString> spriteSizeRefusal(QSize size)
{
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w <= 0 || h <= 0)
        return QStringLiteral("picture is %1 × %2 after scaling — nothing to store").arg(w).arg(h);
    const qint64 padded = (w + 31) / 32 * 32;
    if (padded > 0xFFFF || h > 0xFFFF)
        return QStringLiteral("picture is %1 × %2 after scaling — a sprite is at most 65535 pixels a side").arg(w).arg(h);
    const qint64 bytes = kSpriteHeaderSize + kSpriteEntrySize + h * spriteRowBytes(padded);
    if (bytes > kSpriteAreaSize)
        return QStringLiteral("picture is %1 × %2 after scaling — too large for the sprite area").arg(w).arg(h);
    return std::nullopt;
}

QString spriteNameFromFile(const QString& fileName)
{
    const QString base = QFileInfo(fileName).fileName();
    const QString stem = base.left(base.indexOf(QLatin1Char('.')) < 0 ? base.size() : base.indexOf(QLatin1Char('.')));
    QString out;
    for (const QChar c : stem) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                          u == ' ' || u == '-';
        if (keep)
            out += c;
        if (out.size() == kMaxSpriteName)
            break;
    }
    return out;
}

} // namespace velto

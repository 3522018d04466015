#include "app/storage/chosen_file.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velto {
namespace {

// Lets every event that waits run before the next piece is read.
QCoro::Task<> nextTurn()
{
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    // The timer awaitable, not the timeout signal: that signal carries a
    // private tag that a signal awaitable would bind to null.
    co_await qCoro(turn).waitForTimeout();
}

} // namespace

QCoro::Task<ChosenFileResult> readChosenFile(QString path, qint64 maxBytes, SizeText tooLarge)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return ChosenFileResult(ChosenFileError::unreadable, file.errorString());
    const qint64 size = file.size();
    if (size > maxBytes)
        co_return ChosenFileResult(ChosenFileError::tooLarge, tooLarge(size));
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    // One byte past the limit tells a file that grew from one that did not.
    while (bytes.size() <= maxBytes) {
        const qint64 want = std::min<qint64>(kChosenFileStep, maxBytes + 1 - bytes.size());
        const QByteArray piece = file.read(want);
        if (file.error() != QFileDevice::NoError)
            co_return ChosenFileResult(ChosenFileError::unreadable, file.errorString());
        if (piece.isEmpty())
            break;
        bytes += piece;
        if (bytes.size() < size && bytes.size() <= maxBytes)
            co_await nextTurn();
    }
    if (bytes.size() > maxBytes)
        co_return ChosenFileResult(ChosenFileError::tooLarge, tooLarge(std::max<qint64>(size, maxBytes + 1)));
    co_return bytes;
}

QString byteCountText(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = kKiB * 1024;
    constexpr qint64 kGiB = kMiB * 1024;
    if (bytes < kKiB)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    // The exact count, so that a file one byte past a limit reads as past it.
    const auto [unit, name] = bytes < kMiB ? std::pair(kKiB, "KiB") : bytes < kGiB ? std::pair(kMiB, "MiB")
                                                                                  : std::pair(kGiB, "GiB");
    return QStringLiteral("%1 bytes (%2 %3)")
        .arg(bytes)
        .arg(double(bytes) / double(unit), 0, 'f', 1)
        .arg(QLatin1String(name));
}

std::optional<QString> chosenFileRefusal(const ChosenFileResult& file, const QString& path, ContentRefusal content)
{
    if (file.ok())
        return content(file.value());
    switch (file.reason()) {
    case ChosenFileError::tooLarge:
        break;
    case ChosenFileError::unreadable:
        return QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), file.error());
    }
    return file.error();
}

} // namespace velto

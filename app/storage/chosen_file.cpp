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

ChosenFileRead failed(qint64 size, QString error)
{
    ChosenFileRead out;
    out.size = size;
    out.error = std::move(error);
    return out;
}

} // namespace

QCoro::Task<ChosenFileRead> readChosenFile(QString path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return failed(0, file.errorString());
    ChosenFileRead out;
    out.size = file.size();
    if (out.size > maxBytes) {
        out.status = ChosenFileRead::Status::tooLarge;
        co_return out;
    }
    out.bytes.reserve(qsizetype(out.size));
    // One byte past the limit tells a file that grew from one that did not.
    while (out.bytes.size() <= maxBytes) {
        const qint64 want = std::min<qint64>(kChosenFileStep, maxBytes + 1 - out.bytes.size());
        const QByteArray piece = file.read(want);
        if (file.error() != QFileDevice::NoError)
            co_return failed(out.size, file.errorString());
        if (piece.isEmpty())
            break;
        out.bytes += piece;
        if (out.bytes.size() < out.size && out.bytes.size() <= maxBytes)
            co_await nextTurn();
    }
    if (out.bytes.size() > maxBytes) {
        out.bytes.clear();
        out.size = std::max<qint64>(out.size, maxBytes + 1);
        out.status = ChosenFileRead::Status::tooLarge;
        co_return out;
    }
    out.status = ChosenFileRead::Status::read;
    co_return out;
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

std::optional<QString> chosenFileRefusal(const ChosenFileRead& file, const QString& path, SizeRefusal tooLarge,
                                         ContentRefusal content)
{
    if (file.status == ChosenFileRead::Status::tooLarge)
        return tooLarge(file.size);
    if (!file.ok())
        return QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), file.error);
    return content(file.bytes);
}

} // namespace velto

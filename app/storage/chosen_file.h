#pragma once

// Reading a file the user chose: its size is checked before a byte is read,
// and the bytes come in steps with the event loop running between them, so
// the window keeps answering while a large file is read.
#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {

struct ChosenFileRead {
    enum class Status { read, tooLarge, failed };
    Status status = Status::failed;
    QByteArray bytes;
    // The file's size as the file system reported it when it was opened.
    qint64 size = 0;
    // Why it could not be read; empty otherwise.
    QString error;

    bool ok() const { return status == Status::read; }
};

// The largest piece read in one turn of the event loop.
inline constexpr qint64 kChosenFileStep = qint64(1) << 20;

// Reads the file at `path` whole unless it is longer than `maxBytes`; then
// nothing is read and the status is tooLarge. A file that grows meanwhile
// is read only to one byte past the limit.
[[nodiscard]] QCoro::Task<ChosenFileRead> readChosenFile(QString path, qint64 maxBytes);

// Why a read file is not taken, or nothing: `tooLarge` of its size when it
// was past the limit, "cannot read <name>: <why>" when the read failed, and
// otherwise `content` of its bytes.
using SizeRefusal = std::optional<QString> (*)(qint64 size);
using ContentRefusal = std::optional<QString> (*)(QByteArrayView bytes);
[[nodiscard]] std::optional<QString> chosenFileRefusal(const ChosenFileRead& file, const QString& path,
                                                       SizeRefusal tooLarge, ContentRefusal content);

// A byte count for messages: "204 bytes", "3221225472 bytes (3.0 GiB)".
[[nodiscard]] QString byteCountText(qint64 bytes);

} // namespace velto

#pragma once

// Reading a file the user chose: its size is checked before a byte is read,
// and the bytes come in steps with the event loop running between them, so
// the window keeps answering while a large file is read.
#include "app/formats/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {

enum class ChosenFileError {
    tooLarge,    // longer than the limit; nothing is kept
    unreadable,  // the file could not be opened or read
};

// The file's bytes, or why there are none. The message of a file past the
// limit is the caller's text for its size; of one that could not be read,
// the file system's reason.
using ChosenFileResult = Result<QByteArray, ChosenFileError>;

// What a caller tells of a file past its limit, from its size.
using SizeText = QString (*)(qint64 size);

// The largest piece read in one turn of the event loop.
inline constexpr qint64 kChosenFileStep = qint64(1) << 20;

// Reads the file at `path` whole unless it is longer than `maxBytes`; then
// nothing is read and the failure is tooLarge, told by `tooLarge` of the size
// the file system reported when it was opened. A file that grows meanwhile
// is read only to one byte past the limit.
[[nodiscard]] QCoro::Task<ChosenFileResult> readChosenFile(QString path, qint64 maxBytes, SizeText tooLarge);

// Why a read file is not taken, or nothing: the size's text when it was past
// the limit, "cannot read <name>: <why>" when the read failed, and otherwise
// `content` of its bytes.
using ContentRefusal = std::optional<QString> (*)(QByteArrayView bytes);
[[nodiscard]] std::optional<QString> chosenFileRefusal(const ChosenFileResult& file, const QString& path,
                                                       ContentRefusal content);

// A byte count for messages: "204 bytes", "3221225472 bytes (3.0 GiB)".
[[nodiscard]] QString byteCountText(qint64 bytes);

} // namespace velto

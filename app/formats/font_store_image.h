#pragma once

// The "VETF" font store as bytes: a 16-byte header, a directory of 40-byte
// entries and the TrueType files. All integers are little-endian; offsets
// are from the start of the store, which lies at flash address 0.
//
//   0  "VETF"            16  directory, n x 40:   0 family (16 bytes)
//   4  version (byte 1)                          16 variant (16 bytes)
//   6  count n (u16)                             32 data offset (u32)
//   8  reserved, kept                            36 data length (u32)
//  12  total length (u32)
#include "app/formats/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace velto {

inline constexpr int kFontStoreHeaderSize = 16;
inline constexpr int kFontStoreEntrySize = 40;
inline constexpr int kFontStoreNameSize = 16;

struct FontStoreEntry {
    QByteArray family;   // 16 bytes as stored
    QByteArray variant;  // 16 bytes as stored
    quint32 offset = 0;
    quint32 length = 0;
};

enum class FontStoreError {
    badHeader,         // too short, wrong magic or version, total out of range
    wrongLength,       // the bytes are not as long as the header's total
    directoryPastEnd,  // 16 + n x 40 runs past the total
    entryOutside,      // a font's data lies outside the store
    storeFull,         // the result would be larger than the font area
    tooManyFonts,      // the count would not fit its 16 bits
};

// A store, or why there is none.
template <class T>
using FontStoreResult = Result<T, FontStoreError>;

// The total length the header promises, when the first 16 bytes are a
// store's header: "VETF", version byte 1, a total from 16 to 0x400000.
[[nodiscard]] std::optional<quint32> fontStoreTotal(QByteArrayView header);

// The directory of a whole store, checked against the bytes: the header,
// the length, the directory and every font's data inside the store.
FontStoreResult<QList<FontStoreEntry>> parseFontStore(QByteArrayView blob);

// The first 16 UTF-16 code units of `name`, the low byte of each, zero-filled.
[[nodiscard]] QByteArray encodeFontName(const QString& name);

// The store with `ttf` added as the last font, aligned to 4 bytes; the fonts
// already there keep their place in the data area. Refused when the store
// would outgrow the font area.
FontStoreResult<QByteArray> appendFontImage(QByteArrayView blob, const QString& family, const QString& variant,
                                            QByteArrayView ttf);

// The store laid out again without entry `skip` and with entry `rename`
// given the new names (-1: none); every font is padded to 4 bytes.
FontStoreResult<QByteArray> rebuildFontImage(QByteArrayView blob, int skip, int rename, const QString& family,
                                             const QString& variant);

} // namespace velto

#include "app/storage/font_store.h"

#include "app/formats/flash_map.h"
#include "app/storage/failure_note.h"

namespace velto {
namespace {

QCoro::Task<RequestResult<std::optional<QByteArray>>> fetchFontsFrom(NorClient nor)
{
    const RequestResult<QByteArray> header = co_await nor.read(flash::kFontStoreAddress, kFontStoreHeaderSize);
    if (!header)
        co_return header.failure();
    // The total is checked against the font area before anything is read.
    const std::optional<quint32> total = fontStoreTotal(header.value());
    if (!total)
        co_return std::optional<QByteArray>();
    RequestResult<QByteArray> blob = co_await nor.read(flash::kFontStoreAddress, *total);
    if (!blob)
        co_return blob.failure();
    if (!parseFontStore(blob.value()).ok())
        co_return std::optional<QByteArray>();
    co_return std::optional<QByteArray>(blob.takeValue());
}

// A store with no fonts, keeping the header's other fields of `blob`.
QByteArray emptyStoreLike(const QByteArray& blob)
{
    QByteArray header = blob.left(kFontStoreHeaderSize);
    header[6] = header[7] = '\0';
    header[12] = char(kFontStoreHeaderSize);
    header[13] = header[14] = header[15] = '\0';
    return header;
}

int countIn(const QByteArray& header)
{
    return quint8(header[6]) | (quint8(header[7]) << 8);
}

QString listsFonts(int count)
{
    if (count == 0)
        return QStringLiteral("; the device now lists no fonts");
    return count == 1 ? QStringLiteral("; the device now lists 1 font")
                      : QStringLiteral("; the device now lists %1 fonts").arg(count);
}

// After a failed write: what the device now lists, told after the failure.
// A store left unlisted gets `previous` back, or else an empty store, since
// nothing here writes a store into a blank font area and every later
// upload would be refused.
QCoro::Task<QString> settleAfterFailure(NorClient nor, QByteArray written, QByteArray previous)
{
    const QString unknown = QStringLiteral("; the device did not say what it now holds");
    const RequestResult<QByteArray> header = co_await nor.read(flash::kFontStoreAddress, kFontStoreHeaderSize);
    if (!header)
        co_return unknown;
    if (fontStoreTotal(header.value()))
        co_return listsFonts(countIn(header.value()));
    if (fontStoreTotal(previous)) {
        const RequestResult<void> restored = co_await nor.writeListed(flash::kFontStoreAddress, previous);
        if (restored)
            co_return listsFonts(countIn(previous));
    }
    const QByteArray empty = emptyStoreLike(written);
    const RequestResult<void> emptied = co_await nor.writeBlob(flash::kFontStoreAddress, empty);
    if (!emptied)
        co_return unknown;
    co_return listsFonts(0);
}

QCoro::Task<RequestResult<void>> pushWith(NorClient nor, QByteArray blob, NorClient::Progress onProgress, QByteArray previous,
                       FailureReport report)
{
    return stepsWithFailureNote(nor.writeListed(flash::kFontStoreAddress, blob, std::move(onProgress)),
                                [nor, blob, previous] { return settleAfterFailure(nor, blob, previous); },
                                std::move(report));
}

} // namespace

QCoro::Task<RequestResult<std::optional<QByteArray>>> FontStore::fetchBlob() const
{
    return m_nor.exclusive([](NorClient& held) { return fetchFontsFrom(held); });
}

FontStoreResult<QByteArray> FontStore::appendFont(QByteArrayView blob, const QString& family, const QString& variant,
                                                  QByteArrayView ttf)
{
    return appendFontImage(blob, family, variant, ttf);
}

FontStoreResult<QByteArray> FontStore::rebuild(QByteArrayView blob, int skip, int rename, const QString& family,
                                               const QString& variant)
{
    return rebuildFontImage(blob, skip, rename, family, variant);
}

QCoro::Task<RequestResult<void>> FontStore::push(QByteArray blob, NorClient::Progress onProgress, QByteArray previous,
                              FailureReport report) const
{
    // One job on the flash queue, the read-back after a failure included.
    return m_nor.exclusive([blob = std::move(blob), onProgress = std::move(onProgress),
                            previous = std::move(previous), report = std::move(report)](NorClient& held) {
        return pushWith(held, blob, onProgress, previous, report);
    });
}

} // namespace velto

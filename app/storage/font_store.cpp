#include "app/storage/font_store.h"

#include "app/formats/flash_map.h"

namespace velto {
namespace {

QCoro::Task<std::optional<QByteArray>> fetchFrom(NorClient nor)
{
    const QByteArray header = co_await nor.read(flash::kFontStoreAddress, kFontStoreHeaderSize);
    // The total is checked against the font area before anything is read.
    const std::optional<quint32> total = fontStoreTotal(header);
    if (!total)
        co_return std::nullopt;
    QByteArray blob = co_await nor.read(flash::kFontStoreAddress, *total);
    if (!parseFontStore(blob).ok())
        co_return std::nullopt;
    co_return blob;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> FontStore::fetchBlob() const
{
    return m_nor.exclusive([](NorClient& held) { return fetchFrom(held); });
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

QCoro::Task<> FontStore::push(QByteArray blob, NorClient::Progress onProgress) const
{
    return m_nor.writeBlob(flash::kFontStoreAddress, std::move(blob), std::move(onProgress));
}

} // namespace velto

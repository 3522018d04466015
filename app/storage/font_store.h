#pragma once

// The "VETF" font store at the start of the device's flash. Every change
// reads the whole store, builds the new one in memory and writes it back
// whole; nothing is kept between operations. Run fetch, change and push
// inside one NorClient::exclusive() so no other flash operation lands
// between them.
#include "app/formats/font_store_image.h"
#include "app/storage/failure_note.h"
#include "app/storage/nor_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {

class FontStore {
public:
    explicit FontStore(NorClient nor) : m_nor(std::move(nor)) {}

    // The whole store, or nothing when the flash does not hold a valid one;
    // a failed read is the result's failure.
    [[nodiscard]] QCoro::Task<RequestResult<std::optional<QByteArray>>> fetchBlob() const;

    // `blob` with one more font at the end. Refused when `blob` is not a
    // valid store or the result would not fit the font area.
    static FontStoreResult<QByteArray> appendFont(QByteArrayView blob, const QString& family, const QString& variant,
                                                  QByteArrayView ttf);

    // `blob` without entry `skip` and with entry `rename` given `family` and
    // `variant` (-1: none). Refused when a kept font lies outside the store.
    static FontStoreResult<QByteArray> rebuild(QByteArrayView blob, int skip = -1, int rename = -1,
                                               const QString& family = {}, const QString& variant = {});

    // Writes `blob` at the store's address: erase, chunks, verify, the
    // header last, so a failure leaves no font listed whose bytes are not
    // all there. A store left unlisted is given `previous` (the store the
    // device held) back, or else an empty one; the failure then says how
    // many fonts the device lists. `report` hears of a failure at once and
    // of that count when it is known.
    [[nodiscard]] QCoro::Task<RequestResult<void>> push(QByteArray blob, NorClient::Progress onProgress = {},
                                                        QByteArray previous = {}, FailureReport report = {}) const;

private:
    NorClient m_nor;
};

} // namespace velto

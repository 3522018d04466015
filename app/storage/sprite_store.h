#pragma once

// The "SPRT" sprite store in the device's flash. A store is made for one
// operation and keeps nothing; every change reads the whole store and
// writes it back whole. A store that fails its checks reads as empty, so
// the next push replaces it.
#include "app/storage/failure_note.h"
#include "app/storage/nor_client.h"
#include "app/formats/sprite_image.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velto {

// What a sprite's entry alone tells.
struct SpriteInfo {
    QString name;
    int width = 0;
    int height = 0;
    qint64 length = 0;  // pixel bytes

    friend bool operator==(const SpriteInfo&, const SpriteInfo&) = default;
};

class SpriteStore {
public:
    explicit SpriteStore(NorClient nor) : m_nor(std::move(nor)) {}

    // Every sprite's entry, in store order.
    [[nodiscard]] QCoro::Task<RequestResult<QList<SpriteInfo>>> catalog() const;
    // Every sprite, pixels included, in store order.
    [[nodiscard]] QCoro::Task<RequestResult<QList<SpriteAsset>>> fetch() const;
    // The same, for a list that will be written back: a store with a valid
    // header but an entry that fails its checks is refused, so the sprites
    // in it are not written away. Without a valid header it is empty.
    [[nodiscard]] QCoro::Task<RequestResult<QList<SpriteAsset>>> fetchForEdit() const;
    // The store for `sprites`; no flash access.
    static SpriteBlobResult buildBlob(const QList<SpriteAsset>& sprites) { return buildSpriteBlob(sprites); }
    // Writes the store for `sprites`. A list that does not build is refused
    // before anything is written. After a failed write the failure
    // says how many sprites the device lists; `report` hears of the failure
    // at once and of that count when it is known.
    [[nodiscard]] QCoro::Task<RequestResult<void>> push(QList<SpriteAsset> sprites,
                                                        NorClient::Progress onProgress = {},
                                                        FailureReport report = {}) const;

    // Sprite `index`'s 64 palette bytes, from the header and its entry
    // only; nothing when the store or the entry does not pass its checks or
    // `index` is not below the count.
    [[nodiscard]] QCoro::Task<RequestResult<std::optional<QByteArray>>> fetchPalette(int index) const;
    // Gives sprite `index` the first 64 bytes of `palette` and rewrites the
    // store; nothing happens for an index not below the count. Saves made
    // while one is still waiting for the flash join it and complete with
    // it, and with its outcome; for one sprite the latest palette wins.
    [[nodiscard]] QCoro::Task<RequestResult<void>> savePalette(int index, QByteArray palette) const;

private:
    NorClient m_nor;
};

} // namespace velto

#include "app/storage/sprite_store.h"

#include "app/storage/failure_note.h"

#include <QMap>

#include <coroutine>
#include <utility>
#include <vector>

#include <memory>

namespace velto {
namespace {

// A store whose header is valid but whose entries fail their checks holds
// sprites we cannot read. Shown, it reads as empty; an edit would write the
// others away, so it stops instead.
enum class BadEntries { readAsEmpty, fail };

// The entries of a valid store, each checked; nothing for a store that
// fails a check.
QCoro::Task<RequestResult<std::optional<QList<SpriteEntry>>>> readEntries(NorClient nor,
                                                                          BadEntries onBad = BadEntries::readAsEmpty)
{
    using Entries = std::optional<QList<SpriteEntry>>;
    const RequestResult<QByteArray> header = co_await nor.read(flash::kSpriteStoreAddress, kSpriteHeaderSize);
    if (!header)
        co_return header.failure();
    const std::optional<int> count = spriteStoreCount(header.value());
    if (!count)
        co_return Entries();
    QList<SpriteEntry> entries;
    entries.reserve(*count);
    for (int i = 0; i < *count; ++i) {
        const RequestResult<QByteArray> bytes = co_await nor.read(spriteEntryAddress(i), kSpriteEntrySize);
        if (!bytes)
            co_return bytes.failure();
        std::optional<SpriteEntry> entry = parseSpriteEntry(bytes.value(), *count);
        if (!entry && onBad == BadEntries::fail)
            co_return RequestFailure{RequestError::refused, QStringLiteral("device sprite store unreadable")};
        if (!entry)
            co_return Entries();
        entries.append(std::move(*entry));
    }
    co_return Entries(std::move(entries));
}

QCoro::Task<RequestResult<QList<SpriteInfo>>> catalogFrom(NorClient nor)
{
    const RequestResult<std::optional<QList<SpriteEntry>>> entries = co_await readEntries(nor);
    if (!entries)
        co_return entries.failure();
    QList<SpriteInfo> out;
    if (!entries.value())
        co_return out;
    for (const SpriteEntry& e : *entries.value())
        out.append({e.name, e.width, e.height, qint64(e.pixelLength)});
    co_return out;
}

QCoro::Task<RequestResult<QList<SpriteAsset>>> fetchSpritesFrom(NorClient nor,
                                                                BadEntries onBad = BadEntries::readAsEmpty)
{
    const RequestResult<std::optional<QList<SpriteEntry>>> entries = co_await readEntries(nor, onBad);
    if (!entries)
        co_return entries.failure();
    QList<SpriteAsset> out;
    if (!entries.value())
        co_return out;
    for (const SpriteEntry& e : *entries.value()) {
        RequestResult<QByteArray> pixels = co_await nor.read(e.pixelAddress, e.pixelLength);
        if (!pixels)
            co_return pixels.failure();
        out.append({e.name, e.width, e.height, e.palette, pixels.takeValue()});
    }
    co_return out;
}

QCoro::Task<RequestResult<std::optional<QByteArray>>> paletteFrom(NorClient nor, int index)
{
    using Palette = std::optional<QByteArray>;
    const RequestResult<QByteArray> header = co_await nor.read(flash::kSpriteStoreAddress, kSpriteHeaderSize);
    if (!header)
        co_return header.failure();
    const std::optional<int> count = spriteStoreCount(header.value());
    if (!count || index < 0 || index >= *count)
        co_return Palette();
    // The whole entry, so its pixel address is checked like everywhere else.
    const RequestResult<QByteArray> bytes = co_await nor.read(spriteEntryAddress(index), kSpriteEntrySize);
    if (!bytes)
        co_return bytes.failure();
    const std::optional<SpriteEntry> entry = parseSpriteEntry(bytes.value(), *count);
    if (!entry)
        co_return Palette();
    co_return Palette(entry->palette);
}

// After a failed write: what the device now lists, told after the failure.
// An unlisted store reads as empty and the next push makes a new one.
QCoro::Task<QString> heldAfterFailure(NorClient nor)
{
    const RequestResult<QByteArray> header = co_await nor.read(flash::kSpriteStoreAddress, kSpriteHeaderSize);
    if (!header)
        co_return QStringLiteral("; the device did not say what it now holds");
    const int count = spriteStoreCount(header.value()).value_or(0);
    co_return count == 0   ? QStringLiteral("; the device now lists no sprites")
           : count == 1 ? QStringLiteral("; the device now lists 1 sprite")
                        : QStringLiteral("; the device now lists %1 sprites").arg(count);
}

QCoro::Task<RequestResult<void>> pushHeld(NorClient nor, QByteArray blob, NorClient::Progress onProgress,
                                          FailureReport report)
{
    // The header last: a failure on the way leaves no sprite listed whose
    // pixels are not all there.
    return stepsWithFailureNote(nor.writeListed(flash::kSpriteStoreAddress, blob, std::move(onProgress)),
                                [nor] { return heldAfterFailure(nor); }, std::move(report));
}

QCoro::Task<RequestResult<void>> pushWith(NorClient nor, QList<SpriteAsset> sprites, NorClient::Progress onProgress,
                                          FailureReport report)
{
    const SpriteBlobResult blob = buildSpriteBlob(sprites);
    if (!blob.ok())
        co_return RequestFailure{RequestError::refused, blob.error()};
    auto job = [bytes = blob.value(), onProgress = std::move(onProgress), report = std::move(report)](NorClient& held) {
        return pushHeld(held, bytes, onProgress, report);
    };
    co_return co_await nor.exclusive(std::move(job));
}

// Palette saves waiting for their turn in the flash queue; later saves
// join the batch until it starts, so a burst of saves costs one rewrite.
struct PaletteBatch {
    QMap<int, QByteArray> palettes;
    bool done = false;
    RequestResult<void> outcome;
    std::vector<std::coroutine_handle<>> joined;

    void finish()
    {
        done = true;
        for (std::coroutine_handle<> h : std::exchange(joined, {}))
            h.resume();
    }
};

// Suspends a joining save until its batch has been written.
struct BatchDone {
    PaletteBatch* batch;
    bool await_ready() const noexcept { return batch->done; }
    void await_suspend(std::coroutine_handle<> h) { batch->joined.push_back(h); }
    void await_resume() const noexcept {}
};

std::shared_ptr<PaletteBatch>& waitingBatch()
{
    static std::shared_ptr<PaletteBatch> batch;
    return batch;
}

QCoro::Task<RequestResult<void>> runBatch(NorClient nor, std::shared_ptr<PaletteBatch> batch)
{
    // From here on a new save cannot be part of this rewrite.
    if (waitingBatch() == batch)
        waitingBatch().reset();
    RequestResult<QList<SpriteAsset>> fetched = co_await fetchSpritesFrom(nor, BadEntries::fail);
    if (!fetched)
        co_return fetched.failure();
    QList<SpriteAsset> sprites = fetched.takeValue();
    bool changed = false;
    for (auto it = batch->palettes.cbegin(); it != batch->palettes.cend(); ++it) {
        if (it.key() < sprites.size()) {
            sprites[it.key()].palette = it.value();
            changed = true;
        }
    }
    if (!changed)
        co_return {};
    // A named argument: g++ 12 destroys a braced temporary inside a
    // co_await expression twice.
    NorClient::Progress noProgress;
    FailureReport noReport;
    co_return co_await pushWith(nor, std::move(sprites), std::move(noProgress), std::move(noReport));
}

QCoro::Task<RequestResult<void>> savePaletteWith(NorClient nor, int index, QByteArray palette)
{
    if (palette.size() < kSpritePaletteSize)
        co_return RequestFailure{RequestError::refused,
                                 QStringLiteral("palette of %1 bytes, 64 needed").arg(palette.size())};
    if (index < 0)
        co_return {};
    std::shared_ptr<PaletteBatch> batch = waitingBatch();
    const bool runs = !batch;
    if (runs) {
        batch = std::make_shared<PaletteBatch>();
        waitingBatch() = batch;
    }
    batch->palettes.insert(index, palette.first(kSpritePaletteSize));

    if (runs) {
        // The job is a named local: g++ 12 destroys a temporary closure
        // inside a co_await expression twice.
        auto job = [batch](NorClient& held) { return runBatch(held, batch); };
        batch->outcome = co_await nor.exclusive(std::move(job));
        if (waitingBatch() == batch)
            waitingBatch().reset();
        batch->finish();
    } else {
        BatchDone done{batch.get()};
        co_await done;
    }
    co_return batch->outcome;
}

} // namespace

QCoro::Task<RequestResult<QList<SpriteInfo>>> SpriteStore::catalog() const
{
    return m_nor.exclusive([](NorClient& held) { return catalogFrom(held); });
}

QCoro::Task<RequestResult<QList<SpriteAsset>>> SpriteStore::fetch() const
{
    return m_nor.exclusive([](NorClient& held) { return fetchSpritesFrom(held); });
}

QCoro::Task<RequestResult<QList<SpriteAsset>>> SpriteStore::fetchForEdit() const
{
    return m_nor.exclusive([](NorClient& held) { return fetchSpritesFrom(held, BadEntries::fail); });
}

QCoro::Task<RequestResult<void>> SpriteStore::push(QList<SpriteAsset> sprites, NorClient::Progress onProgress,
                                FailureReport report) const
{
    return pushWith(m_nor, std::move(sprites), std::move(onProgress), std::move(report));
}

QCoro::Task<RequestResult<std::optional<QByteArray>>> SpriteStore::fetchPalette(int index) const
{
    return m_nor.exclusive([index](NorClient& held) { return paletteFrom(held, index); });
}

QCoro::Task<RequestResult<void>> SpriteStore::savePalette(int index, QByteArray palette) const
{
    return savePaletteWith(m_nor, index, std::move(palette));
}

} // namespace velto

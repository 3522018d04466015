/*
 * Runs the font upload, sprite upload and sprite deletion from the user's choice to the rewritten
 * store. Each upload flow picks a file, reads and checks it, and prepares the data; all three
 * flows then hand withProgress a task. The task queues one job on the flash, and the job reads the
 * current store, changes it in memory and pushes it back. Reading and writing inside one job keeps
 * other queued jobs from changing the store in between. A flow can outlive the widget that started
 * it, so it holds that widget in a QPointer and tests it after waiting.
 */
#include "app/storage/upload_flows.h"

#include "app/controls/dialogs/file_dialogs.h"
#include "app/link/network.h"
#include "app/link/shared_objects.h"
#include "app/storage/chosen_file.h"
#include "app/storage/flow_dialogs.h"
#include "app/storage/flow_message_bar.h"
#include "app/storage/font_catalog.h"
#include "app/storage/font_store.h"
#include "app/storage/sprite_convert.h"
#include "app/storage/sprite_store.h"
#include "app/storage/upload_checks.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QWidget>

namespace velto {
namespace {

// Used for sprite refusals as well as font ones.
constexpr int kFontRefusalMs = 8000;

// Builds a single filter with a pattern for each format the installed Qt image plugins can read,
// in the form "Pictures (*.bmp *.png)".
QStringList pictureFilters()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return {QStringLiteral("Pictures (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

enum class PictureError {
    notAPicture,  // no reader takes the bytes
    tooLarge,     // past the reader's allocation limit; not decoded
    undecodable,  // the reader failed on the bytes
};

// The first frame of `bytes`, at `size` when given. A picture too large for
// the reader's allocation limit is refused before it is decoded.
Result<QImage, PictureError> decodePicture(const QByteArray& bytes, std::optional<QSize> size = std::nullopt)
{
    // Declared before the reader, which keeps a pointer to it, so that it is destroyed after the
    // reader.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return {PictureError::notAPicture, QStringLiteral("the file is not a picture that can be read")};
    // Qt gives the limit in MiB, and 0 means no limit. The product is then 0 too, which
    // pictureDecodeRefusal also takes as no limit.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (std::optional<QString> refusal = pictureDecodeRefusal(reader.size(), limit))
        return {PictureError::tooLarge, *refusal};
    // The scaled size has to be set before read() to have an effect.
    if (size)
        reader.setScaledSize(*size);
    QImage image = reader.read();
    if (image.isNull())
        return {PictureError::undecodable, QStringLiteral("the picture cannot be read (%1)").arg(reader.errorString())};
    // Makes sure the caller gets exactly the size it asked for. The aspect ratio is ignored
    // because spriteUploadSize has already worked out both sides, and keeping it could change one
    // of them by a rounding step.
    if (size && image.size() != *size)
        image = image.scaled(*size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Red, green, blue, alpha per pixel, row after row, without line padding.
QByteArray rgbaBytes(const QImage& image)
{
    // This format fixes the order of the bytes in memory, whatever the byte order of the machine,
    // and its colours are not premultiplied by alpha.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const qsizetype rowBytes = qsizetype(rgba.width()) * 4;
    QByteArray out(rowBytes * rgba.height(), Qt::Uninitialized);
    // Copies row by row because a QImage line may be longer than its pixels. Together the rows
    // cover the whole of the uninitialized buffer.
    for (int y = 0; y < rgba.height(); ++y)
        memcpy(out.data() + y * rowBytes, rgba.constScanLine(y), size_t(rowBytes));
    return out;
}

// May return null, so callers keep the result in a QPointer and pass it on as it is.
Network* networkOf(QWidget* context)
{
    return context ? SharedObjects::find<Network>(context) : nullptr;
}

void refuseSprite(QWidget* context, const QString& why)
{
    showFlowMessage(context, QStringLiteral("Sprite upload: ") + why, FlowTone::failed, kFontRefusalMs);
}

// The steps of each task, run while the flash queue is held.
QCoro::Task<RequestResult<void>> appendFontWith(NorClient held, QString family, QString variant, QByteArray ttf,
                                                NorClient::Progress onProgress, FailureReport report)
{
    // Appends to the blob just fetched rather than to an earlier copy, so fonts added while this
    // job waited in the queue are kept. An unreadable store or a font that cannot be appended ends
    // the job before push.
    const FontStore store(held);
    const RequestResult<std::optional<QByteArray>> fetched = co_await store.fetchBlob();
    if (!fetched)
        co_return fetched.failure();
    const std::optional<QByteArray>& blob = fetched.value();
    if (!blob)
        co_return RequestFailure{RequestError::refused, QStringLiteral("device font store unreadable")};
    FontStoreResult<QByteArray> appended = FontStore::appendFont(*blob, family, variant, ttf);
    if (!appended.ok())
        co_return RequestFailure{RequestError::refused, appended.error()};
    // The blob as fetched goes along with the new one, so push has both the old and the new
    // contents.
    co_return co_await store.push(appended.takeValue(), std::move(onProgress), *blob, std::move(report));
}

QCoro::Task<RequestResult<void>> putSpriteWith(NorClient held, SpriteAsset sprite, NorClient::Progress onProgress,
                                               FailureReport report)
{
    const SpriteStore store(held);
    // fetchForEdit and not fetch: with a damaged entry, fetch would return an empty list and the
    // push below would write a store holding the new sprite alone.
    RequestResult<QList<SpriteAsset>> fetched = co_await store.fetchForEdit();
    if (!fetched)
        co_return fetched.failure();
    QList<SpriteAsset> sprites = fetched.takeValue();
    // A sprite of the same name is replaced; the new one goes last.
    sprites.removeIf([&](const SpriteAsset& s) { return s.name == sprite.name; });
    // Replacing moves a sprite to the end and shifts the ones behind it: putting "b" into a, b, c
    // gives a, c, b. An index taken before the upload may then mean another sprite.
    sprites.append(sprite);
    co_return co_await store.push(std::move(sprites), std::move(onProgress), std::move(report));
}

QCoro::Task<RequestResult<void>> deleteSpriteWith(NorClient held, int index, NorClient::Progress onProgress,
                                                  FailureReport report)
{
    const SpriteStore store(held);
    RequestResult<QList<SpriteAsset>> fetched = co_await store.fetchForEdit();
    if (!fetched)
        co_return fetched.failure();
    QList<SpriteAsset> sprites = fetched.takeValue();
    // The index comes from a list the caller saw earlier, so it is checked against the list just
    // read. A store without a valid header reads as empty and refuses any index.
    if (index < 0 || index >= sprites.size())
        co_return RequestFailure{RequestError::refused, QStringLiteral("bad index")};
    sprites.removeAt(index);
    co_return co_await store.push(std::move(sprites), std::move(onProgress), std::move(report));
}

// Each job is a named local: g++ 12 destroys a temporary closure inside a
// co_await expression twice.
QCoro::Task<RequestResult<void>> appendFontTask(QPointer<Network> network, QString family, QString variant,
                                                QByteArray ttf, NorClient::Progress onProgress, FailureReport report)
{
    const NorClient nor(network);
    // The job holds its own copies of the arguments. appendFontWith takes its parameters by value,
    // so its coroutine keeps them in its own frame and does not depend on the closure staying
    // alive.
    auto job = [=](NorClient& held) { return appendFontWith(held, family, variant, ttf, onProgress, report); };
    co_return co_await nor.exclusive(std::move(job));
}

QCoro::Task<RequestResult<void>> putSpriteTask(QPointer<Network> network, SpriteAsset sprite,
                                               NorClient::Progress onProgress, FailureReport report)
{
    const NorClient nor(network);
    auto job = [=](NorClient& held) { return putSpriteWith(held, sprite, onProgress, report); };
    co_return co_await nor.exclusive(std::move(job));
}

QCoro::Task<RequestResult<void>> deleteSpriteTask(QPointer<Network> network, int index,
                                                  NorClient::Progress onProgress, FailureReport report)
{
    const NorClient nor(network);
    auto job = [=](NorClient& held) { return deleteSpriteWith(held, index, onProgress, report); };
    co_return co_await nor.exclusive(std::move(job));
}

} // namespace

// Ends without a message when the user cancels a dialog or the widget is gone; a refused file is
// reported. `context` itself is used only up to the file dialog, and `owner` stands in for it
// after that wait.
QCoro::Task<> uploadFontFlow(QWidget* context)
{
    QPointer<QWidget> owner(context);
    // The flow reads the file itself, so that its size is known before it is read.
    OpenFileRequest request{QStringLiteral("Upload font (.ttf)"), {QStringLiteral("TrueType fonts (*.ttf)")}, false};
    const OpenFileResult chosen = co_await fileDialogs().openFile(context, request);
    if (!chosen.chosen() || !owner)
        co_return;
    // Words a size refusal just as fontUploadRefusal does once the bytes are there. The check
    // gives nothing for a size within the limit, which becomes an empty text here.
    const auto sizeText = [](qint64 size) { return fontSizeRefusal(size).value_or(QString()); };
    const ChosenFileResult file = co_await readChosenFile(chosen.path, kMaxFontBytes, sizeText);
    if (!owner)
        co_return;
    // The file's value is taken only after this gave no refusal.
    const std::optional<QString> refusal = chosenFileRefusal(file, chosen.path, fontUploadRefusal);
    if (refusal) {
        showFlowMessage(owner, QStringLiteral("Font upload: ") + *refusal, FlowTone::failed, kFontRefusalMs);
        co_return;
    }
    const QByteArray ttf = file.value();
    const auto [defaultFamily, defaultVariant] = defaultFontNames(chosen.path);
    const auto names = co_await askFontNames(owner, defaultFamily, defaultVariant);
    if (!names || !owner)
        co_return;

    QPointer<Network> network = networkOf(owner);
    const QString family = names->first;
    const QString variant = names->second;
    // Captures copies and no widget, so the task does not depend on the window. The network is a
    // QPointer, which turns null if the network is destroyed before the task runs.
    const FlowTask task = [network, family, variant, ttf](NorClient::Progress onProgress, FailureReport report) {
        return appendFontTask(network, family, variant, ttf, std::move(onProgress), std::move(report));
    };
    const QString label = QStringLiteral("Upload font \"%1\"").arg(family);
    co_await withProgress(owner, label, task);
    if (!owner)
        co_return;
    // Whatever the outcome: the store may have changed even when a later step failed.
    if (auto* catalog = SharedObjects::find<FontCatalog>(owner))
        catalog->loadWith(network);
}

// Returns the result of withProgress once the upload is started. A cancelled dialog, a refusal or
// a destroyed widget gives false.
QCoro::Task<bool> uploadSpriteFlow(QWidget* context)
{
    QPointer<QWidget> owner(context);
    OpenFileRequest request{QStringLiteral("Upload sprite"), pictureFilters(), false};
    const OpenFileResult chosen = co_await fileDialogs().openFile(context, request);
    if (!chosen.chosen() || !owner)
        co_return false;
    const auto sizeText = [](qint64 size) {
        return QStringLiteral("picture file is %1 — at most %2 MiB can be read")
            .arg(byteCountText(size))
            .arg(kMaxPictureFileBytes >> 20);
    };
    const ChosenFileResult file = co_await readChosenFile(chosen.path, kMaxPictureFileBytes, sizeText);
    if (!owner)
        co_return false;
    // Tests only for an empty file; whether the bytes are a picture is left to decodePicture.
    const auto emptyRefusal = [](QByteArrayView bytes) {
        return bytes.isEmpty() ? std::optional(QStringLiteral("the file is empty — not a picture")) : std::nullopt;
    };
    if (const std::optional<QString> refusal = chosenFileRefusal(file, chosen.path, emptyRefusal)) {
        refuseSprite(owner, *refusal);
        co_return false;
    }
    const QByteArray& bytes = file.value();

    // The first decode is at full size, because the target size is worked out from the picture's
    // real dimensions.
    Result<QImage, PictureError> decoded = decodePicture(bytes);
    if (!decoded.ok()) {
        refuseSprite(owner, decoded.error());
        co_return false;
    }
    QImage picture = decoded.takeValue();
    const QSize size = spriteUploadSize(picture.width(), picture.height());
    // Has to come before the second decode, which would otherwise be asked for a picture with a
    // side of 0.
    if (const std::optional<QString> refusal = spriteSizeRefusal(size)) {
        refuseSprite(owner, *refusal);
        co_return false;
    }
    if (size != picture.size()) {
        // Decodes the original bytes again, this time at the target size, so a 4000 x 3000 picture
        // arrives as 607 x 455. A picture that already fits skips this and keeps its first decode.
        decoded = decodePicture(bytes, size);
        if (!decoded.ok()) {
            refuseSprite(owner, decoded.error());
            co_return false;
        }
        picture = decoded.takeValue();
    }
    const QString name = spriteNameFromFile(chosen.path);
    // Takes the size from the decoded picture, so that it matches the bytes rgbaBytes produces.
    // The sprite itself can be wider than the picture: 607 columns are padded to 608.
    const std::optional<SpriteAsset> sprite =
        convertSprite(name, picture.width(), picture.height(), rgbaBytes(picture));
    if (!sprite) {
        refuseSprite(owner, QStringLiteral("the picture cannot be converted"));
        co_return false;
    }
    if (!owner)
        co_return false;

    QPointer<Network> network = networkOf(owner);
    const SpriteAsset converted = *sprite;
    const FlowTask task = [network, converted](NorClient::Progress onProgress, FailureReport report) {
        return putSpriteTask(network, converted, std::move(onProgress), std::move(report));
    };
    const QString label = QStringLiteral("Upload sprite \"%1\"").arg(name);
    const bool ok = co_await withProgress(owner, label, task);
    co_return ok;
}

// Asks for no confirmation, so a caller that wants one has to get it first. `index` is a position
// in store order and is checked in deleteSpriteWith, once the store has been read. False means
// that the widget was already gone or that withProgress did not report success.
QCoro::Task<bool> deleteSpriteFlow(QWidget* context, int index)
{
    QPointer<QWidget> owner(context);
    if (!owner)
        co_return false;
    QPointer<Network> network = networkOf(owner);
    const FlowTask task = [network, index](NorClient::Progress onProgress, FailureReport report) {
        return deleteSpriteTask(network, index, std::move(onProgress), std::move(report));
    };
    const bool ok = co_await withProgress(owner, QStringLiteral("Delete sprite"), task);
    co_return ok;
}

} // namespace velto

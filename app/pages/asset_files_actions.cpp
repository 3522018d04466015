// The Files page's actions: the header's uploads and save, and each row's
// load, rename, download and delete. Each checks that the page is still
// there after every wait and stops quietly once it is not.
#include "app/controls/dialogs/file_dialogs.h"
#include "app/link/network.h"
#include "app/link/shared_objects.h"
#include "app/link/top_level_guard.h"
#include "app/pages/asset_dialogs.h"
#include "app/storage/asset_files_device.h"
#include "app/pages/asset_files_page.h"
#include "app/formats/flash_map.h"
#include "app/storage/chosen_file.h"
#include "app/storage/upload_checks.h"
#include "app/storage/upload_flows.h"

#include <QSaveFile>

#include <optional>

namespace velto {
namespace {

QString lowerType(AssetType t)
{
    return assetTypeName(t).toLower();
}

QString renameTitle(AssetType t)
{
    switch (t) {
    case AssetType::font:
        return QStringLiteral("Rename font family");
    case AssetType::sprite:
        return QStringLiteral("Rename sprite");
    case AssetType::preset:
        return QStringLiteral("Rename preset");
    }
    // Reached only by a value outside the cases above; with no default label the compiler can
    // still warn when a new type lacks a title.
    return {};
}

// Written whole or not at all; why not, when it was not.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in the target's place at commit. After a
    // failed open or a short write nothing is committed, so an older file at the path stays as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace

QCoro::Task<> AssetFilesPage::uploadFont()
{
    // The coroutine does not keep the page alive; this pointer tells after a wait whether members
    // may still be touched. The list is read again whatever came of the flow.
    QPointer<AssetFilesPage> self(this);
    co_await uploadFontFlow(this);
    if (self)
        co_await refreshAfterChange();
}

QCoro::Task<> AssetFilesPage::uploadSprite()
{
    QPointer<AssetFilesPage> self(this);
    // Unlike after a font upload, the list is read again only when the flow says it wrote
    // something.
    const bool written = co_await uploadSpriteFlow(this);
    if (self && written)
        co_await refreshAfterChange();
}

QCoro::Task<> AssetFilesPage::uploadPreset()
{
    QPointer<AssetFilesPage> self(this);
    // The page reads the file itself, so that its size is known before it is read.
    OpenFileRequest request{QStringLiteral("Upload preset (.vpre)"), {}, false};
    const OpenFileResult chosen = co_await fileDialogs().openFile(this, request);
    if (!self || !chosen.chosen())
        co_return;
    const auto sizeText = [](qint64 size) { return presetSizeRefusal(size).value_or(QString()); };
    const ChosenFileResult file = co_await readChosenFile(chosen.path, flash::kLargePresetSize, sizeText);
    if (!self)
        co_return;
    // A refused file ends the action here, before a slot is looked for or the user is asked to
    // confirm.
    const std::optional<QString> refusal = chosenFileRefusal(file, chosen.path, presetUploadRefusal);
    if (refusal) {
        toast(*refusal);
        co_return;
    }
    const QByteArray image = file.value();
    const QString name = presetImageName(image);
    QPointer<Network> network = SharedObjects::find<Network>(this);
    const RequestResult<std::optional<int>> chosenSlot = co_await choosePresetSlot(network, image);
    // Reported before the page check, because the guard needs no page: the failure is printed even
    // when the page went away during the wait.
    if (!chosenSlot) {
        reportUnhandled(chosenSlot.error());
        co_return;
    }
    const std::optional<int> slot = chosenSlot.value();
    if (!self)
        co_return;
    // The search worked but found no room, which is an answer for the user and not an error for
    // the guard. The question comes later, so nobody confirms an upload that has nowhere to go.
    if (!slot) {
        toast(QStringLiteral("no free preset slot"));
        co_return;
    }
    const bool confirmed = co_await askAssetConfirm(this, QStringLiteral("Upload preset \"%1\"?").arg(name));
    if (!self || !confirmed)
        co_return;
    // A failed write changed the slot, so it is told and the list read again.
    const RequestResult<void> written = co_await writePresetSlot(network, *slot, image);
    if (!self)
        co_return;
    toast(!written ? QStringLiteral("upload of \"%1\" failed: %2").arg(name, printedFailure(written.failure()))
                   : QStringLiteral("uploaded \"%1\"").arg(name));
    co_await refreshAfterChange();
}

QCoro::Task<> AssetFilesPage::saveSystemPreset()
{
    QPointer<AssetFilesPage> self(this);
    const std::optional<QString> name = co_await askAssetName(this, QStringLiteral("Save full-system preset as"));
    // Cancel gives no name, and a name of blanks is trimmed to an empty one; both stop without a
    // message.
    if (!self || !name || name->isEmpty())
        co_return;
    QPointer<Network> network = SharedObjects::find<Network>(this);
    // The qualifier is needed: inside the class the plain name finds the member function, which
    // hides the free one.
    const RequestResult<std::optional<QString>> message = co_await velto::saveSystemPreset(network, *name);
    if (!message) {
        reportUnhandled(message.error());
        co_return;
    }
    if (!self)
        co_return;
    if (message.value())
        toast(*message.value());
    co_await refreshAfterChange();
}

QCoro::Task<> AssetFilesPage::download(AssetFile file)
{
    QPointer<AssetFilesPage> self(this);
    if (!file.readable)
        co_return;
    QPointer<Network> network = SharedObjects::find<Network>(this);
    const RequestResult<std::optional<AssetDownload>> fetched = co_await fetchAssetBytes(network, file);
    if (!fetched) {
        reportUnhandled(fetched.error());
        co_return;
    }
    // Refers into the result held in the coroutine's frame, so the bytes stay valid while the save
    // dialog is open. With nothing fetched the action ends without a message.
    const std::optional<AssetDownload>& got = fetched.value();
    if (!self || !got)
        co_return;
    SaveFileRequest request{QStringLiteral("Save ") + lowerType(file.type), got->suggestedName, {}};
    const SaveFileResult target = co_await fileDialogs().saveFile(this, request);
    if (!self || !target.chosen())
        co_return;
    if (const std::optional<QString> refused = writeAtomically(target.path, got->bytes)) {
        reportUnhandled(*refused);
        co_return;
    }
    toast(QStringLiteral("saved %1 (%2 bytes)").arg(target.path).arg(got->bytes.size()));
}

QCoro::Task<> AssetFilesPage::rename(AssetFile file)
{
    QPointer<AssetFilesPage> self(this);
    if (!file.readable)
        co_return;
    const std::optional<QString> name = co_await askAssetName(this, renameTitle(file.type), file.name);
    if (!self || !name || name->isEmpty())
        co_return;
    QPointer<Network> network = SharedObjects::find<Network>(this);
    const RequestResult<std::optional<QString>> renamed = co_await renameAsset(network, file, *name);
    // This kind of failure goes to the guard alone and needs no page. The others are also told in
    // a toast and followed by a new listing, so they come after the page check.
    if (!renamed && renamed.reason() == RequestError::notBuildable) {
        reportUnhandled(renamed.error());
        co_return;
    }
    if (!self)
        co_return;
    if (!renamed) {
        co_await afterFailedChange(QStringLiteral("rename of \"%1\"").arg(file.name), renamed.failure());
        co_return;
    }
    // A stop text ends the action without a new listing: it is shown when there is something to
    // show, and an empty one ends it quietly.
    const std::optional<QString>& stop = renamed.value();
    if (stop) {
        if (!stop->isEmpty())
            toast(*stop);
        co_return;
    }
    co_await refreshAfterChange();
}

QCoro::Task<> AssetFilesPage::remove(AssetFile file)
{
    QPointer<AssetFilesPage> self(this);
    if (!file.readable)
        co_return;
    const QString question = QStringLiteral("Delete %1 \"%2\"?").arg(lowerType(file.type), file.name);
    const bool confirmed = co_await askAssetConfirm(this, question);
    if (!self || !confirmed)
        co_return;
    // Sprites have their own flow, and the list is read again whatever its outcome. For the other
    // types only a delete with neither failure nor stop text reaches the refresh at the end; a
    // failed one refreshes through afterFailedChange.
    if (file.type == AssetType::sprite) {
        // The flow tells its own failure.
        co_await deleteSpriteFlow(this, file.index);
    } else {
        QPointer<Network> network = SharedObjects::find<Network>(this);
        const RequestResult<std::optional<QString>> deleted = co_await deleteAsset(network, file);
        if (!deleted && deleted.reason() == RequestError::notBuildable) {
            reportUnhandled(deleted.error());
            co_return;
        }
        if (!self)
            co_return;
        if (!deleted) {
            co_await afterFailedChange(QStringLiteral("delete of \"%1\"").arg(file.name), deleted.failure());
            co_return;
        }
        const std::optional<QString>& stop = deleted.value();
        if (stop) {
            toast(*stop);
            co_return;
        }
    }
    if (self)
        co_await refreshAfterChange();
}

QCoro::Task<> AssetFilesPage::afterFailedChange(QString what, RequestFailure failure)
{
    // The toast comes first, while the page is known to be there: the callers have just checked.
    // The page may go away during the refresh, so what follows it uses only the failure, which
    // this coroutine holds by value.
    toast(QStringLiteral("%1 failed: %2").arg(what, printedFailure(failure)));
    co_await refreshAfterChange();
    // The top-level guard prints it as it prints every action's failure.
    reportUnhandled(failure.message);
}

QCoro::Task<> AssetFilesPage::loadPreset(AssetFile file)
{
    QPointer<AssetFilesPage> self(this);
    if (!file.readable)
        co_return;
    // The details text decides whether to ask, so it must match the listing's wording exactly;
    // other presets load without a question.
    if (file.details == QLatin1String("full system")) {
        const QString question =
            QStringLiteral("Load \"%1\"?\nThis overwrites the ENTIRE device state.").arg(file.name);
        const bool confirmed = co_await askAssetConfirm(this, question);
        if (!self || !confirmed)
            co_return;
    }
    QPointer<Network> network = SharedObjects::find<Network>(this);
    const RequestResult<std::optional<QString>> message = co_await velto::loadPreset(network, file.name);
    if (!message) {
        reportUnhandled(message.error());
        co_return;
    }
    if (self && message.value())
        toast(*message.value());
}

} // namespace velto

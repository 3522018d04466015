#pragma once

// The Files page's exchanges with the device: the flash use per region, the
// listing of fonts, sprites and presets, and the device steps of each row
// action. Each answers with a RequestResult; every request waits for the
// one before it.
#include "app/link/device_addresses.h"
#include "app/link/network.h"
#include "app/link/request_result.h"
#include "app/formats/osc_types.h"
#include "app/storage/asset_files.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

namespace velto {

inline const QString kUsageAddress = QStringLiteral("/assets/usage");

inline constexpr std::chrono::milliseconds kUsageQuiet{700};
inline constexpr std::chrono::milliseconds kUsageCheck{100};
inline constexpr std::chrono::milliseconds kPresetLoadTimeout{60000};
inline constexpr std::chrono::milliseconds kPresetEditTimeout{20000};
// The most fonts a store can list: its count is 16 bits, and the font area
// holds a 40-byte directory entry for each. A larger count is not believed.
inline constexpr int kMaxListedFonts = 0xFFFF;

// Asks "/assets/usage" and gathers every reply until 700 ms pass without one;
// without a link, nothing at once.
[[nodiscard]] QCoro::Task<QList<OscArgs>> collectUsage(QPointer<Network> network);

struct AssetListing {
    QList<AssetFile> files;
    QList<RegionUsage> regions;
};
// The whole listing, in the order fonts, sprites, presets. A place whose
// description never comes is listed as unreadable; a second one in a row
// ends the listing with its time-out. A count the flash cannot hold makes
// the listing fail as refused.
[[nodiscard]] QCoro::Task<RequestResult<AssetListing>> loadAssetListing(QPointer<Network> network);

// A download's bytes and the file name to suggest; nothing when the row's
// asset is gone.
struct AssetDownload {
    QByteArray bytes;
    QString suggestedName;
};
[[nodiscard]] QCoro::Task<RequestResult<std::optional<AssetDownload>>> fetchAssetBytes(QPointer<Network> network,
                                                                                      AssetFile file);

// The device side of a rename or delete. A text comes back when the page
// should show it instead of refreshing; nothing when it should refresh.
// A rename that changes nothing gives an empty text: no message, no refresh.
[[nodiscard]] QCoro::Task<RequestResult<std::optional<QString>>> renameAsset(QPointer<Network> network,
                                                                            AssetFile file, QString newName);
// Fonts and presets only; sprites go through deleteSpriteFlow.
[[nodiscard]] QCoro::Task<RequestResult<std::optional<QString>>> deleteAsset(QPointer<Network> network,
                                                                            AssetFile file);

// "loaded "<name>" (<n> messages)" or "load failed (<n>)"; nothing for a
// short reply.
[[nodiscard]] QCoro::Task<RequestResult<std::optional<QString>>> loadPreset(QPointer<Network> network, QString name);
// "saved "<name>" (<n> bytes)" or "save failed (<n>)"; nothing for a short reply.
[[nodiscard]] QCoro::Task<RequestResult<std::optional<QString>>> saveSystemPreset(QPointer<Network> network,
                                                                                 QString name);

// The slot a .vpre image goes to: one holding a preset of the same name,
// else the first free one (from 24 for images over 16384 bytes); nothing
// when every slot is taken.
[[nodiscard]] QCoro::Task<RequestResult<std::optional<int>>> choosePresetSlot(QPointer<Network> network,
                                                                             QByteArray image);
// Erases the slot and writes the image into it, its magic last. Refused
// when the image does not fit the slot; a failed write says what the slot
// now holds.
[[nodiscard]] QCoro::Task<RequestResult<void>> writePresetSlot(QPointer<Network> network, int slot, QByteArray image);

} // namespace velto

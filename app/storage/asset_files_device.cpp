#include "app/storage/asset_files_device.h"

#include "app/link/device_requests.h"
#include "app/link/network_clock.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_subscription.h"
#include "app/link/osc_registry.h"
#include "app/formats/flash_map.h"
#include "app/storage/font_store.h"
#include "app/storage/nor_client.h"
#include "app/storage/failure_note.h"
#include "app/storage/nor_failure.h"
#include "app/storage/sprite_store.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

namespace velto {
namespace {

using namespace std::chrono_literals;

// Gathers the usage replies and says when the device has gone quiet.
class UsageCollector : public QObject {
    Q_OBJECT
public:
    explicit UsageCollector(std::shared_ptr<NetworkClock> clock)
        : m_clock(std::move(clock))
        , m_timer(m_clock->createTimer([this] { check(); }))
    {
    }

    void offer(const OscArgs& args)
    {
        m_replies.append(args);
        m_last = m_clock->now();
    }
    void begin()
    {
        m_last = m_clock->now();
        m_timer->start(kUsageCheck, true);
    }
    bool isDone() const { return m_done; }
    const QList<OscArgs>& replies() const { return m_replies; }

signals:
    void finished();

private:
    void check()
    {
        if (m_clock->now() - m_last < kUsageQuiet)
            return;
        m_timer->stop();
        m_done = true;
        emit finished();
    }

    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_timer;
    QList<OscArgs> m_replies;
    std::chrono::microseconds m_last{0};
    bool m_done = false;
};

NorError wrongReply(const QString& address, const OscArgs& reply)
{
    return NorError(QStringLiteral("unexpected reply to %1: %2").arg(address, NorClient::printed(reply)));
}

// The count of a count reply: its first argument; 0 for an empty reply. A
// count the flash cannot hold would cost a request per place it claims, so
// the catalogue is taken as unreadable.
int countOf(const QString& address, const OscArgs& reply, int most, const QString& what)
{
    if (reply.isEmpty())
        return 0;
    if (!reply[0].isInt())
        throw wrongReply(address, reply);
    const qint64 count = reply[0].toInt();
    if (count < 0 || count > most) {
        throw NorError(QStringLiteral("the device reports %1 %2; its flash holds at most %3")
                           .arg(count)
                           .arg(what)
                           .arg(most));
    }
    return int(count);
}

QString textAt(const QString& address, const OscArgs& reply, int i)
{
    if (!reply[i].isString())
        throw wrongReply(address, reply);
    return reply[i].toString();
}

qint64 intAt(const QString& address, const OscArgs& reply, int i)
{
    if (!reply[i].isInt())
        throw wrongReply(address, reply);
    return reply[i].toInt();
}

// One description per listed place, each taken only from a reply that names
// its place: a late reply to the place before must not describe this one.
// A place that never answers is listed as unreadable; two in a row mean the
// device has stopped answering, and the listing fails.
class PlaceReader {
public:
    PlaceReader(NorClient nor, QString address) : m_nor(std::move(nor)), m_address(std::move(address)) {}

    QCoro::Task<std::optional<OscArgs>> read(int place)
    {
        const OscArgs request{place};
        try {
            OscArgs reply = co_await m_nor.call(m_address, request, NorClient::kReplyTimeout,
                                                place);
            m_missed = 0;
            co_return reply;
        } catch (const NorTimeout&) {
            if (++m_missed > 1)
                throw;
        }
        co_return std::nullopt;
    }

private:
    NorClient m_nor;
    QString m_address;
    int m_missed = 0;
};

// What the device lists of one kind: a count, and a description per place.
struct PlaceListing {
    AssetType type;
    QString countAddress;
    int most;  // a larger count is not believed
    QString what;
    QString entryAddress;
    // The row of a description of five or more arguments; nothing for a
    // place that holds nothing.
    std::function<std::optional<AssetFile>(const OscArgs& reply, int place)> describe;
};

QCoro::Task<QList<AssetFile>> listPlaces(NorClient nor, PlaceListing listing)
{
    QList<AssetFile> out;
    const OscArgs none;
    const OscArgs counted = co_await nor.call(listing.countAddress, none);
    const int count = countOf(listing.countAddress, counted, listing.most, listing.what);
    PlaceReader reader(nor, listing.entryAddress);
    for (int i = 0; i < count; ++i) {
        const std::optional<OscArgs> e = co_await reader.read(i);
        if (!e) {
            out.append(unreadableAsset(listing.type, i));
            continue;
        }
        if (e->size() < 5)
            continue;
        if (std::optional<AssetFile> row = listing.describe(*e, i))
            out.append(std::move(*row));
    }
    co_return out;
}

std::optional<AssetFile> describeFont(const OscArgs& e, int place)
{
    const QString& at = fontAddresses::kEntry;
    const QString family = textAt(at, e, 1);
    if (family.isEmpty())
        return std::nullopt;
    return AssetFile{AssetType::font, family, intAt(at, e, 4), place, textAt(at, e, 2)};
}

std::optional<AssetFile> describePreset(const OscArgs& p, int)
{
    const QString& at = presetAddresses::kInfo;
    const qint64 slot = intAt(at, p, 1);
    if (slot < 0)
        return std::nullopt;
    if (slot >= flash::kPresetSlots)
        throw wrongReply(at, p);
    const QString scope = textAt(at, p, 3);
    return AssetFile{AssetType::preset, textAt(at, p, 2), intAt(at, p, 4), int(slot),
                     scope == QLatin1String("/") ? QStringLiteral("full system") : scope};
}

QCoro::Task<QList<AssetFile>> listFonts(NorClient nor)
{
    return listPlaces(std::move(nor), {AssetType::font, fontAddresses::kCount, kMaxListedFonts, QStringLiteral("fonts"),
                                       fontAddresses::kEntry, describeFont});
}

QCoro::Task<QList<AssetFile>> listPresets(NorClient nor)
{
    return listPlaces(std::move(nor), {AssetType::preset, presetAddresses::kCount, flash::kPresetSlots,
                                       QStringLiteral("presets"), presetAddresses::kInfo, describePreset});
}

// A preset load or save: the device answers with a count at `countAt`,
// negative when it failed.
struct PresetStep {
    QString address;
    int countAt;
    const char* verb;
    const char* done;
    const char* unit;
};

QCoro::Task<std::optional<QString>> askPreset(QPointer<Network> network, PresetStep step, OscArgs request, QString name)
{
    const NorClient nor(network);
    const OscArgs r = co_await nor.call(step.address, request, kPresetLoadTimeout);
    if (r.size() <= step.countAt)
        co_return std::nullopt;
    const qint64 n = intAt(step.address, r, step.countAt);
    if (n < 0)
        co_return QStringLiteral("%1 failed (%2)").arg(QLatin1String(step.verb)).arg(n);
    co_return QStringLiteral("%1 \"%2\" (%3 %4)")
        .arg(QLatin1String(step.done), name, QString::number(n), QLatin1String(step.unit));
}

} // namespace

QCoro::Task<QList<OscArgs>> collectUsage(QPointer<Network> network)
{
    // Without a link nothing is asked, so nothing can come back.
    if (!network)
        co_return {};
    const auto collector = std::make_unique<UsageCollector>(network->clock());
    UsageCollector* target = collector.get();
    // Held until the wait ends, however it ends.
    const OscSubscription hold =
        OscSubscription::registering(kUsageAddress, OscListener([target](const OscArgs& args) { target->offer(args); }));
    collector->begin();
    (void)DeviceRequests(network).query(kUsageAddress);
    if (!collector->isDone())
        co_await qCoro(target, &UsageCollector::finished);
    co_return collector->replies();
}

QCoro::Task<AssetListing> loadAssetListing(QPointer<Network> network)
{
    AssetListing listing;
    const QList<OscArgs> usage = co_await collectUsage(network);
    for (const OscArgs& r : usage) {
        if (r.size() < 3)
            continue;
        if (!r[0].isString() || !r[1].isInt() || !r[2].isInt())
            throw wrongReply(kUsageAddress, r);
        listing.regions.append({r[0].toString(), r[1].toInt()});
    }

    const NorClient nor(network);
    listing.files = co_await listFonts(nor);
    const SpriteStore store(nor);
    const QList<SpriteInfo> sprites = co_await store.catalog();
    for (int i = 0; i < sprites.size(); ++i) {
        const SpriteInfo& s = sprites[i];
        listing.files.append({AssetType::sprite, s.name, s.length, i, QStringLiteral("%1 x %2").arg(s.width).arg(s.height)});
    }
    listing.files += co_await listPresets(nor);
    co_return listing;
}

QCoro::Task<std::optional<AssetDownload>> fetchAssetBytes(QPointer<Network> network, AssetFile file)
{
    const NorClient nor(network);
    switch (file.type) {
    case AssetType::preset: {
        if (file.index < 0 || file.index >= flash::kPresetSlots || file.size < 0)
            co_return std::nullopt;
        // Never past the slot, whatever size the device reported.
        const qint64 length = std::min<qint64>(file.size + kPresetHeaderSize, flash::presetSlotSize(file.index));
        QByteArray bytes = co_await nor.read(flash::presetSlotAddress(file.index), length);
        co_return AssetDownload{bytes, safeFileName(file.name + QStringLiteral(".vpre"))};
    }
    case AssetType::sprite: {
        const SpriteStore store(nor);
        const QList<SpriteAsset> sprites = co_await store.fetch();
        if (file.index < 0 || file.index >= sprites.size())
            co_return std::nullopt;
        co_return AssetDownload{spriteToPng(sprites[file.index]), safeFileName(file.name + QStringLiteral(".png"))};
    }
    case AssetType::font: {
        const OscArgs request{file.index};
        const OscArgs e = co_await nor.call(fontAddresses::kEntry, request, NorClient::kReplyTimeout,
                                            file.index);
        if (e.size() < 5)
            throw wrongReply(fontAddresses::kEntry, e);
        // Another font at this place now: not the one the user asked for.
        if (textAt(fontAddresses::kEntry, e, 1) != file.name || textAt(fontAddresses::kEntry, e, 2) != file.details)
            co_return std::nullopt;
        const qint64 offset = intAt(fontAddresses::kEntry, e, 3);
        const qint64 length = intAt(fontAddresses::kEntry, e, 4);
        if (offset < 0 || length < 0 || offset + length > flash::kFontStoreMaxSize)
            throw wrongReply(fontAddresses::kEntry, e);
        QByteArray bytes = co_await nor.read(quint32(offset), length);
        QString name = file.name + QLatin1Char('-') + file.details + QStringLiteral(".ttf");
        name.remove(QLatin1Char(' '));
        co_return AssetDownload{bytes, safeFileName(name)};
    }
    }
    co_return std::nullopt;
}

namespace {

QByteArray upToZero(const QByteArray& field)
{
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

// Whether the store's entry `index` still holds the font of the row, as
// its names are stored.
bool holdsListedFont(const QByteArray& blob, int index, const AssetFile& listed)
{
    const FontStoreResult<QList<FontStoreEntry>> directory = parseFontStore(blob);
    if (!directory.ok() || index < 0 || index >= directory.value().size())
        return false;
    const FontStoreEntry& e = directory.value()[index];
    return upToZero(e.family) == upToZero(encodeFontName(listed.name))
        && upToZero(e.variant) == upToZero(encodeFontName(listed.details));
}

QCoro::Task<std::optional<QString>> editFontStore(NorClient held, AssetFile listed, int skip, int rename,
                                                  QString family, QString variant)
{
    const FontStore store(held);
    const std::optional<QByteArray> blob = co_await store.fetchBlob();
    if (!blob)
        co_return QStringLiteral("font store unreadable");
    // The list may be older than the store; acting on whatever font now
    // sits at the row's place would change a font the user never chose.
    if (!holdsListedFont(*blob, listed.index, listed))
        co_return QStringLiteral("font \"%1\" is no longer where the list shows it; refresh the list").arg(listed.name);
    FontStoreResult<QByteArray> rebuilt = FontStore::rebuild(*blob, skip, rename, family, variant);
    if (!rebuilt.ok())
        throw NorError(rebuilt.error());
    NorClient::Progress noProgress;
    co_await store.push(rebuilt.takeValue(), std::move(noProgress), *blob);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> renameSprite(NorClient held, int index, QString name)
{
    const SpriteStore store(held);
    QList<SpriteAsset> sprites = co_await store.fetchForEdit();
    if (index < 0 || index >= sprites.size())
        co_return QString();
    sprites[index].name = name;
    co_await store.push(std::move(sprites));
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QString>> renameAsset(QPointer<Network> network, AssetFile file, QString newName)
{
    const NorClient nor(network);
    switch (file.type) {
    case AssetType::font: {
        auto job = [file, newName](NorClient& held) {
            return editFontStore(held, file, -1, file.index, newName, file.details);
        };
        co_return co_await nor.exclusive(std::move(job));
    }
    case AssetType::sprite: {
        auto job = [file, newName](NorClient& held) { return renameSprite(held, file.index, newName); };
        co_return co_await nor.exclusive(std::move(job));
    }
    case AssetType::preset: {
        if (newName == file.name)
            co_return QString();
        const OscArgs request{file.name, newName};
        const OscArgs r = co_await nor.call(presetAddresses::kRename, request, kPresetEditTimeout);
        if (r.size() >= 3 && !(r[2].isInt() && r[2].toInt() == 0))
            co_return QStringLiteral("rename failed (%1)").arg(r[2].toText());
        co_return std::nullopt;
    }
    }
    co_return QString();
}

QCoro::Task<std::optional<QString>> deleteAsset(QPointer<Network> network, AssetFile file)
{
    const NorClient nor(network);
    if (file.type == AssetType::preset) {
        const OscArgs request{file.name};
        co_await nor.call(presetAddresses::kDelete, request, kPresetEditTimeout);
        co_return std::nullopt;
    }
    auto job = [file](NorClient& held) { return editFontStore(held, file, file.index, -1, QString(), QString()); };
    co_return co_await nor.exclusive(std::move(job));
}

QCoro::Task<std::optional<QString>> loadPreset(QPointer<Network> network, QString name)
{
    const OscArgs request{name};
    return askPreset(std::move(network), {presetAddresses::kLoad, 1, "load", "loaded", "messages"}, request, name);
}

QCoro::Task<std::optional<QString>> saveSystemPreset(QPointer<Network> network, QString name)
{
    const OscArgs request{QStringLiteral("/"), name};
    return askPreset(std::move(network), {presetAddresses::kSave, 2, "save", "saved", "bytes"}, request, name);
}

QCoro::Task<std::optional<int>> choosePresetSlot(QPointer<Network> network, QByteArray image)
{
    const NorClient nor(network);
    const QString name = presetImageName(image);
    const bool large = image.size() > qsizetype(flash::kSmallPresetSize);
    std::optional<int> free;
    for (int slot = large ? flash::kSmallPresetSlots : 0; slot < flash::kPresetSlots; ++slot) {
        const QByteArray head = co_await nor.read(flash::presetSlotAddress(slot), 40);
        if (!isPresetImage(head)) {
            if (!free)
                free = slot;
            continue;
        }
        if (presetImageName(head) == name)
            co_return slot;
    }
    co_return free;
}

namespace {

// After a failed write: what the slot now holds, told after the failure.
QCoro::Task<QString> slotAfterFailure(NorClient nor, int slot)
{
    try {
        const QByteArray head = co_await nor.read(flash::presetSlotAddress(slot), 40);
        if (!isPresetImage(head))
            co_return QStringLiteral("; slot %1 is now empty").arg(slot);
        co_return QStringLiteral("; slot %1 now holds \"%2\"").arg(QString::number(slot), presetImageName(head));
    } catch (const NorFailure&) {
    }
    co_return QStringLiteral("; the device did not say what slot %1 now holds").arg(slot);
}

QCoro::Task<> eraseAndWriteSlot(NorClient nor, int slot, QByteArray image)
{
    const quint32 address = flash::presetSlotAddress(slot);
    const OscArgs erase{qint64(flash::presetSlotSize(slot)), qint64(address)};
    co_await nor.call(fontAddresses::kNorErase, erase);
    // The magic last: a failure on the way leaves the slot empty rather than
    // listing a preset whose bytes are not all there.
    co_await nor.writeListed(address, image);
}

QCoro::Task<> writeSlotHeld(NorClient nor, int slot, QByteArray image)
{
    return stepsWithFailureNote(eraseAndWriteSlot(nor, slot, std::move(image)),
                                [nor, slot] { return slotAfterFailure(nor, slot); });
}

} // namespace

QCoro::Task<> writePresetSlot(QPointer<Network> network, int slot, QByteArray image)
{
    if (slot < 0 || slot >= flash::kPresetSlots)
        throw NorError(QStringLiteral("bad preset slot %1").arg(slot));
    const quint32 size = flash::presetSlotSize(slot);
    if (image.size() > qsizetype(size))
        throw NorError(QStringLiteral("preset of %1 bytes does not fit its slot of %2").arg(image.size()).arg(size));
    const NorClient nor(network);
    auto job = [slot, image](NorClient& held) { return writeSlotHeld(held, slot, image); };
    co_await nor.exclusive(std::move(job));
}

} // namespace velto

#include "asset_files_device.moc"

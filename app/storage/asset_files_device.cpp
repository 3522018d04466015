/*
 * Carries out asset operations on a device over its OSC link, as coroutines: listing, downloading,
 * renaming, deleting, and loading, saving or writing presets. A listing waits for the usage
 * replies to fall quiet, then asks for fonts, sprites and presets in turn, and stops at the first
 * failed step. Later calls find an asset again from its row's index or names. A RequestFailure
 * means that a request went wrong; an optional inside a success tells whether there is something
 * to hand over or to say. Font and sprite store edits and slot writes run under
 * NorClient::exclusive.
 */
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
#include "app/storage/sprite_store.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <algorithm>
#include <functional>
#include <memory>

namespace velto {
namespace {

using namespace std::chrono_literals;

// Gathers the usage replies and says when the device has gone quiet.
class UsageCollector : public QObject {
    Q_OBJECT
public:
    // m_clock must be declared before m_timer, since members are initialised in declaration order
    // and the timer is created from the clock already moved in. The callback holds a plain this;
    // the collector owns the timer, so the two end together.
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
        // Set before the signal, so that a caller can see the end without having been connected.
        // The emit stays last: it can resume the coroutine that owns this collector, after which
        // no member may be touched.
        m_done = true;
        emit finished();
    }

    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_timer;
    QList<OscArgs> m_replies;
    std::chrono::microseconds m_last{0};
    bool m_done = false;
};

RequestFailure wrongReply(const QString& address, const OscArgs& reply)
{
    return {RequestError::refused, QStringLiteral("unexpected reply to %1: %2").arg(address, NorClient::printed(reply))};
}

// The count of a count reply: its first argument; 0 for an empty reply. A
// count the flash cannot hold would cost a request per place it claims, so
// the catalogue is taken as unreadable.
RequestResult<int> countOf(const QString& address, const OscArgs& reply, int most, const QString& what)
{
    if (reply.isEmpty())
        return 0;
    if (!reply[0].isInt())
        return wrongReply(address, reply);
    const qint64 count = reply[0].toInt();
    if (count < 0 || count > most) {
        return RequestFailure{RequestError::refused, QStringLiteral("the device reports %1 %2; its flash holds at most %3")
                                                         .arg(count)
                                                         .arg(what)
                                                         .arg(most)};
    }
    return int(count);
}

// One description per listed place, each taken only from a reply that names
// its place: a late reply to the place before must not describe this one.
// A place that never answers is listed as unreadable; two in a row mean the
// device has stopped answering, and the listing fails.
class PlaceReader {
public:
    PlaceReader(NorClient nor, QString address) : m_nor(std::move(nor)), m_address(std::move(address)) {}

    QCoro::Task<RequestResult<std::optional<OscArgs>>> read(int place)
    {
        const OscArgs request{place};
        RequestResult<OscArgs> reply = co_await m_nor.call(m_address, request, NorClient::kReplyTimeout, place);
        if (reply) {
            // Any answer clears the run of misses: silence at places 2 and 4 with an answer at 3
            // gives two unreadable rows, while silence at 2 and 3 fails at 3.
            m_missed = 0;
            co_return std::optional<OscArgs>(reply.takeValue());
        }
        // The order of the two tests matters: the counter rises for timeouts alone, as any other
        // failure ends the read before ++m_missed is reached. The first timeout falls through to
        // the empty optional.
        if (reply.reason() != RequestError::timeout || ++m_missed > 1)
            co_return reply.failure();
        co_return std::optional<OscArgs>();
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
    std::function<RequestResult<std::optional<AssetFile>>(const OscArgs& reply, int place)> describe;
};

// Takes its arguments by value because it suspends: listFonts and listPresets are plain functions
// that return at the first wait, and a reference to their temporary PlaceListing would then
// dangle.
QCoro::Task<RequestResult<QList<AssetFile>>> listPlaces(NorClient nor, PlaceListing listing)
{
    QList<AssetFile> out;
    const OscArgs none;
    const RequestResult<OscArgs> counted = co_await nor.call(listing.countAddress, none);
    if (!counted)
        co_return counted.failure();
    const RequestResult<int> count = countOf(listing.countAddress, counted.value(), listing.most, listing.what);
    if (!count)
        co_return count.failure();
    PlaceReader reader(nor, listing.entryAddress);
    for (int i = 0; i < count.value(); ++i) {
        const RequestResult<std::optional<OscArgs>> e = co_await reader.read(i);
        if (!e)
            co_return e.failure();
        if (!e.value()) {
            out.append(unreadableAsset(listing.type, i));
            continue;
        }
        // A short reply is skipped as an empty place, without a row. The check also lets the
        // describe functions use arguments 1 to 4 without testing the size again.
        if (e.value()->size() < 5)
            continue;
        RequestResult<std::optional<AssetFile>> row = listing.describe(*e.value(), i);
        if (!row)
            co_return row.failure();
        if (row.value())
            out.append(std::move(*row.value()));
    }
    co_return out;
}

RequestResult<std::optional<AssetFile>> describeFont(const OscArgs& e, int place)
{
    const QString& at = fontAddresses::kEntry;
    if (!e[1].isString())
        return wrongReply(at, e);
    const QString family = e[1].toString();
    // An empty family marks a place that holds no font. It is tested before the other arguments so
    // that such a place is skipped, not refused, whatever they contain.
    if (family.isEmpty())
        return std::optional<AssetFile>();
    if (!e[2].isString() || !e[4].isInt())
        return wrongReply(at, e);
    return std::optional<AssetFile>(AssetFile{AssetType::font, family, e[4].toInt(), place, e[2].toString()});
}

RequestResult<std::optional<AssetFile>> describePreset(const OscArgs& p, int)
{
    const QString& at = presetAddresses::kInfo;
    if (!p[1].isInt())
        return wrongReply(at, p);
    // The row's index becomes the slot named in the reply, not the place asked for, because
    // fetchAssetBytes reads the flash by slot. A negative slot means that the place holds nothing.
    const qint64 slot = p[1].toInt();
    if (slot < 0)
        return std::optional<AssetFile>();
    if (slot >= flash::kPresetSlots || !p[2].isString() || !p[3].isString() || !p[4].isInt())
        return wrongReply(at, p);
    const QString scope = p[3].toString();
    return std::optional<AssetFile>(AssetFile{AssetType::preset, p[2].toString(), p[4].toInt(), int(slot),
                                              scope == QLatin1String("/") ? QStringLiteral("full system") : scope});
}

QCoro::Task<RequestResult<QList<AssetFile>>> listFonts(NorClient nor)
{
    return listPlaces(std::move(nor), {AssetType::font, fontAddresses::kCount, kMaxListedFonts, QStringLiteral("fonts"),
                                       fontAddresses::kEntry, describeFont});
}

QCoro::Task<RequestResult<QList<AssetFile>>> listPresets(NorClient nor)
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

QCoro::Task<RequestResult<std::optional<QString>>> askPreset(QPointer<Network> network, PresetStep step,
                                                             OscArgs request, QString name)
{
    using Message = std::optional<QString>;
    const NorClient nor(network);
    const RequestResult<OscArgs> reply = co_await nor.call(step.address, request, kPresetLoadTimeout);
    if (!reply)
        co_return reply.failure();
    const OscArgs& r = reply.value();
    if (r.size() <= step.countAt)
        co_return Message();
    if (!r[step.countAt].isInt())
        co_return wrongReply(step.address, r);
    const qint64 n = r[step.countAt].toInt();
    // With the verb "load", -2 gives "load failed (-2)". It is returned as text inside a success,
    // because the device did answer.
    if (n < 0)
        co_return Message(QStringLiteral("%1 failed (%2)").arg(QLatin1String(step.verb)).arg(n));
    // One arg() call takes all four texts, so a preset name that contains "%3" is shown as it is.
    // A load that counts 12 gives: loaded "Main" (12 messages).
    co_return Message(QStringLiteral("%1 \"%2\" (%3 %4)")
                          .arg(QLatin1String(step.done), name, QString::number(n), QLatin1String(step.unit)));
}

} // namespace

QCoro::Task<QList<OscArgs>> collectUsage(QPointer<Network> network)
{
    // Without a link nothing is asked, so nothing can come back.
    if (!network)
        co_return {};
    const auto collector = std::make_unique<UsageCollector>(network->clock());
    // The listener keeps this plain pointer. hold is declared after collector and so is destroyed
    // first, which ends the subscription before the collector is gone.
    UsageCollector* target = collector.get();
    // Held until the wait ends, however it ends.
    const OscSubscription hold =
        OscSubscription::registering(kUsageAddress, OscListener([target](const OscArgs& args) { target->offer(args); }));
    // The listener is in place and the quiet period running before the query goes out, so a quick
    // reply is counted and the first check measures from now, not from zero.
    collector->begin();
    (void)DeviceRequests(network).query(kUsageAddress);
    // The signal is not stored: a wait begun after it has fired would not end, hence the look at
    // isDone() first.
    if (!collector->isDone())
        co_await qCoro(target, &UsageCollector::finished);
    co_return collector->replies();
}

QCoro::Task<RequestResult<AssetListing>> loadAssetListing(QPointer<Network> network)
{
    AssetListing listing;
    const QList<OscArgs> usage = co_await collectUsage(network);
    for (const OscArgs& r : usage) {
        // Replies of fewer than three arguments are passed over, but one of three or more with a
        // wrong type fails the whole listing. Argument 2 is checked and not kept.
        if (r.size() < 3)
            continue;
        if (!r[0].isString() || !r[1].isInt() || !r[2].isInt())
            co_return wrongReply(kUsageAddress, r);
        listing.regions.append({r[0].toString(), r[1].toInt()});
    }

    const NorClient nor(network);
    RequestResult<QList<AssetFile>> fonts = co_await listFonts(nor);
    if (!fonts)
        co_return fonts.failure();
    listing.files = fonts.takeValue();
    const SpriteStore store(nor);
    const RequestResult<QList<SpriteInfo>> sprites = co_await store.catalog();
    if (!sprites)
        co_return sprites.failure();
    for (int i = 0; i < sprites.value().size(); ++i) {
        const SpriteInfo& s = sprites.value()[i];
        listing.files.append({AssetType::sprite, s.name, s.length, i, QStringLiteral("%1 x %2").arg(s.width).arg(s.height)});
    }
    const RequestResult<QList<AssetFile>> presets = co_await listPresets(nor);
    if (!presets)
        co_return presets.failure();
    listing.files += presets.value();
    co_return listing;
}

QCoro::Task<RequestResult<std::optional<AssetDownload>>> fetchAssetBytes(QPointer<Network> network, AssetFile file)
{
    using Download = std::optional<AssetDownload>;
    const NorClient nor(network);
    switch (file.type) {
    case AssetType::preset: {
        // A negative size or a slot out of range is turned away before it can form an address or a
        // length. The header's 104 bytes are added to the row's size, so 1000 asks for 1104 bytes
        // unless the slot is smaller.
        if (file.index < 0 || file.index >= flash::kPresetSlots || file.size < 0)
            co_return Download();
        // Never past the slot, whatever size the device reported.
        const qint64 length = std::min<qint64>(file.size + kPresetHeaderSize, flash::presetSlotSize(file.index));
        RequestResult<QByteArray> bytes = co_await nor.read(flash::presetSlotAddress(file.index), length);
        if (!bytes)
            co_return bytes.failure();
        co_return Download(AssetDownload{bytes.takeValue(), safeFileName(file.name + QStringLiteral(".vpre"))});
    }
    case AssetType::sprite: {
        const SpriteStore store(nor);
        const RequestResult<QList<SpriteAsset>> sprites = co_await store.fetch();
        if (!sprites)
            co_return sprites.failure();
        if (file.index < 0 || file.index >= sprites.value().size())
            co_return Download();
        co_return Download(AssetDownload{spriteToPng(sprites.value()[file.index]),
                                         safeFileName(file.name + QStringLiteral(".png"))});
    }
    case AssetType::font: {
        const QString& at = fontAddresses::kEntry;
        const OscArgs request{file.index};
        const RequestResult<OscArgs> entry = co_await nor.call(at, request, NorClient::kReplyTimeout, file.index);
        if (!entry)
            co_return entry.failure();
        const OscArgs& e = entry.value();
        if (e.size() < 5 || !e[1].isString())
            co_return wrongReply(at, e);
        // Another font at this place now: not the one the user asked for.
        if (e[1].toString() != file.name)
            co_return Download();
        if (!e[2].isString())
            co_return wrongReply(at, e);
        // The family alone does not identify a font; two variants of one family differ here.
        if (e[2].toString() != file.details)
            co_return Download();
        if (!e[3].isInt() || !e[4].isInt())
            co_return wrongReply(at, e);
        const qint64 offset = e[3].toInt();
        const qint64 length = e[4].toInt();
        // Checked in 64 bits before the offset is narrowed to quint32, so a negative or oversized
        // value cannot wrap into a valid-looking address. A font that ends exactly at the store's
        // limit passes.
        if (offset < 0 || length < 0 || offset + length > flash::kFontStoreMaxSize)
            co_return wrongReply(at, e);
        RequestResult<QByteArray> bytes = co_await nor.read(quint32(offset), length);
        if (!bytes)
            co_return bytes.failure();
        QString name = file.name + QLatin1Char('-') + file.details + QStringLiteral(".ttf");
        // Spaces go from both parts: family "My Font" and variant "Semi Bold" give
        // "MyFont-SemiBold.ttf".
        name.remove(QLatin1Char(' '));
        co_return Download(AssetDownload{bytes.takeValue(), safeFileName(name)});
    }
    }
    co_return Download();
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

using StopText = std::optional<QString>;

// skip and rename are entry indexes with -1 for none: a rename passes -1 and the index, a delete
// the index and -1. Fetch, check, rebuild and push must stay in this order within one exclusive
// job, because the check speaks only for the blob that was just read.
QCoro::Task<RequestResult<StopText>> editFontStore(NorClient held, AssetFile listed, int skip, int rename,
                                                   QString family, QString variant)
{
    const FontStore store(held);
    const RequestResult<std::optional<QByteArray>> fetched = co_await store.fetchBlob();
    if (!fetched)
        co_return fetched.failure();
    const std::optional<QByteArray>& blob = fetched.value();
    if (!blob)
        co_return StopText(QStringLiteral("font store unreadable"));
    // The list may be older than the store; acting on whatever font now
    // sits at the row's place would change a font the user never chose.
    if (!holdsListedFont(*blob, listed.index, listed)) {
        co_return StopText(
            QStringLiteral("font \"%1\" is no longer where the list shows it; refresh the list").arg(listed.name));
    }
    FontStoreResult<QByteArray> rebuilt = FontStore::rebuild(*blob, skip, rename, family, variant);
    if (!rebuilt.ok())
        co_return RequestFailure{RequestError::refused, rebuilt.error()};
    NorClient::Progress noProgress;
    const RequestResult<void> pushed = co_await store.push(rebuilt.takeValue(), std::move(noProgress), *blob);
    if (!pushed)
        co_return pushed.failure();
    co_return StopText();
}

QCoro::Task<RequestResult<StopText>> renameSprite(NorClient held, int index, QString name)
{
    const SpriteStore store(held);
    RequestResult<QList<SpriteAsset>> fetched = co_await store.fetchForEdit();
    if (!fetched)
        co_return fetched.failure();
    QList<SpriteAsset> sprites = fetched.takeValue();
    // The empty but present text tells that nothing was changed; the empty optional at the end
    // means done.
    if (index < 0 || index >= sprites.size())
        co_return StopText(QString());
    sprites[index].name = name;
    const RequestResult<void> pushed = co_await store.push(std::move(sprites));
    if (!pushed)
        co_return pushed.failure();
    co_return StopText();
}

} // namespace

QCoro::Task<RequestResult<StopText>> renameAsset(QPointer<Network> network, AssetFile file, QString newName)
{
    const NorClient nor(network);
    switch (file.type) {
    case AssetType::font: {
        // The lambda is no coroutine itself; it starts one that takes its arguments by value. A
        // lambda with its own co_await could read its captures after being destroyed.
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
            co_return StopText(QString());
        const OscArgs request{file.name, newName};
        const RequestResult<OscArgs> reply = co_await nor.call(presetAddresses::kRename, request, kPresetEditTimeout);
        if (!reply)
            co_return reply.failure();
        const OscArgs& r = reply.value();
        // Argument 2 is the status: the integer 0, or a reply too short to hold it, counts as
        // success; anything else is quoted in the message.
        if (r.size() >= 3 && !(r[2].isInt() && r[2].toInt() == 0))
            co_return StopText(QStringLiteral("rename failed (%1)").arg(r[2].toText()));
        co_return StopText();
    }
    }
    co_return StopText(QString());
}

QCoro::Task<RequestResult<StopText>> deleteAsset(QPointer<Network> network, AssetFile file)
{
    const NorClient nor(network);
    if (file.type == AssetType::preset) {
        const OscArgs request{file.name};
        const RequestResult<OscArgs> reply = co_await nor.call(presetAddresses::kDelete, request, kPresetEditTimeout);
        if (!reply)
            co_return reply.failure();
        co_return StopText();
    }
    auto job = [file](NorClient& held) { return editFontStore(held, file, file.index, -1, QString(), QString()); };
    co_return co_await nor.exclusive(std::move(job));
}

QCoro::Task<RequestResult<StopText>> loadPreset(QPointer<Network> network, QString name)
{
    const OscArgs request{name};
    return askPreset(std::move(network), {presetAddresses::kLoad, 1, "load", "loaded", "messages"}, request, name);
}

QCoro::Task<RequestResult<StopText>> saveSystemPreset(QPointer<Network> network, QString name)
{
    // "/" is the scope that the preset list shows as "full system". In the reply the count stands
    // at argument 2 here, and at argument 1 for a load.
    const OscArgs request{QStringLiteral("/"), name};
    return askPreset(std::move(network), {presetAddresses::kSave, 2, "save", "saved", "bytes"}, request, name);
}

QCoro::Task<RequestResult<std::optional<int>>> choosePresetSlot(QPointer<Network> network, QByteArray image)
{
    const NorClient nor(network);
    const QString name = presetImageName(image);
    const bool large = image.size() > qsizetype(flash::kSmallPresetSize);
    std::optional<int> free;
    // An image above kSmallPresetSize starts after the small slots; a smaller one may take any
    // slot. The scan goes on past the first free slot because a later one may hold the same name
    // and then wins: for a small image, slot 0 free and slot 2 matching gives 2, no match gives 0,
    // and neither gives an empty optional.
    for (int slot = large ? flash::kSmallPresetSlots : 0; slot < flash::kPresetSlots; ++slot) {
        const RequestResult<QByteArray> head = co_await nor.read(flash::presetSlotAddress(slot), 40);
        if (!head)
            co_return head.failure();
        if (!isPresetImage(head.value())) {
            if (!free)
                free = slot;
            continue;
        }
        if (presetImageName(head.value()) == name)
            co_return std::optional<int>(slot);
    }
    co_return free;
}

namespace {

// After a failed write: what the slot now holds, told after the failure.
QCoro::Task<QString> slotAfterFailure(NorClient nor, int slot)
{
    // Reads the slot afresh, since a failed write may have stopped before or after the erase. Each
    // text opens with a semicolon to follow on from the failure's own message.
    const RequestResult<QByteArray> head = co_await nor.read(flash::presetSlotAddress(slot), 40);
    if (!head)
        co_return QStringLiteral("; the device did not say what slot %1 now holds").arg(slot);
    if (!isPresetImage(head.value()))
        co_return QStringLiteral("; slot %1 is now empty").arg(slot);
    co_return QStringLiteral("; slot %1 now holds \"%2\"").arg(QString::number(slot), presetImageName(head.value()));
}

QCoro::Task<RequestResult<void>> eraseAndWriteSlot(NorClient nor, int slot, QByteArray image)
{
    const quint32 address = flash::presetSlotAddress(slot);
    // Erases the whole slot, not just the image's length, so a shorter preset leaves no bytes of
    // the old one behind. Programming NOR flash can only clear bits, so the erase must have been
    // answered before the write starts.
    const OscArgs erase{qint64(flash::presetSlotSize(slot)), qint64(address)};
    const RequestResult<OscArgs> erased = co_await nor.call(fontAddresses::kNorErase, erase);
    if (!erased)
        co_return erased.failure();
    // The magic last: a failure on the way leaves the slot empty rather than
    // listing a preset whose bytes are not all there.
    co_return co_await nor.writeListed(address, image);
}

QCoro::Task<RequestResult<void>> writeSlotHeld(NorClient nor, int slot, QByteArray image)
{
    // The second argument is a callable and not a started task, because a QCoro task runs as soon
    // as it is created and would read the slot while the write is going on.
    return stepsWithFailureNote(eraseAndWriteSlot(nor, slot, std::move(image)),
                                [nor, slot] { return slotAfterFailure(nor, slot); });
}

} // namespace

QCoro::Task<RequestResult<void>> writePresetSlot(QPointer<Network> network, int slot, QByteArray image)
{
    if (slot < 0 || slot >= flash::kPresetSlots)
        co_return RequestFailure{RequestError::refused, QStringLiteral("bad preset slot %1").arg(slot)};
    const quint32 size = flash::presetSlotSize(slot);
    // Refused before anything is erased, so an image that is too large leaves the slot's present
    // preset in place. An image exactly as long as the slot fits.
    if (image.size() > qsizetype(size)) {
        co_return RequestFailure{RequestError::refused, QStringLiteral("preset of %1 bytes does not fit its slot of %2")
                                                            .arg(image.size())
                                                            .arg(size)};
    }
    const NorClient nor(network);
    auto job = [slot, image](NorClient& held) { return writeSlotHeld(held, slot, image); };
    co_return co_await nor.exclusive(std::move(job));
}

} // namespace velto

#include "asset_files_device.moc"

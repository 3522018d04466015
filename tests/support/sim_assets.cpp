/*
 * Answers the asset requests by parsing the flash image anew for each one, so a change made to the
 * flash shows in the next reply. installAssetHandlers() routes the addresses to handle(), which
 * applies lost and silent places first, then count overrides, and only then looks at the flash.
 * Replies about one indexed place go through answerPlace(), which may hold the first one back.
 * Saving, renaming and deleting presets write to the same flash, and no separate list of presets
 * is kept.
 */
#include "tests/support/sim_assets.h"

#include "app/link/network_clock.h"
#include "tests/support/sim_values.h"

#include <QMetaType>
#include <QPointer>

namespace velto::sim {
namespace {

constexpr int kSlots = 36;
constexpr int kSmallSlots = 24;
// The preset header: 4 bytes of magic, 4 of payload size, 32 of name and 64 of scope.
constexpr int kHeader = 104;

int slotAddress(int slot)
{
    // The large slots' base allows for `slot` still counting from 0: slot 24 lands at 0x6E0000 +
    // 24 * 0x40000 = 0xCE0000, exactly where small slot 23 ends.
    return slot < kSmallSlots ? 0xC80000 + slot * 0x4000 : 0x6E0000 + slot * 0x40000;
}

int slotSize(int slot)
{
    return slot < kSmallSlots ? 0x4000 : 0x40000;
}

// Lowest byte first: 1000 (0x3E8) becomes E8 03 00 00.
QByteArray leBytes(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (8 * i));
    return out;
}

// A text that fills its field has no terminator, and then the whole field is the text.
QString zeroEnded(const QByteArray& field)
{
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.left(end));
}

} // namespace

QByteArray SimAssets::presetImage(const QString& name, const QString& scope, int payloadSize)
{
    QByteArray image = QByteArray("PRST") + leBytes(quint32(payloadSize));
    // Padding and cutting to a fixed width keeps the offsets that the readers use: name at 8,
    // scope at 40, payload at 104.
    image += name.toLatin1().leftJustified(32, '\0', true);
    image += scope.toLatin1().leftJustified(64, '\0', true);
    QByteArray payload(payloadSize, '\0');
    // The pattern runs 3, 10, 17 and so on, wrapping at 256, so it repeats only after 256 bytes.
    for (int i = 0; i < payloadSize; ++i)
        payload[i] = char(i * 7 + 3);
    return image + payload;
}

void SimAssets::putPreset(int slot, const QString& name, const QString& scope, int payloadSize)
{
    const int address = slotAddress(slot);
    // The whole slot is set to 0xFF first, so a shorter image leaves no tail of the previous one.
    // The image has to fit: a small slot has room for 16384 - 104 = 16280 payload bytes.
    m_flash->setBytes(address, QByteArray(slotSize(slot), char(0xFF)));
    m_flash->setBytes(address, presetImage(name, scope, payloadSize));
}

std::optional<QString> SimAssets::presetIn(int slot) const
{
    const QByteArray head = m_flash->bytes(slotAddress(slot), kHeader);
    // The magic alone decides whether a slot is filled; a preset with an empty name still counts.
    if (!head.startsWith("PRST"))
        return std::nullopt;
    return zeroEnded(head.mid(8, 32));
}

void SimAssets::setFontEntryOverride(int index, const QVariantList& reply)
{
    m_entryOverrides.insert(index, reply);
}

void SimAssets::delayFirstReply(const QString& address, int index, std::chrono::milliseconds late)
{
    m_late.insert({address, index}, late);
}

void SimAssets::answerPlace(DeviceSim& sim, const SimMessage& request, const QVariantList& args)
{
    // The place is taken from the reply's first value, not from the request, so an entry override
    // has to begin with its index for a delay to find it.
    const Place place{request.address, args.isEmpty() ? -1 : args[0].toInt()};
    const auto late = m_late.constFind(place);
    if (late == m_late.cend() || !m_faultClock) {
        sim.reply(request, request.address, args);
        return;
    }
    // Copied before the erase invalidates the iterator; erasing is what makes only the first reply
    // late.
    const std::chrono::milliseconds by = *late;
    m_late.erase(late);
    // The simulator may be gone when the timer fires, so it is held weakly, while the request and
    // reply are captured by value.
    QPointer<DeviceSim> to(&sim);
    auto timer = m_faultClock->createTimer([to, request, args] {
        if (to)
            to->reply(request, request.address, args);
    });
    timer->start(by, false);
    // The timer has to outlive this call; it stays in the list, fired or not, until this object is
    // destroyed.
    m_lateTimers.push_back(std::move(timer));
}

// Slots in ascending order. An "info" index is a position in this list: with slots 0 and 5 filled,
// index 1 means slot 5.
QList<int> SimAssets::presetSlots() const
{
    QList<int> out;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (presetIn(slot))
            out << slot;
    }
    return out;
}

QList<QVariantList> SimAssets::usageFromFlash() const
{
    qint64 fonts = 0;
    const QByteArray fontHeader = m_flash->bytes(0, 16);
    if (fontHeader.startsWith("VETF"))
        fonts = le(fontHeader, 12, 4);
    qint64 sprites = 0;
    const QByteArray spriteHeader = m_flash->bytes(SimFlash::kSpriteRegion, 12);
    if (spriteHeader.startsWith("SPRT")) {
        const int n = int(le(spriteHeader, 6, 2));
        // The header and one 96-byte record per sprite count as used, plus the data size in each
        // record: two sprites of 100 and 200 bytes give 12 + 192 + 300 = 504.
        sprites = 12 + qint64(n) * 96;
        for (int i = 0; i < n; ++i)
            sprites += le(m_flash->bytes(SimFlash::kSpriteRegion + 12 + i * 96, 96), 24, 4);
    }
    qint64 presets = 0;
    // Counts image sizes, not the slots they occupy: a 1000-byte payload adds 1104.
    for (int slot : presetSlots())
        presets += kHeader + le(m_flash->bytes(slotAddress(slot), 8), 4, 4);
    return {{QStringLiteral("fonts"), int(fonts), 0},
            {QStringLiteral("sprites"), int(sprites), 0},
            {QStringLiteral("presets"), int(presets), 0}};
}

bool SimAssets::handle(DeviceSim& sim, const SimMessage& m)
{
    const QVariantList& a = m.args;
    const Place place{m.address, a.isEmpty() || !isInt(a[0]) ? -1 : a[0].toInt()};
    // True without a reply claims the request and leaves the sender waiting. remove() succeeds
    // once per place, so a repeated request gets through.
    if (m_silentPlaces.contains(place) || m_lost.remove(place))
        return true;
    if (m_countOverrides.contains(m.address)) {
        sim.reply(m, m.address, m_countOverrides.value(m.address));
        return true;
    }
    if (m.address == QLatin1String("/assets/usage")) {
        for (const QVariantList& r : m_usage.value_or(usageFromFlash()))
            sim.reply(m, m.address, r);
        return true;
    }
    if (m.address == QLatin1String("/assets/fonts/count")) {
        const QByteArray header = m_flash->bytes(0, 16);
        sim.reply(m, m.address, {header.startsWith("VETF") ? int(le(header, 6, 2)) : 0});
        return true;
    }
    if (m.address == QLatin1String("/assets/fonts/info")) {
        const QByteArray header = m_flash->bytes(0, 16);
        const int n = header.startsWith("VETF") ? int(le(header, 6, 2)) : 0;
        const int i = a.isEmpty() || !isInt(a[0]) ? -1 : a[0].toInt();
        // Claimed but left unanswered, unlike an "entry" request past the end, which gets its
        // index back.
        if (m_infoSizes.isEmpty() || i < 0 || i >= n)
            return true;
        const QByteArray e = m_flash->bytes(16 + i * 40, 40);
        const QChar unit(0x1F);
        sim.reply(m, m.address, {i, zeroEnded(e.left(16)) + unit + zeroEnded(e.mid(16, 16)) + unit + m_infoSizes});
        return true;
    }
    if (m.address == QLatin1String("/assets/fonts/entry")) {
        const int i = a.isEmpty() ? -1 : a[0].toInt();
        // Checked before the range, so an override can also answer for an index the store doesn't
        // have.
        if (m_entryOverrides.contains(i)) {
            answerPlace(sim, m, m_entryOverrides.value(i));
            return true;
        }
        const QByteArray header = m_flash->bytes(0, 16);
        const int n = header.startsWith("VETF") ? int(le(header, 6, 2)) : 0;
        if (i < 0 || i >= n) {
            answerPlace(sim, m, {i});
            return true;
        }
        const QByteArray e = m_flash->bytes(16 + i * 40, 40);
        answerPlace(sim, m, {i, zeroEnded(e.left(16)), zeroEnded(e.mid(16, 16)), int(le(e, 32, 4)), int(le(e, 36, 4))});
        return true;
    }
    if (!m.address.startsWith(QLatin1String("/assets/presets/")))
        return false;
    // 16 is the length of "/assets/presets/".
    const QString verb = m.address.mid(16);
    const QList<int> filled = presetSlots();
    // Looks in the list taken before any write below; of two slots with the same name the lower
    // one wins.
    const auto slotNamed = [&](const QString& name) -> int {
        for (int slot : filled) {
            if (presetIn(slot) == name)
                return slot;
        }
        return -1;
    };
    if (verb == QLatin1String("count")) {
        sim.reply(m, m.address, {int(filled.size())});
    } else if (verb == QLatin1String("info")) {
        const int i = a.isEmpty() || !isInt(a[0]) ? -1 : a[0].toInt();
        if (i < 0 || i >= filled.size()) {
            answerPlace(sim, m, {i, -1, QString(), QString(), 0});
            return true;
        }
        const QByteArray head = m_flash->bytes(slotAddress(filled[i]), kHeader);
        answerPlace(sim, m, {i, filled[i], zeroEnded(head.mid(8, 32)), zeroEnded(head.mid(40, 64)), int(le(head, 4, 4))});
    } else if (verb == QLatin1String("save")) {
        const QString scope = a.value(0).toString();
        const QString name = a.value(1).toString();
        // A preset of the same name is overwritten where it is. Otherwise only the small slots are
        // searched, so the reply is -3 once those 24 are filled, even if a large one is free.
        int slot = slotNamed(name);
        for (int s = 0; s < kSmallSlots && slot < 0; ++s) {
            if (!presetIn(s))
                slot = s;
        }
        if (slot < 0) {
            sim.reply(m, m.address, {scope, name, -3});
            return true;
        }
        putPreset(slot, name, scope, 1000);
        sim.reply(m, m.address, {scope, name, kHeader + 1000});
    } else if (verb == QLatin1String("load")) {
        const QString name = a.value(0).toString();
        // Recorded even when no such preset exists and the reply is -1.
        m_loads << name;
        sim.reply(m, m.address, {name, slotNamed(name) < 0 ? -1 : 42});
    } else if (verb == QLatin1String("rename")) {
        const QString from = a.value(0).toString();
        const QString to = a.value(1).toString();
        const int slot = slotNamed(from);
        // Only the 32-byte name field is rewritten; size, scope and payload stay.
        if (slot >= 0)
            m_flash->setBytes(slotAddress(slot) + 8, to.toLatin1().leftJustified(32, '\0', true));
        sim.reply(m, m.address, {from, to, slot < 0 ? -1 : 0});
    } else if (verb == QLatin1String("delete")) {
        const QString name = a.value(0).toString();
        const int slot = slotNamed(name);
        // Erasing removes the magic, which frees the slot. The reply is the same when the name was
        // not found.
        if (slot >= 0)
            m_flash->setBytes(slotAddress(slot), QByteArray(slotSize(slot), char(0xFF)));
        sim.reply(m, m.address, {name});
    } else {
        return false;
    }
    return true;
}

SimAssets* installAssetHandlers(DeviceSim& sim, SimFlash* flash)
{
    // `sim` owns the object as its parent; `flash` is only pointed to and has to outlive it.
    auto* assets = new SimAssets(flash, &sim);
    QPointer<SimAssets> guard(assets);
    // Once the object is gone the handler returns false instead of calling into it.
    const auto handler = [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); };
    for (const char* prefix :
         {"/assets/usage", "/assets/fonts/count", "/assets/fonts/entry", "/assets/fonts/info", "/assets/presets/"})
        sim.addHandler(QString::fromLatin1(prefix), handler);
    return assets;
}

} // namespace velto::sim

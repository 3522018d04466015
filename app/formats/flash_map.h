#pragma once

// Where each kind of data lies on the device's 16 MiB NOR flash. All
// addresses are byte addresses on the flash.
#include <QtGlobal>

namespace velto::flash {

inline constexpr quint32 kSize = 0x1000000;

// The "VETF" font store; it begins at 0, so an offset in it is an address.
inline constexpr quint32 kFontStoreAddress = 0x000000;
inline constexpr quint32 kFontStoreMaxSize = 0x400000;

// The "SPRT" sprite store, up to the first preset slot.
inline constexpr quint32 kSpriteStoreAddress = 0x800000;

// Preset slots: 24 small ones, then 12 large ones right after them.
inline constexpr int kPresetSlots = 36;
inline constexpr int kSmallPresetSlots = 24;
inline constexpr quint32 kSmallPresetBase = 0xC80000;
inline constexpr quint32 kSmallPresetSize = 0x4000;
// Large slots are numbered on from the small ones, so the base lies below
// the first of them: slot 24 sits at 0x6E0000 + 24 * 0x40000 = 0xCE0000.
inline constexpr quint32 kLargePresetBase = 0x6E0000;
inline constexpr quint32 kLargePresetSize = 0x40000;

// The imported 3D LUT of send 1.
inline constexpr quint32 kLut3dAddress = 0xFE0000;

// The address of preset slot `slot` (0 to 35).
constexpr quint32 presetSlotAddress(int slot)
{
    return slot < kSmallPresetSlots ? kSmallPresetBase + quint32(slot) * kSmallPresetSize
                                    : kLargePresetBase + quint32(slot) * kLargePresetSize;
}

// The size of preset slot `slot` (0 to 35).
constexpr quint32 presetSlotSize(int slot)
{
    return slot < kSmallPresetSlots ? kSmallPresetSize : kLargePresetSize;
}

static_assert(presetSlotAddress(23) + kSmallPresetSize == presetSlotAddress(24));
static_assert(presetSlotAddress(24) == 0xCE0000);
static_assert(presetSlotAddress(kPresetSlots - 1) + kLargePresetSize == kLut3dAddress);
static_assert(kFontStoreAddress + kFontStoreMaxSize <= kSpriteStoreAddress);

} // namespace velto::flash

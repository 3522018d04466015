#pragma once

// Turns an RGBA picture into a sprite of at most 15 colours plus
// transparency, chosen by median cut.
#include "app/formats/sprite_image.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace velto {

using Rgb8Triple = std::array<int, 3>;

// A channel on the 16 to 235 scale the device's palette uses.
constexpr int spriteLimitedRange(int v)
{
    return (v * 219 + 127) / 255 + 16;
}

// The colours of the opaque pixels (alpha >= 128) of `rgba`, at most 15,
// each the truncated average of its box. Samples every pixel of small
// pictures and an even spread of large ones.
[[nodiscard]] QList<Rgb8Triple> spriteMedianCut(QByteArrayView rgba);

// `width` x `height` pixels of 4 bytes (red, green, blue, alpha), row after
// row, as a sprite whose width is padded to a multiple of 32 with
// transparent columns. Nothing when `rgba` holds fewer bytes than that.
[[nodiscard]] std::optional<SpriteAsset> convertSprite(const QString& name, int width, int height, QByteArrayView rgba);

} // namespace velto

/*
 * Holds the sprite boxes as a short list searched by region and turns the text and sprite
 * overlays' raster values into rectangles on the drawn frame. Both rectangle methods scale by the
 * frame size that the painter writes, so their results go stale when it changes.
 */
#include "app/send/shape/shape_canvas_state.h"

#include <QStringList>

#include <algorithm>

namespace velto {

SpriteBox* SpriteBoxes::find(int region)
{
    // The pointer handed back points into the list, so it must not be kept across a put, remove or
    // clear.
    for (auto& [r, box] : m_boxes) {
        if (r == region)
            return &box;
    }
    return nullptr;
}

const SpriteBox* SpriteBoxes::find(int region) const
{
    return const_cast<SpriteBoxes*>(this)->find(region);
}

void SpriteBoxes::put(int region, const SpriteBox& box)
{
    if (SpriteBox* existing = find(region))
        *existing = box;
    else
        m_boxes.append({region, box});
}

void SpriteBoxes::remove(int region)
{
    m_boxes.removeIf([region](const std::pair<int, SpriteBox>& e) { return e.first == region; });
}

bool ShapeCanvasState::hasText(int i) const
{
    return i >= 0 && i < kTextRegions && !textStrings[i].trimmed().isEmpty();
}

QRectF ShapeCanvasState::textRect(int i) const
{
    if (i < 0 || i >= kTextRegions)
        return {};
    const QStringList lines = textStrings[i].split(QLatin1Char('\n'));
    qsizetype longest = 1;
    for (const QString& line : lines)
        longest = std::max(longest, line.size());
    // The width is an estimate of 0.55 of the size per character, with no font measured: ten
    // characters at 48 make 264 raster pixels, or 132 on a frame 960 wide.
    const double size = textSizes[i] > 0 ? textSizes[i] : 48;
    const double fw = frameSize.width();
    const double fh = frameSize.height();
    const QPointF topLeft(textPosX[i] / kRasterWidth * fw, textPosY[i] / kRasterHeight * fh);
    const double w = std::max(double(longest) * size * 0.55 / kRasterWidth * fw, 12.0);
    const double h = std::max(double(lines.size()) * size * 1.2 / kRasterHeight * fh, 12.0);
    return {topLeft, QSizeF(w, h)};
}

QRectF ShapeCanvasState::spriteRect(const SpriteBox& box) const
{
    const auto info = spriteInfo.constFind(box.entry);
    const bool known = info != spriteInfo.constEnd();
    // Until a usable size is known a sprite counts as 160 raster pixels each way, so it can still
    // be drawn and hit.
    const double width = known && info->width >= 1 ? info->width : 160;
    const double height = known && info->height >= 1 ? info->height : 160;
    const double fw = frameSize.width();
    const double fh = frameSize.height();
    return {QPointF(box.x / kRasterWidth * fw, box.y / kRasterHeight * fh),
            QSizeF(std::max(width / kRasterWidth * fw, 12.0), std::max(height / kRasterHeight * fh, 12.0))};
}

} // namespace velto

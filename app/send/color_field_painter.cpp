/*
 * Paints the colour field in layers: gain cells, grid lines, outline, then the points with the
 * selected one's reach. The model is only read, and its gain tables are indexed row by row, twenty
 * cells to a row. Points move with the frame's size while their discs keep a fixed radius, and the
 * painter's state is put back at the end.
 */
#include "app/send/color_field_painter.h"

#include "app/send/color_field_model.h"

#include <QPainter>

#include <cmath>

namespace velto {
namespace {

// Neighbouring cells overlap by this much so that no seam shows.
constexpr double kCellOverlap = 0.6;

int channel(int gain, double top)
{
    // Scales a gain so that unity gives `top`: with a top of 200, 1023 gives 200 and 512 gives
    // 100. The clamp keeps the result a valid colour channel.
    return int(std::clamp<long>(std::lround(gain * top / ColorFieldModel::kUnity), 0, 255));
}

} // namespace

QColor colorFieldPointColor(const ColorFieldPoint& point)
{
    // The second fmod brings negative hues into 0..360: -30 becomes 330.
    const double h = std::fmod(std::fmod(point.hue(), 360.0) + 360.0, 360.0);
    return QColor::fromHsvF(float(h / 360.0), 0.85f, 1.0f);
}

QColor colorFieldCellColor(int r, int g, int b)
{
    return QColor(channel(r, 200), channel(g, 204), channel(b, 210));
}

void paintColorFieldMesh(QPainter& p, QSizeF frame, const ColorFieldModel& model)
{
    if (!model.hasTables())
        return;
    const double cw = frame.width() / ColorFieldModel::kColumns;
    const double ch = frame.height() / ColorFieldModel::kRows;
    p.save();
    // Smoothed edges would let the background show between cells.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int row = 0; row < ColorFieldModel::kRows; ++row) {
        for (int column = 0; column < ColorFieldModel::kColumns; ++column) {
            const size_t k = size_t(row * ColorFieldModel::kColumns + column);
            p.fillRect(QRectF(column * cw, row * ch, cw + kCellOverlap, ch + kCellOverlap),
                       colorFieldCellColor(model.gainR()[k], model.gainG()[k], model.gainB()[k]));
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0, 0, 0, 26), 0.75));
    for (int column = 1; column < ColorFieldModel::kColumns; ++column)
        p.drawLine(QPointF(column * cw, 0), QPointF(column * cw, frame.height()));
    for (int row = 1; row < ColorFieldModel::kRows; ++row)
        p.drawLine(QPointF(0, row * ch), QPointF(frame.width(), row * ch));
    p.setPen(QPen(QColor(255, 255, 255, 46), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(QPointF(0, 0), frame));

    const std::optional<int> selected = model.selected();
    for (int i = 0; i < int(model.points().size()); ++i) {
        const ColorFieldPoint& point = model.points()[size_t(i)];
        const QPointF c(point.x * frame.width(), point.y * frame.height());
        const QColor colour = colorFieldPointColor(point);
        const bool isSelected = selected == i;
        if (isSelected) {
            QColor reach = colour;
            reach.setAlphaF(0.6f);
            p.setPen(QPen(reach, 1));
            p.setBrush(Qt::NoBrush);
            // Falloff counts in frame heights, so the width is taken times 9/16: at 1600 x 900 a
            // falloff of 0.34 gives 306 both ways, a circle.
            p.drawEllipse(c, point.falloff * frame.width() * 9.0 / 16.0, point.falloff * frame.height());
        }
        const double r = isSelected ? 8 : 6;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(c, r, r);
        p.setPen(QPen(isSelected ? QColor(Qt::white) : QColor(0, 0, 0, 153), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 153));
        p.drawEllipse(c, 2.0, 2.0);
    }
    p.restore();
}

} // namespace velto

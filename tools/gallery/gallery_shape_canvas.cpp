// The shape canvas's drawing in each of its modes: a moved, turned and
// cropped shape with a hovered corner, keystone and shear, the warp tool
// with a lens and a bent 5 × 5 mesh, the device's warp table, the text and
// sprite boxes, and the colour field's cells.
#include "tools/gallery/gallery.h"

#include "app/send/shape_painter.h"

#include <QPainter>

#include <cmath>

namespace {

using namespace velto;

// Paints one state as the canvas's surface does.
class PainterView : public QWidget {
public:
    PainterView(ShapeCanvasState state, QString hover, SelectionView selection = {},
                std::optional<ColorFieldPicture> field = std::nullopt)
        : m_state(std::move(state)), m_hover(std::move(hover)), m_selection(selection), m_field(std::move(field))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ShapePainter(m_state, m_hover, m_selection, m_field ? &*m_field : nullptr).paint(p, size());
    }

private:
    ShapeCanvasState m_state;
    QString m_hover;
    SelectionView m_selection;
    std::optional<ColorFieldPicture> m_field;
};

// Gains of two tinting points with a smooth falloff, as the colour field
// bakes them.
ColorFieldPicture twoPointField()
{
    ColorFieldPicture f;
    f.points = {{0.3, 0.4, 0, 0.34}, {0.72, 0.62, 200, 0.28}};
    f.selected = 1;
    const auto hueRgb = [](double hue) {
        const double s = std::fmod(hue, 360.0) / 60;
        const double c = 1 - std::abs(std::fmod(s, 2.0) - 1);
        if (s < 1) return std::array<double, 3>{1, c, 0};
        if (s < 2) return std::array<double, 3>{c, 1, 0};
        if (s < 3) return std::array<double, 3>{0, 1, c};
        if (s < 4) return std::array<double, 3>{0, c, 1};
        if (s < 5) return std::array<double, 3>{c, 0, 1};
        return std::array<double, 3>{1, 0, c};
    };
    for (int row = 0; row < ColorFieldPicture::kRows; ++row) {
        for (int col = 0; col < ColorFieldPicture::kColumns; ++col) {
            const double u = (col + 0.5) / 20, v = (row + 0.5) / 11;
            double keep = 1, w = 0;
            std::array<double, 3> sum{0, 0, 0};
            for (const auto& p : f.points) {
                const double d = std::hypot((u - p.x) * 16 / 9, v - p.y);
                const double s = 1 - std::clamp(d / p.falloff, 0.0, 1.0);
                const double g = 0.7 * s * s * (3 - 2 * s);
                if (g <= 0)
                    continue;
                keep *= 1 - g;
                w += g;
                const auto rgb = hueRgb(p.hue);
                for (int k = 0; k < 3; ++k)
                    sum[k] += rgb[k] * g;
            }
            std::array<int, 3> gain{1023, 1023, 1023};
            if (w > 1e-6) {
                for (int k = 0; k < 3; ++k)
                    gain[k] = int(std::lround(1023 * (1 - (1 - sum[k] / w) * (1 - keep))));
            }
            f.gainR.push_back(gain[0]);
            f.gainG.push_back(gain[1]);
            f.gainB.push_back(gain[2]);
        }
    }
    return f;
}

} // namespace

VELTO_GALLERY_ENTRY("shape_canvas_transform", 640, 360, [] {
    ShapeCanvasState s;
    s.shape.scaleX = 0.6;
    s.shape.scaleY = 0.55;
    s.shape.posX = 0.42;
    s.shape.rotation = 168;
    s.shape.cropLeft = 0.1;
    s.shape.cropTop = 0.15;
    s.shape.lensX = -200;
    s.shape.lensY = 120;
    return new PainterView(s, QStringLiteral("s1"));
});

VELTO_GALLERY_ENTRY("shape_canvas_send2", 640, 360, [] {
    ShapeCanvasState s;
    s.send = 2;
    s.shape.scaleX = 0.7;
    s.shape.scaleY = 0.7;
    s.shape.cropRight = 0.2;
    return new PainterView(s, QStringLiteral("e1"));
});

VELTO_GALLERY_ENTRY("shape_canvas_keystone", 640, 360, [] {
    ShapeCanvasState s;
    s.shape.scaleX = 0.7;
    s.shape.scaleY = 0.7;
    s.shape.keyH = 240;
    s.shape.keyV = -90;
    s.shape.shearX = 120;
    return new PainterView(s, QStringLiteral("rot"));
});

VELTO_GALLERY_ENTRY("shape_canvas_lens_mesh", 640, 360, [] {
    ShapeCanvasState s;
    s.tool = QStringLiteral("warp");
    s.shape.scaleX = 0.8;
    s.shape.scaleY = 0.8;
    s.shape.lensX = 300;
    s.shape.lensY = -160;
    s.meshSize = 5;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c)
            s.meshPoints[r * 5 + c] = {40 * std::sin(r * 1.3), 30 * std::cos(c * 0.9) - 30};
    }
    return new PainterView(s, QStringLiteral("w12"));
});

VELTO_GALLERY_ENTRY("shape_canvas_warp_table", 640, 360, [] {
    ShapeCanvasState s;
    s.shape.scaleX = 0.8;
    s.shape.scaleY = 0.8;
    s.lutSize = 9;
    QList<QPointF> points;
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) {
            const double u = c / 8.0, v = r / 8.0;
            const double bow = 0.06 * std::sin(u * M_PI) * (v - 0.5);
            points << QPointF(0.1 + 0.8 * u + 0.03 * std::sin(v * M_PI) * (u - 0.5), 0.1 + 0.8 * v + bow);
        }
    }
    s.lutPoints = points;
    return new PainterView(s, {});
});

VELTO_GALLERY_ENTRY("shape_canvas_text", 640, 360, [] {
    ShapeCanvasState s;
    s.mode = ShapeCanvasMode::text;
    s.textStrings = {QStringLiteral("Hello"), QStringLiteral("Two\nlines here"), QStringLiteral("   "),
                     QStringLiteral("A very long caption that does not fit")};
    s.textPosX = {120, 900, 0, 300};
    s.textPosY = {100, 420, 0, 860};
    s.textSizes = {64, 48, 48, 20};
    s.spriteBoxes.put(3, {7, 1400, 200});
    return new PainterView(s, {}, {ShapeSel::text, 2});
});

VELTO_GALLERY_ENTRY("shape_canvas_sprites", 640, 360, [] {
    ShapeCanvasState s;
    s.mode = ShapeCanvasMode::sprites;
    s.textStrings[0] = QStringLiteral("Title");
    s.spriteBoxes.put(2, {5, 200, 500});
    s.spriteBoxes.put(3, {1, 1200, 300});
    s.spriteInfo.insert(1, {240, QStringLiteral("logo"), 320});
    return new PainterView(s, {}, {ShapeSel::sprite, 3});
});

VELTO_GALLERY_ENTRY("shape_canvas_color_field", 640, 360, [] {
    ShapeCanvasState s;
    s.mode = ShapeCanvasMode::colorField;
    s.shape.scaleX = 0.8;
    s.shape.scaleY = 0.8;
    return new PainterView(s, {}, {}, twoPointField());
});

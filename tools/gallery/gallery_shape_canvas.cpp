// The shape canvas's drawing in each of its modes: a moved, turned and
// cropped shape with a hovered corner, keystone and shear, the warp tool
// with a lens and a bent 5 × 5 mesh, the device's warp table, the text and
// sprite boxes, and the colour field's cells.
#include "tools/gallery/gallery.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/send/shape/shape_canvas.h"
#include "app/send/shape/shape_painter.h"
#include "app/send/shape/warp_tool_button.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_shape_canvas {

namespace {

using namespace velto;

// Paints one state as the canvas's surface does.
class PainterView : public QWidget {
public:
    // Keeps its own copies of the state, selection and field, because painting happens after the
    // entry's local variables are gone.
    PainterView(ShapeCanvasState state, QString hover, SelectionView selection = {},
                std::optional<ColorFieldPicture> field = std::nullopt)
        : m_state(std::move(state)), m_hover(std::move(hover)), m_selection(selection), m_field(std::move(field))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // A new painter is built for each paint. It gets a pointer into m_field, or null when the
        // entry gave no colour field.
        ShapePainter(m_state, m_hover, m_selection, m_field ? &*m_field : nullptr).paint(p, size());
    }

private:
    ShapeCanvasState m_state;
    QString m_hover;
    SelectionView m_selection;
    std::optional<ColorFieldPicture> m_field;
};

// The canvas widget on a card-coloured page with u = 12, under a send's path.
class CanvasPage : public GridProvider {
public:
    // Values for the canvas are seeded by the entries before they construct this page. The
    // constructor finishes the layout as well, so that pressWarp can rely on the button's size and
    // position straight afterwards.
    CanvasPage(int send, ShapeCanvasMode mode, QSize size)
    {
        setTokens(GridTokens(1200));
        canvas = new ShapeCanvas(send, mode);
        auto* segment = new OscPathSegment(QStringLiteral("send/%1").arg(send), canvas);
        auto* margin = new QWidget;
        auto* box = new QVBoxLayout(margin);
        box->setContentsMargins(12, 12, 24, 24);
        box->addWidget(segment);
        setChild(margin);
        resize(size);
        ensurePolished();
        // Covers the page's descendants only, not the page itself. Nothing has been shown yet, so
        // the layouts have to be activated by hand.
        for (QWidget* w : findChildren<QWidget*>()) {
            if (w->layout())
                w->layout()->activate();
        }
    }

    // A left-button press (and release) on the warp button's middle.
    void pressWarp(bool release)
    {
        // Dividing by 2.0 keeps the half pixel: a width of 45 gives 22.5.
        WarpToolButton* b = canvas->warpButton();
        const QPointF at(b->width() / 2.0, b->height() / 2.0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Without a release the loop ends after the press, so the button stays held, which the
            // menu picture needs.
            if (type == QEvent::MouseButtonRelease && !release)
                break;
            // Qt reports the buttons that are down after the event, so the left button is in the
            // set for a press and no longer in it for a release.
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent e(type, at, b->mapTo(b->window(), at), b->mapToGlobal(at), Qt::LeftButton, held,
                          Qt::NoModifier);
            QApplication::sendEvent(b, &e);
        }
    }

    ShapeCanvas* canvas;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x32, 0x32, 0x36));
    }
};

// Each address takes a single value here, which is wrapped in a one-element argument list for the
// dispatch.
void seed(std::initializer_list<std::pair<const char*, OscArg>> values)
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : values) {
        registry.registerAddress(QString::fromLatin1(address));
        registry.dispatch(QString::fromLatin1(address), {value});
    }
}

// Gains of two tinting points with a smooth falloff, as the colour field
// bakes them.
ColorFieldPicture twoPointField()
{
    // Each grid cell gets a red, green and blue gain from 0 to 1023, where 1023 leaves the channel
    // unchanged. The points are given as x, y, hue in degrees and falloff radius, with x and y as
    // fractions of the picture.
    ColorFieldPicture f;
    f.points = {{0.3, 0.4, 0, 0.34}, {0.72, 0.62, 200, 0.28}};
    f.selected = 1;
    // Turns a non-negative hue into a fully saturated colour with channels from 0 to 1. For hue
    // 200, s is 3.33 and c is 0.67, so the fourth case returns {0, 0.67, 1}.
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
            // Samples the middle of the cell: column 0 gives u = 0.025. The divisors 20 and 11 are
            // literals and must agree with kColumns and kRows for the samples to span the picture.
            const double u = (col + 0.5) / 20, v = (row + 0.5) / 11;
            double keep = 1, w = 0;
            std::array<double, 3> sum{0, 0, 0};
            for (const auto& p : f.points) {
                // The horizontal distance is scaled by 16/9 so that distances are in picture
                // heights and a point's reach is round on a 16:9 picture. The multiplication
                // starts from a double, so 16 / 9 is not cut to 1.
                const double d = std::hypot((u - p.x) * 16 / 9, v - p.y);
                const double s = 1 - std::clamp(d / p.falloff, 0.0, 1.0);
                // Smoothstep falloff with a peak of 0.7: at the point itself g is 0.7, at half the
                // radius s is 0.5 and g is 0.35, and from the radius outwards g is 0 and the point
                // is skipped.
                const double g = 0.7 * s * s * (3 - 2 * s);
                if (g <= 0)
                    continue;
                // keep is the share left untinted by all points so far. Multiplying means overlaps
                // never exceed full tint: two gains of 0.7 leave 0.09. w and sum build the average
                // colour, weighted by gain.
                keep *= 1 - g;
                w += g;
                const auto rgb = hueRgb(p.hue);
                for (int k = 0; k < 3; ++k)
                    sum[k] += rgb[k] * g;
            }
            std::array<int, 3> gain{1023, 1023, 1023};
            // Cells out of reach of both points have w = 0; they keep gain 1023 and avoid the
            // division by zero.
            if (w > 1e-6) {
                // Blends from no change towards the average colour by 1 - keep. At the centre of a
                // lone red point with g = 0.7, red stays at 1023 and green and blue become 1023 *
                // 0.3, rounded to 307.
                for (int k = 0; k < 3; ++k)
                    gain[k] = int(std::lround(1023 * (1 - (1 - sum[k] / w) * (1 - keep))));
            }
            // Cells are appended row by row, so a cell's index is its row times kColumns plus its
            // column.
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
        // Points are stored by row, and the factor 5 has to equal meshSize. The x offset depends
        // only on the row and the y offset only on the column. The first point does not move,
        // because sin(0) is 0 and 30 * cos(0) - 30 is 0.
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
            // Nine points make eight steps, so u and v run from 0 to 1 inclusive.
            const double u = c / 8.0, v = r / 8.0;
            // Bends the top and bottom edges outwards and leaves the corners in place, since the
            // sine is 0 at u = 0 and u = 1. The middle of the top edge moves from 0.1 to 0.07. The
            // x term below does the same for the left and right edges, by up to 0.015.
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
    // The four lists run in parallel, one index for each text. They cover a plain word, two lines,
    // spaces only and a caption too long for its place.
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
    // The first number in this box, 5, has no entry in spriteInfo, while the 1 in the next box
    // does, so the picture shows both cases.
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
    // The empty braces leave hover and selection unset, so that the field can be passed as the
    // fourth argument.
    return new PainterView(s, {}, {}, twoPointField());
});

VELTO_GALLERY_ENTRY("shape_canvas_widget_warp", 620, 420, [] {
    seed({{"/send/1/shape/scale/x", 0.7}, {"/send/1/shape/scale/y", 0.7}, {"/send/1/shape/rotation", 172.0},
          {"/send/1/shape/warp/mesh/size", 5}, {"/send/1/shape/warp/lens_x", -160}});
    auto* page = new CanvasPage(1, ShapeCanvasMode::transform, QSize(620, 420));
    // A complete click, which leaves the button released, unlike the menu entry below.
    page->pressWarp(true);
    return page;
});

VELTO_GALLERY_ENTRY("shape_canvas_widget_menu", 620, 420, [] {
    // Sets the mesh size explicitly, because the warp entry above dispatches 5 to the same address
    // of the shared registry.
    seed({{"/send/1/shape/warp/mesh/size", 0}});
    auto* page = new CanvasPage(1, ShapeCanvasMode::transform, QSize(620, 420));
    page->pressWarp(false);
    return page;
});

VELTO_GALLERY_ENTRY("shape_canvas_widget_send2", 620, 420, [] {
    // The send number in the addresses must match the one given to CanvasPage, which builds the
    // canvas's path from it.
    seed({{"/send/2/shape/scale/x", 0.5}, {"/send/2/shape/pos/x", 0.3}, {"/send/2/shape/crop/top", 0.2}});
    return new CanvasPage(2, ShapeCanvasMode::transform, QSize(620, 420));
});

VELTO_GALLERY_ENTRY("shape_canvas_widget_text", 620, 420, [] {
    // Region 1 gets a position but no size and region 2 a size but no position, so each relies on
    // the canvas's own value for the rest.
    seed({{"/send/3/text/region/1/string", "Now playing"}, {"/send/3/text/region/1/pos/x", 160},
          {"/send/3/text/region/1/pos/y", 820}, {"/send/3/text/region/2/string", "VELTO"},
          {"/send/3/text/region/2/size", 96}});
    return new CanvasPage(3, ShapeCanvasMode::text, QSize(620, 420));
});

VELTO_GALLERY_ENTRY("shape_canvas_widget_sprites", 620, 420, [] {
    return new CanvasPage(2, ShapeCanvasMode::sprites, QSize(620, 420));
});

} // namespace gallery_shape_canvas

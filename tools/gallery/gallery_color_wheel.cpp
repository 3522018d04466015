// Colour wheels: the plane with and without the danger overlay, and the
// wheel-and-arc control with bipolar and unipolar arcs and a held indicator.
#include "tools/gallery/gallery.h"

#include "app/color/color_wheel_arc.h"
#include "app/color/color_wheel_painter.h"
#include "app/color/wheel_arc_painting.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_color_wheel {

namespace {

using namespace velto;

QWidget* sheet(const std::vector<QWidget*>& items, int columns)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(0xFF1C1C1E));
    page->setPalette(pal);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(20);
    for (size_t i = 0; i < items.size(); ++i)
        grid->addWidget(items[i], int(i) / columns, int(i) % columns, Qt::AlignCenter);
    return page;
}

class WheelView : public QWidget {
public:
    explicit WheelView(ColorWheelPainter painter) : m_painter(std::move(painter)) { setFixedSize(300, 300); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_painter.paint(p, size());
    }

private:
    ColorWheelPainter m_painter;
};

// A YUV-to-RGB matrix; its V column is the one placed on the wheel.
const Rgb kY{1, 1, 1};
const Rgb kU{0, -0.1873, 1.8556};
const Rgb kV{1.5748, -0.4681, 0};

QWidget* formatWheel(bool overlays)
{
    return new WheelView(ColorWheelPainter(kV, kY, kU, 2, rgbToWheelCoords(kV).z, overlays));
}

// Red and green fixed, blue placed on the primaries' plane: the matrix
// goes singular along a line, so the danger zone is a band.
QWidget* identityWheel()
{
    const Rgb blue{0, 0, 1};
    return new WheelView(ColorWheelPainter(blue, {1, 0, 0}, {0, 1, 0}, 2, rgbToWheelCoords(blue).z, true));
}

// The painter a grade wheel or picker would build: slot, value arc, wheel
// image, crosshair and indicator.
ColorWheelArcConfig arcConfig(bool bipolar, double wheelX, double wheelY, double arcValue)
{
    ColorWheelArcConfig c;
    c.side = 180;
    c.initialWheelX = wheelX;
    c.initialWheelY = wheelY;
    c.initialArcValue = arcValue;
    c.painterBuilder = [bipolar, side = c.side](const ColorWheelArcPaintValues& v) -> ColorWheelArcPainter {
        return [v, bipolar, side](QPainter& p, const QSizeF&) {
            const double outer = side / 2;
            paintArcSlot(p, v.center, outer, outer - 4.5, outer - 9);
            if (bipolar)
                paintBipolarArc(p, v.center, outer - 4.5, outer, v.arcValue);
            else
                paintUnipolarArc(p, v.center, outer - 4.5, outer, v.arcValue);
            paintWheelImage(p, v.center, ColorWheelImageCache::generate(int(2 * v.wheelRadius), -0.4),
                            v.wheelRadius);
            paintCrosshair(p, v.center, v.wheelRadius);
            paintWheelIndicator(p, v.center, QPointF(v.wheelX, v.wheelY), v.wheelRadius);
        };
    };
    return c;
}

void hold(QWidget* w, QPointF from, QPointF to)
{
    auto send = [w](QEvent::Type type, QPointF pos) {
        QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, to);
}

} // namespace

VELTO_GALLERY_ENTRY("color_wheel", 1000, 340, [] {
    return sheet({formatWheel(false), formatWheel(true), identityWheel()}, 3);
});

VELTO_GALLERY_ENTRY("color_wheel_arc", 870, 440, [] {
    std::vector<QWidget*> items;
    items.push_back(new ColorWheelArc(arcConfig(true, 0, 0, 0.5)));
    items.push_back(new ColorWheelArc(arcConfig(true, 0.35, -0.3, 0.8)));
    items.push_back(new ColorWheelArc(arcConfig(true, -0.6, 0.2, 0.05)));
    items.push_back(new ColorWheelArc(arcConfig(false, 0, 0, 0)));
    items.push_back(new ColorWheelArc(arcConfig(false, 0.2, 0.5, 0.62)));
    items.push_back(new ColorWheelArc(arcConfig(false, 0, 0, 1)));
    // Held mid-drag, pulled past the rim: the indicator sits on it.
    auto* held = new ColorWheelArc(arcConfig(true, 0, 0, 0.5));
    hold(held, QPointF(90, 90), QPointF(10, 40));
    items.push_back(held);
    auto* heldArc = new ColorWheelArc(arcConfig(false, 0, 0, 0.3));
    hold(heldArc, QPointF(180, 90), QPointF(150, 10));
    items.push_back(heldArc);
    return sheet(items, 4);
});

} // namespace gallery_color_wheel

// Rotary knobs: unipolar and bipolar arcs, notches at snap points, a
// captured snap point, integer and padded value texts.
#include "tools/gallery/gallery.h"

#include "app/controls/text/bundled_fonts.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/controls/common/palette.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>

#include <functional>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_knob {

namespace {

using velto::RotaryKnob;
using velto::RotaryKnobConfig;
using velto::SnapConfig;

QWidget* knobSheet(const std::vector<RotaryKnobConfig>& configs, int columns, std::vector<RotaryKnob*>* made = nullptr)
{
    velto::registerBundledFonts();
    auto* sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(velto::palette::kCard));
    sheet->setPalette(pal);
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(14);
    for (size_t i = 0; i < configs.size(); ++i) {
        auto* knob = new RotaryKnob(configs[i]);
        grid->addWidget(knob, int(i) / columns, int(i) % columns, Qt::AlignCenter);
        if (made)
            made->push_back(knob);
    }
    return sheet;
}

// Presses the knob and drags it sideways without letting go, so the picture
// shows the knob mid-drag.
void holdDragged(RotaryKnob* knob, double dx)
{
    const QPointF at(knob->width() / 2.0, 20.0);
    auto send = [&](QEvent::Type type, QPointF pos) {
        QMouseEvent e(type, pos, pos, pos, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(knob, &e);
    };
    send(QEvent::MouseButtonPress, at);
    send(QEvent::MouseMove, at + QPointF(dx, 0));
}

RotaryKnobConfig knob(double min, double max, double value, const char* format, const char* label)
{
    RotaryKnobConfig c;
    c.min = min;
    c.max = max;
    c.value = value;
    c.format = QString::fromLatin1(format);
    c.label = QString::fromLatin1(label);
    return c;
}

} // namespace

VELTO_GALLERY_ENTRY("knob_arcs", 560, 250, [] {
    std::vector<RotaryKnobConfig> configs;
    configs.push_back(knob(0, 100, 0, "%.1f", "Start"));
    configs.push_back(knob(0, 100, 5, "%.1f", "Gain"));
    configs.push_back(knob(0, 100, 42, "%.0f", "Level"));
    configs.push_back(knob(0, 100, 100, "%.0f", "Full"));
    configs.push_back(knob(0, 1, 0.5, "%.2f", "Mix"));

    RotaryKnobConfig zero = knob(-50, 50, 0, "%.0f", "Pan 0");
    zero.bipolar = true;
    RotaryKnobConfig left = knob(-50, 50, -7, "%.0f", "Pan -7");
    left.bipolar = true;
    RotaryKnobConfig right = knob(-1, 1, 0.75, "%+.2f", "Hue");
    right.bipolar = true;
    RotaryKnobConfig far = knob(-1, 1, -1, "%.2f", "Low end");
    far.bipolar = true;
    RotaryKnobConfig integer = knob(0, 4095, 1234.4, "%d", "Offset");
    integer.integer = true;
    configs.insert(configs.end(), {zero, left, right, far, integer});
    return knobSheet(configs, 5);
});

VELTO_GALLERY_ENTRY("knob_notches", 560, 130, [] {
    // Notches off the arc stay dark; under the arc they are lit amber.
    RotaryKnobConfig angle = knob(0, 360, 120, "%.1f", "Angle");
    angle.snapConfig = SnapConfig{{0, 90, 180, 270, 360}, 7.2};
    RotaryKnobConfig steps = knob(0, 1, 0.6, "%.2f", "Steps");
    steps.snapConfig = SnapConfig{{0, 0.25, 0.5, 0.75, 0.95}, 0.01};
    RotaryKnobConfig centre = knob(-1, 1, 0.3, "%.2f", "Centre");
    centre.bipolar = true;
    centre.snapConfig = SnapConfig{{0}, 0.04};
    RotaryKnobConfig large = knob(0, 2, 1, "%.3f", "Large");
    large.diameter = 96;
    large.snapConfig = SnapConfig{{0.5, 1, 1.5}, 0.04};
    // Dragged from 0.4 to 0.48, within reach of 0.5: captured, value in amber.
    RotaryKnobConfig held = knob(0, 1, 0.4, "%.2f", "Captured");
    held.snapConfig = SnapConfig{{0.25, 0.5, 0.75}, 0.05};
    std::vector<RotaryKnob*> knobs;
    QWidget* sheet = knobSheet({angle, steps, centre, large, held}, 5, &knobs);
    holdDragged(knobs.back(), 32);
    return sheet;
});

namespace {

void sendMouse(QWidget* target, QEvent::Type type, QPointF local)
{
    const QPointF scene = target->mapTo(target->window(), local);
    QMouseEvent e(type, local, scene, scene, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// A page-coloured window with one knob at `at`; `act` runs once it is shown.
QWidget* dragBarScene(QPoint at, RotaryKnobConfig config, std::function<void(RotaryKnob*)> act)
{
    velto::registerBundledFonts();
    auto* sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(velto::palette::kCard));
    sheet->setPalette(pal);
    auto* knob = new RotaryKnob(std::move(config), sheet);
    knob->move(at);
    knob->resize(knob->sizeHint());
    QTimer::singleShot(0, knob, [knob, act = std::move(act)] { act(knob); });
    return sheet;
}

} // namespace

VELTO_GALLERY_ENTRY("knob_drag_bar_below", 560, 230, [] {
    // Mid-drag on a bipolar knob with snap points: fill from the zero line,
    // notches on the scale, the address row under the bar.
    RotaryKnobConfig pan = knob(-50, 50, 10, "%.0f", "Pan");
    pan.bipolar = true;
    pan.snapConfig = SnapConfig{{-25, 0, 25}, 2};
    pan.oscAddress = QStringLiteral("/send/1/shape/pos/x");
    return dragBarScene({150, 20}, pan, [](RotaryKnob* k) {
        const QPointF at(k->width() / 2.0, 20.0);
        sendMouse(k, QEvent::MouseButtonPress, at);
        sendMouse(k, QEvent::MouseMove, at + QPointF(60, 0));
    });
});

VELTO_GALLERY_ENTRY("knob_drag_bar_above", 560, 230, [] {
    // Pinned by a double tap near the bottom of the window: the bar sits
    // above the knob with the address over it, the value ready to type.
    RotaryKnobConfig gain = knob(0, 100, 5, "%.1f", "Gain");
    gain.oscAddress = QStringLiteral("/return/adc/gain");
    return dragBarScene({470, 140}, gain, [](RotaryKnob* k) {
        const QPointF at(k->width() / 2.0, 10.0);
        sendMouse(k, QEvent::MouseButtonPress, at);
        sendMouse(k, QEvent::MouseButtonRelease, at);
        sendMouse(k, QEvent::MouseButtonPress, at);
        sendMouse(k, QEvent::MouseButtonDblClick, at);
        sendMouse(k, QEvent::MouseButtonRelease, at);
    });
});

} // namespace gallery_knob

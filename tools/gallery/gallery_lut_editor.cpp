// The curves editor at 600 × 400: linked and unlinked with a few points, a
// point held, grade handles, and the posterize column with a preset and the
// preset menu open.
#include "tools/gallery/gallery.h"

#include "app/color/lut_editor.h"
#include "app/color/lut_painter.h"
#include "app/color/lut_plot.h"
#include "app/color/posterize_button.h"
#include "app/controls/common/app_button.h"

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <functional>
#include <optional>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_lut_editor {

namespace {

using namespace velto;

// Drives a real curves editor with synthetic mouse events, so its own handlers produce the state
// in each picture. An entry builds a sheet around one editor and queues a script; when the event
// loop runs it, a Hand turns curve values from 0 to 1 into plot pixels and sends the events
// through mouse(). Delivery is synchronous, so a script can read the editor's new state right
// after each step. A press without a release leaves the picture in mid-gesture.
void mouse(QWidget* target, QEvent::Type type, QPointF local)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, target->mapTo(target->window(), local), target->mapToGlobal(local), button, held,
        Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

struct Hand {
    LUTEditor* editor;

    // Maps curve values into the plot's 20 px inset, with y turned over because pixels count
    // downwards. In a plot 400 px high, y = 0.15 gives 20 + 0.85 × 360 = 326. The width is worked
    // out anew at each call, as it depends on whether posterize is on.
    QPointF at(double x, double y) const
    {
        LutPlot* plot = editor->plot();
        const double pw = LUTPainter::plotWidth(plot->width(), editor->posterize().on);
        return {20 + x * pw, 20 + (1 - y) * (plot->height() - 40)};
    }
    void press(double x, double y) { mouse(editor->plot(), QEvent::MouseButtonPress, at(x, y)); }
    void move(double x, double y) { mouse(editor->plot(), QEvent::MouseMove, at(x, y)); }
    void release(double x, double y) { mouse(editor->plot(), QEvent::MouseButtonRelease, at(x, y)); }
    void point(double x, double y)
    {
        press(x, y);
        release(x, y);
    }
    void tap(QWidget* w)
    {
        const QPointF c = QRectF(w->rect()).center();
        mouse(w, QEvent::MouseButtonPress, c);
        mouse(w, QEvent::MouseButtonRelease, c);
    }
    // Press on the preset triangle and drag onto `row`; release chooses it.
    void preset(int row, bool release)
    {
        PresetDragButton* b = editor->posterizeButton()->presetButton();
        mouse(b, QEvent::MouseButtonPress, QPointF(9, 9));
        // Read after the press, in window coordinates, hence the mapping back to the button. Rows
        // count as 30 px high and are hit in the middle: row 2 lies 75 px below the menu's top.
        const QRectF menu = b->menuRect();
        const QPointF target = b->mapFrom(b->window(), QPointF(menu.center().x(), menu.top() + 30 * row + 15));
        mouse(b, QEvent::MouseMove, target);
        if (release)
            mouse(b, QEvent::MouseButtonRelease, target);
    }
};

// A dark card holding the editor; `script` runs once it is laid out.
QWidget* editorSheet(std::optional<QString> gradeBase, std::function<void(Hand&)> script)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(0xFF252527));
    page->setPalette(pal);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    LUTEditorConfig config;
    config.gradeBase = gradeBase;
    auto* editor = new LUTEditor(config, page);
    column->addWidget(editor);
    // Queued because at() needs the plot's laid-out size. The script is captured by value, since
    // it runs after this function has returned.
    QMetaObject::invokeMethod(editor, [editor, script] {
        Hand hand{editor};
        script(hand);
    }, Qt::QueuedConnection);
    return page;
}

VELTO_GALLERY_ENTRY("lut_editor_linked", 600, 400, [] {
    return editorSheet(std::nullopt, [](Hand& h) {
        h.point(0.25, 0.15);
        h.point(0.55, 0.62);
        h.point(0.8, 0.9);
    });
});

VELTO_GALLERY_ENTRY("lut_editor_unlinked", 600, 400, [] {
    return editorSheet(std::nullopt, [](Hand& h) {
        h.tap(h.editor->lockButton());
        // A point carries no channel of its own, so the channel button has to be tapped before the
        // points meant for it. R comes last and stays the chosen one.
        h.tap(h.editor->channelButton(LutChannel::G));
        h.point(0.4, 0.6);
        h.tap(h.editor->channelButton(LutChannel::B));
        h.point(0.5, 0.3);
        h.tap(h.editor->channelButton(LutChannel::R));
        h.point(0.3, 0.45);
        h.point(0.7, 0.8);
    });
});

VELTO_GALLERY_ENTRY("lut_editor_point_held", 600, 400, [] {
    return editorSheet(std::nullopt, [](Hand& h) {
        h.point(0.7, 0.85);
        h.press(0.35, 0.2);
        // No release follows, so the picture catches the point still held at (0.3, 0.12).
        h.move(0.3, 0.12);
    });
});

VELTO_GALLERY_ENTRY("lut_editor_grade_handles", 600, 400, [] {
    return editorSheet(QStringLiteral("/send/1/color/grade"), [](Hand& h) {
        h.point(0.5, 0.55);
        // Hold the midtones' centre flag.
        mouse(h.editor->plot(), QEvent::MouseButtonPress, QPointF(h.at(0.75, 0).x(), h.editor->plot()->height() - 6));
    });
});

VELTO_GALLERY_ENTRY("lut_editor_posterize_hue", 600, 400, [] {
    return editorSheet(QStringLiteral("/send/1/color/grade"), [](Hand& h) { h.preset(1, true); });
});

VELTO_GALLERY_ENTRY("lut_editor_posterize_contour", 600, 400, [] {
    return editorSheet(std::nullopt, [](Hand& h) { h.preset(2, true); });
});

VELTO_GALLERY_ENTRY("lut_editor_preset_menu", 600, 400, [] {
    return editorSheet(std::nullopt, [](Hand& h) {
        h.preset(0, true);
        // The second press comes after row 0 has been chosen, and stays down over row 3 to keep
        // the menu open.
        h.preset(3, false);
    });
});

} // namespace

} // namespace gallery_lut_editor

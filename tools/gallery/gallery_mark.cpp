// The emblem and spinner, the signal-flow arrows and the drag area.
#include "tools/gallery/gallery.h"

#include "app/controls/common/arrows_painter.h"
#include "app/controls/common/drag_area.h"
#include "app/controls/common/ve_spinner.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_mark {

namespace {

using namespace velto;

// The emblem at fixed points of its cycle, with the spinner's own size.
class MarkStrip : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
        const qreal progress[] = {0.0, 0.264, 0.5, 0.8, 0.9};
        qreal x = 16;
        for (qreal t : progress) {
            p.save();
            // The offset x is absolute, so each translation has to be undone by restore() before
            // the next; otherwise the offsets would add up and push the later emblems out of the
            // strip.
            p.translate(x, 16);
            VeMarkPainter(t).paint(p, QSizeF(VeSpinner::kSize, VeSpinner::kSize * 0.6));
            p.restore();
            x += VeSpinner::kSize + 16;
        }
    }
};

// Shows a fixed set of arrows over a dark ground: straight down, slanted both ways, and level in
// either direction, one of them with 30 as its third value instead of 0. The view is a child with
// a fixed 560 × 260 geometry, the size of the gallery entry, so the board needs no layout.
class ArrowBoard : public QWidget {
public:
    ArrowBoard()
    {
        auto* view = new ArrowsView(this);
        view->setGeometry(0, 0, 560, 260);
        view->setArrows(std::make_shared<const QList<Arrow>>(QList<Arrow>{
            {{60, 30}, {60, 200}, 0},
            {{140, 30}, {300, 200}, 0},
            {{380, 200}, {500, 40}, 0},
            {{120, 230}, {440, 230}, 30},
            {{520, 120}, {420, 120}, 0},
        }));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

// Paints the press, the drag start and every update the area reported.
class DragTrace : public QWidget {
public:
    QPointF down, start;
    QList<QPointF> updates;
    bool tapped = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0x2A, 0x2A, 0x2C));
        p.setPen(QPen(QColor(0x60, 0x60, 0x66), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // The dashed circle has the gesture's slop as its radius, so it marks how far the pointer
        // may stray from the press before a drag begins.
        p.drawEllipse(down, DragGesture::kSlop, DragGesture::kSlop);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF0, 0xB8, 0x30));
        for (const QPointF& u : updates)
            p.drawEllipse(u, 3, 3);
        p.setBrush(Qt::white);
        // Drawn last, so the press stays visible where updates overlap it.
        p.drawEllipse(down, 4, 4);
    }
};

void mouse(QWidget* w, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The same point serves as local, scene and global position, so distances between events come
    // out equal in all three.
    QMouseEvent e(type, pos, pos, pos, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

VELTO_GALLERY_ENTRY("spinner_cycle", 532, 82, [] { return new MarkStrip; });

VELTO_GALLERY_ENTRY("arrows", 560, 260, [] { return new ArrowBoard; });

VELTO_GALLERY_ENTRY("drag_area", 300, 160, [] {
    auto* trace = new DragTrace;
    // The handlers only collect points while the gesture runs; the repaint is asked for once, at
    // the drag's end, when the trace is complete.
    auto* area = new DragArea({.onDown = [trace](QPointF l, QPointF) { trace->down = l; },
                               .onDragStart = [trace](QPointF l, QPointF) { trace->start = l; },
                               .onDragUpdate = [trace](QPointF l, QPointF) { trace->updates.append(l); },
                               .onDragEnd = [trace] { trace->update(); },
                               .onTap = [trace](QPointF, QPointF) { trace->tapped = true; }},
                              trace);
    area->resize(300, 160);
    // Moves inside the 18 px circle are not a drag yet; the first outside is.
    mouse(area, QEvent::MouseButtonPress, {60, 80});
    // The path is a wave, 9 px to the right per step. Step 1 is at about (69, 86.5), 11 px from
    // the press and still inside the circle; step 2 at about (78, 92.4) is 22 px away and crosses
    // it. Step 20 ends at x = 240, where the release follows.
    for (int i = 1; i <= 20; ++i)
        mouse(area, QEvent::MouseMove, {60.0 + i * 9, 80.0 + 20 * std::sin(i / 3.0)});
    mouse(area, QEvent::MouseButtonRelease, {240, 80});
    return area;
});

} // namespace gallery_mark

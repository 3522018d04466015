// The 3D LUT actions in the title line of a "Color" card (send 1 with and
// without an active imported LUT, send 2), the colour card of send 1 with
// its curves editor in place, and the region dialog with its OKLCH picker.
#include "tools/gallery/gallery.h"

#include "app/color/color_lut_actions.h"
#include "app/color/lut_editor.h"
#include "app/color/lut_painter.h"
#include "app/color/lut_plot.h"
#include "app/color/oklch_color_picker.h"
#include "app/color/posterize_region_dialog.h"
#include "app/color/send_color.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/common/app_button.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <optional>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_color_lut_actions {

namespace {

using namespace velto;

// Places one child inside a fixed margin without a layout. Only the width comes from this widget;
// the height is the child's own wish, so a tall child may reach past the bottom edge. The child is
// placed again on a resize, not when its wish changes.
class Margins : public QWidget {
public:
    Margins(QWidget* content, int margin) : m_content(content), m_margin(margin) { content->setParent(this); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // At a margin of 24, a width of 700 leaves 652; below 48 the result stays 0 instead of
        // going negative.
        const int w = std::max(0, width() - 2 * m_margin);
        // QWidget answers heightForWidth with -1 when it has none, hence the question first and
        // the size hint as the fallback.
        const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
        m_content->setGeometry(m_margin, m_margin, w, h);
    }

private:
    QWidget* m_content;
    int m_margin;
};

class Page : public GridProvider {
public:
    explicit Page(QWidget* content)
    {
        setTokens(GridTokens(1200));
        setChild(new Margins(content, 24));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

// Without a second argument the active LUT is set to nullopt, which is how the pictures get a card
// with no LUT in use.
ColorLutActions* actions(int send, std::optional<QString> active = std::nullopt)
{
    auto* a = new ColorLutActions(send);
    a->setActiveLut(std::move(active));
    return a;
}

// These cards are about their title line, so the body is just a strip of fixed height.
QWidget* emptyBody()
{
    auto* body = new QWidget;
    body->setFixedHeight(24);
    return body;
}

void mouse(QWidget* target, QEvent::Type type, QPointF local)
{
    // Qt tells the button that caused an event from those held after it: a press has left in both,
    // a release has left as its cause and none held, a move has no cause but left still held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, target->mapTo(target->window(), local), target->mapToGlobal(local), button, held,
        Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Both halves go to the same spot, the centre, so the release lands inside the widget and
// completes the click.
void tap(QWidget* w)
{
    const QPointF c = QRectF(w->rect()).center();
    mouse(w, QEvent::MouseButtonPress, c);
    mouse(w, QEvent::MouseButtonRelease, c);
}

// A normalised point on the editor's plot, pressed and released.
void point(LUTEditor* editor, double x, double y)
{
    LutPlot* plot = editor->plot();
    const double pw = LUTPainter::plotWidth(plot->width(), editor->posterize().on);
    // The plot is inset by 20 px and y grows upwards: in a plot 240 high, y = 0.38 lands at 20 +
    // 0.62 * 200 = 144. The plot needs its final size by now.
    const QPointF at(20 + x * pw, 20 + (1 - y) * (plot->height() - 40));
    mouse(plot, QEvent::MouseButtonPress, at);
    mouse(plot, QEvent::MouseButtonRelease, at);
}

} // namespace

VELTO_GALLERY_ENTRY("color_lut_actions", 700, 440, [] {
    auto* send1 = new LabeledCard(QStringLiteral("Color"), emptyBody(),
        {.trailing = actions(1, QStringLiteral("Kodak 2383 print"))});
    auto* idle = new LabeledCard(QStringLiteral("Color"), emptyBody(), {.trailing = actions(1)});
    auto* send2 = new LabeledCard(QStringLiteral("Color"), emptyBody(), {.trailing = actions(2)});
    return new Page(new CardColumn({send1, idle, send2}));
});

VELTO_GALLERY_ENTRY("send_color_editor", 1248, 740, [] {
    auto* color = new SendColor(true, QStringLiteral("/send/1/color/grade"));
    auto* card = new LabeledCard(QStringLiteral("Color"), color,
        {.trailing = actions(1, QStringLiteral("show-look"))});
    LUTEditor* editor = color->lutEditor();
    // Queued, so the clicks run when the event loop next turns, after the page below has been
    // built around the editor; point() works from the plot's size. With the editor as context, the
    // call is dropped if the editor is gone by then.
    QMetaObject::invokeMethod(editor, [editor] {
        tap(editor->lockButton());
        // point() passes only a position, so the channel is tapped ahead of the points meant for
        // it.
        tap(editor->channelButton(LutChannel::R));
        point(editor, 0.3, 0.42);
        point(editor, 0.72, 0.84);
        tap(editor->channelButton(LutChannel::B));
        point(editor, 0.5, 0.38);
    }, Qt::QueuedConnection);
    // 1248 less 24 at each side is 1200, the figure Page gives its tokens.
    return new Page(new CardColumn({card}));
});

VELTO_GALLERY_ENTRY("posterize_region_oklch", 360, 480, [] {
    RegionDialogSetup setup;
    setup.region = 2;
    setup.color = 0x3A7BD5;
    setup.type = 1;
    setup.colorPicker = oklchRgbPickerFactory(150);
    // Returned bare, without a Page or a parent, so neither the page's margins nor its tokens
    // apply to it.
    return new PosterizeRegionDialog(std::move(setup), nullptr);
});

} // namespace gallery_color_lut_actions

// The Shape card of send 1 on its "Color Field" tab: the field's parameters
// beside the canvas, with three points painted, the last one selected, and
// its inspector under the canvas; also in "Fill" mode.
#include "tools/gallery/gallery.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_binding.h"
#include "app/send/colorfield/color_field_state.h"
#include "app/send/shape/shape_canvas.h"
#include "app/send/shape/shape.h"

#include <QLayout>
#include <QPainter>

#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_color_field {

namespace {

using namespace velto;

void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

// The card 24 px in from the edges, at the height it asks for at that width.
class Page : public GridProvider {
public:
    explicit Page(QWidget* content) : m_content(content)
    {
        setTokens(GridTokens(1200));
        auto* holder = new QWidget;
        content->setParent(holder);
        setChild(holder);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        GridProvider::resizeEvent(e);
        const int w = std::max(0, width() - 48);
        m_content->setGeometry(24, 24, w, m_content->heightForWidth(w));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }

private:
    QWidget* m_content;
};

QWidget* fieldCard(ColorFieldMode mode, QSize size)
{
    auto* body = new Shape(1);
    auto* segment = new OscPathSegment(QStringLiteral("send/1"), body);
    OscBinding::bindTree(segment);
    auto* page = new Page(new CardColumn({new LabeledCard(QStringLiteral("Shape"), segment)}));
    body->selectTab(int(Shape::tabLabelsFor(1).indexOf(QStringLiteral("Color Field"))));
    ColorFieldState* field = body->canvas()->colorFieldState();
    field->bind();
    // Positions in a nominal frame: the field keeps them relative to it.
    const QSizeF frame(640, 360);
    for (const QPointF& at : {QPointF(140, 110), QPointF(430, 230), QPointF(520, 80)}) {
        field->start(at, frame);
        field->endDrag();
    }
    field->edit([](ColorFieldPoint& p) { p.falloff = 0.28; });
    field->setMode(mode);
    page->ensurePolished();
    page->resize(size);
    settle(page);
    return page;
}

} // namespace

VELTO_GALLERY_ENTRY("shape_card_color_field", 1200, 760, [] {
    return fieldCard(ColorFieldMode::falloff, QSize(1200, 760));
});

VELTO_GALLERY_ENTRY("shape_card_color_field_fill", 1200, 760, [] {
    return fieldCard(ColorFieldMode::fill, QSize(1200, 760));
});

} // namespace gallery_color_field

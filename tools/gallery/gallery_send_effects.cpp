// The send effects: the texture card of a send and of the Return page's
// output, the keystone, lens and animation panels of the Warp tab, and the
// rect-copy row with one toggle on, in a panel as the send page shows it.
#include "tools/gallery/gallery.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/send/effect_toggle.h"
#include "app/send/effects/rect_copy_panel.h"
#include "app/send/effects/send_texture.h"
#include "app/send/effects/warp_panels.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_send_effects {

namespace {

using namespace velto;

void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

// Holds one child 24 px in from its edges at the height the child asks
// for at that width. A box layout would cap a card at its size hint, which
// is measured at the card's preferred width, not at the width it gets.
class Margin : public QWidget {
public:
    explicit Margin(QWidget* child)
        : m_child(child)
    {
        child->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int w = std::max(0, width() - 2 * kMargin);
        m_child->setGeometry(kMargin, kMargin, w, m_child->heightForWidth(w));
    }

private:
    static constexpr int kMargin = 24;
    QWidget* m_child;
};

class Page : public GridProvider {
public:
    explicit Page(QWidget* content)
    {
        setTokens(GridTokens(1200));
        setChild(new Margin(content));
    }

    // Polished and laid out at the picture's size before it is shown.
    Page* settled(QSize size)
    {
        ensurePolished();
        resize(size);
        settle(this);
        return this;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

// Device values as if they had arrived, so the pictures show set knobs.
void seed(std::initializer_list<std::pair<const char*, OscArg>> values)
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : values) {
        registry.registerAddress(QString::fromLatin1(address));
        registry.dispatch(QString::fromLatin1(address), {value});
    }
}

// The page's path around a card's body, bound as a page is.
QWidget* underPath(const QString& path, QWidget* body)
{
    auto* segment = new OscPathSegment(path, body);
    OscBinding::bindTree(segment);
    return segment;
}

// In a column, as pages hold their cards: it gives each card the height
// it needs at the width it gets.
QWidget* card(const QString& title, QWidget* body)
{
    return new CardColumn({new LabeledCard(title, body)});
}

} // namespace

VELTO_GALLERY_ENTRY("send_effects_texture", 1000, 300, [] {
    seed({{"/send/2/texture/blur/h/amount", 0.35}, {"/send/2/texture/blur/h/shape", 0.5},
          {"/send/2/texture/sharp/h/amount", 0.8}});
    auto* body = underPath(QStringLiteral("send/2"), new SendTexture);
    return (new Page(card(QStringLiteral("Texture"), body)))->settled(QSize(1000, 300));
});

VELTO_GALLERY_ENTRY("send_effects_texture_output", 1000, 300, [] {
    seed({{"/output/texture/blur/v/amount", 0.6}, {"/output/texture/sharp/v/amount", 0.2}});
    auto* body = underPath(QStringLiteral("output"), new SendTexture);
    return (new Page(card(QStringLiteral("Texture"), body)))->settled(QSize(1000, 300));
});

VELTO_GALLERY_ENTRY("send_effects_warp", 1000, 380, [] {
    seed({{"/send/1/shape/warp/key_h", 120}, {"/send/1/shape/warp/shear_y", -80},
          {"/send/1/shape/warp/barrel", -150}, {"/send/1/shape/warp/radius", 480},
          {"/send/1/shape/warp/field", 2}, {"/send/1/shape/warp/famp", 120}});
    auto* row = new GridRow(true);
    row->addCell(new WarpAffinePanel, 3);
    row->addCell(new WarpLutPanel, 3);
    row->addCell(new WarpAnimationPanel, 6);
    return (new Page(card(QStringLiteral("Warp"), underPath(QStringLiteral("send/1"), row))))->settled(QSize(1000, 380));
});

// The row as the send page shows it in send 1's "Texture" card, wide
// enough for one line and narrow enough to wrap.
QWidget* rectCopy(QSize size)
{
    auto* body = underPath(QStringLiteral("send/1"), new RectCopyPanel);
    auto* panel = new Panel(body, {.title = QStringLiteral("Rect Copy")});
    return (new Page(card(QStringLiteral("Texture"), panel)))->settled(size);
}

VELTO_GALLERY_ENTRY("send_effects_rect_copy", 1040, 300, [] {
    seed({{"/send/1/glitch/gac/enable", 1}, {"/send/1/glitch/gac/size", 256},
          {"/send/1/glitch/gac/shear_src", -64}});
    return rectCopy(QSize(1040, 300));
});

VELTO_GALLERY_ENTRY("send_effects_rect_copy_narrow", 560, 420, [] {
    seed({{"/send/1/glitch/gac/enable", 0}, {"/send/1/glitch/gac/yonly", 1}});
    return rectCopy(QSize(560, 420));
});

} // namespace gallery_send_effects

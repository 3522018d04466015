// The glitch register card of send 2 with some registers set, and the Shape
// card of send 1 (Transform and Warp, with the send-3 warning) and send 3.
#include "tools/gallery/gallery.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/send/effects/send_glitch.h"
#include "app/send/shape/shape.h"

#include <QLayout>
#include <QPainter>

#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_glitch_shape {

namespace {

using namespace velto;

void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

// One child 24 px in from the edges, at the height it asks for at that width.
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

void seed(std::initializer_list<std::pair<const char*, OscArg>> values)
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : values) {
        registry.registerAddress(QString::fromLatin1(address));
        registry.dispatch(QString::fromLatin1(address), {value});
    }
}

// The card in a column, as pages hold their cards, with the page's path
// around its body.
QWidget* card(const QString& path, const QString& title, QWidget* body)
{
    auto* segment = new OscPathSegment(path, body);
    OscBinding::bindTree(segment);
    return new CardColumn({new LabeledCard(title, segment)});
}

QWidget* shape(int send, int tab, QSize size)
{
    auto* body = new Shape(send);
    QWidget* page = card(QStringLiteral("send/%1").arg(send), QStringLiteral("Shape"), body);
    body->selectTab(tab);
    return (new Page(page))->settled(size);
}

} // namespace

VELTO_GALLERY_ENTRY("glitch_card", 1200, 900, [] {
    seed({{"/send/2/glitch/row_offset", -120}, {"/send/2/glitch/mirror_x", 1}, {"/send/2/glitch/gen_hyst", 32},
          {"/send/2/glitch/buf_id", 4}, {"/send/2/glitch/bit_swap", 5}, {"/send/2/glitch/dmem_cb", 1},
          {"/send/2/glitch/cap_x", 4000}, {"/send/2/glitch/outmux_mode", 1}});
    return (new Page(card(QStringLiteral("send/2"), QStringLiteral("Texture"), new SendGlitch)))
        ->settled(QSize(1200, 900));
});

VELTO_GALLERY_ENTRY("glitch_card_narrow", 760, 1300, [] {
    return (new Page(card(QStringLiteral("send/1"), QStringLiteral("Texture"), new SendGlitch)))
        ->settled(QSize(760, 1300));
});

VELTO_GALLERY_ENTRY("shape_card_send1", 1200, 720, [] {
    seed({{"/send/1/shape/scale/x", 1.5}, {"/send/1/shape/scale/y", 1.5}, {"/send/1/shape/crop/left", 0.25}});
    return shape(1, 0, QSize(1200, 720));
});

VELTO_GALLERY_ENTRY("shape_card_send1_warp", 1200, 760, [] {
    seed({{"/send/3/input", 2}, {"/input/2/connected", true}, {"/send/1/shape/rotation", 90.0}});
    return shape(1, 1, QSize(1200, 760));
});

VELTO_GALLERY_ENTRY("shape_card_send3", 1200, 720, [] {
    seed({{"/send/3/shape/pos/x", 0.25}, {"/send/3/shape/crop/top", 0.1}});
    return shape(3, 0, QSize(1200, 720));
});

} // namespace gallery_glitch_shape

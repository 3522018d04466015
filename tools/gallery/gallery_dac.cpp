// The DAC card of a send, with its line types collapsed and expanded, and
// the colour-space wheels with moved mixes.
#include "tools/gallery/gallery.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/system/dac/csc_wheels.h"
#include "app/controls/layout/unit_layouts.h"
#include "app/system/dac/dac_parameters.h"

#include <QLayout>
#include <QPainter>

#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_dac {

namespace {

using namespace velto;

// Brings the layouts of a whole tree up to date at once instead of waiting for posted layout
// requests. A parent goes before its children, because its layout decides the size theirs have to
// divide.
void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    // Direct children only, as the recursion does the rest; a deep search here would visit the
    // lower widgets again and again. Widgets without a layout are still descended into.
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

// The page's tokens and padding around one child, at the height it asks for.
class Page : public GridProvider {
public:
    explicit Page(QWidget* content, int width)
        : m_content(content)
    {
        setTokens(GridTokens(width));
        content->setParent(this);
    }
    // Polishes first, since style and font can change the size hints, then sizes the page and
    // settles the layouts. Returns the page so that an entry can build and settle it in one
    // expression.
    Page* settled(QSize size)
    {
        ensurePolished();
        resize(size);
        settle(this);
        return this;
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The padding is three grid units cut to whole pixels: a unit of 8.5 gives 25.
        const int pad = int(3 * tokens().u());
        const int w = std::max(0, width() - 2 * pad);
        // The page's own height plays no part, so the content has to answer heightForWidth, and
        // each entry has to be tall enough for it.
        m_content->setGeometry(pad, pad, w, m_content->heightForWidth(w));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x2C, 0x2C, 0x2E));
    }

private:
    QWidget* m_content;
};

// Registers each address before dispatching its value to it. The registry is one shared instance
// and nothing here takes values back, so they outlast the picture that set them; the cards of
// /dac/2 simply seed the same list again.
void seed(std::initializer_list<std::pair<const char*, OscArg>> values)
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : values) {
        registry.registerAddress(QString::fromLatin1(address));
        registry.dispatch(QString::fromLatin1(address), {value});
    }
}

QWidget* dacCard(bool expanded)
{
    // The literal decides the type that goes into OscArg: true is a bool, 512 an int, -40.0 a
    // double.
    seed({{"/dac/2/system/ctl/arst_func_n", true}, {"/dac/2/system/ctl/chip_ms", true},
          {"/dac/2/test/ydelay", 2}, {"/dac/2/dac/dac1", 512}, {"/dac/2/csm/mult_gy", 1.4},
          {"/dac/2/csm/clip_cr_hi", 0.3}, {"/dac/2/csc/yoff", -40.0}, {"/dac/2/dtg1/dtg1_on", true},
          {"/dac/2/dtg1/total_pixels", 2200}, {"/dac/2/dtg2/pixel_cnt", 2200}, {"/dac/2/csc/r2g", 0.3},
          {"/dac/2/csc/g2b", 0.5}, {"/dac/2/dtg2/bp/1", 21}, {"/dac/2/dtg2/linetype/1", 2}});
    auto* body = new DacParameters;
    // A box layout would hold the card at the height of its size hint.
    auto* holder = new QWidget;
    (new UnitColumnLayout(holder))->addSpaced(new LabeledCard(QStringLiteral("DAC"), body), {});
    // The segment has to match the /dac/2 of the seeded addresses. Binding follows once the tree
    // under it is complete, as bindTree is given nothing but the segment.
    auto* segment = new OscPathSegment(QStringLiteral("dac/2"), holder);
    OscBinding::bindTree(segment);
    if (expanded)
        body->lineTypes()->setExpanded(true);
    return new CardColumn({segment});
}

} // namespace

VELTO_GALLERY_ENTRY("dac_card", 1200, 1040, [] {
    // The width stands here three times, for the picture, the tokens and the settled size; the
    // three change together.
    return (new Page(dacCard(false), 1200))->settled(QSize(1200, 1040));
});

VELTO_GALLERY_ENTRY("dac_card_expanded", 1200, 2400, [] {
    return (new Page(dacCard(true), 1200))->settled(QSize(1200, 2400));
});

VELTO_GALLERY_ENTRY("dac_card_narrow", 760, 1500, [] {
    return (new Page(dacCard(false), 760))->settled(QSize(760, 1500));
});

VELTO_GALLERY_ENTRY("dac_csc_wheels", 420, 160, [] {
    // Seeded under /dac/1, apart from the /dac/2 of the cards, so the r2g of 0.4 here and of 0.3
    // there do not overwrite each other.
    seed({{"/dac/1/csc/r2r", 0.8}, {"/dac/1/csc/r2g", 0.4}, {"/dac/1/csc/g2g", 1.6}, {"/dac/1/csc/b2r", 0.3},
          {"/dac/1/csc/b2g", 0.3}});
    auto* wheels = new CscWheels;
    auto* segment = new OscPathSegment(QStringLiteral("dac/1"), wheels);
    OscBinding::bindTree(segment);
    return (new Page(segment, 420))->settled(QSize(420, 160));
});

} // namespace gallery_dac

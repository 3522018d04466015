// The input source selectors (the send page's five tiles with input 3
// chosen, the mixer's 2 × 2 block with the return chosen) and the compact
// picture-in-picture controls, keyed and in a group.
#include "tools/gallery/gallery.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "app/send/sources/send_source_selector.h"
#include "app/system/format/video_format_selection_section.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>

#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_source_pip {

namespace {

using namespace velto;

// Lays out a widget tree from the outside in: a parent's layout has to hand out sizes before the
// layouts of its children can divide them. Only direct children are searched for at each step,
// because the recursion reaches the deeper ones itself; a recursive search would lay them out
// again and again, some of them before their own parent.
void settle(QWidget* w)
{
    // A widget without a layout is passed over, but its children are still visited, so the walk
    // does not end at Margin, which places its child by hand.
    if (w->layout())
        w->layout()->activate();
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

// One child 24 px in from the edges, at the height it asks for at that
// width, or filling the height when it has no preference.
class Margin : public QWidget {
public:
    explicit Margin(QWidget* child)
        : m_child(child)
    {
        // Reparenting hands the child to this widget, which deletes it as a Qt parent; m_child is
        // only a shortcut to it.
        child->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Both margins together take 48 px: a width of 1000 leaves 952 for the child, and one of
        // 30 is held at 0 instead of going to -18.
        const int w = std::max(0, width() - 2 * kMargin);
        const int h = m_child->hasHeightForWidth() ? m_child->heightForWidth(w) : height() - 2 * kMargin;
        m_child->setGeometry(kMargin, kMargin, w, h);
    }

private:
    static constexpr int kMargin = 24;
    QWidget* m_child;
};

class Page : public GridProvider {
public:
    explicit Page(QWidget* content)
    {
        // The tokens come from 1200 and not from the picture, so the pages of 1000, 560 and 340 px
        // all start from the same ones.
        setTokens(GridTokens(1200));
        setChild(new Margin(content));
    }

    // Makes the page ready for its picture and returns it, so that an entry can build and settle
    // in one expression. The size repeats the one given to VELTO_GALLERY_ENTRY; keep the two
    // equal, or the gallery resizes the page after it has been settled.
    Page* settled(QSize size)
    {
        // The entries seed the registry before they build the page, so the values are already
        // there when the tree is bound, and binding comes before the layout is worked out.
        OscBinding::bindTree(this);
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

// Registers each address and then sends it a message with one argument, in list order. The
// registry is a single shared instance, so what is seeded for one picture is still there for the
// next one.
void seed(std::initializer_list<std::pair<QString, OscArg>> values)
{
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : values) {
        registry.registerAddress(address);
        registry.dispatch(address, {value});
    }
}

// Describes one connected input: with i = 1 the addresses run from /input/1/connected to
// /input/1/interlaced. Connected is fixed to true, so an input without a signal has to be seeded
// directly.
void seedInput(int i, const QString& resolution, double framerate, int bits, const QString& space,
               const QString& chroma, bool interlaced)
{
    const QString base = QStringLiteral("/input/%1/").arg(i);
    seed({{base + QLatin1String("connected"), true},
          {base + QLatin1String("resolution"), resolution},
          {base + QLatin1String("framerate"), framerate},
          {base + QLatin1String("bit_depth"), bits},
          {base + QLatin1String("colorspace"), space},
          {base + QLatin1String("chroma_subsampling"), chroma},
          {base + QLatin1String("interlaced"), interlaced}});
}

void seedInputs()
{
    seedAnalogFormatDefaults();
    seedInput(1, QStringLiteral("1920x1080"), 59.94, 10, QStringLiteral("YUV"), QStringLiteral("4:2:2"), false);
    seedInput(2, QStringLiteral("1280x720"), 50.0, 8, QStringLiteral("RGB"), QStringLiteral("4:4:4"), false);
    seedInput(3, QStringLiteral("1920x1080"), 29.97, 10, QStringLiteral("YUV"), QStringLiteral("4:2:2"), true);
    // Input 4 is the one without a signal and gets no format. Only input 2 is given a label.
    seed({{QStringLiteral("/input/4/connected"), false}, {QStringLiteral("/input/2/label"), QStringLiteral("Camera B")}});
}

// A mixer-like cell around the block.
QWidget* cell(QWidget* child)
{
    return new NeumorphicInset(child, QColor(0x29, 0x29, 0x2D), 6, 3, QMarginsF(6, 6, 6, 6));
}

} // namespace

VELTO_GALLERY_ENTRY("source_selector_row", 1000, 220, [] {
    seedInputs();
    seed({{QStringLiteral("/send/1/input"), 3}});
    // The segment send/1 and the selector's argument 1 name the same send as the seeded
    // /send/1/input; change all three together.
    auto* body = new OscPathSegment(QStringLiteral("send/1"), new SendSourceSelector(1));
    return (new Page(new CardColumn({new LabeledCard(QStringLiteral("Input Source"), body,
                                                     {.borderColor = QColor(255, 255, 255, 128)})})))
        ->settled(QSize(1000, 220));
});

VELTO_GALLERY_ENTRY("source_selector_2x2", 340, 300, [] {
    seedInputs();
    // 5 lies past the four inputs seeded above and stands for the return.
    seed({{QStringLiteral("/send/2/input"), 5}});
    return (new Page(cell(new SendSourceSelector2x2(2))))->settled(QSize(340, 300));
});

VELTO_GALLERY_ENTRY("pip_compact_controls", 560, 330, [] {
    // These addresses belong to the first of the two controls below, built with (1, 2). The second
    // is built with (1, 3), and nothing is seeded for it here.
    seed({{QStringLiteral("/send/1/pip/2/alpha"), 0.6},
          {QStringLiteral("/send/1/pip/2/opaque_thres_y"), 900},
          {QStringLiteral("/send/1/pip/2/opaque_thres_c"), 40},
          {QStringLiteral("/send/1/pip/2/opaque_blend"), 2}});
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // Margin already keeps the row off the page's edges, so the row adds no margins of its own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(cell(new SendOverlayCompactControls(1, 2)));
    // In group A at crossfade 0.75: the slider shows the weight, 25.
    layout->addWidget(cell(new SendOverlayCompactControls(1, 3, 0.25, true)));
    return (new Page(row))->settled(QSize(560, 330));
});

} // namespace gallery_source_pip

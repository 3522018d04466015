#include "app/send/effects/rect_copy_panel.h"

#include "app/controls/layout/walked_layout.h"
#include "app/send/send_builders.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velto {
namespace {

// Items at their preferred size (shrunk to the width when wider), filled
// left to right into lines that wrap; each line centred, its items aligned
// at their top.
class CenteredFlowLayout : public WalkedLayout<CenteredFlowLayout> {
public:
    explicit CenteredFlowLayout(QWidget* parent)
        : WalkedLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
    }

    int gap() const
    {
        const std::optional<GridTokens> tokens = GridProvider::maybeOf(parentWidget());
        return tokens ? int(std::lround(tokens->u())) : RectCopyPanel::kGapWithoutTokens;
    }

    // Everything on one line.
    QSize sizeHint() const override
    {
        int w = 0;
        int h = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            w += (w > 0 ? gap() : 0) + item->sizeHint().width();
            h = std::max(h, item->sizeHint().height());
        }
        return {w, h};
    }
    QSize minimumSize() const override { return {0, 0}; }

    template <typename F>
    int walk(int width, F&& place) const
    {
        const int g = gap();
        int y = 0;
        std::vector<std::pair<QLayoutItem*, QSize>> line;
        int lineWidth = 0;
        auto flush = [&] {
            if (line.empty())
                return;
            int x = (width - lineWidth) / 2;
            int lineHeight = 0;
            for (const auto& [item, size] : line) {
                place(item, QRect(QPoint(x, y), size));
                x += size.width() + g;
                lineHeight = std::max(lineHeight, size.height());
            }
            y += lineHeight + g;
            line.clear();
            lineWidth = 0;
        };
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            QSize s = item->sizeHint();
            if (s.width() > width)
                s.setWidth(std::max(0, width));
            const int needed = line.empty() ? s.width() : lineWidth + g + s.width();
            if (!line.empty() && needed > width)
                flush();
            lineWidth = line.empty() ? s.width() : lineWidth + g + s.width();
            line.emplace_back(item, s);
        }
        flush();
        // No gap below the last line.
        return y > 0 ? y - g : 0;
    }
};

constexpr EffectKnobRow kFirstKnobs[] = {
    {"From X", "glitch/gac/x", 0, 1912, 896, false},
    {"From Y", "glitch/gac/y", 0, 1072, 476, false},
    {"To X", "glitch/gac/dst_x", 0, 1912, 896, false},
    {"To Y", "glitch/gac/dst_y", 0, 1072, 476, false},
    {"Size", "glitch/gac/size", 8, 512, 128, false},
    {"Grid", "glitch/gac/grid", 1, 16, 4, false},
    {"Spacing", "glitch/gac/spacing", 0, 640, 0, false},
    {"Radial", "glitch/gac/morph", 0, 1000, 0, false},
};
constexpr EffectKnobRow kShearKnobs[] = {
    {"Shear In", "glitch/gac/shear_src", -192, 192, 0, true},
    {"Shear Out", "glitch/gac/shear_dst", -192, 192, 0, true},
};

} // namespace

RectCopyPanel::RectCopyPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* flow = new CenteredFlowLayout(this);
    flow->addWidget(effectToggle(QStringLiteral("Enable"), QStringLiteral("glitch/gac/enable")));
    for (const EffectKnobRow& k : kFirstKnobs)
        flow->addWidget(effectKnob(k));
    flow->addWidget(effectToggle(QStringLiteral("Y Only"), QStringLiteral("glitch/gac/yonly")));
    for (const EffectKnobRow& k : kShearKnobs)
        flow->addWidget(effectKnob(k));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

} // namespace velto

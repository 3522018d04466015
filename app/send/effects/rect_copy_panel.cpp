/*
 * Fills a wrapping row with toggles and with knobs from two constant tables. The controls get
 * their paths when they are made, and the panel keeps nothing of them. The knobs are split over
 * two tables because the "Y Only" toggle goes between them.
 */
#include "app/send/effects/rect_copy_panel.h"

#include "app/controls/layout/unit_layouts.h"
#include "app/send/send_builders.h"

namespace velto {
namespace {

// The kit's centred flow of rows, whose minimum stays empty: squeezed below
// its widest control, each control is shrunk to the width.
class CenteredFlowLayout : public FlowRowLayout {
public:
    explicit CenteredFlowLayout(QWidget* parent)
        : FlowRowLayout(parent, kGap, kGap, true)
    {
    }

    QSize minimumSize() const override { return {0, 0}; }

private:
    static constexpr UnitLength kGap{1, RectCopyPanel::kGapWithoutTokens};
};

// The start values put a square of 128 in the middle of the raster: (1920 - 128) / 2 = 896 and
// (1080 - 128) / 2 = 476. The position limits, 1912 and 1072, leave room for the smallest size, 8.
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

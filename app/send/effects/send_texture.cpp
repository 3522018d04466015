/*
 * Builds the texture stage's knobs, lays them out in two panels and sets those side by side as the
 * segment's one child. Each knob gets a key relative to the segment. No values pass through here
 * after construction, because each knob slot is handed its own key and spec.
 */
#include "app/send/effects/send_texture.h"

#include "app/controls/layout/control_grid.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/panel.h"
#include "app/send/send_builders.h"

#include <optional>

namespace velto {
namespace {

constexpr double kSnapThreshold = 0.03;
constexpr int kColumns = 4;

// A shape knob rests at its middle; the amounts have no snap point.
KnobSlot* textureKnob(const QString& label, const QString& key, std::optional<double> snapPoint)
{
    // The optional is tested for presence, not for its value, so even a snap point of 0.0 would
    // count. An amount passes {} and gets an empty list; a shape passes 0.5 and gets {0.5}.
    const KnobSpec spec{.label = label,
                        .defaultValue = 0.0,
                        .snapPoints = snapPoint ? std::vector<double>{*snapPoint} : std::vector<double>{},
                        .snapThreshold = kSnapThreshold};
    return new KnobSlot(key, spec);
}

// Both panels use the same column count, so the amount and shape knobs line up between them.
QWidget* panelOf(const QString& title, const QList<QWidget*>& knobs)
{
    return new Panel(effectGrid(knobs, kColumns), {.title = title});
}

} // namespace

SendTexture::SendTexture(QWidget* parent)
    : OscPathSegment(QStringLiteral("texture"), nullptr, parent)
{
    // The labels are shared by both panels, so only the key, such as "blur/h/amount" against
    // "sharp/h/amount", tells two knobs with the same label apart.
    const QString hAmount = QStringLiteral("H Amt");
    const QString hShape = QStringLiteral("H Shape");
    const QString vAmount = QStringLiteral("V Amt");
    const QString vShape = QStringLiteral("V Shape");
    QWidget* blur = panelOf(QStringLiteral("Blur"), {
                                                        textureKnob(hAmount, QStringLiteral("blur/h/amount"), {}),
                                                        textureKnob(hShape, QStringLiteral("blur/h/shape"), 0.5),
                                                        textureKnob(vAmount, QStringLiteral("blur/v/amount"), {}),
                                                        textureKnob(vShape, QStringLiteral("blur/v/shape"), 0.5),
                                                    });
    // The device has no vertical sharpening shape: the fourth cell stays empty.
    QWidget* sharpen = panelOf(QStringLiteral("Sharpen"), {
                                                              textureKnob(hAmount, QStringLiteral("sharp/h/amount"), {}),
                                                              textureKnob(hShape, QStringLiteral("sharp/h/shape"), 0.5),
                                                              textureKnob(vAmount, QStringLiteral("sharp/v/amount"), {}),
                                                          });
    auto* row = new GridRow(true);
    row->addCell(blur, 1);
    row->addCell(sharpen, 1);
    setChild(row);
}

} // namespace velto

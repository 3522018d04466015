/*
 * Draws a switch as a label over one box with the shared chip helpers, while the OscSwitch base
 * holds the state. boxRect() serves both the painting and the tap area, so the box that is drawn
 * is the box that can be hit.
 */
#include "app/send/effects/glitch_toggle.h"

#include "app/controls/common/palette.h"

#include "app/controls/layout/grid_provider.h"
#include "app/send/effects/glitch_chip.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr glitch::ChipColors kOn{palette::kWarmRed, palette::kWarmRed, 0xFFFFFFFF};

const QStringList& stateTexts()
{
    static const QStringList texts{QStringLiteral("ON"), QStringLiteral("OFF")};
    return texts;
}

// Measured around both texts, so the box keeps its width when the state flips and the controls
// beside it don't shift.
QSizeF boxSize(const GridTokens& tokens)
{
    const qreal u = tokens.u();
    return glitch::chipSize(tokens, stateTexts(), 1.5 * u, 0.5 * u);
}

} // namespace

GlitchToggle::GlitchToggle(QString label, QWidget* parent)
    : OscSwitch(std::move(label), OscSwitchWire::int32, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRectF GlitchToggle::boxRect() const
{
    const GridTokens tokens = GridProvider::of(this);
    return {QPointF(0, glitch::labelBlockHeight(tokens)), boxSize(tokens)};
}

QSize GlitchToggle::sizeHint() const
{
    const GridTokens tokens = GridProvider::of(this);
    // The half unit is the indent that paintLabel() gives the label; without it the hint would be
    // too narrow for a long label.
    const qreal labelWidth =
        0.5 * tokens.u() + QFontMetricsF(tokens.textLabel().font()).horizontalAdvance(label());
    const QSizeF box = boxSize(tokens);
    return {int(std::ceil(std::max(labelWidth, box.width()))),
            int(std::ceil(glitch::labelBlockHeight(tokens) + box.height()))};
}

void GlitchToggle::paintEvent(QPaintEvent*)
{
    const GridTokens tokens = GridProvider::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    glitch::paintLabel(p, label(), width(), tokens);
    glitch::paintChip(p, boxRect(), isOn() ? QStringLiteral("ON") : QStringLiteral("OFF"),
                      isOn() ? kOn : glitch::kChipOff, tokens);
}

} // namespace velto

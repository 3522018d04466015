/*
 * Shows and edits a three-bit number as a row of chips. A tap goes through chipAt() to
 * toggleBit(), which flips the bit and sends the mask; a device message enters at onOscMessage()
 * and replaces the mask without sending. Both write the one m_mask that painting reads, and
 * chipRect() gives the geometry for painting, hit testing and sizing alike.
 */
#include "app/send/effects/glitch_bit_mask.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_binding.h"
#include "app/send/effects/glitch_chip.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace velto {
namespace {

constexpr glitch::ChipColors kSet{palette::kPrimary, palette::kPrimary, 0xFF000000};

const std::array<QString, GlitchBitMask::kBits>& chipTexts()
{
    static const std::array<QString, GlitchBitMask::kBits> texts{QStringLiteral("Y"), QStringLiteral("Cb"),
                                                                 QStringLiteral("Cr")};
    return texts;
}

QString label()
{
    return QStringLiteral("Bit Swap");
}

} // namespace

GlitchBitMask::GlitchBitMask(QWidget* parent)
    : QWidget(parent)
    , m_binding(new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); }))
{
    new TapArea(this, [this](QPointF p) { return chipAt(p); }, [this](int chip) { toggleBit(chip); });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

GlitchBitMask::~GlitchBitMask() = default;

OscStatus GlitchBitMask::onOscMessage(const OscArgs& args)
{
    // Checked before anything is stored, so a refused message leaves the mask as it was.
    if (args.isEmpty() || !args.first().isInt())
        return OscStatus::error;
    // Higher bits are dropped: 13 (binary 1101) becomes 5, which lights "Y" and "Cr".
    repaintOnChange(this, m_mask, int(args.first().toInt() & 7));
    return OscStatus::ok;
}

void GlitchBitMask::toggleBit(int bit)
{
    // Keeps the shift below in range, also for the -1 that chipAt() gives off the chips.
    if (bit < 0 || bit >= kBits)
        return;
    // From mask 5, bit 1 gives 7 and bit 0 gives 4.
    m_mask ^= 1 << bit;
    update();
    // Without an address the flip stays local: the chip has changed, but nothing is sent.
    if (m_binding->oscAddress().isEmpty())
        return;
    (void)m_binding->sendOsc(OscArg(m_mask));
}

QRectF GlitchBitMask::chipRect(int bit) const
{
    const GridTokens tokens = GridProvider::of(this);
    const qreal u = tokens.u();
    qreal x = 0;
    // Chips differ in width with their text, so chip 2 starts after the widths of chips 0 and 1
    // plus two gaps of half a unit.
    for (int b = 0; b < bit; ++b)
        x += glitch::chipSize(tokens, {chipTexts()[std::size_t(b)]}, u, 0.5 * u).width() + 0.5 * u;
    return {QPointF(x, glitch::labelBlockHeight(tokens)),
            glitch::chipSize(tokens, {chipTexts()[std::size_t(bit)]}, u, 0.5 * u)};
}

QSize GlitchBitMask::sizeHint() const
{
    const GridTokens tokens = GridProvider::of(this);
    // Chips run left to right, so the last one's right and bottom edges bound them all.
    const QRectF last = chipRect(kBits - 1);
    const qreal labelWidth = 0.5 * tokens.u() + QFontMetricsF(tokens.textLabel().font()).horizontalAdvance(label());
    return {int(std::ceil(std::max(labelWidth, last.right()))), int(std::ceil(last.bottom()))};
}

int GlitchBitMask::chipAt(QPointF pos) const
{
    for (int b = 0; b < kBits; ++b) {
        if (chipRect(b).contains(pos))
            return b;
    }
    return -1;
}

void GlitchBitMask::paintEvent(QPaintEvent*)
{
    const GridTokens tokens = GridProvider::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    glitch::paintLabel(p, label(), width(), tokens);
    for (int b = 0; b < kBits; ++b) {
        const bool set = (m_mask >> b) & 1;
        glitch::paintChip(p, chipRect(b), chipTexts()[std::size_t(b)], set ? kSet : glitch::kChipOff, tokens);
    }
}

} // namespace velto

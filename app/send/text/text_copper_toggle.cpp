/*
 * Draws a two-state button and sends its state when tapped. TapArea calls toggle(), which makes
 * sure the binding has an address, flips m_on, repaints and sends. The state lives only in m_on:
 * the binding has an empty handler and a send-only flow, so nothing from the device changes it.
 */
#include "app/send/text/text_copper_toggle.h"

#include "app/controls/common/palette.h"

#include "app/controls/common/tap_area.h"
#include "app/link/osc_binding.h"

#include <QPainter>

namespace velto {
namespace {

constexpr qreal kToggleRadius = 8;
constexpr int kSymbolSize = 17;
constexpr qreal kOnFillOpacity = 0.22;

// The rainbow symbol as arcs: the emoji needs a colour font that the
// bundled faces do not carry.
void paintRainbow(QPainter& p, const QRectF& box)
{
    static const QRgb bands[] = {palette::kErrorRed, 0xFFFB8C00, 0xFFFDD835, 0xFF43A047, 0xFF1E88E5, 0xFF8E24AA};
    const qreal side = box.width();
    const qreal band = side / 14;
    // The half ring reaches from 0.28 of the side above the box's middle to 0.22 below it, so it
    // looks centred.
    const QPointF centre(box.center().x(), box.center().y() + side * 0.22);
    for (int i = 0; i < 6; ++i) {
        // The radius runs along the middle of the band. With a side of 14 a band is 1 wide and the
        // radii go 6.5, 5.5 down to 1.5, so the bands touch without overlapping.
        const qreal r = side * 0.5 - band * (i + 0.5);
        p.setPen(QPen(QColor::fromRgba(bands[i]), band, Qt::SolidLine, Qt::FlatCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so this
        // is the upper half.
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 0, 180 * 16);
    }
}

} // namespace

TextCopperToggle::TextCopperToggle(QWidget* parent)
    : QWidget(parent)
    , m_binding(new OscBinding(this, {}, [] {
        OscBindingOptions o;
        o.flow = OscFlow::send;
        return o;
    }()))
{
    new TapArea(this, [this] { toggle(); });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Copper (rainbow text)"));
}

TextCopperToggle::~TextCopperToggle() = default;

QString TextCopperToggle::baseAddress() const
{
    return m_binding->oscAddress();
}

void TextCopperToggle::toggle()
{
    // Without an address the tap ends before the flip, so the button does not show a state it had
    // no place to send.
    m_binding->bind();
    if (baseAddress().isEmpty())
        return;
    m_on = !m_on;
    setToolTip(m_on ? QStringLiteral("Copper on") : QStringLiteral("Copper (rainbow text)"));
    update();
    (void)m_binding->sendOsc(OscArg(m_on ? 1 : 0), QStringLiteral("copper"), OscEcho::never);
}

void TextCopperToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 1.5 pen, so the on border runs from 0 to 34 and is not clipped.
    const QRectF box(0.75, 0.75, kSide - 1.5, kSide - 1.5);
    if (m_on) {
        QColor fill = QColor::fromRgba(kOnColor);
        fill.setAlphaF(kOnFillOpacity);
        p.setBrush(fill);
        p.setPen(QPen(QColor::fromRgba(kOnColor), 1.5));
    } else {
        p.setBrush(QColor::fromRgba(kOffFill));
        p.setPen(QPen(QColor::fromRgba(kOffBorder), 1));
    }
    p.drawRoundedRect(box, kToggleRadius, kToggleRadius);
    const qreal s = kSymbolSize;
    paintRainbow(p, QRectF((kSide - s) / 2, (kSide - s) / 2, s, s));
}

} // namespace velto

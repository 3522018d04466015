/*
 * Sets an X and a Y knob side by side and, while they are linked, copies each change of one to the
 * other. Both knobs report to onKnobChanged(), which notes the key that moved and passes the value
 * on if the link is closed. LinkToggle, present only in a linkable pair, calls toggleLink(), which
 * uses the noted key to choose the knob that leads. place() lays out the knobs and the chain from
 * the widget's size and the grid unit.
 */
#include "app/send/shape/linkable_knob_pair.h"

#include "app/controls/common/palette.h"

#include "app/controls/common/tap_area.h"
#include "app/controls/layout/grid_provider.h"
#include "app/send/send_builders.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr double kPairGapUnits = 1.5;
constexpr double kIconShare = 0.3;  // of the knob's size
constexpr double kSnapShareOfMax = 0.02;
constexpr QRgb kLinked = palette::kSoftGold;
constexpr QRgb kUnlinked = 0xFF8A8A8E;

// The chain between the knobs: whole and yellow while linked, broken and
// grey otherwise. A tap anywhere on it toggles the link.
class LinkToggle : public QWidget {
public:
    explicit LinkToggle(LinkableKnobPair* pair)
        : QWidget(pair)
        , m_pair(pair)
    {
        new TapArea(this, [pair] { pair->toggleLink(); });
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal u = GridProvider::of(this).u();
        // At u = 10 the icon is 5.5 * 10 * 0.3 = 16.5 pixels, drawn at the bottom of the widget.
        const qreal icon = KnobSlot::kDefaultUnits * u * kIconShare;
        const QRectF box((width() - icon) / 2, height() - icon, icon, icon);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool linked = m_pair->isLinked();
        QPen pen(QColor::fromRgba(linked ? kLinked : kUnlinked), std::max<qreal>(1.5, icon / 10));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Two rounded links along the diagonal; broken, they part and a
        // short spark line marks the gap.
        const qreal w = icon * 0.5;
        const qreal h = icon * 0.28;
        // With an icon of 10 each link is 5 long; the two overlap by 3 while linked and by 0.6
        // when moved apart.
        const qreal apart = linked ? 0 : icon * 0.12;
        // Origin at the icon's centre and axes turned, so the links can be drawn as plain
        // horizontal shapes.
        p.translate(box.center());
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-w + w * 0.3 - apart, -h / 2, w, h), h / 2, h / 2);
        p.drawRoundedRect(QRectF(-w * 0.3 + apart, -h / 2, w, h), h / 2, h / 2);
        if (!linked) {
            p.drawLine(QPointF(0, -h * 1.1), QPointF(0, -h * 1.6));
            p.drawLine(QPointF(0, h * 1.1), QPointF(0, h * 1.6));
        }
    }

private:
    LinkableKnobPair* m_pair;
};

} // namespace

LinkableKnobPair::LinkableKnobPair(LinkableKnobPairConfig config, QWidget* parent)
    : PlacingWidget(parent)
    , m_config(std::move(config))
    , m_linked(m_config.linkable)
{
    m_x = makeKnob(QStringLiteral("X"), m_config.xKey, m_config.initialX);
    m_y = makeKnob(QStringLiteral("Y"), m_config.yKey, m_config.initialY);
    if (m_config.linkable)
        m_link = new LinkToggle(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

KnobSlot* LinkableKnobPair::makeKnob(const QString& label, const QString& key, double initial)
{
    // Two decimals give the format "%.2f", and a max of 100 gives a snap threshold of 2.
    const KnobSpec spec{.label = label,
                        .max = m_config.max,
                        .value = initial,
                        .defaultValue = initial,
                        .format = QStringLiteral("%.") + QString::number(m_config.decimals) + QStringLiteral("f"),
                        .snapPoints = m_config.snapPoints,
                        .snapThreshold = m_config.max * kSnapShareOfMax,
                        .onChanged = [this, key](double v) { onKnobChanged(key, v); }};
    auto* slot = new KnobSlot(key, spec);
    // The slot is made without a parent; from here on the pair owns it and deletes it.
    slot->setParent(this);
    return slot;
}

OscRotaryKnob* LinkableKnobPair::xKnob() const
{
    return m_x->knob();
}

OscRotaryKnob* LinkableKnobPair::yKnob() const
{
    return m_y->knob();
}

void LinkableKnobPair::onKnobChanged(const QString& key, double value)
{
    // Noted while unlinked as well, since toggleLink() needs to know which knob moved last.
    m_lastMovedKey = key;
    if (!m_linked)
        return;
    // The other knob's own callback offers the value back; setValue ignores
    // it, since it is the value the first knob already shows.
    OscRotaryKnob* other = key == m_config.xKey ? yKnob() : xKnob();
    other->setValue(value, true, true);
}

void LinkableKnobPair::toggleLink()
{
    m_linked = !m_linked;
    if (m_link)
        m_link->update();
    // Opening the link moves neither knob, nor does closing it before one has been moved.
    if (!m_linked || !m_lastMovedKey)
        return;
    const bool fromX = *m_lastMovedKey == m_config.xKey;
    OscRotaryKnob* source = fromX ? xKnob() : yKnob();
    OscRotaryKnob* target = fromX ? yKnob() : xKnob();
    // The knob moved last wins: with X just set to 30 and Y at 50, closing the link takes Y to 30.
    target->setValue(source->value(), true, true);
}

double LinkableKnobPair::gap() const
{
    return kPairGapUnits * GridProvider::of(this).u();
}

QSize LinkableKnobPair::sizeHint() const
{
    const QSize x = m_x->sizeHint();
    const QSize y = m_y->sizeHint();
    return {int(std::ceil(x.width() + y.width() + gap())), std::max(x.height(), y.height())};
}

QSize LinkableKnobPair::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the pair; place() then narrows the slots. The
    // height is not given up.
    return {0, sizeHint().height()};
}

void LinkableKnobPair::place()
{
    const qreal g = gap();
    // Each knob gets half of what the gap leaves: 215 wide with a gap of 15 gives 100. Clamped at
    // 0 for a widget narrower than the gap.
    const qreal share = std::max<qreal>(0, (width() - g) / 2);
    const auto put = [&](KnobSlot* slot, qreal left) {
        const QSize s = slot->sizeHint();
        const qreal w = std::min<qreal>(s.width(), share);
        // Centred in its share and aligned to the bottom edge: a slot 56 wide in a share of 100
        // starts 22 in.
        slot->setGeometry(QRectF(left + (share - w) / 2, height() - s.height(), w, s.height()).toRect());
    };
    put(m_x, 0);
    put(m_y, share + g);
    if (m_link) {
        const qreal knobHeight = KnobSlot::kDefaultUnits * GridProvider::of(this).u();
        const qreal h = knobHeight * (1 + kIconShare);
        // The chain fills the gap between the shares. It is 1.3 knob heights tall, 71.5 pixels at
        // u = 10, cut to the widget's height if that is less.
        m_link->setGeometry(QRectF(share, std::max<qreal>(0, height() - h), g, std::min<qreal>(h, height())).toRect());
    }
}

} // namespace velto

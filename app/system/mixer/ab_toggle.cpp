/*
 * Draws two buttons and reports taps on them, but does not change its own selection: a tap only
 * emits a signal, and the selected group changes through setGroup(). One flash level runs from 1
 * to 0 on each increment of the subscribed counter and tints the outline of whichever buttons are
 * unselected. Painting and hit testing share buttonRect(), so the visible boxes and the tap
 * targets stay the same.
 */
#include "app/system/mixer/ab_toggle.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/system/mixer/side_colours.h"

#include "app/controls/common/tap_area.h"
#include "app/controls/layout/grid_provider.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace velto {
namespace {

constexpr qreal kToggleRadius = 4;

// Each channel is mixed on its own and rounded: 40 to 240 at 0.5 gives 140. Alpha is dropped, so
// the result is opaque.
QColor blend(QRgb from, QRgb to, double f)
{
    const QColor a = QColor::fromRgba(from);
    const QColor b = QColor::fromRgba(to);
    auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

} // namespace

ABToggle::ABToggle(FlashCounter* flash, QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    // The first function maps a point to a button and the second acts on the result. The gap and
    // the margins give -1, which stands for no button.
    new TapArea(
        this,
        [this](QPointF p) {
            for (ABGroup g : {ABGroup::a, ABGroup::b}) {
                if (buttonRect(g).contains(p))
                    return int(g);
            }
            return -1;
        },
        [this](int g) { emit tapped(ABGroup(g)); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Runs from 1 back to 0; the ease-out is on the way down.
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(kFlashMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_level = v.toDouble();
        update();
    });
    setFlash(flash);
}

ABToggle::~ABToggle()
{
    disconnect(m_subscription);
}

void ABToggle::setGroup(ABGroup group)
{
    repaintOnChange(this, m_group, group);
}

// The old connection is cut first, so a toggle moved to another row no longer flashes with the
// previous one. Null just unsubscribes. The constructor calls this after the animation is set up,
// since a flash needs it.
void ABToggle::setFlash(FlashCounter* flash)
{
    if (flash == m_flash)
        return;
    disconnect(m_subscription);
    m_flash = flash;
    if (flash)
        m_subscription = connect(flash, &FlashCounter::incremented, this, &ABToggle::onFlash);
}

void ABToggle::onFlash()
{
    // A new increment starts the flash again from full.
    m_animation->stop();
    m_level = 1.0;
    m_animation->start();
    update();
}

QColor ABToggle::idleOutline() const
{
    if (m_level > 0.01)
        return blend(kIdleOutline, kFlashOutline, m_level);
    return QColor::fromRgba(kIdleOutline);
}

// Both buttons take the width of the wider letter. With u = 10, a widest letter of 9 and a font
// height of 16, each is 29 x 21.
QSizeF ABToggle::buttonSize() const
{
    const GridTokens tokens = GridProvider::of(this);
    const qreal u = tokens.u();
    TextStyle style = tokens.textCaption();
    style.weight = 700;
    const QFontMetricsF m(style.font());
    const qreal text = std::max(m.horizontalAdvance(QStringLiteral("A")), m.horizontalAdvance(QStringLiteral("B")));
    return {text + 2 * u, m.height() + 0.5 * u};
}

// The pair is centred in the widget. At a width of 80 with buttons of 29 and a gap of 5, the pair
// takes 63, so A starts at 8.5 and B at 42.5.
QRectF ABToggle::buttonRect(ABGroup group) const
{
    const QSizeF b = buttonSize();
    const qreal gap = 0.5 * GridProvider::of(this).u();
    const qreal left = (width() - (2 * b.width() + gap)) / 2;
    const qreal x = group == ABGroup::b ? left + b.width() + gap : left;
    return {x, (height() - b.height()) / 2, b.width(), b.height()};
}

// Rounded up, so that a fractional button size is not cut off.
QSize ABToggle::sizeHint() const
{
    const QSizeF b = buttonSize();
    const qreal gap = 0.5 * GridProvider::of(this).u();
    return {int(std::ceil(2 * b.width() + gap)), int(std::ceil(b.height()))};
}

bool ABToggle::event(QEvent* event)
{
    // The size hint depends on the grid unit, so the layout must be told to ask for it again.
    if (event->type() == GridProvider::changeEventType())
        updateGeometry();
    return QWidget::event(event);
}

void ABToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    TextStyle style = GridProvider::of(this).textCaption();
    style.weight = 700;
    p.setFont(style.font());
    for (ABGroup g : {ABGroup::a, ABGroup::b}) {
        // The half-pixel inset keeps the one-pixel outline inside the button and on whole pixels.
        const QRectF box = buttonRect(g).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor accent = QColor::fromRgba(g == ABGroup::a ? mixer::kSideA : mixer::kSideB);
        // With the group at none, neither button is selected and both can flash.
        const bool selected = g == m_group;
        p.setPen(QPen(selected ? accent : idleOutline(), 1));
        p.setBrush(selected ? accent : QColor::fromRgba(kIdleFill));
        p.drawRoundedRect(box, kToggleRadius, kToggleRadius);
        p.setPen(selected ? QColor(Qt::white) : QColor::fromRgba(kIdleText));
        p.drawText(box, Qt::AlignCenter, g == ABGroup::a ? QStringLiteral("A") : QStringLiteral("B"));
    }
}

} // namespace velto

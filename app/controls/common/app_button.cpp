/*
 * Draws a lit push button with an optional icon and label and keeps its look in step with its
 * state. Changes of hover, press, action, selection and accent go through stateChanged, which sets
 * the size policy, cursor and shadow, starts the scale animation and asks for a repaint. Changes
 * of label, icon, compactness and grid call updateGeometry instead, so that the layout asks for
 * the size hints again. Sizes and colours are worked out on demand from the options and the grid
 * unit u. Both the shadow and the face need the lighting: without it paintEvent draws nothing.
 */
#include "app/controls/common/app_button.h"

#include "app/controls/common/palette.h"
#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/lighting_link.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/text/optical_text.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "app/controls/common/paint_helpers.h"

#include <QEasingCurve>
#include <QTextDocument>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

QEasingCurve easeOut()
{
    // The cubic (0, 0, 0.58, 1) of an ordinary ease-out.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The start (0, 0) is implied. The last point must be (1, 1), so that the animation finishes
    // exactly on its end value.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

AppButton::AppButton(Options options, QWidget* parent)
    : TapButton(parent)
    , m_options(std::move(options))
    , m_tracking(new GlobalRectTracking(this))
    , m_shadow(new SurfaceShadow(this))
    , m_lighting(new LightingLink(this, [this] { stateChanged(); }))
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &TapButton::clicked, this, [this] {
        // Done before the action runs, since the button may no longer exist afterwards.
        setHovered(true);
        // The action may delete this button: copy it and touch nothing after.
        const auto action = m_options.onPressed;
        if (action)
            action();
    });
    // A press that ends any other way than in a tap takes the hover with it.
    connect(this, &TapButton::downChanged, this, [this](bool pressed) {
        // Set directly, because setHovered returns early when the hover is unchanged: a press with
        // the pointer already over the button would then skip stateChanged.
        m_hovered = pressed;
        stateChanged();
    });
    m_scaleAnimation.setDuration(kPressMs);
    m_scaleAnimation.setEasingCurve(easeOut());
    connect(&m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toReal();
        // The shadow is kept by a separate object, so every step hands it the new scale; otherwise
        // it would stay at the old size while the face shrinks or grows.
        m_shadow->setShadows(m_shadow->shadows(), kRadius, faceColor().alpha() == 255, m_scale);
        update();
    });
    // The surface is lit according to its global rectangle, so a move needs a repaint even when
    // nothing else about the button changed.
    connect(m_tracking, &GlobalRectTracking::globalRectChanged, this, qOverload<>(&QWidget::update));
    setTooltip(m_options.tooltip);
    // Comes last because it may start the scale animation, which needs its duration, curve and
    // handler by then.
    stateChanged();
}

void AppButton::setOnPressed(std::function<void()> onPressed)
{
    m_options.onPressed = std::move(onPressed);
    if (!hasAction())
        cancelPress();
    stateChanged();
}

void AppButton::setLabel(std::optional<QString> label)
{
    m_options.label = std::move(label);
    updateGeometry();
    update();
}

void AppButton::setIcon(const QIcon& icon)
{
    m_options.icon = icon;
    updateGeometry();
    update();
}

void AppButton::setSelected(bool selected)
{
    m_options.selected = selected;
    stateChanged();
}

void AppButton::setAccent(std::optional<QColor> accent)
{
    m_options.accent = accent;
    stateChanged();
}

void AppButton::setCompact(bool compact)
{
    m_options.compact = compact;
    updateGeometry();
    update();
}

void AppButton::setTooltip(std::optional<QString> tooltip)
{
    m_options.tooltip = std::move(tooltip);
    // Tool tips guess at rich text; this one is always plain.
    setToolTip(m_options.tooltip ? Qt::convertFromPlainText(*m_options.tooltip) : QString());
}

// The order of the tests is the priority: a disabled face ignores selection and hover, and a
// selected one ignores hover. A selected accent button mixes 32 % of the accent into the ordinary
// face.
QColor AppButton::face(bool enabled, bool selected, bool hovered, std::optional<QColor> accent)
{
    if (!enabled)
        return QColor::fromRgba(0xFF2C2C31);
    if (selected)
        return accent ? lerpColor(QColor::fromRgba(palette::kButtonFace), *accent, 0.32) : QColor::fromRgba(0xFF45454B);
    return QColor::fromRgba(hovered ? 0xFF3B3B42 : 0xFF34343A);
}

// Relative luminance as defined for sRGB: each channel is made linear first, then weighted by how
// bright the eye sees it. Black gives 0 and white 1; the mid grey 128, 128, 128 gives about 0.22,
// not 0.5.
qreal AppButton::relativeLuminance(const QColor& color)
{
    auto linear = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor AppButton::foreground(bool enabled, bool selected, std::optional<QColor> accent)
{
    if (!enabled)
        return QColor::fromRgba(0xFF74747C);
    if (selected) {
        // The accent itself decides between dark and light ink, not the mixed face. Pure yellow
        // has 0.2126 + 0.7152 = 0.93 and gets dark ink; pure red has 0.21 and gets light ink.
        const QColor base = accent.value_or(QColor::fromRgba(palette::kIdleInk));
        return QColor::fromRgba(relativeLuminance(base) > 0.55 ? 0xFF1A1A1A : 0xFFF5F5F8);
    }
    return accent.value_or(QColor::fromRgba(0xFFE6E6EA));
}

QColor AppButton::faceColor() const
{
    // Passing enabled as true lets a button that shows its selection keep the selected colours
    // even without an action. foregroundColor makes the same choice, so face and ink stay matched.
    if (m_options.selected && showsSelection())
        return face(true, true, false, m_options.accent);
    return face(hasAction(), m_options.selected, m_hovered, m_options.accent);
}

QColor AppButton::foregroundColor() const
{
    if (m_options.selected && showsSelection())
        return foreground(true, true, m_options.accent);
    return foreground(hasAction(), m_options.selected, m_options.accent);
}

// The pressed look is tested first, so it gives 3 even without an action or under the pointer. A
// button without an action stays at 2 and does not rise on hover.
qreal AppButton::depth() const
{
    if (hasPressedLook())
        return 3;
    if (!hasAction())
        return 2;
    return m_hovered ? 6 : 4;
}

AppButton::Metrics AppButton::metricsFor(qreal u, bool compact)
{
    return compact ? Metrics{2.15 * u, 1.15 * u, 0.95 * u, 0.85 * u} : Metrics{2.85 * u, 1.4 * u, 1.05 * u, 1.3 * u};
}

AppButton::Metrics AppButton::metrics() const
{
    return metricsFor(GridProvider::of(this).u(), m_options.compact);
}

namespace {

TextStyle buttonTextStyle(qreal size, const QColor& color)
{
    TextStyle s;
    s.family = GridTokens::kFamily;
    s.size = size;
    s.weight = 400;
    s.letterSpacing = 0.05;
    s.color = color;
    return s;
}

} // namespace

// Without a label the result is the icon's square, whether or not an icon is set. A label that is
// set but empty still counts as a label. The gap of 0.5 u must match the step in paintContent, or
// the content would be drawn off centre.
QSizeF AppButton::contentSize() const
{
    const Metrics m = metrics();
    const qreal u = GridProvider::of(this).u();
    const bool hasIcon = !m_options.icon.isNull();
    if (!m_options.label)
        return {m.iconSize, m.iconSize};
    const QSizeF text = CapCenteredText::boxSize(*m_options.label, buttonTextStyle(m.textSize, foregroundColor()));
    if (!hasIcon)
        return text;
    return {m.iconSize + 0.5 * u + text.width(), std::max(m.iconSize, text.height())};
}

QSize AppButton::sizeHint() const
{
    const Metrics m = metrics();
    if (!m_options.label)
        return QSize(ceilPx(m.height), ceilPx(m.height));
    return QSize(ceilPx(contentSize().width() + 2 * m.sideSpace), ceilPx(m.height));
}

// With a label only the side spaces are kept as the minimum width, because paintContent scales the
// content down to whatever room is left. With fill the height may shrink to 0 as well.
QSize AppButton::minimumSizeHint() const
{
    const Metrics m = metrics();
    if (!m_options.label)
        return QSize(ceilPx(m.height), m_options.fill ? 0 : ceilPx(m.height));
    return QSize(ceilPx(2 * m.sideSpace), m_options.fill ? 0 : ceilPx(m.height));
}

void AppButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    stateChanged();
}

void AppButton::stateChanged()
{
    // Icon-only buttons are square; fill drops the fixed height.
    const QSizePolicy::Policy horizontal = m_options.label ? QSizePolicy::Maximum : QSizePolicy::Fixed;
    // With a label the hinted width is an upper limit, and the layout may shrink the button down
    // to minimumSizeHint.
    setSizePolicy(horizontal, m_options.fill ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setCursor(hasAction() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (LightingSettings* l = m_lighting->lighting())
        m_shadow->setShadows(l->createNeumorphicShadows(depth(), surfaceKind() == SurfaceKind::sunken),
                             kRadius, faceColor().alpha() == 255, m_scale);
    const qreal target = targetScale();
    // An animation already heading for this target is left alone, so repeated calls do not restart
    // its time. A new one starts from the current scale, so a change halfway through a press does
    // not jump.
    if (m_scaleAnimation.endValue().toReal() != target || m_scaleAnimation.state() != QAbstractAnimation::Running) {
        if (m_scale != target) {
            m_scaleAnimation.stop();
            m_scaleAnimation.setStartValue(m_scale);
            m_scaleAnimation.setEndValue(target);
            m_scaleAnimation.start();
        }
    }
    update();
}

bool AppButton::event(QEvent* event)
{
    // The metrics are multiples of u, so a grid change makes the size hints the layout holds out
    // of date.
    if (event->type() == GridProvider::changeEventType())
        updateGeometry();
    return QWidget::event(event);
}

void AppButton::mousePressEvent(QMouseEvent* event)
{
    // What is not a tap stops here too: the layer below never sees it.
    event->accept();
}

void AppButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void AppButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void AppButton::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void AppButton::leaveEvent(QEvent*)
{
    setHovered(false);
}

void AppButton::hideEvent(QHideEvent*)
{
    // Keeps a button hidden under the pointer from coming back with its hover look.
    setHovered(false);
}

void AppButton::paintContent(QPainter& painter, const QRectF& area) const
{
    const Metrics m = metrics();
    const qreal u = GridProvider::of(this).u();
    const QColor fg = foregroundColor();
    QSizeF size = contentSize();
    painter.save();
    painter.translate(area.center());
    // Scaled down as a whole when it does not fit, never up.
    const qreal k = std::min({1.0, size.width() > 0 ? area.width() / size.width() : 1.0,
                              size.height() > 0 ? area.height() / size.height() : 1.0});
    // The side spaces can exceed the width: 20 px with 13 px on each side leaves -6. The floor at
    // 0 then draws nothing, where a negative factor would mirror the content.
    if (k < 1.0)
        painter.scale(std::max(k, 0.0), std::max(k, 0.0));
    const QPointF origin(-size.width() / 2, -size.height() / 2);
    qreal x = origin.x();
    if (!m_options.icon.isNull()) {
        const qreal s = m.iconSize;
        const QRectF target(x, -s / 2, s, s);
        // The painter shrinks the icon by k later, so it is rendered with that many fewer pixels:
        // a ratio of 2 at k = 0.5 asks for 1. The floor of 0.01 keeps the ratio above zero.
        const qreal dpr = devicePixelRatioF() * std::max(k, 0.01);
        QPixmap pm = m_options.icon.pixmap(QSize(ceilPx(s), ceilPx(s)), dpr);
        if (!pm.isNull()) {
            // Icons are drawn in the button's foreground colour.
            QImage tinted = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tp(&tinted);
            // SourceIn keeps the icon's own alpha as the mask and replaces its colours, so soft
            // edges survive the tinting.
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(tinted.rect(), fg);
            tp.end();
            painter.drawImage(target, tinted);
        }
        // Advances even when the pixmap came back null, because contentSize has counted the icon's
        // place.
        x += s + 0.5 * u;
    }
    if (m_options.label) {
        const TextStyle style = buttonTextStyle(m.textSize, fg);
        // The box is as high as a capital letter, so starting half of it above the centre lines
        // the capitals up with the middle of the icon.
        const qreal boxHeight = CapCenteredText::kCapHeight * style.fontSize();
        CapCenteredText::paint(painter, QPointF(x, -boxHeight / 2), *m_options.label, style);
    }
    painter.restore();
}

void AppButton::paintEvent(QPaintEvent*)
{
    LightingSettings* l = m_lighting->lighting();
    if (!l)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Scales around the centre: at 0.9 a button 100 px wide is drawn from 5 to 95. The widget's
    // own geometry does not change.
    p.translate(box.center());
    p.scale(m_scale, m_scale);
    p.translate(-box.center());
    paintLitSurface(p, box, kRadius, faceColor(), surfaceKind(), *l, m_tracking->globalRect());
    // A selected face already carries the accent, so the half-transparent outline marks only an
    // unselected button that has an action.
    if (m_options.accent && !m_options.selected && hasAction()) {
        QColor outline = *m_options.accent;
        outline.setAlphaF(0.5f);
        p.setPen(QPen(outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    }
    const qreal side = m_options.label ? metrics().sideSpace : 0;
    paintContent(p, box.adjusted(side, 0, -side, 0));
}

} // namespace velto

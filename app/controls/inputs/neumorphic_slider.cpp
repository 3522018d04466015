/*
 * Turns mouse and touch input on a linear fader into values, and paints the result while redrawing
 * as little as it can. event() sends input to a mouse or a touch handler, and both reduce it to
 * pointerDown, pointerMove, pointerUp and pointerCancel, with m_active holding the one pointer
 * being followed. These change the value and the drag flag through display(), which compares the
 * look before and after to choose what to repaint. A new value is stored and shown first and
 * reported second, because the owner may answer with setConfig from inside the callback.
 * paintEvent lays down the slot, over a kept picture of the surface where it can, and then the
 * value.
 */
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/common/paint_helpers.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/surfaces/surface_behind.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto {
namespace {

// Movement beyond this makes a press a drag rather than a tap.
double tapSlop()
{
    return QGuiApplication::styleHints()->startDragDistance();
}

} // namespace

// --- NeumorphicSlider --------------------------------------------------------

NeumorphicSlider::NeumorphicSlider(NeumorphicSliderConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_value(m_config.value)
{
    // Without this attribute Qt would send touches only as synthesised mouse events, and
    // handleMouse drops those.
    setAttribute(Qt::WA_AcceptTouchEvents);
    applyLayout();
}

NeumorphicSlider::~NeumorphicSlider() = default;

void NeumorphicSlider::setConfig(NeumorphicSliderConfig config)
{
    // Taken before m_config is replaced, since paintState reads the config and repaintFrom needs
    // the old look.
    const SliderPaintState before = paintState();
    const bool relayout = config.axis != m_config.axis || config.length != m_config.length
                          || config.trackThickness != m_config.trackThickness
                          || config.thumbLength != m_config.thumbLength;
    m_config = std::move(config);
    // Owners rebuild the config for every value; the layout only when its
    // size can have changed.
    if (relayout)
        applyLayout();
    // A value that arrives during a drag stays in m_config only: the release keeps the user's
    // value, and the owner's is taken at the next setConfig made with no drag under way.
    m_value = m_dragging ? m_value : m_config.value;
    repaintFrom(before);
}

SliderPaintState NeumorphicSlider::paintState() const
{
    return SliderPaintState{track().normalized(m_value), m_dragging, m_config.axis, m_length,
                            m_config.trackThickness, m_config.thumbLength, m_config.divisions};
}

void NeumorphicSlider::repaintFrom(const SliderPaintState& before)
{
    const SliderPaintState now = paintState();
    if (now == before)
        return;
    // The old state with the new value and drag flag equals the new one only if the range of
    // geometry fields, from axis to divisions, is untouched. Putting the old drag flag back then
    // tells a pure value change from the start or end of a drag, which repaints the whole slider.
    SliderPaintState moved = before;
    moved.normalized = now.normalized;
    moved.dragging = now.dragging;
    // The slider's own look changed where it stands: it can draw what lies
    // behind it instead of having that repainted.
    if (moved == now)
        paintAloneNext();
    moved.dragging = before.dragging;
    if (!(moved == now)) {
        update();
        return;
    }
    // Only the value moved: the fill's end and the thumb, between the old
    // place and the new.
    const QSizeF box(size());
    // Both places are needed, or the thumb would stay visible where it was; rounding outwards
    // takes in the pixels its edges cover only in part.
    const QRect changed = sliderValueRect(box, before).united(sliderValueRect(box, now)).toAlignedRect();
    update(changed & rect());
}

void NeumorphicSlider::paintAloneNext()
{
    // The qualified name reaches the free function, which this member of the same name hides.
    if (s_paintsAlone)
        velto::paintAloneNext(this);
}

SliderTrack NeumorphicSlider::track() const
{
    // Built anew from the config and m_length at each call, so it cannot lag behind a layout or a
    // changed range.
    return SliderTrack{m_config.min, m_config.max, m_config.axis, m_length, m_config.thumbLength};
}

double NeumorphicSlider::crossSize() const
{
    const double t = m_config.trackThickness;
    // With a thickness of 14 this gives 14 + 24 = 38 for a vertical slider and (7 + 18) * 2 + 8 =
    // 58 for a horizontal one.
    return m_config.axis == SliderAxis::vertical ? t + 24 : (t / 2 + 18) * 2 + 8;
}

void NeumorphicSlider::applyLayout()
{
    const int cross = ceilPx(crossSize());
    const bool vertical = m_config.axis == SliderAxis::vertical;
    if (vertical || m_config.length) {
        m_length = m_config.length.value_or(kUnboundedLength);
        const int along = ceilPx(m_length);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedSize(vertical ? QSize(cross, along) : QSize(along, cross));
    } else {
        // The limits are set again here because an earlier config with a length may have left a
        // fixed size behind. A minimum width of 0 counts as unset, so layouts go by
        // minimumSizeHint instead.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumSize(0, cross);
        setMaximumSize(QWIDGETSIZE_MAX, cross);
        m_length = width();
    }
    updateGeometry();
}

QSize NeumorphicSlider::sizeHint() const
{
    const int cross = ceilPx(crossSize());
    const int along = ceilPx(m_config.length.value_or(kUnboundedLength));
    return m_config.axis == SliderAxis::vertical ? QSize(cross, along) : QSize(along, cross);
}

QSize NeumorphicSlider::minimumSizeHint() const
{
    if (m_config.axis == SliderAxis::horizontal && !m_config.length)
        return QSize(ceilPx(m_config.thumbLength), ceilPx(crossSize()));
    return sizeHint();
}

void NeumorphicSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a slot without a configured length follows the widget's width; the others keep the
    // length applyLayout gave them.
    if (m_config.axis == SliderAxis::horizontal && !m_config.length && m_length != width()) {
        m_length = width();
        update();
    }
}

// Sets both fields between the two snapshots, so a press that jumps and starts a drag costs one
// comparison and one repaint. It does not tell the owner.
void NeumorphicSlider::display(double value, bool dragging)
{
    const SliderPaintState before = paintState();
    m_value = value;
    m_dragging = dragging;
    repaintFrom(before);
}

void NeumorphicSlider::report(double value)
{
    // The owner may rebuild us from inside the callback; keep our own copy.
    const auto onChanged = m_config.onChanged;
    if (onChanged)
        onChanged(value);
}

void NeumorphicSlider::pointerDown(const PointerKey& key, QPointF pos)
{
    if (m_active)
        return;
    const SliderTrack t = track();
    // Without travel a press has no position to jump to.
    if (!t.hasTravel())
        return;
    // From here until pointerUp or pointerCancel, events with another key are ignored.
    m_active = key;
    m_pressPos = m_lastPos = pos;
    // Cleared at each accepted press, so the mouse and touch handlers must arm it after calling
    // pointerDown, not before.
    m_doubleTapArmed = false;
    m_movedBeyondSlop = false;
    const double v = t.valueAtPress(m_config.axis == SliderAxis::vertical ? pos.y() : pos.x());
    const bool changed = v != m_value;
    // The drag flag is set even if the press leaves the value alone, so that setConfig already
    // respects the pointer.
    display(changed ? v : m_value, true);
    if (changed)
        report(v);
}

void NeumorphicSlider::pointerMove(const PointerKey& key, QPointF pos)
{
    if (!m_active || !(*m_active == key))
        return;
    // Measured from the last event, not from the press, because m_value already holds the earlier
    // steps: moves to 10 and then 15 px from the press add 10 and then 5.
    const double delta = m_config.axis == SliderAxis::vertical ? pos.y() - m_lastPos.y() : pos.x() - m_lastPos.x();
    m_lastPos = pos;
    const QPointF moved = pos - m_pressPos;
    // The distance counts in both directions, and the flag stays set until the next press, so
    // coming back to the start does not make a tap of a drag. The value follows movements below
    // this limit too.
    if (std::hypot(moved.x(), moved.y()) > tapSlop()) {
        m_movedBeyondSlop = true;
        m_doubleTapArmed = false;
    }
    const double v = track().valueAfterDrag(m_value, delta);
    if (v != m_value) {
        display(v, true);
        report(v);
    }
}

void NeumorphicSlider::pointerUp(const PointerKey& key)
{
    if (!m_active || !(*m_active == key))
        return;
    // Read before the reset below, which would lose it.
    const bool isDoubleTap = m_doubleTapArmed && !m_movedBeyondSlop;
    m_active.reset();
    m_doubleTapArmed = false;
    display(m_value, false);
    if (isDoubleTap)
        doubleTap();
}

// Ends the drag at the value reached: nothing is rolled back or reported, and an armed double tap
// is dropped.
void NeumorphicSlider::pointerCancel()
{
    if (!m_active)
        return;
    m_active.reset();
    m_doubleTapArmed = false;
    display(m_value, false);
}

// Runs after pointerUp has ended the drag, so a setConfig from inside the callback replaces the
// value shown here. The default is reported even if it equals the current value, and is not
// clamped here.
void NeumorphicSlider::doubleTap()
{
    const double v = m_config.defaultValue;
    display(v, m_dragging);
    report(v);
}

bool NeumorphicSlider::handleMouse(QMouseEvent* event)
{
    // Touch screens reach us as touch events; a mouse synthesised from one
    // would be the same finger twice.
    if (event->source() == Qt::MouseEventSynthesizedByQt)
        return true;
    const PointerKey key{event->pointingDevice(), event->points().isEmpty() ? 0 : event->point(0).id()};
    const QPointF pos = event->position();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton)
            pointerDown(key, pos);
        break;
    case QEvent::MouseButtonDblClick:
        if (event->button() != Qt::LeftButton)
            break;
        // Platforms send the second press of a double click either as a
        // press followed by this event or as this event alone.
        if (!m_active)
            pointerDown(key, pos);
        // Arms only the pointer being followed, so a double click by another one has no effect on
        // the drag under way.
        if (m_active && *m_active == key && !m_movedBeyondSlop)
            m_doubleTapArmed = true;
        break;
    case QEvent::MouseMove:
        pointerMove(key, pos);
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton)
            pointerUp(key);
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}

bool NeumorphicSlider::handleTouch(QTouchEvent* event)
{
    if (event->type() == QEvent::TouchCancel) {
        // A cancelled touch leaves a drag made with another device running.
        if (m_active && m_active->device == event->pointingDevice())
            pointerCancel();
        event->accept();
        return true;
    }
    const quint64 now = event->timestamp();
    const auto* hints = QGuiApplication::styleHints();
    for (const QEventPoint& point : event->points()) {
        const PointerKey key{event->pointingDevice(), point.id()};
        const QPointF pos = point.position();
        switch (point.state()) {
        case QEventPoint::Pressed: {
            // A second finger put down during a drag is not taken by pointerDown and must not arm
            // the double tap of the first.
            const bool wasIdle = !m_active;
            pointerDown(key, pos);
            if (wasIdle && m_active && m_lastTouchTapPos) {
                const QPointF d = pos - *m_lastTouchTapPos;
                // Time and distance run from the release of the last tap to this press: with an
                // interval of 400 ms, a press 350 ms after that release still counts.
                m_doubleTapArmed = now - m_lastTouchTapTime <= quint64(hints->mouseDoubleClickInterval())
                                   && std::hypot(d.x(), d.y()) <= hints->touchDoubleTapDistance();
            }
            break;
        }
        case QEventPoint::Updated:
            pointerMove(key, pos);
            break;
        case QEventPoint::Released:
            if (m_active && *m_active == key) {
                // Both are read before pointerUp, which clears the armed flag and may run the
                // owner's callback.
                const bool tap = !m_movedBeyondSlop;
                const bool second = m_doubleTapArmed;
                pointerUp(key);
                // A double tap's second tap does not begin another one.
                if (tap && !second) {
                    m_lastTouchTapPos = pos;
                    m_lastTouchTapTime = now;
                } else {
                    // Of three quick taps the second restores the default and the third starts a
                    // new pair; a drag also breaks the pair.
                    m_lastTouchTapPos.reset();
                }
            }
            break;
        default:
            break;
        }
    }
    // Accepted even if no finger was taken, since Qt sends the rest of a touch sequence only to a
    // widget that accepted its beginning.
    event->accept();
    return true;
}

bool NeumorphicSlider::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(static_cast<QMouseEvent*>(event));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return handleTouch(static_cast<QTouchEvent*>(event));
    default:
        return QWidget::event(event);
    }
}

bool NeumorphicSlider::drawBackdrop(QPainter& p, NeumorphicSurface& behind, const QRegion& exposed)
{
    // Only at whole device pixels, and into an image of the format painted
    // on, so that each layer of the picture blends as it would there.
    const QTransform device = p.deviceTransform();
    // A scale of 1.5, for instance, ends in false, and paintEvent then draws surface and slot
    // directly. The check for an image device also has to come before the cast below.
    const qreal scale = device.m11();
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale != std::round(scale) || scale < 1
        || scale > 4 || device.dx() != std::round(device.dx()) || device.dy() != std::round(device.dy()) || !target
        || target->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(target)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QImage* surface = behind.keptPicture(p);
    if (!surface)
        return false;
    // Value and drag flag are neutralised so that moving the thumb leaves the key equal and the
    // picture is reused.
    SliderPaintState slot = paintState();
    slot.normalized = 0;
    slot.dragging = false;
    const int whole = int(scale);
    const BackdropKey key{surface->cacheKey(), mapTo(&behind, QPoint(0, 0)), size(), whole, format, slot};
    if (m_backdropKey != key) {
        // The image is in device pixels: a slider of 200 by 58 at scale 2 needs 400 by 116. If it
        // cannot be allocated, the old picture and its key stay as a matching pair.
        QImage image(size() * whole, format);
        if (image.isNull())
            return false;
        image.fill(Qt::black);
        {
            // The surface as its paint leaves it, then the slot as a
            // see-through paint draws it there.
            QPainter ip(&image);
            ip.setTransform(QTransform::fromScale(scale, scale));
            // Shifts to the surface's coordinates for paintArea; the opposite shift below returns
            // to the slider's own for the slot.
            ip.translate(-key.at);
            behind.paintArea(ip, QRegion(QRect(key.at, size())));
            ip.translate(key.at);
            m_slot.draw(ip, QSizeF(size()), slot, QRegion(rect()));
        }
        m_backdrop = std::move(image);
        m_backdropKey = key;
    }
    const QPoint origin(int(device.dx()), int(device.dy()));
    p.save();
    // Cancels the whole device transform, so the picture is copied pixel for pixel without
    // scaling. At scale 2 and a device offset of 20, a rectangle at x = 5 is read from x = 10 and
    // drawn at x = 30.
    p.setWorldTransform(device.inverted() * p.worldTransform());
    for (const QRect& r : exposed & rect()) {
        const QRect source(r.topLeft() * whole, r.size() * whole);
        p.drawImage(source.topLeft() + origin, m_backdrop, source);
    }
    p.restore();
    return true;
}

void NeumorphicSlider::paintEvent(QPaintEvent* event)
{
    const AlonePaint alone = takeAlonePaint(this);
    QPainter p(this);
    const SliderPaintState state = paintState();
    // With a surface given, this paint must cover its region itself, from the kept picture or by
    // drawing surface and slot afresh. In the last branch Qt has already painted what lies below.
    if (alone.behind) {
        if (!drawBackdrop(p, *alone.behind, event->region())) {
            paintSurfaceUnder(p, this, *alone.behind, event->region());
            m_slot.draw(p, QSizeF(size()), state, event->region());
        }
    } else if (alone.marked) {
        // Nothing below was painted for this repaint, and it can no longer
        // be drawn from here: once more, see-through.
        update();
        return;
    } else {
        m_slot.draw(p, QSizeF(size()), state, event->region());
    }
    // Drawn last in either case, since the kept picture holds only the surface and the empty slot.
    paintSliderValue(p, QSizeF(size()), state);
}

} // namespace velto

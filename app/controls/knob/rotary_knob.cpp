#include "app/controls/knob/rotary_knob.h"

#include "app/controls/common/paint_helpers.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/knob/knob_caption_line.h"
#include "app/controls/knob/knob_drag_bar_overlay.h"
#include "app/controls/knob/knob_editor_state.h"
#include "app/controls/knob/knob_gesture.h"
#include "app/controls/knob/knob_image_cache.h"
#include "app/controls/knob/knob_value_editor.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/surfaces/surface_behind.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace velto {

namespace {

// The caption sits this much higher than its place under the knob.
constexpr double kCaptionLift = 4.0;

// Where a knob paints alone was found for where it was: one moved or hidden
// before that paint paints see-through.
class PaintAloneReset : public QObject {
public:
    explicit PaintAloneReset(QWidget* knob)
        : QObject(knob)
    {
        knob->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::ParentChange:
            static_cast<QWidget*>(watched)->setAttribute(Qt::WA_OpaquePaintEvent, false);
            break;
        default:
            break;
        }
        return false;
    }
};

// The device pixels in which two pictures of the same size differ; none when
// they are the same.
std::optional<QRect> differingPixels(const QImage& a, const QImage& b)
{
    int top = -1;
    int bottom = -1;
    int left = a.width();
    int right = -1;
    const size_t rowBytes = size_t(a.width()) * sizeof(quint32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const quint32*>(b.constScanLine(y));
        if (std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x0 = 0;
        while (rowA[x0] == rowB[x0])
            ++x0;
        int x1 = a.width() - 1;
        while (rowA[x1] == rowB[x1])
            --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (top < 0)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Two pictures of the dial, the one shown and the one that follows it.
struct DialPictures {
    KnobPictureKey before;
    KnobPictureKey after;

    bool operator==(const DialPictures&) const = default;
    friend size_t qHash(const DialPictures& p, size_t seed = 0) { return qHashMulti(seed, p.before, p.after); }
};

// A sweep there and back makes about twice as many pairs as it has steps.
constexpr int kKeptDialDifferences = 256;

} // namespace

class RotaryKnob::DialDifferences : public BoundedCache<DialPictures, std::optional<QRect>> {
public:
    DialDifferences()
        : BoundedCache(kKeptDialDifferences)
    {
    }
};

struct RotaryKnob::Caption {
    TextStyle style;
    QFont font;
    double height = 0.0;
    KnobCaptionLine line;
};

RotaryKnob::RotaryKnob(RotaryKnobConfig config, QWidget* parent)
    : PlacingWidget(parent)
    , m_config(std::move(config))
    , m_gesture(new KnobGesture(this))
    , m_noise(knobNoiseImage())
    , m_dialDifferences(std::make_unique<DialDifferences>())
{
    new PaintAloneReset(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyConfigToModel();
    m_model.resetValue(m_config.value);
    m_editorState = new KnobEditorState(this, &m_model);
    m_editorState->setDiameter(m_config.diameter);
    connect(m_editorState, &KnobEditorState::committed, this, &RotaryKnob::onEditorCommitted);

    connect(m_gesture, &KnobGesture::panStarted, this, &RotaryKnob::onPanStart);
    connect(m_gesture, &KnobGesture::panUpdated, this, &RotaryKnob::onPanUpdate);
    connect(m_gesture, &KnobGesture::panEnded, this, &RotaryKnob::onPanEnd);
    connect(m_gesture, &KnobGesture::longPressed, this, &RotaryKnob::resetToDefault);
    connect(m_gesture, &KnobGesture::doubleTapped, this, &RotaryKnob::onDoubleTap);
    connect(m_gesture, &KnobGesture::tapped, this, &RotaryKnob::onTap);

    m_editor = new KnobValueEditor(m_editorState, KnobValueEditor::Placement::onKnob, this);
    // Through the knob, which can paint the surface behind itself: a repaint
    // of the see-through editor alone would paint every widget under it.
    m_editor->setRepaint([this](const QRect& area) {
        if (m_heldCentre) {
            *m_heldCentre |= area;
            return;
        }
        paintAloneNext();
        update(area);
    });
    placeEditor();
}

RotaryKnob::~RotaryKnob()
{
    // The editors let go first, so that neither a lost focus nor the bar's
    // removal reaches a knob that is half gone.
    m_editor->detach();
    m_overlay.reset();
    // The state reads the model, which goes before the children do.
    delete m_editorState;
    m_editorState = nullptr;
}

void RotaryKnob::applyConfigToModel()
{
    m_model.setRange(m_config.min, m_config.max);
    m_model.setFormat(m_config.format);
    m_model.setInteger(m_config.integer);
    m_model.setAllowedValues(m_config.allowedValues);
    m_model.setSnapConfig(m_config.snapConfig);
    m_model.setSegments(m_config.segments);
}

void RotaryKnob::setConfig(RotaryKnobConfig config)
{
    const bool valueChanged = !(config.value == m_config.value);
    const bool layoutChanged = config.diameter != m_config.diameter || config.label != m_config.label
        || config.labelStyle != m_config.labelStyle;
    m_config = std::move(config);
    applyConfigToModel();
    m_editorState->setDiameter(m_config.diameter);
    if (valueChanged) {
        m_model.setValue(m_config.value);
        if (!m_editorState->isEditing())
            m_editorState->setText(valueText());
    }
    if (layoutChanged) {
        updateGeometry();
        placeEditor();
    }
    m_editor->sync();
    update();
    rebuildDragBar();
}

void RotaryKnob::setValue(double value)
{
    // The value last given, which the user may have turned the knob away
    // from since, is shown again; one it shows already costs nothing.
    if (value == m_config.value && value == m_model.value())
        return;
    const KnobPictureKey before = dialKey();
    const QString textBefore = m_editorState->text();
    // Only the value moves: range, format and snap points stay as they are.
    m_config.value = value;
    m_model.setValue(value);
    // The centre's repaint waits for the dial's, which mostly holds it.
    m_heldCentre = QRect();
    if (!m_editorState->isEditing())
        m_editorState->setText(valueText());
    // A new text has synced the editors already; the colour of the same
    // text may still have changed with a snap point.
    if (m_editorState->text() == textBefore)
        m_editor->sync();
    const QRect centre = *m_heldCentre;
    m_heldCentre.reset();
    updateDial(before, textBefore);
    if (!centre.isEmpty() && !m_dialDirty.contains(centre)) {
        paintAloneNext();
        update(centre);
    }
    rebuildDragBar();
}

QString RotaryKnob::valueText() const
{
    return m_editorState->valueText();
}

KnobPainter RotaryKnob::painterFor(double devicePixelRatio) const
{
    KnobPainter painter;
    painter.position = m_model.normalizedFromValue(m_model.value());
    painter.bipolar = m_config.bipolar;
    if (m_config.bipolar)
        painter.zeroPosition = m_model.normalizedFromValue(0.0);
    painter.ticks.reserve(m_config.snapConfig.snapPoints.size());
    for (double p : m_config.snapConfig.snapPoints)
        painter.ticks.push_back(m_model.normalizedFromValue(p));
    painter.noise = m_noise;
    painter.devicePixelRatio = devicePixelRatio;
    return painter;
}

QRectF RotaryKnob::knobRect() const
{
    const double d = m_config.diameter;
    return {(width() - d) / 2.0, 0.0, d, d};
}

TextStyle RotaryKnob::captionStyle() const
{
    if (m_config.labelStyle)
        return *m_config.labelStyle;
    if (const std::optional<GridTokens> tokens = GridProvider::maybeOf(this))
        return tokens->textLabel();
    TextStyle fallback;
    fallback.family = QStringLiteral("DINPro");
    fallback.size = 14;
    fallback.weight = 400;
    fallback.color = Qt::white;
    return fallback;
}

RotaryKnob::Caption& RotaryKnob::captionFor(const TextStyle& style) const
{
    if (!m_caption || m_caption->style != style) {
        m_caption = std::make_unique<Caption>();
        m_caption->style = style;
        m_caption->font = style.font();
        m_caption->height
            = style.height ? style.fontSize() * *style.height : QFontMetricsF(m_caption->font).height();
    }
    return *m_caption;
}

double RotaryKnob::captionHeight() const
{
    if (m_config.label.isEmpty())
        return 0.0;
    return captionFor(captionStyle()).height;
}

QSize RotaryKnob::sizeHint() const
{
    double w = m_config.diameter;
    if (!m_config.label.isEmpty())
        w = std::max(w, QFontMetricsF(captionStyle().font()).horizontalAdvance(m_config.label));
    return {ceilPx(w), ceilPx(m_config.diameter + captionHeight())};
}

QSize RotaryKnob::minimumSizeHint() const
{
    return sizeHint();
}

double RotaryKnob::faceRatio(const QPainter& p)
{
    // Rendering into an image of a higher pixel ratio than the window's
    // shows up in the device transform only, so take the larger of the two.
    const QTransform toDevice = p.deviceTransform();
    return std::max(p.device()->devicePixelRatioF(), std::hypot(toDevice.m11(), toDevice.m12()));
}

void RotaryKnob::paintFace(QPainter& p, double width, double captionLift) const
{
    paintFace(p, width, captionLift, nullptr, faceRatio(p));
}

void RotaryKnob::paintFace(QPainter& p, double width, double captionLift, const QRegion* reached,
                           double dpr) const
{
    const double d = m_config.diameter;
    const QRectF square((width - d) / 2.0, 0.0, d, d);

    p.save();
    p.translate(square.topLeft());
    painterFor(dpr).paint(p, square.size());
    p.restore();

    if (m_config.label.isEmpty())
        return;
    const TextStyle style = captionStyle();
    Caption& caption = captionFor(style);
    const QRectF box(0.0, d - captionLift, width, caption.height);
    // A line's ink stays well within a line height of its box.
    const double reach = caption.height;
    if (reached && !reached->intersects(box.adjusted(-reach, -reach, reach, reach).toAlignedRect()))
        return;
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(caption.font);
    p.setPen(style.color);
    caption.line.draw(p, box, m_config.label);
    p.restore();
}

KnobPictureKey RotaryKnob::dialKey() const
{
    // The ratio of the last paint: asking the screen costs as much as the
    // key, and a move to another screen repaints the knob anyway.
    return dialKey(m_paintedRatio ? *m_paintedRatio : devicePixelRatioF());
}

KnobPictureKey RotaryKnob::dialKey(double devicePixelRatio) const
{
    return painterFor(devicePixelRatio).cacheKey(QSizeF(m_config.diameter, m_config.diameter));
}

void RotaryKnob::updateDial(const KnobPictureKey& before, const QString& textBefore)
{
    // The same key draws the same picture, pixel for pixel; the caption
    // outside the dial stays as it is.
    // The pixel ratio is the one of `before`: no event came in between, and
    // asking the screen for it again costs as much as the key.
    const KnobPictureKey after = dialKey(before.devicePixelRatio);
    const bool dial = after != before;
    if (dial || m_editorState->text() != textBefore)
        paintAloneNext();
    if (!dial)
        return;
    // Grown, never split: values that arrive before one paint still leave
    // it one rectangle to repaint.
    m_dialDirty |= changedDialArea(before, after);
    if (!m_dialDirty.isEmpty())
        update(m_dialDirty);
}

std::optional<std::optional<QRect>> RotaryKnob::dialDifference(const KnobPictureKey& before,
                                                                const KnobPictureKey& after)
{
    const DialPictures pair{before, after};
    if (const std::optional<QRect>* kept = m_dialDifferences->find(pair))
        return *kept;
    KnobImageCache& cache = knobImageCache();
    const QImage* was = cache.find(before);
    const QImage* now = was ? cache.find(after) : nullptr;
    if (!now || was->size() != now->size() || was->format() != now->format() || now->depth() != 32)
        return std::nullopt;
    return m_dialDifferences->insert(pair, differingPixels(*was, *now));
}

QRect RotaryKnob::changedDialArea(const KnobPictureKey& before, const KnobPictureKey& after)
{
    const QRect whole = knobRect().toAlignedRect();
    // Comparing costs less than repainting the rest: a value that moves
    // changes the pixels around the end of its arc only.
    const std::optional<std::optional<QRect>> difference = dialDifference(before, after);
    if (!difference)
        return whole;
    const std::optional<QRect>& changed = *difference;
    if (!changed)
        return {};
    // A picture drawn at a fractional place, or a little scaled, moves its
    // pixels by less than one device pixel; two make up for it.
    const double dpr = after.devicePixelRatio;
    if (!(dpr > 0.0))
        return whole;
    const double margin = 2.0 * std::max(1.0, 1.0 / dpr);
    const QRectF knob = knobRect();
    const QRectF area(knob.x() + changed->x() / dpr - margin, knob.y() + changed->y() / dpr - margin,
                      changed->width() / dpr + 2.0 * margin, changed->height() / dpr + 2.0 * margin);
    // One rectangle with the centre value, which repaints with it: Qt draws
    // a scaled picture through a rectangular clip the same, pixel for pixel,
    // wherever the clip starts, but not through a clip of several.
    return (area.toAlignedRect() | m_editor->geometry()) & whole;
}

void RotaryKnob::paintAloneNext()
{
    if (s_paintsAlone)
        velto::paintAloneNext(this);
}

void RotaryKnob::paintEvent(QPaintEvent* event)
{
    m_dialDirty = {};
    const AlonePaint alone = takeAlonePaint(this);
    QPainter p(this);
    if (alone.behind) {
        paintSurfaceUnder(p, this, *alone.behind, event->region());
    } else if (alone.marked) {
        // Nothing below was painted for this repaint, and it can no longer
        // be drawn from here: once more, see-through.
        update();
        return;
    }
    const QRegion reached = event->region();
    const double dpr = faceRatio(p);
    m_paintedRatio = dpr;
    paintFace(p, width(), kCaptionLift, &reached, dpr);

    // The centre value as the editor would paint it on top, on this painter.
    const QRect editor = m_editor->geometry();
    if (m_editor->isHidden() || !m_editor->paintedByKnob() || !reached.intersects(editor))
        return;
    p.save();
    p.setClipRect(editor, Qt::IntersectClip);
    p.translate(editor.topLeft());
    m_editor->paintContent(p, reached.translated(-editor.topLeft()));
    p.restore();
}

void RotaryKnob::place()
{
    placeEditor();
}

void RotaryKnob::placeEditor()
{
    if (m_editor)
        m_editor->setAnchor(knobRect().center(), width());
}

void RotaryKnob::onEditorCommitted(double typed)
{
    m_model.setValue(typed);
    m_editorState->showValue();
    update();
    emit changed(m_model.value());
    rebuildDragBar();
    if (m_pinned && m_state == KnobState::idle)
        unpin();
}

void RotaryKnob::unpin()
{
    m_pinned = false;
    m_editor->setEditable(true);
    emit pinnedChanged(false);
    removeDragBar();
}

void RotaryKnob::showDragBar()
{
    removeDragBar();
    emit aboutToShowDragBar();
    m_overlay = KnobDragOverlay::show(this);
}

void RotaryKnob::removeDragBar()
{
    std::unique_ptr<KnobDragOverlay> overlay = std::move(m_overlay);
    if (!overlay)
        return;
    const KnobValueEditor* editor = overlay->editor();
    const bool hadFocus = editor && editor->field()->hasFocus();
    overlay.reset();
    // The bar's editor held the focus, and losing it ends the edit.
    if (hadFocus)
        m_editorState->commit();
}

void RotaryKnob::rebuildDragBar()
{
    if (m_overlay)
        m_overlay->rebuild();
}

void RotaryKnob::onPanStart(QPointF windowPos)
{
    m_state = KnobState::armed;
    m_startPosition = m_model.beginDrag();
    m_startX = windowPos.x();
    update();
}

void RotaryKnob::onPanUpdate(QPointF windowPos, Qt::KeyboardModifiers modifiers)
{
    if (m_state == KnobState::idle)
        return;
    // Only sideways travel turns the knob.
    const double dx = windowPos.x() - m_startX;
    if (m_state == KnobState::armed && std::abs(dx) > kDragStartPixels) {
        m_state = KnobState::dragging;
        showDragBar();
        emit gestureStarted();
    }
    if (m_state != KnobState::dragging)
        return;
    // The first 3 px count too, so the value jumps by them when the drag
    // begins and the knob stays under the pointer's full travel.
    const double n = std::clamp(m_startPosition + dx / kDragPixels, 0.0, 1.0);
    const bool bypass = modifiers.testFlag(Qt::ControlModifier);
    const KnobPictureKey before = dialKey();
    const QString textBefore = m_editorState->text();
    m_model.dragTo(n, bypass);
    if (m_editorState->isEditing())
        m_editorState->notify();
    else
        m_editorState->showValue();
    updateDial(before, textBefore);
    emit changed(m_model.value());
    rebuildDragBar();
}

void RotaryKnob::onPanEnd()
{
    const bool wasDragging = m_state == KnobState::dragging;
    if (!m_pinned)
        removeDragBar();
    m_state = KnobState::idle;
    m_model.endDrag();
    // Also while editing: the text shows what the drag left.
    m_editorState->showValue();
    update();
    if (wasDragging)
        emit gestureEnded();
}

void RotaryKnob::resetToDefault()
{
    if (!m_config.defaultValue)
        return;
    m_model.setValue(*m_config.defaultValue);
    m_editorState->showValue();
    update();
    emit changed(m_model.value());
    rebuildDragBar();
}

void RotaryKnob::onDoubleTap()
{
    if (m_pinned) {
        unpin();
        if (m_editor->field()->hasFocus())
            m_editor->field()->clearFocus();
        return;
    }
    m_pinned = true;
    emit pinnedChanged(true);
    showDragBar();
    if (m_overlay)
        m_overlay->editor()->startEditing(true);
    // After the focus moved to the bar: the knob's own field is hidden now.
    m_editor->setEditable(false);
}

void RotaryKnob::onTap(QPointF windowPos)
{
    if (m_pinned || !m_editor->isEditable() || m_editorState->isEditing() || !window())
        return;
    const QPointF at = m_editor->mapFrom(window(), windowPos);
    if (m_editor->boxRect().contains(at))
        m_editor->startEditing(false);
}

} // namespace velto

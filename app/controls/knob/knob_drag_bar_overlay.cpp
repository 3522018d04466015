/*
 * Floats a value bar, a copy of the knob, its editor and its address over the window that holds
 * the knob. show() checks the knob and works out the placement in window coordinates; the
 * constructor creates the pieces as children of that window, stacks them and calls rebuild(),
 * which reads the knob's state again each time it runs. The placement itself is not worked out
 * again, so the pieces stay where they were first put. Destroying the overlay unhooks the pieces
 * from the knob and leaves their deletion to the event loop.
 */
#include "app/controls/knob/knob_drag_bar_overlay.h"

#include "app/controls/text/mono_font.h"
#include "app/controls/knob/knob_drag_bar.h"
#include "app/controls/knob/knob_face.h"
#include "app/controls/knob/knob_value_editor.h"
#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/dialogs/app_alert_bar.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

constexpr double kBackgroundPad = 16.0;
constexpr double kBackgroundRadius = 20.0;
// Added to the knob's radius, so a knob of diameter 60 gets a circle of radius 54.
constexpr double kCircleGrowth = 24.0;
// How far along the bar's edge the curve coming from the circle runs before the straight edge
// begins.
constexpr double kNeck = 24.0;
constexpr QRgb kBackgroundFill = 0xFF5A5A5E;
constexpr double kIconSize = 10.0;
constexpr double kIconGap = 4.0;

// A clamp whose upper bound never falls below its lower one.
double clampInto(double v, double lo, double hi)
{
    // std::clamp is undefined when its bounds are reversed, which happens here when the window is
    // smaller than the bar and its margins. The lower bound then wins and the bar keeps its left
    // or top margin.
    return std::clamp(v, lo, std::max(lo, hi));
}

QColor addressColour()
{
    return QColor(255, 255, 255, int(std::lround(0.54 * 255.0)));
}

QFont addressFont()
{
    QFont font = monoFont(11);
    font.setWeight(QFont::Normal);
    return font;
}

// Two overlapping sheets: the usual "copy" glyph.
void paintCopyIcon(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = box.width();
    const double sheet = s * 0.72;
    const double stroke = std::max(1.0, s * 0.1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, stroke));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so each sheet is inset by half of it to keep the ink inside
    // the box. For a 10 pixel icon the sheet is 7.2, the stroke 1 and the drawn square 6.2.
    const double in = stroke / 2.0;
    p.drawRoundedRect(QRectF(box.left() + in, box.top() + in, sheet - stroke, sheet - stroke), 1.0, 1.0);
    // The front sheet is filled so that it hides the corner of the one behind it.
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(box.right() - sheet + in, box.bottom() - sheet + in, sheet - stroke, sheet - stroke), 1.0,
                      1.0);
    p.restore();
}

// Covers the whole window but lets the mouse through, so the controls underneath still get their
// events. The placement is copied once; a resize changes the widget's size and not the shape it
// paints.
class BackgroundWidget : public QWidget {
public:
    BackgroundWidget(const DragBarPlacement& placement, QWidget* parent)
        : QWidget(parent)
    {
        m_painter.placement = placement;
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_painter.paint(p);
    }

private:
    KnobDragBackgroundPainter m_painter;
};

// The knob as it is painted now, caption not lifted; the pointer passes
// through to the knob underneath, so the knob's own gestures go on working.
class KnobCopyWidget : public QWidget {
public:
    KnobCopyWidget(KnobFace* knob, QWidget* parent)
        : QWidget(parent)
        , m_knob(knob)
        , m_knobWidget(knob->faceWidget())
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The overlay is going; the knob may go before this widget does.
    void detach() { m_knob = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Both are checked: the first is cleared by detach(), the second clears itself when the
        // knob's widget is destroyed.
        if (!m_knob || !m_knobWidget)
            return;
        QPainter p(this);
        m_knob->paintFace(p, width(), 0.0);
    }

private:
    // A plain pointer that does not notice the knob's end, which is why the overlay has to call
    // detach() before it goes.
    KnobFace* m_knob;
    QPointer<QWidget> m_knobWidget;
};

// Takes the mouse itself, unlike the background and the knob's copy: a press copies the address
// and shows a notice. The knob is held weakly because this row can outlive it until the event loop
// deletes it.
class AddressRow : public QWidget {
public:
    AddressRow(QWidget* knob, QWidget* parent)
        : QWidget(parent)
        , m_knob(knob)
    {
        setCursor(Qt::PointingHandCursor);
    }

    void setAddress(const QString& address)
    {
        m_address = address;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = addressFont();
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(m_address);
        // Icon, gap and text are centred as one unit: a text 100 wide makes a row of 114, and the
        // icon starts 57 left of the middle.
        const double rowWidth = kIconSize + kIconGap + textWidth;
        const double left = (width() - rowWidth) / 2.0;
        const QColor colour = addressColour();
        paintCopyIcon(p, QRectF(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize), colour);
        p.setFont(font);
        p.setPen(colour);
        // Plain text: the address is drawn as it is, never interpreted.
        p.drawText(QRectF(left + kIconSize + kIconGap, 0, textWidth + 1.0, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_address);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_address.isEmpty()) {
            // With nothing to copy the press is passed on to the parent widget.
            event->ignore();
            return;
        }
        event->accept();
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_address);
        // The notice is shown for the knob while it exists, otherwise for the widget that holds
        // this row.
        showAppAlert(m_knob ? m_knob.data() : parentWidget(), QStringLiteral("Copied to clipboard"));
    }

private:
    QPointer<QWidget> m_knob;
    QString m_address;
};

} // namespace

// Puts the bar under the knob, or above it when it would run past the window's bottom, and then
// pulls it inside the margins. All coordinates are those of the window.
DragBarPlacement placeDragBar(const QRectF& knobBox, double diameter, QSizeF window)
{
    using P = DragBarPlacement;
    DragBarPlacement p;
    p.knobBox = knobBox;
    p.centreX = knobBox.left() + knobBox.width() / 2.0;
    // The face is taken to sit at the top of the box, so a box taller than the diameter does not
    // move the centre down.
    p.centreY = knobBox.top() + diameter / 2.0;
    p.knobRadius = diameter / 2.0;
    p.barLeft = clampInto(p.centreX - P::kBarWidth / 2.0, P::kMargin, window.width() - P::kBarWidth - P::kMargin);
    p.barTop = knobBox.bottom() + P::kGap;
    p.below = true;
    // The margin is not counted here. A bar that fits below but comes too near the bottom edge
    // stays below, and the last clamp moves it up, narrowing the gap to the knob.
    if (p.barTop + P::kBarHeight > window.height()) {
        p.barTop = knobBox.top() - P::kBarHeight - P::kGap;
        p.below = false;
    }
    // This can move the bar but leaves `below` as it was chosen, and outline() relies on that flag
    // to pick the edge it joins.
    p.barTop = clampInto(p.barTop, P::kMargin, window.height() - P::kBarHeight - P::kMargin);
    return p;
}

// One closed contour made of a circle round the knob and a rounded rectangle round the bar, joined
// by a curved neck on each side. Being a single path, it can be filled, stroked and shadowed
// without a seam between the two.
QPainterPath KnobDragBackgroundPainter::outline() const
{
    const DragBarPlacement& pl = placement;
    const double left = pl.barLeft - kBackgroundPad;
    const double right = pl.barLeft + DragBarPlacement::kBarWidth + kBackgroundPad;
    const double top = pl.barTop - kBackgroundPad;
    const double bottom = pl.barTop + DragBarPlacement::kBarHeight + kBackgroundPad;
    const double r = kBackgroundRadius;
    const double cx = pl.centreX;
    const double cy = pl.centreY;
    const double rho = pl.knobRadius + kCircleGrowth;
    const QRectF circle(cx - rho, cy - rho, 2.0 * rho, 2.0 * rho);
    const QRectF cornerTL(left, top, 2 * r, 2 * r);
    const QRectF cornerTR(right - 2 * r, top, 2 * r, 2 * r);
    const QRectF cornerBR(right - 2 * r, bottom - 2 * r, 2 * r, 2 * r);
    const QRectF cornerBL(left, bottom - 2 * r, 2 * r, 2 * r);

    // Qt's arc angles run counter-clockwise on screen, so a clockwise
    // quarter turn is a sweep of -90.
    QPainterPath path;
    if (pl.below) {
        // Runs clockwise from the top of the circle to its rightmost point, down the right neck to
        // the rectangle's top edge, round its four corners, and back up the left neck to close the
        // circle's upper half.
        path.moveTo(cx, cy - rho);
        path.arcTo(circle, 90, -90);
        path.quadTo(cx + rho, top, cx + rho + kNeck, top);
        path.lineTo(right - r, top);
        path.arcTo(cornerTR, 90, -90);
        path.lineTo(right, bottom - r);
        path.arcTo(cornerBR, 0, -90);
        path.lineTo(left + r, bottom);
        path.arcTo(cornerBL, 270, -90);
        path.lineTo(left, top + r);
        path.arcTo(cornerTL, 180, -90);
        path.lineTo(cx - rho - kNeck, top);
        path.quadTo(cx - rho, top, cx - rho, cy);
        path.arcTo(circle, 180, -90);
    } else {
        // The mirror image for a bar above the knob: it starts at the bottom of the circle, joins
        // the rectangle's bottom edge and runs counter-clockwise, so the sweeps are +90.
        path.moveTo(cx, cy + rho);
        path.arcTo(circle, 270, 90);
        path.quadTo(cx + rho, bottom, cx + rho + kNeck, bottom);
        path.lineTo(right - r, bottom);
        path.arcTo(cornerBR, 270, 90);
        path.lineTo(right, top + r);
        path.arcTo(cornerTR, 0, 90);
        path.lineTo(left + r, top);
        path.arcTo(cornerTL, 90, 90);
        path.lineTo(left, bottom - r);
        path.arcTo(cornerBL, 180, 90);
        path.lineTo(cx - rho - kNeck, bottom);
        path.quadTo(cx - rho, bottom, cx - rho, cy);
        path.arcTo(circle, 180, 90);
    }
    path.closeSubpath();
    return path;
}

void KnobDragBackgroundPainter::paint(QPainter& p) const
{
    const QPainterPath path = outline();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow goes first, 6 pixels lower, so that the opaque fill covers all of it but what
    // sticks out past the outline.
    ShadowRenderer::drawBlurredPath(p, path.translated(0, 6), QPen(Qt::NoPen), QColor(0, 0, 0, 102), 12.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kBackgroundFill));
    p.drawPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 128), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

std::unique_ptr<KnobDragOverlay> KnobDragOverlay::show(KnobFace* knob)
{
    QWidget* widget = knob ? knob->faceWidget() : nullptr;
    // A hidden or empty knob has no place to float over, so the caller gets null and must be ready
    // for it.
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return nullptr;
    QWidget* window = widget->window();
    // A knob that is its own window has no overlay to float in.
    if (!window || window == widget)
        return nullptr;
    // The pieces become children of the window, so the knob's corner is mapped into the window's
    // coordinates before anything is placed.
    const QRectF box(widget->mapTo(window, QPointF(0, 0)), QSizeF(widget->size()));
    const DragBarPlacement placement = placeDragBar(box, knob->faceDiameter(), QSizeF(window->size()));
    return std::unique_ptr<KnobDragOverlay>(new KnobDragOverlay(knob, window, placement));
}

KnobDragOverlay::KnobDragOverlay(KnobFace* knob, QWidget* window, const DragBarPlacement& placement)
    : QObject(nullptr)
    , m_knob(knob)
    , m_knobWidget(knob->faceWidget())
    , m_window(window)
    , m_placement(placement)
{
    m_background = new BackgroundWidget(placement, window);
    m_background->setGeometry(window->rect());
    m_copy = new KnobCopyWidget(knob, window);
    m_copy->setGeometry(placement.knobBox.toAlignedRect());
    // The editor is given the address of the knob's own state, not a copy, so it must be detached
    // before the knob can go.
    m_editor = new KnobValueEditor(&knob->editorState(), KnobValueEditor::Placement::dragBarCopy, window);
    m_bar = new KnobDragBar(window);
    m_bar->move(int(std::lround(placement.barLeft)), int(std::lround(placement.barTop)));
    // Each piece is raised over the ones before it, so this list is the stacking order: the
    // background lowest, then the knob's copy, the editor and the bar.
    for (QWidget* piece : {m_background.data(), m_copy.data(), static_cast<QWidget*>(m_editor.data()),
                           static_cast<QWidget*>(m_bar.data())}) {
        piece->show();
        piece->raise();
    }
    window->installEventFilter(this);
    rebuild();
}

KnobDragOverlay::~KnobDragOverlay()
{
    if (m_window)
        m_window->removeEventFilter(this);
    // deleteLater() keeps the copy alive for a while, and a paint in that time must not reach for
    // the knob.
    if (m_copy)
        static_cast<KnobCopyWidget*>(m_copy.data())->detach();
    // The owner decides what a lost focus means here; the editor only lets go.
    if (m_editor) {
        m_editor->detach();
        if (m_editor->field()->hasFocus())
            m_editor->field()->clearFocus();
    }
    // Later, not now: this may run inside a handler of one of the pieces.
    for (QWidget* piece : {m_background.data(), m_copy.data(), static_cast<QWidget*>(m_editor.data()),
                           static_cast<QWidget*>(m_bar.data()), m_addressRow.data()}) {
        if (piece) {
            // Hidden at once, because the deletion waits for the event loop and the piece would
            // otherwise stay on screen until then.
            piece->hide();
            piece->deleteLater();
        }
    }
}

KnobValueEditor* KnobDragOverlay::editor() const
{
    return m_editor;
}

KnobDragBar* KnobDragOverlay::bar() const
{
    return m_bar;
}

QString KnobDragOverlay::address() const
{
    // Without a knob the address is empty, which syncAddressRow() treats as a reason to hide the
    // row.
    const KnobFace* knob = face();
    return knob ? knob->shownAddress() : QString();
}

// Brings every piece up to date with the knob and does nothing once the knob is gone. It can be
// called repeatedly, since it changes existing pieces and creates at most the address row.
void KnobDragOverlay::rebuild()
{
    KnobFace* knob = face();
    if (!knob)
        return;
    if (m_bar)
        m_bar->setState(knob->model(), knob->isBipolar(), knob->noiseImage());
    if (m_copy)
        m_copy->update();
    if (m_editor) {
        // knobRect() is relative to the knob's widget, so the stored corner of the box is added to
        // get window coordinates.
        const QPointF centre = m_placement.knobBox.topLeft() + knob->knobRect().center();
        m_editor->setAnchor(centre, m_knobWidget->width());
        m_editor->sync();
    }
    syncAddressRow();
}

void KnobDragOverlay::syncAddressRow()
{
    const QString text = address();
    if (text.isEmpty()) {
        if (m_addressRow)
            m_addressRow->hide();
        return;
    }
    // The row is created at the first address that is not empty, then kept and only hidden or
    // shown. A knob that never has an address never gets one.
    if (!m_addressRow && m_window) {
        m_addressRow = new AddressRow(m_knobWidget, m_window);
        m_addressRow->setGeometry(m_placement.addressRect().toAlignedRect());
    }
    if (!m_addressRow)
        return;
    static_cast<AddressRow*>(m_addressRow.data())->setAddress(text);
    // A child added to a window already on screen stays hidden until it is shown, and raising it
    // puts it over the pieces stacked earlier.
    m_addressRow->show();
    m_addressRow->raise();
}

bool KnobDragOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The background covers the whole window; the rest keeps its place.
    if (watched == m_window && event->type() == QEvent::Resize && m_background)
        m_background->setGeometry(m_window->rect());
    // Returning false lets the window handle its own events, including the resize just seen.
    return false;
}

} // namespace velto

/*
 * Shows a send's shape and turns pointer gestures on it into device messages. Gestures arrive
 * through the drag surface, are converted to frame coordinates and are handled according to the
 * mode; they change m_state first, then repaint and send through the binding. Device values come
 * the other way: the binding calls deviceChanged(), which updates the header at once and leaves
 * the picture to the frame tick. m_state.activeHandle names what is being dragged and links the
 * start, update and end of a gesture. The binding must be attached to the widget tree before the
 * shared selection can be followed.
 */
#include "app/send/shape/shape_canvas.h"

#include "app/controls/common/drag_area.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/placing_widget.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/text/optical_text.h"
#include "app/formats/whole_int32.h"
#include "app/link/device_addresses.h"
#include "app/link/network_clock.h"
#include "app/link/osc_path_segment.h"
#include "app/link/shared_objects.h"
#include "app/send/shape/canvas_tool_chip.h"
#include "app/send/colorfield/color_field_inspector.h"
#include "app/send/colorfield/color_field_state.h"
#include "app/send/shape/shape_canvas_binding.h"
#include "app/send/colorfield/shape_color_field.h"
#include "app/send/shape/shape_gestures.h"
#include "app/send/shape/shape_moving_target.h"
#include "app/send/shape/shape_painter.h"
#include "app/send/shape/shape_selection.h"
#include "app/send/shape/warp_tool_button.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velto {

// The drawing surface: the drag area that also reports the hovering pointer.
class ShapeCanvasSurface : public DragArea {
public:
    ShapeCanvasSurface(ShapeCanvas* canvas, DragGesture::Callbacks callbacks, QWidget* child)
        : DragArea(std::move(callbacks), child), m_canvas(canvas)
    {
        // Without tracking, Qt reports moves only while a button is held, and hover() would not be
        // called.
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A move with no button is hovering and must not reach the drag handling; moves with a
        // button held go on to DragArea.
        if (event->buttons() == Qt::NoButton) {
            m_canvas->hover(event->position());
            event->accept();
            return;
        }
        DragArea::mouseMoveEvent(event);
    }

private:
    ShapeCanvas* m_canvas;
};

namespace {

constexpr QRgb kSurfaceColour = 0xFF0C0C0E;
constexpr QRgb kHintColour = 0xFF6A6A72;

// Paints the canvas; the pointer goes to the surface around it.
class Picture : public QWidget {
public:
    explicit Picture(std::function<void(QPainter&, QSizeF)> paint) : m_paint(std::move(paint))
    {
        // Pointer events pass through to the surrounding surface, which owns the drag and hover
        // handling.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Tells Qt not to clear the background first, so the paint callback has to cover the whole
        // area being repainted.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_paint(p, QSizeF(size()));
    }

private:
    std::function<void(QPainter&, QSizeF)> m_paint;
};

// The title in the middle and the tools at the right end.
class Header : public PlacingWidget {
public:
    Header(QWidget* title, QWidget* tools) : m_title(title), m_tools(tools)
    {
        title->setParent(this);
        tools->setParent(this);
    }
    // For changes inside the header, such as tools shown or hidden, that do not resize the header
    // itself.
    void relayout() { place(); }

protected:
    void place() override
    {
        // Right-aligned and centred in height: tools of 100 by 20 in a header of 400 by 24 go to x
        // 300, y 2. The title spans the full width, so it is centred on the header and not on the
        // space beside the tools.
        const QSize tools = m_tools->sizeHint();
        m_tools->setGeometry(width() - tools.width(), (height() - tools.height()) / 2, tools.width(),
                             tools.height());
        const int th = m_title->heightForWidth(width());
        m_title->setGeometry(0, (height() - th) / 2, width(), th);
    }

private:
    QWidget* m_title;
    QWidget* m_tools;
};

} // namespace

ShapeCanvas::ShapeCanvas(int send, ShapeCanvasMode mode, QWidget* parent)
    : QWidget(parent), m_clock(SharedObjects::clockOf(parent))
{
    // Send and mode are set before the binding is made from the state and before full() is asked
    // further down.
    m_state.send = send;
    m_state.mode = mode;
    m_binding = std::make_unique<ShapeCanvasBinding>(this, m_state, [this] { deviceChanged(); });
    // Polished or shown before its page had its place, it binds again where
    // it ends up.
    connect(new AncestryFollower(this), &AncestryFollower::moved, this, [this] {
        // Before the first binding there is nothing to move; the Polish or Show event will attach
        // the canvas.
        if (!m_binding->isBound())
            return;
        m_binding->follow();
        attach();
    });

    m_title = new OpticalCenterText;
    m_tools = new QWidget;
    auto* row = new QHBoxLayout(m_tools);
    row->setContentsMargins(0, 0, 0, 0);
    m_moveButton = new CanvasToolChip(CanvasToolChip::Glyph::move, QStringLiteral("Move"));
    m_moveButton->onTap = [this] {
        m_state.tool = QStringLiteral("move");
        rebuild();
    };
    row->addWidget(m_moveButton);
    // When the state is not full, there is no warp button, which is why applyHeader() tests the
    // pointer.
    if (m_state.full()) {
        m_warpButton = new WarpToolButton([this](int n) { selectWarp(n); });
        row->addWidget(m_warpButton);
    }
    // For other sends the field, its header and its inspector are not created, so each use tests
    // for null. Painting and dragging go through m_colorField, which setColorField() can point
    // elsewhere; the header and the inspector stay with m_field.
    if (send == 1) {
        m_field = new ColorFieldState(this);
        m_colorField = m_field;
        m_fieldHeader = new ColorFieldHeader(m_field);
        row->addWidget(m_fieldHeader);
        m_fieldInspector = new ColorFieldInspector(m_field);
    }
    m_hint = new OpticalCenterText;
    row->addWidget(m_hint);
    m_header = new Header(m_title, m_tools);

    // The callbacks receive positions local to the surface; toFrame() converts them before any hit
    // test or drag sees them.
    DragGesture::Callbacks callbacks;
    callbacks.onDragStart = [this](const QPointF& local, const QPointF&) { panStart(toFrame(local)); };
    callbacks.onDragUpdate = [this](const QPointF& local, const QPointF&) { panUpdate(toFrame(local)); };
    callbacks.onDragEnd = [this] { dragEnd(); };
    callbacks.onTap = [this](const QPointF& local, const QPointF&) { tapSelect(toFrame(local)); };
    m_picture = new Picture([this](QPainter& p, QSizeF size) {
        const ShapeSelection* s = m_binding->selection();
        const SelectionView selection = s ? SelectionView{s->sel(), s->index()} : SelectionView{};
        const QString hover = hoverHandle();
        ShapePainter(m_state, hover, selection, m_colorField ? &m_colorField->picture() : nullptr)
            .paint(p, size, handleMargin(size.width()));
        // Keeps a record of what was just drawn. repaintDeviceValues() compares against it to
        // decide whether a partial repaint is enough, so it has to be stored after each paint.
        m_shown = Shown{m_state, hover, {int(selection.sel), selection.index}, m_picture->size()};
        painted();
    });
    m_surface = new ShapeCanvasSurface(this, std::move(callbacks), m_picture);
    m_inset = new NeumorphicInset(m_surface, QColor::fromRgba(kSurfaceColour), 6, 3);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_header);
    column->addWidget(m_inset, 1);
    if (m_field) {
        // The inspector keeps itself hidden without a selection; the row
        // hides it in the other modes.
        m_fieldRow = new QWidget;
        auto* holder = new QVBoxLayout(m_fieldRow);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(m_fieldInspector);
        column->addWidget(m_fieldRow);
        // A change in the field can alter both the picture and whether the inspector row is shown,
        // so header and picture are both refreshed.
        connect(m_field, &ColorFieldState::changed, this, [this] { rebuild(); });
    }
    // Sets styles and sizes on the widgets made above, so it must come after all of them.
    applyTokens();
    refreshHeader();
}

// The pending frame is cancelled first, so that no tick reaches a canvas that is being taken
// apart.
ShapeCanvas::~ShapeCanvas()
{
    m_frame.cancel();
    // Stops the 90 ms check with the canvas, before anything it reads goes.
    m_colorField = nullptr;
    delete m_field;
}

void ShapeCanvas::setMode(ShapeCanvasMode mode)
{
    // The card calls this at each tab switch; an unchanged mode costs no repaint.
    if (mode == m_state.mode)
        return;
    m_state.mode = mode;
    rebuild();
}

// A null clock falls back to the one found from this widget's place in the tree. The same clock
// goes to the binding and the field, and it also times the text throttle in textUpdate().
void ShapeCanvas::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = clock ? clock : SharedObjects::clockOf(this);
    m_binding->setClock(m_clock);
    if (m_field)
        m_field->setClock(m_clock);
}

// Null is accepted: the painter then gets no field picture and field drags are ignored.
void ShapeCanvas::setColorField(ShapeColorField* field)
{
    m_colorField = field;
    rebuild();
}

QWidget* ShapeCanvas::surface() const
{
    return m_surface;
}

// Runs repeatedly, on polish, show and moves in the tree. `first` has to be read before the
// binding attaches, because attaching changes the answer.
void ShapeCanvas::attach()
{
    const bool first = !m_binding->isBound();
    m_binding->attach();
    // Send 1's field fills its tables and starts its check once bound.
    if (m_field && m_binding->isBound())
        m_field->bind();
    followSelection();
    // The header shows what the cached values say (the mesh size).
    if (first)
        rebuild();
}

bool ShapeCanvas::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::ParentChange:
        // A parent change before the first binding is ignored, so putting the canvas into a layout
        // while the page is being built does not bind it early.
        if (event->type() != QEvent::ParentChange || m_binding->isBound())
            attach();
        break;
    default:
        if (event->type() == GridProvider::changeEventType())
            applyTokens();
        break;
    }
    return QWidget::event(event);
}

void ShapeCanvas::followSelection()
{
    ShapeSelection* selection = m_binding->selection();
    // Returning early for the same selection avoids a second connection, which would run rebuild()
    // twice per change.
    if (selection == m_followed)
        return;
    // The old selection may live on elsewhere; its changes must no longer repaint this canvas.
    disconnect(m_selectionLink);
    m_followed = selection;
    if (selection)
        m_selectionLink = connect(selection, &ShapeSelection::changed, this, [this] { rebuild(); });
}

void ShapeCanvas::applyTokens()
{
    // Sizes follow the grid unit: at a unit of 10 the left margin is 10, the header 24 high and
    // the gap between tools 5.
    const GridTokens tokens = GridProvider::of(this);
    const double u = tokens.u();
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setContentsMargins(int(std::round(u)), 0, 0, 0);
    column->setSpacing(int(std::round(u)));
    m_header->setFixedHeight(int(std::round(2.4 * u)));
    m_title->setStyle(tokens.textPanelTitle());
    m_hint->setStyle(tokens.textCaption().withColor(QColor::fromRgba(kHintColour)));
    static_cast<NeumorphicInset*>(m_inset)->setInnerSpace(QMarginsF(u / 2, u / 2, u / 2, u / 2));
    static_cast<QHBoxLayout*>(m_tools->layout())->setSpacing(int(std::round(0.5 * u)));
    if (m_fieldHeader)
        m_fieldHeader->setClearGap(int(std::round(u)));
    // Calls applyHeader() directly, because refreshHeader() would see the same texts and states
    // and skip the layout that the new sizes need.
    applyHeader();
}

QString ShapeCanvas::title() const
{
    switch (m_state.mode) {
    case ShapeCanvasMode::text:
        return QStringLiteral("TEXT");
    case ShapeCanvasMode::sprites:
        return QStringLiteral("SPRITES");
    case ShapeCanvasMode::colorField:
        return QStringLiteral("COLOR FIELD");
    case ShapeCanvasMode::transform:
        break;
    }
    return QStringLiteral("TRANSFORM");
}

QString ShapeCanvas::overlayHint() const
{
    if (m_state.mode == ShapeCanvasMode::text)
        return QStringLiteral("drag to position");
    if (m_state.mode == ShapeCanvasMode::sprites)
        return m_state.spriteBoxes.isEmpty() ? QStringLiteral("no sprites shown") : QStringLiteral("drag to position");
    return {};
}

QString ShapeCanvas::hoverHandle() const
{
    if (m_state.mode != ShapeCanvasMode::transform)
        return {};
    // During a drag the held handle wins over the one under the pointer, so the highlight does not
    // jump when the pointer crosses another handle.
    if (!m_state.activeHandle.isEmpty())
        return m_state.activeHandle;
    if (m_state.hoverPos)
        return hitHandle(m_state, *m_state.hoverPos);
    return {};
}

// The view has to hold every changing value that applyHeader() reads. One left out would not
// refresh the header when it changes alone.
void ShapeCanvas::refreshHeader()
{
    // A device value the header does not show leaves it as it is: setting
    // the same texts and states again would still lay it out and paint it.
    HeaderView view{m_state.mode, m_state.tool, m_state.meshSize,
                    m_fieldRow && m_field->model().selected().has_value(), overlayHint()};
    if (m_shownHeader == view)
        return;
    m_shownHeader = std::move(view);
    applyHeader();
}

void ShapeCanvas::applyHeader()
{
    const bool transform = m_state.mode == ShapeCanvasMode::transform;
    const bool overlays = m_state.mode == ShapeCanvasMode::text || m_state.mode == ShapeCanvasMode::sprites;
    m_title->setText(title());
    m_moveButton->setVisible(transform);
    m_moveButton->setSelected(m_state.tool == QLatin1String("move"));
    if (m_warpButton) {
        m_warpButton->setVisible(transform);
        m_warpButton->setState(m_state.tool == QLatin1String("warp"), m_state.meshSize);
    }
    const bool field = m_state.mode == ShapeCanvasMode::colorField;
    if (m_fieldHeader)
        m_fieldHeader->setVisible(field);
    if (m_fieldRow)
        m_fieldRow->setVisible(field && m_field->model().selected().has_value());
    m_hint->setVisible(overlays);
    m_hint->setText(overlayHint());
    // Showing or hiding tools changes the size they need, so they are measured again before
    // relayout() places them.
    m_tools->adjustSize();
    static_cast<Header*>(m_header)->relayout();
}

// Used for local changes: the whole picture is marked for repaint at once, without waiting for the
// frame tick that device values go through.
void ShapeCanvas::rebuild()
{
    refreshHeader();
    m_picture->update();
}

void ShapeCanvas::deviceChanged()
{
    // The header at once: its tools act on what it shows.
    refreshHeader();
    // Device values are drawn on the frame tick, on what the state holds by
    // then, however many came in the frame. A hidden canvas paints nothing.
    // Once the frame is asked for, the next values of the frame need not
    // look the tick up again.
    if (m_frame.isPending())
        return;
    if (!isVisible()) {
        m_picture->update();
        return;
    }
    m_frame.request(SharedObjects::clockOf(this));
}

void ShapeCanvas::repaintDeviceValues()
{
    const ShapeSelection* s = m_binding->selection();
    // The pair for a missing selection has to equal what the paint callback records from an empty
    // SelectionView; otherwise the comparison below would fail each time and force a full repaint.
    const std::pair<int, int> selection = s ? std::pair(int(s->sel()), s->index()) : std::pair(int(ShapeSel::none), 1);
    if (m_shown && m_shown->hover == hoverHandle() && m_shown->selection == selection
        && m_shown->size == m_picture->size()) {
        // A partial repaint is tried only when hover, selection and size match the last paint,
        // leaving the state as the one difference. When cropRepaintArea() gives no region, the
        // whole picture is repainted.
        if (const std::optional<QRegion> area = cropRepaintArea(m_shown->state, m_state)) {
            m_picture->update(*area);
            return;
        }
    }
    m_picture->update();
}

void ShapeCanvas::painted()
{
    m_binding->afterFrame();
}

void ShapeCanvas::hover(QPointF local)
{
    // The header does not depend on the hover position, so only the picture is updated.
    m_state.hoverPos = toFrame(local);
    m_picture->update();
}

void ShapeCanvas::panStart(QPointF p)
{
    switch (m_state.mode) {
    case ShapeCanvasMode::text:
        textStart(p);
        return;
    case ShapeCanvasMode::sprites:
        spriteStart(p);
        return;
    case ShapeCanvasMode::colorField:
        // The handle is set only when the field accepts the drag. Left empty, it makes panUpdate()
        // and dragEnd() skip the field for the rest of the gesture.
        m_state.activeHandle = m_colorField && m_colorField->dragStart(p, m_state.frameSize) ? QStringLiteral("uc")
                                                                                           : QString();
        rebuild();
        return;
    case ShapeCanvasMode::transform:
        break;
    }
    // Handles come before the body: a press on a handle drags it with either tool, while a press
    // elsewhere drags the shape only with the move tool. With the warp tool it does nothing.
    const QString h = hitHandle(m_state, p);
    if (!h.isEmpty()) {
        m_state.activeHandle = h;
    } else if (m_state.tool == QLatin1String("move")) {
        m_state.activeHandle = QStringLiteral("body");
        // Pointer and position at the start stay fixed for the whole drag; panUpdate() passes them
        // to applyDrag() as the anchor.
        m_state.dragStartPointer = p;
        m_state.dragStartX = m_state.shape.posX;
        m_state.dragStartY = m_state.shape.posY;
    } else {
        m_state.activeHandle.clear();
    }
    rebuild();
}

void ShapeCanvas::panUpdate(QPointF p)
{
    switch (m_state.mode) {
    case ShapeCanvasMode::text:
        textUpdate(p);
        return;
    case ShapeCanvasMode::sprites:
        spriteUpdate(p);
        return;
    case ShapeCanvasMode::colorField:
        if (m_colorField && m_state.activeHandle == QLatin1String("uc")) {
            m_colorField->dragUpdate(p, m_state.frameSize);
            rebuild();
        }
        return;
    case ShapeCanvasMode::transform:
        break;
    }
    if (m_state.activeHandle.isEmpty())
        return;
    const DragAnchor anchor{m_state.dragStartPointer, m_state.dragStartX, m_state.dragStartY};
    const DragStep step = applyDrag(m_state.activeHandle, p, m_state.frameSize, anchor,
                                    {m_state.shape, m_state.meshPoints, m_state.meshSize});
    // Once a step ends the drag, the empty handle makes further moves of the same gesture return
    // early, until the next panStart().
    if (step.ended)
        m_state.activeHandle.clear();
    rebuild();
    for (const ShapeSend& s : step.sends)
        m_binding->send(s.key, s.args);
}

void ShapeCanvas::dragEnd()
{
    // The last move may have fallen inside the throttle interval and not been sent, so the final
    // position goes out here regardless. This must happen before the handle is cleared, as the
    // handle says which text was dragged.
    if (const std::optional<int> i = handleNumber(m_state.activeHandle, QStringLiteral("t")); i && *i < kTextRegions)
        sendTextPos(*i, m_state.textPosX[*i], m_state.textPosY[*i]);
    if (m_state.activeHandle == QLatin1String("uc") && m_colorField)
        m_colorField->dragEnd();
    m_state.activeHandle.clear();
    rebuild();
}

// Does not look at the mode, so a tap can select an overlay while another tab is open, and the
// card then switches tabs. A sprite is preferred where it overlaps a text.
void ShapeCanvas::tapSelect(QPointF p)
{
    ShapeSelection* selection = m_binding->selection();
    if (!selection)
        return;
    if (const std::optional<int> region = spriteAt(m_state, p)) {
        selection->select(ShapeSel::sprite, *region);
        return;
    }
    // Texts are indexed from 0 on the canvas but from 1 in the selection; sprite regions are
    // passed on unchanged.
    if (const std::optional<int> i = textAt(m_state, p))
        selection->select(ShapeSel::text, *i + 1);
}

void ShapeCanvas::textStart(QPointF p)
{
    const std::optional<int> i = textAt(m_state, p);
    // A press beside the texts leaves no active handle, so the moves that follow are ignored.
    if (!i) {
        m_state.activeHandle.clear();
        rebuild();
        return;
    }
    m_state.activeHandle = QStringLiteral("t%1").arg(*i);
    m_state.dragStartPointer = p;
    m_state.dragStartX = m_state.textPosX[*i];
    m_state.dragStartY = m_state.textPosY[*i];
    rebuild();
    // Selected last, when the drag state is complete, because listeners to the selection may
    // repaint this canvas or switch the tab.
    if (ShapeSelection* selection = m_binding->selection())
        selection->select(ShapeSel::text, *i + 1);
}

void ShapeCanvas::textUpdate(QPointF p)
{
    const std::optional<int> i = handleNumber(m_state.activeHandle, QStringLiteral("t"));
    // The handle's number indexes the position arrays, so it is checked against their length
    // first.
    if (!i || *i >= kTextRegions)
        return;
    const QPointF at = textDragPosition(m_state, p);
    m_state.textPosX[*i] = at.x();
    m_state.textPosY[*i] = at.y();
    rebuild();
    const auto now = m_clock->now();
    using std::chrono::milliseconds;
    // The picture follows each move, but sending is limited: a move less than kTextThrottleMs
    // after the last send is drawn and not sent. The first move ever is sent at once, as no
    // earlier time is stored.
    if (!m_lastTextSend || std::chrono::duration_cast<milliseconds>(now - *m_lastTextSend).count() >= kTextThrottleMs) {
        m_lastTextSend = now;
        sendTextPos(*i, at.x(), at.y());
    }
}

// `i` counts from 0 and the address from 1: index 0 sends to "text/region/1/pos/x" and then to the
// matching y, as two separate messages.
void ShapeCanvas::sendTextPos(int i, double x, double y)
{
    // Positions are clamped to twice the raster, so they always fit.
    const QString region = QStringLiteral("text/region/%1/pos/").arg(i + 1);
    m_binding->send(region + QLatin1Char('x'), {roundedInt32(x).value_or(0)});
    m_binding->send(region + QLatin1Char('y'), {roundedInt32(y).value_or(0)});
}

void ShapeCanvas::spriteStart(QPointF p)
{
    const std::optional<int> region = spriteAt(m_state, p);
    if (!region) {
        m_state.activeHandle.clear();
        rebuild();
        return;
    }
    const SpriteBox* box = m_state.spriteBoxes.find(*region);
    // The region number is used as it is, so "sp4" means region 4, without the offset that text
    // handles need.
    m_state.activeHandle = QStringLiteral("sp%1").arg(*region);
    m_state.dragStartPointer = p;
    m_state.dragStartX = box->x;
    m_state.dragStartY = box->y;
    rebuild();
    if (ShapeSelection* selection = m_binding->selection())
        selection->select(ShapeSel::sprite, *region);
}

void ShapeCanvas::spriteUpdate(QPointF p)
{
    const std::optional<int> region = handleNumber(m_state.activeHandle, QStringLiteral("sp"));
    if (!region)
        return;
    SpriteBox* box = m_state.spriteBoxes.find(*region);
    // The box may have been hidden meanwhile.
    if (!box)
        return;
    const QPointF at = spriteDragPosition(m_state, p);
    box->x = at.x();
    box->y = at.y();
    rebuild();
    // Region, x and y travel in one message, sent on each move without a throttle. That is why
    // dragEnd() has no final sprite position to send.
    m_binding->send3(spriteAddresses::kMove, {m_binding->overlaySend(), *region,
                                                              roundedInt32(at.x()).value_or(0),
                                                              roundedInt32(at.y()).value_or(0)});
}

void ShapeCanvas::selectWarp(int meshSize)
{
    m_state.tool = QStringLiteral("warp");
    rebuild();
    // Picking the size already in use only switches the tool; calling setMeshSize() would reset
    // the points the user has moved.
    if (meshSize != m_state.meshSize)
        setMeshSize(meshSize);
}

void ShapeCanvas::setMeshSize(int n)
{
    // Values outside the range are clamped, so -1 becomes 0, and the clamped size is the one sent.
    m_state.meshSize = std::clamp(n, 0, kMaxMeshSize);
    // All points go back to zero here, so a new mesh size starts undistorted in the local picture.
    m_state.meshPoints.fill(QPointF(0, 0));
    rebuild();
    m_binding->send(QStringLiteral("shape/warp/mesh/size"), {m_state.meshSize});
}

} // namespace velto

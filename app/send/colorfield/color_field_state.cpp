#include "app/send/colorfield/color_field_state.h"

#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"

#include <chrono>

namespace velto {

ColorFieldState::ColorFieldState(QWidget* context)
    : QObject(context)
    , m_context(context)
    // The cells go to their absolute address, whatever the tree above, and
    // are never echoed: no control shows them and no file keeps them.
    , m_cells(new OscBinding(context, {}, OscBindingOptions::fixed(kCellsAddress, OscFlow::send)))
    , m_switches(new OscBinding(context, {}, OscBindingOptions::fixed(kFxAddress, OscFlow::send)))
    // A device that comes (back) gets the field as it stands now, not what
    // it may have kept from before.
    , m_network(context, {.connected = [this] {
                    if (m_model.wasEdited())
                        m_model.setDirty(true);
                }})
{
}

ColorFieldState::~ColorFieldState() = default;

void ColorFieldState::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = std::move(clock);
    const bool running = m_timer && m_timer->isActive();
    m_timer.reset();
    if (running) {
        m_timer = m_clock->createTimer([this] { flush(); });
        m_timer->start(std::chrono::milliseconds(kFlushMs), true);
    }
}

void ColorFieldState::bind()
{
    if (m_bound)
        return;
    m_bound = true;
    m_cells->bind();
    m_switches->bind();
    m_model.fillTables();
    if (!m_clock)
        m_clock = SharedObjects::clockOf(m_context);
    m_timer = m_clock->createTimer([this] { flush(); });
    m_timer->start(std::chrono::milliseconds(kFlushMs), true);
    m_network.attach();
    // Bound before the canvas had its place, the link is found where it ends up.
    connect(m_cells, &AncestryFollower::moved, this, [this] { m_network.attach(); });
}

void ColorFieldState::start(QPointF position, QSizeF frame)
{
    const bool first = m_model.start(position, frame);
    if (first) {
        // The first point switches the field on with the flat basis, and
        // the panel's controls follow through the echo.
        (void)m_switches->sendOsc(OscArg(0), kFxAddress);
        (void)m_switches->sendOsc(OscArg(1), kEnableAddress);
    }
    emit changed();
}

bool ColorFieldState::dragStart(QPointF p, QSizeF frame)
{
    start(p, frame);
    return m_model.isDragging();
}

const ColorFieldPicture& ColorFieldState::picture() const
{
    m_picture.gainR = m_model.gainR();
    m_picture.gainG = m_model.gainG();
    m_picture.gainB = m_model.gainB();
    m_picture.points.clear();
    for (const ColorFieldPoint& point : m_model.points())
        m_picture.points.append({point.x, point.y, point.hue(), point.falloff});
    m_picture.selected = m_model.selected();
    return m_picture;
}

void ColorFieldState::update(QPointF position, QSizeF frame)
{
    m_model.update(position, frame);
    emit changed();
}

void ColorFieldState::endDrag()
{
    m_model.endDrag();
}

void ColorFieldState::setMode(ColorFieldMode mode)
{
    m_model.setMode(mode);
    emit changed();
}

void ColorFieldState::edit(const std::function<void(ColorFieldPoint&)>& change)
{
    m_model.edit(change);
    emit changed();
}

void ColorFieldState::deleteSelected()
{
    m_model.deleteSelected();
    emit changed();
}

void ColorFieldState::clear()
{
    m_model.clear();
    emit changed();
}

void ColorFieldState::flush()
{
    if (m_model.isDirty() && sendCells())
        m_model.setDirty(false);
}

bool ColorFieldState::sendCells()
{
    Network* network = SharedObjects::find<Network>(m_context);
    // Not tried while there is no device: the link would only refuse it,
    // once per tick.
    if (!network || !network->isConnected())
        return false;
    const OscArgs args{ColorFieldModel::kColumns, ColorFieldModel::kRows, m_model.cellsBlob()};
    return m_cells->sendOsc(args, {}, OscEcho::never).ok();
}

} // namespace velto

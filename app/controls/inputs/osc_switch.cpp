/*
 * Keeps an on/off state that a tap or an OSC message can change. Both paths meet in setOn, but
 * only a tap goes on to send the new state and call chosen.
 */
#include "app/controls/inputs/osc_switch.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/common/tap_area.h"
#include "app/link/osc_binding.h"

namespace velto {

OscSwitch::OscSwitch(QString label, OscSwitchWire wire, QWidget* parent, bool bindEnabled)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_wire(wire)
    , m_binding(new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); }, bindEnabled))
{
    new TapArea(this, [this](QPointF p) { return tapArea().contains(p) ? 0 : -1; }, [this](int) { toggle(); });
    setCursor(Qt::PointingHandCursor);
}

OscSwitch::~OscSwitch() = default;

QString OscSwitch::oscAddress() const
{
    return m_binding->oscAddress();
}

// Only the first argument counts. Any nonzero integer, such as 2, means on for either wire; a bool
// is accepted on the boolean wire alone, and a refused message leaves the state unchanged.
OscStatus OscSwitch::onOscMessage(const OscArgs& args)
{
    if (args.isEmpty())
        return OscStatus::error;
    const OscArg& first = args.first();
    if (first.isInt()) {
        setOn(first.toInt() != 0);
        return OscStatus::ok;
    }
    if (first.isBool() && m_wire == OscSwitchWire::boolean) {
        setOn(first.toBool());
        return OscStatus::ok;
    }
    return OscStatus::error;
}

void OscSwitch::setOn(bool on)
{
    repaintOnChange(this, m_on, on);
}

void OscSwitch::toggle()
{
    // Read-only blocks taps here, while onOscMessage can still change the state.
    if (m_readOnly)
        return;
    const bool on = !m_on;
    setOn(on);
    // An address that cannot go on the wire is the page's fault; the switch
    // still shows the user's choice.
    if (!m_binding->oscAddress().isEmpty())
        (void)m_binding->sendOsc(m_wire == OscSwitchWire::boolean ? OscArg(on) : OscArg(on ? 1 : 0));
    chosen(on);
}

} // namespace velto

/*
 * A switch whose state follows an integer register. Taps come in through the tap area and device
 * values through the binding; both set the state, and only taps send.
 */
#include "app/send/osc_switch.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/common/tap_area.h"
#include "app/link/osc_binding.h"

namespace velto {

// The hit test answers 0 inside the tap area and -1 outside. With a single target, the tap
// callback ignores the index.
OscSwitch::OscSwitch(QString label, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_binding(new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); }))
    , m_tap(new TapArea(
          this, [this](QPointF p) { return tapArea().contains(p) ? 0 : -1; }, [this](int) { toggle(); }))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

OscSwitch::~OscSwitch() = default;

QString OscSwitch::oscAddress() const
{
    return m_binding->oscAddress();
}

OscStatus OscSwitch::onOscMessage(const OscArgs& args)
{
    if (args.isEmpty() || !args.first().isInt())
        return OscStatus::error;
    setOn(args.first().toInt() != 0);
    return OscStatus::ok;
}

void OscSwitch::setOn(bool on)
{
    repaintOnChange(this, m_on, on);
}

void OscSwitch::toggle()
{
    // Flipped before sending, since the message carries the new state: off to on sends 1. An
    // unbound switch still flips.
    setOn(!m_on);
    if (m_binding->oscAddress().isEmpty())
        return;
    // An address that cannot go on the wire is the page's fault; the switch
    // still shows the user's choice.
    (void)m_binding->sendOsc(OscArg(m_on ? 1 : 0));
}

} // namespace velto

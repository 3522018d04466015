#include "app/send/osc_switch.h"

#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/osc_widget_binding.h"

#include <QMouseEvent>

namespace velto {

OscSwitch::OscSwitch(QString label, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_binding(new OscAddressMixin(this, [this](const OscArgs& args) { return onOscMessage(args); }))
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
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void OscSwitch::toggle()
{
    setOn(!m_on);
    if (m_binding->oscAddress().isEmpty())
        return;
    try {
        m_binding->sendOsc(OscArg(m_on ? 1 : 0));
    } catch (const OscSendError& e) {
        // An address that cannot go on the wire is the page's fault; the
        // switch still shows the user's choice.
        debugPrint(QStringLiteral("OSC send failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void OscSwitch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && tapArea().contains(event->position())) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OscSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        if (tapArea().contains(event->position()))
            toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void OscSwitch::changeEvent(QEvent* event)
{
    // A press that a disabled switch never sees released is no tap.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_pressed = false;
    QWidget::changeEvent(event);
}

} // namespace velto

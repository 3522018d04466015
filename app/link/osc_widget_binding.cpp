/*
 * Ties a widget to one OSC address. bind() resolves and registers the address and adds a listener,
 * whose values go to the handler and then to the log; sendOsc() sends to the network and then
 * dispatches the same values locally. The constructor's queued call and bindTree() both end in
 * bind(), and whichever comes first does the work.
 */
#include "app/link/osc_widget_binding.h"

#include "app/link/shared_objects.h"
#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"

#include <QMetaObject>

namespace velto {

OscAddressMixin::OscAddressMixin(QWidget* owner, Handler onOscMessage, bool bindEnabled)
    : QObject(owner)
    , m_owner(owner)
    , m_handler(std::move(onOscMessage))
    , m_bindEnabled(bindEnabled)
{
    // Queued on this object, so the call is dropped if the object goes before the loop reaches it.
    QMetaObject::invokeMethod(this, &OscAddressMixin::bind, Qt::QueuedConnection);
}

OscAddressMixin::~OscAddressMixin()
{
    if (m_listening)
        OscRegistry::instance().unregisterListener(m_address, OscListener::bind(this, &OscAddressMixin::handleOsc));
}

void OscAddressMixin::bind()
{
    if (m_bound)
        return;
    // Set before the checks, so a control that is disabled or has no address also counts as bound
    // and is not tried again.
    m_bound = true;
    if (!m_bindEnabled || !m_owner)
        return;
    m_address = OscPathSegment::addressFor(m_owner);
    if (m_address.isEmpty())
        return;
    auto& registry = OscRegistry::instance();
    OscParam& param = registry.registerAddress(m_address);
    registry.registerListener(m_address, OscListener::bind(this, &OscAddressMixin::handleOsc));
    m_listening = true;
    // Show what the device reported before this control existed; a cached
    // value is not news, so nothing is logged.
    if (!param.value().isEmpty() && m_handler)
        m_handler(param.value());
}

void OscAddressMixin::handleOsc(const OscArgs& args)
{
    // The handler runs even when logging is suppressed, and first, because its status goes into
    // the log record.
    const OscStatus status = m_handler ? m_handler(args) : OscStatus::ok;
    if (!OscRegistry::instance().isLogSuppressed(m_address))
        logOscMessageAfterFrame(m_address, args, {}, Direction::received, status);
}

QString OscAddressMixin::targetFor(const QString& subAddress) const
{
    // With m_address "/a/b", an empty subAddress gives "/a/b", "/c" gives "/c" and "c" gives
    // "/a/b/c".
    if (subAddress.isEmpty())
        return m_address;
    if (subAddress.startsWith(QLatin1Char('/')))
        return subAddress;
    return m_address + QLatin1Char('/') + subAddress;
}

void OscAddressMixin::sendOsc(const OscArg& value, const QString& subAddress)
{
    sendOsc(OscArgs{value}, subAddress);
}

void OscAddressMixin::sendOsc(const OscArgs& values, const QString& subAddress)
{
    const QString target = targetFor(subAddress);
    if (Network* network = SharedObjects::find<Network>(m_owner))
        network->sendOscMessage(target, values);
    else
        debugPrint(QStringLiteral("Not connected"));
    // The echo keeps every control on the address in step, device or not.
    try {
        // The target may be a sub-address no control has bound, so it is registered before the
        // dispatch. An exception from the echo stops here and does not reach the sender.
        auto& registry = OscRegistry::instance();
        registry.registerAddress(target);
        registry.dispatchLocal(target, values);
    } catch (...) {
    }
}

void OscAddressMixin::bindTree(QWidget* root)
{
    if (!root)
        return;
    for (auto* binding : root->findChildren<OscAddressMixin*>())
        binding->bind();
}

} // namespace velto

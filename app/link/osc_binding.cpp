#include "app/link/osc_binding.h"

#include "app/link/debug_log.h"
#include "app/link/frame_gate.h"
#include "app/link/frame_tick.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/formats/whole_int32.h"
#include "engine/error_guard.h"

#include <QMetaObject>
#include <QScopedValueRollback>
#include <QVarLengthArray>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace velto {
namespace {

RequestResult<void> refused()
{
    return {RequestError::refused, {}};
}

RequestResult<void> notConnected()
{
    debugPrint(QStringLiteral("Not connected"));
    return {RequestError::refused, QStringLiteral("Not connected")};
}

// The one line every control's failed send prints.
RequestResult<void> notBuildable(const QString& reason)
{
    debugPrint(QStringLiteral("OSC send failed: %1").arg(reason));
    return {RequestError::notBuildable, reason};
}

} // namespace

OscBinding::OscBinding(QWidget* owner, Handler onOscMessage, bool bindEnabled)
    : OscBinding(owner, std::move(onOscMessage), OscBindingOptions{})
{
    m_options.bindEnabled = bindEnabled;
}

OscBinding::OscBinding(QWidget* owner, Handler onOscMessage, OscBindingOptions options)
    : AncestryFollower(owner)
    , m_owner(owner)
    , m_handler(std::move(onOscMessage))
    , m_options(std::move(options))
{
    // A fixed address does not depend on where the control ends up.
    if (!m_options.fixedAddress.isEmpty())
        bind();
    else
        QMetaObject::invokeMethod(this, &OscBinding::bind, Qt::QueuedConnection);
}

OscBinding::~OscBinding()
{
    stopListening();
    m_frame.reset();
}

void OscBinding::stopListening()
{
    if (m_listening)
        OscRegistry::instance().unregisterListener(m_address, OscListener::bind(this, &OscBinding::handleOsc));
    m_listening = false;
}

void OscBinding::bind()
{
    if (m_bound)
        return;
    m_bound = true;
    if (!m_options.bindEnabled || !m_owner)
        return;
    m_address = m_options.fixedAddress.isEmpty() ? OscPathSegment::addressFor(m_owner)
                                                 : OscRegistry::normalize(m_options.fixedAddress);
    listen();
}

void OscBinding::ancestryChanged()
{
    if (m_bound && m_options.bindEnabled && m_options.fixedAddress.isEmpty() && m_owner) {
        const QString address = OscPathSegment::addressFor(m_owner);
        if (address != m_address) {
            dropHeld();
            m_taken.reset();
            stopListening();
            m_address = address;
            listen();
            emit addressChanged();
        }
    }
    AncestryFollower::ancestryChanged();
}

void OscBinding::listen()
{
    if (m_address.isEmpty() || m_options.flow == OscFlow::send)
        return;
    auto& registry = OscRegistry::instance();
    OscParam& param = registry.registerAddress(m_address);
    registry.registerListener(m_address, OscListener::bind(this, &OscBinding::handleOsc));
    m_listening = true;
    // Show what the device reported before this control existed; a cached
    // value is not news, so nothing is logged.
    if (!param.value().isEmpty() && m_handler)
        took(param.value(), m_handler(param.value()));
}

void OscBinding::handleOsc(const OscArgs& args)
{
    // The sender shows its value already, as the user made it.
    if (m_echoing)
        return;
    const bool local = OscRegistry::instance().isLogSuppressed(m_address);
    // The user is changing the control: what others say now is older.
    if (isHolding()) {
        if (!local)
            logOscMessageAfterFrame(m_address, args, {}, Direction::received, OscStatus::ok);
        return;
    }
    if (!m_owner || !m_owner->isVisible()) {
        dropHeld();
        deliver(args, local);
        return;
    }
    // What the control shows already needs no frame. It is still handed
    // over: a page may have set the control without the binding, and the
    // device's value then has to win.
    if (m_held.isEmpty() && m_taken == args) {
        deliver(args, local);
        return;
    }
    m_held.append({args, local});
    if (!m_frame)
        m_frame = std::make_unique<FrameRequest>([this] { deliverHeld(); });
    if (!m_clock)
        m_clock = SharedObjects::clockOf(m_owner);
    m_frame->request(m_clock);
}

void OscBinding::deliver(const OscArgs& args, bool local)
{
    const OscStatus status = m_handler ? m_handler(args) : OscStatus::ok;
    took(args, status);
    if (!local)
        logOscMessageAfterFrame(m_address, args, {}, Direction::received, status);
}

void OscBinding::deliverHeld()
{
    if (m_held.isEmpty())
        return;
    // The list of the next frame starts with the storage of an earlier one,
    // so a stream allocates none per frame.
    QList<Held> held = std::exchange(m_held, std::move(m_heldSpare));
    // The newest value the control takes is the one it shows: a refused
    // value leaves the control on the one before it, as it would have
    // been had each come in its own frame.
    QVarLengthArray<OscStatus, 64> statuses(held.size(), OscStatus::ok);
    qsizetype i = held.size() - 1;
    for (; i >= 0; --i) {
        statuses[i] = m_handler ? m_handler(held[i].args) : OscStatus::ok;
        if (statuses[i] == OscStatus::ok)
            break;
    }
    if (i >= 0)
        m_taken = held[i].args;
    else
        m_taken.reset();
    // Every device value is logged; one replaced within the frame was
    // never shown and carries the verdict of the value that was.
    for (qsizetype k = 0; k < held.size(); ++k) {
        if (!held[k].local)
            logOscMessageAfterFrame(m_address, held[k].args, {}, Direction::received,
                                    k < i ? statuses[std::max<qsizetype>(i, 0)] : statuses[k]);
    }
    held.clear();
    m_heldSpare = std::move(held);
}

void OscBinding::took(const OscArgs& args, OscStatus status)
{
    // A refused value leaves the control where it was, which may be
    // anywhere.
    if (status == OscStatus::ok)
        m_taken = args;
    else
        m_taken.reset();
}

void OscBinding::dropHeld()
{
    if (m_frame)
        m_frame->cancel();
    // A value that is not shown is still logged, as it always was.
    for (const Held& h : std::exchange(m_held, {})) {
        if (!h.local)
            logOscMessageAfterFrame(m_address, h.args, {}, Direction::received, OscStatus::ok);
    }
}

QString OscBinding::targetFor(const QString& subAddress) const
{
    if (subAddress.isEmpty())
        return m_address;
    if (subAddress.startsWith(QLatin1Char('/')))
        return subAddress;
    // Without an own address a relative one would land at the root.
    if (m_address.isEmpty())
        return {};
    return m_address + QLatin1Char('/') + subAddress;
}

RequestResult<void> OscBinding::sendOsc(const OscArg& value, const QString& subAddress, OscEcho echo)
{
    return sendOsc(OscArgs{value}, subAddress, echo);
}

RequestResult<void> OscBinding::sendOsc(const OscArgs& values, const QString& subAddress, OscEcho echo)
{
    if (m_options.flow == OscFlow::receive)
        return refused();
    const QString target = targetFor(subAddress);
    if (target.isEmpty())
        return refused();
    // The control's own value is newer than a device value it took or holds.
    if (target == m_address) {
        m_taken.reset();
        if (!m_held.isEmpty())
            dropHeld();
    }
    Network* network = SharedObjects::find<Network>(m_owner);
    RequestResult<void> sent = network ? network->sendOscMessage(target, values) : notConnected();
    // Nothing went out, so nothing is echoed.
    if (!sent && sent.reason() == RequestError::notBuildable)
        return notBuildable(sent.error());
    // The echo keeps every control on the address in step, device or not.
    if (echo == OscEcho::always || (echo == OscEcho::whenAccepted && sent.ok()))
        echoLocally(target, values);
    return sent;
}

RequestResult<void> OscBinding::sendOscBundle(const QList<BundleItem>& items)
{
    if (m_options.flow == OscFlow::receive || items.isEmpty())
        return refused();
    QList<OscMessage> messages;
    messages.reserve(items.size());
    for (const BundleItem& item : items) {
        const QString target = targetFor(item.subAddress);
        if (target.isEmpty())
            return refused();
        OscResult<OscMessage> built = OscMessage::build(target, item.args);
        if (!built)
            return notBuildable(built.error());
        messages.append(built.value());
    }
    Network* network = SharedObjects::find<Network>(m_owner);
    if (!network)
        return notConnected();
    // The link says "Not connected" itself when it refuses.
    const bool taken = network->isConnected();
    network->sendOscBundle(messages);
    if (!taken)
        return {RequestError::refused, QStringLiteral("Not connected")};
    return {};
}

void OscBinding::echoLocally(const QString& target, const OscArgs& values)
{
    // A listener that throws must not undo a send that already went out;
    // its error is reported like any other the application did not catch.
    const bool own = target == m_address;
    try {
        auto& registry = OscRegistry::instance();
        registry.registerAddress(target);
        const QScopedValueRollback<bool> echoing(m_echoing, m_echoing || own);
        const QScopedValueRollback<bool> echoingAny(m_echoingAny, true);
        registry.dispatchLocal(target, values);
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
}

RequestResult<void> OscBinding::userChanged(double value)
{
    noteUserChange();
    switch (m_options.timing) {
    case OscSendTiming::everyChange:
        return sendValue(value);
    case OscSendTiming::onRelease:
        m_releaseValue = value;
        break;
    case OscSendTiming::none:
        break;
    }
    return refused();
}

RequestResult<void> OscBinding::userReleased()
{
    if (m_options.timing != OscSendTiming::onRelease || !m_releaseValue)
        return refused();
    return sendValue(*std::exchange(m_releaseValue, std::nullopt));
}

std::optional<double> OscBinding::numberOf(const OscArgs& args)
{
    if (args.isEmpty() || !args.first().isNumber())
        return std::nullopt;
    const double value = args.first().toReal();
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

RequestResult<void> OscBinding::sendValue(double value)
{
    if (m_options.timing == OscSendTiming::none)
        return refused();
    OscArg arg(value);
    if (m_options.wire == OscWire::int32) {
        const std::optional<qint32> whole = roundedInt32(value);
        if (!whole)
            return refused();
        arg = OscArg(*whole);
    }
    m_lastSent = value;
    return sendOsc(arg);
}

void OscBinding::noteUserChange()
{
    m_interacting = true;
    m_taken.reset();
    // A device value held for the frame is older than the user's.
    if (!m_held.isEmpty())
        dropHeld();
    if (!m_quietTimer) {
        if (!m_clock)
            m_clock = SharedObjects::clockOf(m_owner);
        m_quietTimer = m_clock->createTimer([this] { m_interacting = false; });
    }
    // One quiet time from the latest change, not from the first of a burst.
    m_quietTimer->start(std::chrono::milliseconds(kQuietMs), false);
}

void OscBinding::beginGesture()
{
    m_gesture = true;
    // The user's press is newer than a device value held for the frame.
    if (!m_held.isEmpty())
        dropHeld();
}

void OscBinding::endGesture()
{
    if (!std::exchange(m_gesture, false))
        return;
    // Echoes of the drag's last sends are still on their way.
    noteUserChange();
}

OscListener OscBinding::whenFree(OscListener listener, const FrameGate* gate)
{
    const QPointer<OscBinding> self(this);
    const auto free = [self] { return !self || !self->isHolding(); };
    const auto own = [self] { return self && self->m_echoingAny; };
    if (!gate) {
        return OscListener([free, own, listener = std::move(listener)](const OscArgs& args) {
            if (free() || own())
                listener(args);
        });
    }
    // A value is judged as it comes and again on its frame, when a gesture
    // may have begun; the value a frame shows is the newest, so whether that
    // one was an own echo decides.
    auto lastWasOwn = std::make_shared<bool>(false);
    OscListener shown = gate->wrap([free, lastWasOwn, listener = std::move(listener)](const OscArgs& args) {
        if (free() || *lastWasOwn)
            listener(args);
    });
    return OscListener([free, own, lastWasOwn, shown = std::move(shown)](const OscArgs& args) {
        const bool echo = own();
        if (!free() && !echo)
            return;
        *lastWasOwn = echo;
        shown(args);
    });
}

void OscBinding::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = clock ? std::move(clock) : SharedObjects::clockOf(m_owner);
    m_quietTimer.reset();
    // A value held for the frame waits for the new clock's frame.
    if (m_frame && m_frame->isPending())
        m_frame->request(m_clock);
    // A quiet time that was running goes on, in full, on the new clock.
    if (m_interacting)
        noteUserChange();
}

void OscBinding::bindTree(QWidget* root)
{
    if (!root)
        return;
    for (auto* binding : root->findChildren<OscBinding*>())
        binding->bind();
}

} // namespace velto

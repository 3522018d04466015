/*
 * Ties registrations in OscRegistry to the lifetime of C++ objects. A subscription registers its
 * listener when built and unregisters it on reset or destruction; a move hands the pair over
 * without touching the registry. A list of subscriptions can pass listeners through a frame gate,
 * and enters itself in a shared list so that addresses can be found by owning widget. Listeners
 * are wrapped as they are added, so applyOnFrame() has to come before the additions it should
 * cover.
 */
#include "app/link/osc_subscription.h"

#include "app/link/frame_gate.h"
#include "app/link/osc_registry.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace velto {
namespace {

// The lists alive now (GUI thread only), for listenedBy().
std::vector<const OscSubscriptions*>& liveLists()
{
    static std::vector<const OscSubscriptions*> lists;
    return lists;
}

} // namespace

OscSubscription::OscSubscription(QString address, OscListener listener)
    : m_address(std::move(address))
    , m_listener(std::move(listener))
{
    if (!m_listener.isEmpty())
        OscRegistry::instance().registerListener(m_address, m_listener);
}

OscSubscription OscSubscription::registering(const QString& address, OscListener listener)
{
    // With the entry made first, the listener joins it directly instead of waiting for the address
    // to be registered.
    OscRegistry::instance().registerAddress(address);
    return OscSubscription(address, std::move(listener));
}

OscSubscription::~OscSubscription()
{
    reset();
}

// The source keeps an empty listener, so its destructor unregisters nothing.
OscSubscription::OscSubscription(OscSubscription&& other) noexcept
    : m_address(std::exchange(other.m_address, {}))
    , m_listener(std::exchange(other.m_listener, {}))
{
}

OscSubscription& OscSubscription::operator=(OscSubscription&& other) noexcept
{
    if (this != &other) {
        // The old registration is removed while m_address still names it.
        reset();
        m_address = std::exchange(other.m_address, {});
        m_listener = std::exchange(other.m_listener, {});
    }
    return *this;
}

void OscSubscription::seed() const
{
    if (m_listener.isEmpty())
        return;
    const OscParam* param = OscRegistry::instance().allParams().find(m_address);
    // An entry that has had no dispatch holds an empty list, which is not passed on as a value.
    // Only this listener is called, not the entry's others.
    if (param && !param->value().isEmpty())
        m_listener(param->value());
}

void OscSubscription::reset()
{
    // Emptied before the call, so a listener that ends up here again finds
    // nothing left to remove.
    const OscListener listener = std::exchange(m_listener, {});
    if (!listener.isEmpty())
        OscRegistry::instance().unregisterListener(m_address, listener);
}

OscSubscriptions::OscSubscriptions()
{
    liveLists().push_back(this);
}

OscSubscriptions::~OscSubscriptions()
{
    // The listeners go before the gate that holds their values.
    clear();
    std::erase(liveLists(), this);
}

void OscSubscriptions::applyOnFrame(QWidget* owner)
{
    m_gate = std::make_unique<FrameGate>(owner);
    m_owner = owner;
}

void OscSubscriptions::setOwner(QWidget* owner)
{
    m_owner = owner;
}

QStringList OscSubscriptions::listenedBy(const QWidget* owner)
{
    QStringList out;
    for (const OscSubscriptions* list : liveLists()) {
        // Without the null test, a null owner would match lists that have no owner.
        if (owner && list->m_owner == owner)
            out << list->addresses();
    }
    return out;
}

QList<QWidget*> OscSubscriptions::owners()
{
    QList<QWidget*> out;
    for (const OscSubscriptions* list : liveLists()) {
        if (list->m_owner && !out.contains(list->m_owner.data()))
            out << list->m_owner.data();
    }
    return out;
}

OscListener OscSubscriptions::gated(OscListener listener) const
{
    // The wrapped listener is the one stored, so the same one is later unregistered. An empty
    // listener stays empty and is never registered.
    return m_gate && !listener.isEmpty() ? m_gate->wrap(std::move(listener)) : std::move(listener);
}

void OscSubscriptions::add(QString address, OscListener listener)
{
    m_subscriptions.emplace_back(std::move(address), gated(std::move(listener)));
}

void OscSubscriptions::addRegistered(const QString& address, OscListener listener)
{
    m_subscriptions.push_back(OscSubscription::registering(address, gated(std::move(listener))));
}

void OscSubscriptions::seed() const
{
    for (const OscSubscription& subscription : m_subscriptions)
        subscription.seed();
}

void OscSubscriptions::remove(const QString& address)
{
    const QString key = OscRegistry::normalize(address);
    std::vector<OscSubscription> kept;
    std::vector<OscSubscription> gone;
    // Both sides are normalized, so "mix" also removes "/mix". The matches unregister when `gone`
    // is destroyed at the end of the function.
    for (OscSubscription& subscription : m_subscriptions)
        (OscRegistry::normalize(subscription.address()) == key ? gone : kept).push_back(std::move(subscription));
    // The list is whole again before the removed ones go.
    m_subscriptions = std::move(kept);
}

void OscSubscriptions::clear()
{
    // Taken out first: a listener called meanwhile may clear the list again.
    std::vector<OscSubscription> gone = std::exchange(m_subscriptions, {});
    for (OscSubscription& subscription : gone)
        subscription.reset();
}

QStringList OscSubscriptions::addresses() const
{
    QStringList out;
    // Addresses come back as they were given, without an added "/", and repeated ones stay
    // repeated.
    for (const OscSubscription& subscription : m_subscriptions)
        out << subscription.address();
    return out;
}

} // namespace velto

#include "app/link/shared_objects.h"

#include "app/link/network_clock.h"

#include <utility>

namespace velto {
namespace {

constexpr const char* kProperty = "veltoSharedObjects";

} // namespace

SharedObjects::SharedObjects(QWidget* root)
    : QObject(root)
{
    root->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

SharedObjects::~SharedObjects() = default;

QObject* SharedObjects::object(std::type_index type)
{
    auto it = m_objects.find(type);
    if (it == m_objects.end())
        return nullptr;
    if (it->object || !it->make)
        return it->object;
    // The maker may look up other objects, which can move the entries.
    const auto make = std::exchange(it->make, nullptr);
    QObject* made = make();
    m_objects[type].object = made;
    return made;
}

SharedObjects* SharedObjects::of(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QVariant v = p->property(kProperty);
        if (v.isValid())
            return qobject_cast<SharedObjects*>(v.value<QObject*>());
    }
    return nullptr;
}

std::shared_ptr<NetworkClock> SharedObjects::clockOf(const QWidget* w)
{
    for (SharedObjects* set = of(w); set; set = set->outer()) {
        if (set->m_clock)
            return set->m_clock;
    }
    return systemNetworkClock();
}

SharedObjects* SharedObjects::outer() const
{
    const auto* root = qobject_cast<const QWidget*>(parent());
    return root ? of(root->parentWidget()) : nullptr;
}

} // namespace velto

#include "app/link/shared_objects.h"

#include "app/link/network_clock.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velto {
namespace {

struct Attached {
    const QWidget* root;
    SharedObjects* set;
};

// Every root and its set. A lookup runs per device value and per paint in
// places, so each ancestor costs a few pointer compares rather than a
// property lookup by name; nothing is kept per widget, so a widget moved to
// another root finds that root at once. There are only a handful of roots.
std::vector<Attached>& attached()
{
    // Never destroyed: a root may outlive the static destructors.
    static auto* roots = new std::vector<Attached>;
    return *roots;
}

SharedObjects* attachedTo(const QWidget* w)
{
    for (const Attached& a : attached()) {
        if (a.root == w)
            return a.set;
    }
    return nullptr;
}

} // namespace

SharedObjects::SharedObjects(QWidget* root)
    : QObject(root)
{
    // A later set on the same root takes its place, as it always has.
    auto& roots = attached();
    const auto it = std::find_if(roots.begin(), roots.end(), [root](const Attached& a) { return a.root == root; });
    if (it != roots.end())
        it->set = this;
    else
        roots.push_back({root, this});
}

SharedObjects::~SharedObjects()
{
    std::erase_if(attached(), [this](const Attached& a) { return a.set == this; });
}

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
        if (SharedObjects* set = attachedTo(p))
            return set;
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

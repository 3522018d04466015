#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <typeindex>

namespace velto {

class NetworkClock;

// The shared objects of one interface root (the link, the lighting, later
// the font catalogue and the shape selection), found by type from any
// widget below it. The shell fills it at start-up, so lower layers find
// what they need without knowing the root.
class SharedObjects : public QObject {
    Q_OBJECT
public:
    // Attaches to `root`; `root` owns it.
    explicit SharedObjects(QWidget* root);
    ~SharedObjects() override;

    template <class T>
    void provide(T* object)
    {
        m_objects.insert(std::type_index(typeid(T)), Entry{object, {}});
    }
    // Made at its first lookup, so what nobody asks for costs nothing.
    template <class T>
    void provideLazily(std::function<T*()> make)
    {
        m_objects.insert(std::type_index(typeid(T)), Entry{nullptr, [make] { return static_cast<QObject*>(make()); }});
    }

    template <class T>
    T* get()
    {
        return static_cast<T*>(object(std::type_index(typeid(T))));
    }

    // Whether this set was given an object of type T (made or not yet).
    template <class T>
    bool provides() const
    {
        return m_objects.contains(std::type_index(typeid(T)));
    }

    // The one clock the timers and quiet times below the root run on.
    void provideClock(std::shared_ptr<NetworkClock> clock) { m_clock = std::move(clock); }
    // The clock of the nearest set above or at `w` that has one; the event
    // loop's when none has, so a widget not (yet) under a root still runs.
    static std::shared_ptr<NetworkClock> clockOf(const QWidget* w);

    // The set of the nearest root above or at `w`, or null.
    static SharedObjects* of(const QWidget* w);
    // The set of the nearest root strictly above this set's root, or null.
    SharedObjects* outer() const;

    // The object of type T from the nearest set above or at `w` that
    // provides one, or null when none does. A card can so hand its own
    // object to its subtree while everything else still comes from the
    // program's root.
    template <class T>
    static T* find(const QWidget* w)
    {
        for (SharedObjects* set = of(w); set; set = set->outer()) {
            if (set->provides<T>())
                return set->get<T>();
        }
        return nullptr;
    }

private:
    struct Entry {
        QPointer<QObject> object;
        std::function<QObject*()> make;
    };
    QObject* object(std::type_index type);

    QHash<std::type_index, Entry> m_objects;
    std::shared_ptr<NetworkClock> m_clock;
};

} // namespace velto

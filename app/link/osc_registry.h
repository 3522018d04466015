#pragma once

// The process-wide table of device parameters, keyed by OSC address. Every
// entry point adds a missing leading "/" to the address it is given.
#include "app/formats/osc_config_file.h"
#include "app/link/osc_param.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <vector>

namespace velto {

// A read-only view of the registered addresses, in registration order.
// Iteration goes by position, so entries registered meanwhile are seen too.
class OscParamMap {
public:
    class Iterator {
    public:
        using value_type = OscParam;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        const OscParam& operator*() const { return *(*m_list)[m_index]; }
        const OscParam* operator->() const { return (*m_list)[m_index].get(); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator copy = *this;
            ++m_index;
            return copy;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }

    private:
        friend class OscParamMap;
        Iterator(const std::vector<std::unique_ptr<OscParam>>* list, size_t index) : m_list(list), m_index(index) {}
        const std::vector<std::unique_ptr<OscParam>>* m_list = nullptr;
        size_t m_index = 0;
    };

    Iterator begin() const { return Iterator(&m_order, 0); }
    Iterator end() const { return Iterator(&m_order, m_order.size()); }
    qsizetype size() const { return static_cast<qsizetype>(m_order.size()); }
    bool isEmpty() const { return m_order.empty(); }
    // The entry of an address, or null when it is not registered.
    const OscParam* find(const QString& address) const;
    bool contains(const QString& address) const { return find(address) != nullptr; }

private:
    friend class OscRegistry;
    OscParam* lookup(const QString& normalizedAddress) const { return m_index.value(normalizedAddress); }

    std::vector<std::unique_ptr<OscParam>> m_order;
    QHash<QString, OscParam*> m_index;
};

class OscRegistry : public QObject {
    Q_OBJECT
public:
    // The one registry, created on first use; it lives until the process ends.
    static OscRegistry& instance();

    // The address with a leading "/" added when it has none.
    static QString normalize(const QString& address);

    // Makes sure the address has an entry and returns it. A new entry takes
    // over the listeners waiting for it and the registry emits changed().
    // An existing entry keeps its value.
    OscParam& registerAddress(const QString& address);
    // Adds the listener to the address's entry, or keeps it waiting until
    // the address is registered.
    void registerListener(const QString& address, const OscListener& listener);
    // Removes the listener from the entry, or every waiting copy of it.
    void unregisterListener(const QString& address, const OscListener& listener);

    // A value from the device. Unregistered addresses store nothing; they and
    // addresses that no listener handled get a debug line and a log row after
    // the next frame.
    void dispatch(const QString& address, const OscArgs& args);
    // The echo of a value just sent. Does nothing for an unregistered address;
    // while it runs, isLogSuppressed(address) is true.
    void dispatchLocal(const QString& address, const OscArgs& args);
    bool isLogSuppressed(const QString& address) const;

    const OscParamMap& allParams() const { return m_params; }

    // Writes every registered address to a configuration file, atomically.
    ConfigFileResult saveToFile(const QString& path) const;
    // Reads a configuration file and dispatches each value straight to its
    // entry (registering it): no debug lines, no local-echo mark, nothing
    // sent. A file that cannot be read or decoded changes nothing; values
    // of kinds a configuration cannot hold are skipped and listed.
    ConfigFileResult loadFromFile(const QString& path);

    // Tests only: forgets every entry, waiting listener and mark.
    void resetForTesting();

signals:
    // A new address was registered.
    void changed();

private:
    OscRegistry() = default;

    OscParamMap m_params;
    QHash<QString, QList<OscListener>> m_pendingListeners;
    QHash<QString, int> m_localDispatch;
    // The entry the last dispatch went to; none after a reset.
    OscParam* m_lastDispatched = nullptr;
    // The last address dispatched that has no entry, until it gets one.
    QString m_lastMissing;
};

} // namespace velto

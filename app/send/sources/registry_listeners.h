#pragma once

#include "app/link/osc_listener.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace velto {

// Registers each address, listens on it and seeds from its cached value.
class RegistryListeners {
public:
    RegistryListeners() = default;
    RegistryListeners(const RegistryListeners&) = delete;
    RegistryListeners& operator=(const RegistryListeners&) = delete;
    ~RegistryListeners();

    void listen(const QString& address, OscListener listener);
    // Calls each listener with its non-empty cached value, in order.
    void seed() const;
    QStringList addresses() const;

private:
    std::vector<std::pair<QString, OscListener>> m_listeners;
};

} // namespace velto

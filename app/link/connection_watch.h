#pragma once

// Follows the link found above a widget and says when it connects. Reads
// like a pointer to that link (null while none is found).
#include "app/link/network.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace velto {

class ConnectionWatch {
public:
    struct Handlers {
        // The followed link went from not connected to connected, or was
        // met already connected.
        std::function<void()> connected = {};
        // After every change of the followed link, `connected` first.
        std::function<void()> changed = {};
        // Another link, or none, is followed now.
        std::function<void(Network*)> attached = {};
    };

    // Finds nothing yet: `owner` may not have its place under the root.
    ConnectionWatch(const QWidget* owner, Handlers handlers);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // Looks the link up again from the owner. A link met already connected
    // counts as a connection (`connected`, after `attached`): a card built
    // or placed once the link is up still asks what it asks on connection.
    void attach();

    Network* get() const { return m_network; }
    operator Network*() const { return m_network; }
    Network* operator->() const { return m_network; }

private:
    void onChanged();

    const QWidget* m_owner;
    Handlers m_handlers;
    QPointer<Network> m_network;
    QMetaObject::Connection m_connection;
    bool m_wasConnected = false;
};

} // namespace velto

#pragma once

// What the parts of the link share: the bound socket and the device's address
// and port. The link owns it; the parts read it and the connect attempts set it.
#include "app/link/network_common.h"
#include "app/link/network_socket.h"

#include <QHostAddress>

#include <memory>
#include <optional>

namespace velto {

struct LinkPeer {
    std::unique_ptr<DatagramSocket> socket;
    std::optional<QHostAddress> address;
    std::optional<quint16> port;

    // Somewhere to send to.
    bool ready() const { return socket && address && port; }
    // `socket` is still the bound one: a listener may have connected anew or
    // disconnected while its datagram was handled.
    bool holds(const DatagramSocket* other) const { return other && socket.get() == other; }
    bool fromDevice(const ReceivedDatagram& datagram) const
    {
        return address && port && datagram.senderPort == *port
            && network_detail::sameHost(datagram.sender, *address);
    }
};

} // namespace velto

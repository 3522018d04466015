#include "app/link/network.h"

namespace velto {

Network::Network(QObject* parent)
    : QObject(parent)
{
}

Network::~Network() = default;

} // namespace velto

#include "config/peers/PeerPorts.h"

#include "common/PeerPorts.h"

namespace quintor {

int PeerPort(int standardPort) {
    static const std::map<int, int> map = PeerPortPairsFromEnvironment("QUINTORDESK_PEER_PORTS");
    return MapPeerPort(map, standardPort);
}

} // namespace quintor

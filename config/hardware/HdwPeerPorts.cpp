/*
 * Looks a standard port up in a map built on the first call.
 */
#include "config/hardware/HdwPeerPorts.h"

#include "common/PeerPorts.h"

int PeerPort(int standardPort) {
    static const std::map<int, int> map = PeerPortPairsFromEnvironment("QUINTORDESK_PEER_PORTS");
    return MapPeerPort(map, standardPort);
}

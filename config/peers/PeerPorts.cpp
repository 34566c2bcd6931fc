#include "config/peers/PeerPorts.h"

#include "common/PeerPorts.h"

#include <QByteArray>

#include <string_view>

namespace quintor {

int PeerPort(int standardPort) {
    // qgetenv shares Qt's lock with qputenv, so a worker may ask while a test moves the ports.
    const QByteArray pairs = qgetenv("QUINTORDESK_PEER_PORTS");
    return MapPeerPort(ParsePeerPortPairs(std::string_view(pairs.constData(), pairs.size())), standardPort);
}

} // namespace quintor

#include "config/hardware/HdwPeerPorts.h"

#include "common/PeerPorts.h"

#include <QEventLoop>
#include <QTimer>

int PeerPort(int standardPort) {
    static const std::map<int, int> map = PeerPortPairsFromEnvironment("QUINTORDESK_PEER_PORTS");
    return MapPeerPort(map, standardPort);
}

void Pause(int ms) {
    if (ms <= 0) return;
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

void PauseWithoutInput(int ms) {
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

// The exchanges of the lamp import: the Hue bridge's light list over HTTP (port
// 80) and the Lightify gateway's node list (port 4000), each a TLampRequest
// (the blocking steps on a worker, the pauses as timers). What comes back is
// imported on the calling thread when the exchange ends; done follows then
// (also after a message, at once when nothing was asked). The exchange hangs on
// context: when that goes first, nothing more happens and done does not follow.
// Ports move with QUINTORDESK_PEER_PORTS.
#pragma once

#include "config/devtypes/DevTypeSession.h"
#include "config/model/ProjectModel.h"

#include <QByteArray>
#include <QObject>

#include <functional>

namespace quintor {

namespace devtypes {

// Asks the Hue bridge at gateway gatewayIndex of HdwInterfList for its lights
// and imports them. The key enters the request only when HueKeyUsable accepts it
// (or it is empty); a bridge that does not answer is told by name.
void ImportHueLights(ProjectModel& m, const DevTypeSession& s, int gatewayIndex, QObject* context,
                     std::function<void()> done);
// Probes the Lightify gateway at gatewayIndex and imports its nodes.
void ImportLightifyNodes(ProjectModel& m, const DevTypeSession& s, int gatewayIndex, QObject* context,
                         std::function<void()> done);

} // namespace devtypes

} // namespace quintor

// The exchanges of the lamp import: the Hue bridge's light list over HTTP (port
// 80) and the Lightify gateway's node list (port 4000), on a QTcpSocket whose
// waits keep the event loop running. Ports move with QUINTORDESK_PEER_PORTS.
#pragma once

#include "config/devtypes/DevTypeSession.h"
#include "config/model/ProjectModel.h"

#include <QByteArray>

namespace quintor {

namespace devtypes {

// Asks the Hue bridge at gateway gatewayIndex of HdwInterfList for its lights
// and imports them. The key enters the request only when HueKeyUsable accepts it.
void ImportHueLights(ProjectModel& m, const DevTypeSession& s, int gatewayIndex);
// Probes the Lightify gateway at gatewayIndex and imports its nodes.
void ImportLightifyNodes(ProjectModel& m, const DevTypeSession& s, int gatewayIndex);

// The Lightify probe: length 7 (little-endian), then 01 13 01 02 03 04 01.
QByteArray LightifyProbe();

} // namespace devtypes

} // namespace quintor

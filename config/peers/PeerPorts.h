// The fixed peer ports of the configuration program (central 2000/2001/2010, its
// identification 3456 and script interface 8181, Hue 80, Lightify 4000, the FHZ
// interface programs 12000/12001, EnOcean 14000), moved for tests and trials by
// QUINTORDESK_PEER_PORTS ("standard=port" pairs, read at each call, so a test may
// move them between its cases).
#pragma once

namespace quintor {

int PeerPort(int standardPort);

} // namespace quintor

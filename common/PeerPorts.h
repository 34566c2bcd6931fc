#pragma once
// Moved peer ports: "standard=port" pairs separated by ',' (for example
// "2000=41000,2001=41000,8181=18181"), read from an environment variable.
// The engine reads DRAVIX_PEER_PORTS, the configuration program
// QUINTORDESK_PEER_PORTS. A malformed pair, or one with a port outside 1..65535,
// is ignored; the other pairs still count.

#include <map>
#include <string_view>

std::map<int, int> ParsePeerPortPairs(std::string_view text);

// The pairs of the named environment variable; empty when it is not set.
std::map<int, int> PeerPortPairsFromEnvironment(const char* variable);

// The port a call to standardPort uses under the map.
int MapPeerPort(const std::map<int, int>& map, int standardPort);

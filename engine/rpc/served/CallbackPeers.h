#pragma once
// Which peers may call the engine back: the central's and the interface
// processes' callbacks ("event", "enoevent", "newhdwmsg" and the like) are
// taken only from loopback and the configured peers below (the ladder's
// Callbacks, CallerAccess.h).

#include <string>

// CentralAddress or the address of an interface in IfTable, or an address one
// of those names resolved to at the last ResolveCallbackPeerHosts.
bool IsConfiguredPeer(const std::string& address);

// Resolves the central and interface addresses that are host names (IPv4),
// without holding a lock while the resolver works; the addresses replace
// those of the last call. Runs on the device-call thread at every start and
// after "interfacestart".
void ResolveCallbackPeerHosts();

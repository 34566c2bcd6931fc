#pragma once
// Which peers may call the engine back: the central's and the interface
// processes' callbacks ("event", "enoevent", "newhdwmsg" and the like) are
// taken only from loopback, the default central and the configured interfaces.

#include "common/xmlrpc/XmlRpcServer.h"

#include <string>

// A loopback address, CentralAddress or the address of an interface in IfTable.
bool IsCallbackPeer(const std::string& address);

// The peer whose request the engine's server is executing is a callback peer.
// A refused caller gets one log line naming its address.
bool CallerIsCallbackPeer();

// The server whose current peer CallerIsCallbackPeer checks: the served
// methods install theirs for their lifetime; null: every caller is refused.
void SetCallbackPeerServer(const XmlRpc::XmlRpcServer* server);

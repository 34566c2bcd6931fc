#pragma once
// Which callers may control the engine and work on its files: loopback peers
// and signed-on clients.

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>
#include <string_view>

// 127.0.0.0/8 in dotted form.
bool IsLoopbackAddress(std::string_view address);

// Tells whether a peer address belongs to a signed-on client; null until the
// client sign-on installs it.
using TSignedOnCheck = bool (*)(const std::string& address);
void SetSignedOnCheck(TSignedOnCheck check);

// A loopback peer or a signed-on client.
bool IsTrustedPeer(const std::string& address);

// The peer whose request the method is executing is trusted.
bool CallerIsTrusted(const XmlRpc::XmlRpcServerMethod& method);

#pragma once
// Which callers may control the engine and work on its files and code
// ("setmacro", "workfile", "createvarlist" to a file, comdravix 100/110/300):
// loopback peers; from another host a client slot whose user passed the
// check 1003, or, in a project without users, a signed-on client on one of
// the networks DRAVIX_TRUSTED_NETS names ("192.168.1.0/24,10.0.0.5").

#include "common/xmlrpc/XmlRpcServerMethod.h"

#include <string>
#include <string_view>

// 127.0.0.0/8 in dotted form.
bool IsLoopbackAddress(std::string_view address);

// What a client slot at an address gives its peer.
enum class TClientTrust {
    None,                // no active slot there (or its user did not pass the check)
    SignedOnWithoutUsers, // signed on, in a project without users
    UserChecked,         // its user passed the check 1003
};
// Tells what the signed-on clients give a peer address; null until the
// client sign-on installs it.
using TSignedOnCheck = TClientTrust (*)(const std::string& address);
void SetSignedOnCheck(TSignedOnCheck check);

// The networks whose signed-on clients are trusted in a project without
// users: ','-separated IPv4 addresses or address/prefix pairs. Entries that
// do not read are skipped; false when one did not. Read from
// DRAVIX_TRUSTED_NETS when the engine's services are installed.
bool SetTrustedNetworks(std::string_view list);

// A loopback peer or a trusted client (above).
bool IsTrustedPeer(const std::string& address);

// The peer whose request the method is executing is trusted. A refusal is
// written to the system log with the method and the address.
bool CallerIsTrusted(const XmlRpc::XmlRpcServerMethod& method);

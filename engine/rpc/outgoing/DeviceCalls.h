#pragma once
// The engine's calls to devices, centrals, gateways and interface processes.
// Each call copies what it needs from the tables under EngineLock (shared),
// releases it and then calls with a client of its own (OutgoingCall.h); nothing
// is retried.

#include "common/xmlrpc/XmlRpcValue.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Queues.h"
#include "engine/core/RtValue.h"

#include <optional>
#include <string>
#include <vector>

// The interface at index, copied; none for an index outside the table.
std::optional<TInterfaceInfo> InterfaceSnapshot(int index);

// What became of an "init": accepted (answered without a fault, whatever the
// value), refused (a fault or an HTTP error status), not reached (no
// connection, or no interface at that index: the peer never got it), or not
// answered (sent whole, and no answer read in time or none understood: the
// peer may have taken it).
enum class TInitOutcome { Accepted, Refused, NotReached, NotAnswered };

// "init" on port: register (id name_70/71/80, or 70/71/80 for the default
// central) or unregister (empty id). iface null: the default central.
// NoHardware: accepted without a call. An unregistration gives up after
// PeerUnregisterGraceMs without an answer.
TInitOutcome rpcInit(const TInterfaceInfo* iface, int port, bool registerEngine);
// A look at a port where "init" was accepted, each answer within the reply
// limit (a late answer is an answer): 0 no
// answer, 1 the registration stands, 2 it is lost, 3 the central answers and
// cannot show it (renewed at a long period). Where the central offers "ping"
// (its "PONG" event comes back to the callback, NotePong), a "PONG" proves
// the registration and its absence, once pings were answered so, its loss.
// Otherwise an empty "system.multicall" over the connection kept from the
// last look: the kept connection found closed is a restart when the central
// keeps the new one open for 6 s, else the central closes idle connections
// (and is not asked to show it again); the first such look says in the
// system log that the registration is renewed.
int rpcLookAtCentral(const TInterfaceInfo* iface, int port);
// Waits up to ms until the connection kept from the last look at the port is
// closed by its peer (true) or wakeFd is readable (false); without a kept
// connection (or while a call is out on it) for wakeFd alone.
bool rpcWaitKeptConnectionClosed(const TInterfaceInfo* iface, int port, int ms, int wakeFd);
// A new "ping" token: random, so that no other peer can guess it.
std::string NewPingToken();
// The token's "PONG" is awaited from one of these addresses (the central's
// host); with a target ("host:port"), the token is still noted when its
// "PONG" comes after the wait (TakeLatePong) until the target's next token.
void ExpectPong(const std::string& token, std::vector<std::string> from, const std::string& target = {});
// A "PONG" event with this token came from that address (the served "event");
// it counts only for an awaited token and from its central's host.
void NotePong(const std::string& token, const std::string& from);
// Waits up to ms for the token's "PONG" (a quit ends the wait); forgets the
// token unless it has a target and the wait ran out.
bool AwaitPong(const std::string& token, int ms);
// How long after its "ping" the target's last "PONG" that came too late for
// its look came (the largest since the last take); none when none came late.
std::optional<int> TakeLatePong(const std::string& target);
// "host:port" an "init" on port goes to (empty: no such interface).
std::string InitTarget(const TInterfaceInfo* iface, int port);
// The interface id "init" sends.
std::string InitInterfaceId(const TInterfaceInfo* iface, int port, bool registerEngine);

int rpcSetInterface(const TInterfaceInfo& iface, const std::string& target);
void rpcSetInterfaceForKind(int kind, int type, const std::string& target);
void rpcSetCentState(const TInterfaceInfo& iface);
void rpcRcvCcuData(const TInterfaceInfo& iface);
void rpcCommand(const TInterfaceInfo& iface, const std::string& text);
int rpcControlInfo(const std::string& target, const std::string& name, int value);

// What became of a value call: not sent (nothing to send, no target, no
// hardware), answered (also by a fault), or not answered (the peer refused the
// connection or kept silent).
enum class TDeviceCallOutcome { NotSent, Answered, Unanswered };

// What a value call met, for the lines about it: "setValue
// KEQ0000001:1 STATE -> 127.0.0.1:41001 (the central)", the target as called
// (after DRAVIX_PEER_PORTS) and the interface; Reached: the peer took the
// connection (it kept silent), else nothing listened. A "setValue" also
// names the address, datapoint name and value as sent.
struct TDeviceCallNote {
    std::string Call;
    bool Reached = false;
    std::string Address;
    std::string Name;
    XmlRpc::XmlRpcValue Value;
};

// Value calls for one output entry (a copy; rpcSetValue rewrites its address
// and BT= as it sends). Without a note an unanswered call writes its line
// ("Device call did not reach: …" or "Device call not answered: …"); with one
// the note is filled (whenever a call went out) and the caller says what
// became of it. An answered call
// tells the registration keeper (NoteCentralAnswered).
TDeviceCallOutcome rpcSetValue(TQueueEntry& entry, TDeviceCallNote* note = nullptr);
TDeviceCallOutcome rpcPutParamset(const TQueueEntry& entry, TDeviceCallNote* note = nullptr);
int rpcSetValueLocal(const TQueueEntry& entry);
void rpcSetValueIdx(const TQueueEntry& entry);
void rpcSetValueIpAdr(const TQueueEntry& entry);

// "getValue"; type None when nothing was read. A failed call or a fault logs CE3.
TRtValue rpcGetValue(int interfaceIndex, const std::string& address, int interfaceKind, int bt,
                     const std::string& datapoint);

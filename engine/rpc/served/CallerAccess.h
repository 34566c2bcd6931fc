#pragma once
// Who the caller is: one ladder (CallerAccessAt) decides, for the caller's
// real source address, what it may read and set, whether it may control the
// engine and whether it may call the engine back. The door table
// (DoorTable.h) checks it once before a method runs; the methods of values
// and views then keep a user within its rights.
//
// - Control (engine control, files, code): local programs, a client whose
//   user passed the check 1003 with input in every view, and in a project
//   without users a signed-on client on a network DRAVIX_TRUSTED_NETS names.
// - Values, views and time tables: in a project without users every caller;
//   with users the callers above, the configured central and interfaces and
//   the trusted networks; a proved user with rights to some views within
//   them; nobody else.
// - Callbacks: loopback addresses and the configured central and interfaces.

#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "engine/core/Records.h"
#include "engine/rpc/served/RefusedCallerLog.h"

#include <cstdint>
#include <string>

struct TCallerAccess {
    enum class TKind { All, Views, None };
    TKind Kind = TKind::None; // values, views and time tables
    std::string Rights;       // for Views: the user's (or users') view rights
    std::string Address;
    bool Control = false;   // engine control, files and code
    bool Callbacks = false; // the central's and gateways' callbacks
    // The tables' exclusive holds ended before the decision (EngineLock's
    // count): a read under the tables sees the project the door decided on
    // while the count is the same. Not for a caller the project cannot
    // change (the machine itself on loopback).
    std::uint64_t Tables = 0;
    bool ByProject = true;
    // A local program, a trusted network, a signed-on (with users: proved) client or
    // a configured central or interface: not a stranger, whose bytes the server
    // bounds (IsStrangerPeer).
    bool Known = false;
    // A local program, a trusted network, a proved user (a project with users) or a
    // configured central or interface: a caller with rights, whose connections no
    // stranger closes and for whom the server keeps places (IsEntitledPeer). A
    // sign-on without users is no proof: such a client has these only on a trusted
    // network.
    bool Entitled = false;
};

// Thrown by a read guard (EngineReadGuard.h) when a load (or any exclusive
// hold of the tables) came between the door's decision and the read: the
// door decides again and runs the method anew.
struct TDoorDecisionOutdated {};
// Throws TDoorDecisionOutdated when this thread runs a method behind a door
// whose decision was made on tables that have changed since. The caller holds
// EngineLock (shared).
void CheckDoorDecisionHolds();

TCallerAccess CallerAccessAt(const std::string& address);
// The caller of the request the method is executing: the one the door table
// decided on when it is in force (TCallerScope), else decided now.
TCallerAccess CurrentCallerAccess(const XmlRpc::XmlRpcServerMethod& method);

// The caller the door table decided on, in force on this thread for the
// lifetime of the scope (the method's run).
class TCallerScope {
public:
    explicit TCallerScope(const TCallerAccess& caller);
    ~TCallerScope();
    TCallerScope(const TCallerScope&) = delete;
    TCallerScope& operator=(const TCallerScope&) = delete;

private:
    const TCallerAccess* outer_;
};

// A local program or a trusted client: the ladder's Control.
bool IsTrustedPeer(const std::string& address);
// A caller that is neither local, on a trusted network, signed on (with users:
// proved) nor a configured central or interface; from any thread.
bool IsStrangerPeer(const std::string& address);
// A caller with rights (TCallerAccess::Entitled); from any thread.
bool IsEntitledPeer(const std::string& address);

// The caller holds EngineLock (shared) for these.
bool MayReadView(const TCallerAccess& access, const std::string& viewName);
// The object is placed in (or listed by) a view the caller may see, or give
// input to when input is asked.
bool MayUseObject(const TCallerAccess& access, const TRtObject& object, bool input);
bool MayUseObjectAt(const TCallerAccess& access, int objectIndex, bool input);

// The fault of a caller the ladder refuses: "<method>: caller not allowed
// (<address>)".
[[noreturn]] void ThrowCallerNotAllowed(const std::string& method, const std::string& address);
// A user outside its rights: throws the fault "<method>: caller not allowed
// (<address>)" after logging.
[[noreturn]] void RefuseCaller(const XmlRpc::XmlRpcServerMethod& method, const std::string& address);

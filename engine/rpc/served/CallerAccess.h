#pragma once
// Who may read and set values and views. In a project without users every
// caller may. With users: local programs, the configured central and
// interfaces and the networks DRAVIX_TRUSTED_NETS names may do everything; a
// client whose user passed the check 1003 may read the objects of the views
// its rights list and set those of the views they give input; any other
// caller is refused, with one line a minute in the system log.

#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "engine/core/Records.h"
#include "engine/rpc/served/RefusedCallerLog.h"

#include <string>

struct TCallerAccess {
    enum class TKind { All, Views, None };
    TKind Kind = TKind::None;
    std::string Rights; // for Views: the user's (or users') view rights
    std::string Address;
};

TCallerAccess CallerAccessAt(const std::string& address);
// The peer of the request the method is executing.
TCallerAccess CurrentCallerAccess(const XmlRpc::XmlRpcServerMethod& method);

// The caller holds EngineLock (shared) for these.
bool MayReadView(const TCallerAccess& access, const std::string& viewName);
// The object is placed in (or listed by) a view the caller may see, or give
// input to when input is asked.
bool MayUseObject(const TCallerAccess& access, const TRtObject& object, bool input);
bool MayUseObjectAt(const TCallerAccess& access, int objectIndex, bool input);

// Throws the fault "<method>: caller not allowed (<address>)" after logging.
[[noreturn]] void RefuseCaller(const XmlRpc::XmlRpcServerMethod& method, const std::string& address);

// Methods that only callers with every right may use: refuses the others.
void RequireEveryRight(const XmlRpc::XmlRpcServerMethod& method);

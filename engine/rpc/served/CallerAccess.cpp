#include "engine/rpc/served/CallerAccess.h"

#include "common/NumberText.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/SysLog.h"
#include "engine/rpc/served/CallbackPeers.h"
#include "engine/rpc/served/CallerTrust.h"
#include "engine/rpc/served/ViewRights.h"
#include "engine/rpc/served/VisuSignOn.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

bool ProjectHasUsers() {
    std::shared_lock lock(EngineLock);
    return UserCount() > 0;
}

} // namespace

TCallerAccess CallerAccessAt(const std::string& address) {
    TCallerAccess access;
    access.Address = address;
    if (!ProjectHasUsers() || IsLocalAddress(address) || IsConfiguredPeer(address) ||
        InTrustedNetwork(address)) {
        access.Kind = TCallerAccess::TKind::All;
        return access;
    }
    const std::optional<std::string> rights = CheckedRightsAt(address);
    if (!rights) return access;
    std::shared_lock lock(EngineLock);
    access.Kind = InputInEveryView(*rights) ? TCallerAccess::TKind::All : TCallerAccess::TKind::Views;
    access.Rights = *rights;
    return access;
}

TCallerAccess CurrentCallerAccess(const XmlRpc::XmlRpcServerMethod& method) {
    return CallerAccessAt(method.server() ? method.server()->currentPeerAddress() : std::string());
}

bool MayReadView(const TCallerAccess& access, const std::string& viewName) {
    if (access.Kind == TCallerAccess::TKind::All) return true;
    return access.Kind == TCallerAccess::TKind::Views && ViewRightOf(access.Rights, viewName).Listed;
}

bool MayUseObject(const TCallerAccess& access, const TRtObject& object, bool input) {
    if (access.Kind == TCallerAccess::TKind::All) return true;
    return access.Kind == TCallerAccess::TKind::Views && ObjectInViewsOf(access.Rights, object, input);
}

bool MayUseObjectAt(const TCallerAccess& access, int objectIndex, bool input) {
    if (access.Kind == TCallerAccess::TKind::All) return true;
    const TRtObject* object = ObjectAt(objectIndex);
    return object != nullptr && MayUseObject(access, *object, input);
}

void RefuseCaller(const XmlRpc::XmlRpcServerMethod& method, const std::string& address) {
    LogRefusedCaller(method.name(), address);
    throw XmlRpc::XmlRpcException(method.name() + ": caller not allowed (" + address + ")", -1);
}

void RequireEveryRight(const XmlRpc::XmlRpcServerMethod& method) {
    const TCallerAccess access = CurrentCallerAccess(method);
    if (access.Kind != TCallerAccess::TKind::All) RefuseCaller(method, access.Address);
}

#include "engine/rpc/served/CallerAccess.h"

#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/Tables.h"
#include "engine/rpc/served/CallbackPeers.h"
#include "engine/rpc/served/CallerTrust.h"
#include "engine/rpc/served/ViewRights.h"
#include "engine/rpc/served/VisuSignOn.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

thread_local const TCallerAccess* scopedCaller = nullptr;

} // namespace

TCallerAccess CallerAccessAt(const std::string& address) {
    TCallerAccess access;
    access.Address = address;
    if (address.empty()) { // no request: only what every caller may
        if (!ProjectHasUsers()) access.Kind = TCallerAccess::TKind::All;
        return access;
    }
    const bool local = IsLocalAddress(address);
    const bool configured = IsConfiguredPeer(address);
    const bool trustedNetwork = InTrustedNetwork(address);
    const TClientTrust client = SignedOnTrustAt(address);
    access.Callbacks = IsLoopbackAddress(address) || configured;
    access.Control = local || client == TClientTrust::UserChecked ||
                     (client == TClientTrust::SignedOnWithoutUsers && trustedNetwork);
    if (access.Control || configured || trustedNetwork || !ProjectHasUsers()) {
        access.Kind = TCallerAccess::TKind::All;
        return access;
    }
    if (client != TClientTrust::UserLimited) return access;
    const std::optional<std::string> rights = CheckedRightsAt(address);
    if (!rights) return access; // signed off meanwhile
    access.Kind = TCallerAccess::TKind::Views;
    access.Rights = *rights;
    return access;
}

TCallerAccess CurrentCallerAccess(const XmlRpc::XmlRpcServerMethod& method) {
    const std::string address = method.server() ? method.server()->currentPeerAddress() : std::string();
    if (scopedCaller != nullptr && scopedCaller->Address == address) return *scopedCaller;
    return CallerAccessAt(address);
}

TCallerScope::TCallerScope(const TCallerAccess& caller) : outer_(scopedCaller) {
    scopedCaller = &caller;
}

TCallerScope::~TCallerScope() {
    scopedCaller = outer_;
}

bool IsTrustedPeer(const std::string& address) {
    return CallerAccessAt(address).Control;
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

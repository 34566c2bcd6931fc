#include "engine/rpc/served/CallerAccess.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/Tables.h"
#include "engine/core/ViewTable.h"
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

std::mutex refusalLock;
std::chrono::steady_clock::time_point lastRefusalLine; // guarded by refusalLock
bool refusalLogged = false;                              // guarded by refusalLock
int refusalsUnlogged = 0;                                // guarded by refusalLock

bool ProjectHasUsers() {
    std::shared_lock lock(EngineLock);
    return UserCount() > 0;
}

bool PlacedInView(const TRtObject& object, const std::string& viewName) {
    for (const std::string& line : object.ViewFields.get().PLLines) {
        if (line.empty()) break;
        if (StrField(line, 1, ';') == viewName) return true;
    }
    return false;
}

bool ListedInView(const TRtView& view, int objectIndex) {
    for (const TRtViewRow& row : view.Rows)
        if (row.ObjectIndex == objectIndex) return true;
    return false;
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
    if (access.Kind != TCallerAccess::TKind::Views) return false;
    for (int i = 0; i < ViewCapacity(); ++i) {
        const TRtView* view = ViewAt(i);
        if (view == nullptr) continue;
        const std::string name = ViewName(*view);
        const TViewRight right = ViewRightOf(access.Rights, name);
        if (!right.Listed || (input && !right.Input)) continue;
        if (PlacedInView(object, name) || ListedInView(*view, object.Index)) return true;
    }
    return false;
}

bool MayUseObjectAt(const TCallerAccess& access, int objectIndex, bool input) {
    if (access.Kind == TCallerAccess::TKind::All) return true;
    const TRtObject* object = ObjectAt(objectIndex);
    return object != nullptr && MayUseObject(access, *object, input);
}

std::shared_ptr<const std::vector<bool>> VisibleObjects(const std::string& rights) {
    TCallerAccess access;
    access.Kind = TCallerAccess::TKind::Views;
    access.Rights = rights;
    std::shared_lock lock(EngineLock);
    if (InputInEveryView(rights)) return nullptr;
    auto objects = std::make_shared<std::vector<bool>>(ObjTable.size());
    for (std::size_t i = 0; i < ObjTable.size(); ++i)
        if (const TRtObject* object = ObjectAt(static_cast<int>(i))) (*objects)[i] = MayUseObject(access, *object, false);
    return objects;
}

void LogRefusedCaller(const std::string& method, const std::string& address) {
    int skipped = 0;
    {
        std::lock_guard lock(refusalLock);
        const auto now = std::chrono::steady_clock::now();
        if (refusalLogged && now - lastRefusalLine < std::chrono::minutes(1)) {
            ++refusalsUnlogged;
            return;
        }
        refusalLogged = true;
        lastRefusalLine = now;
        skipped = refusalsUnlogged;
        refusalsUnlogged = 0;
    }
    std::string detail = address.empty() ? std::string("<unknown>") : address;
    if (skipped > 0) detail += " (" + IntToCStr(skipped) + " more refused since the last line)";
    WriteSysLog(1, "Error - Caller without rights refused: " + method + " from ", detail);
}

void RefuseCaller(const XmlRpc::XmlRpcServerMethod& method, const std::string& address) {
    LogRefusedCaller(method.name(), address);
    throw XmlRpc::XmlRpcException(method.name() + ": caller not allowed (" + address + ")", -1);
}

void RequireEveryRight(const XmlRpc::XmlRpcServerMethod& method) {
    const TCallerAccess access = CurrentCallerAccess(method);
    if (access.Kind != TCallerAccess::TKind::All) RefuseCaller(method, access.Address);
}

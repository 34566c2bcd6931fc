#include "engine/rpc/served/CallerAccess.h"

#include "common/xmlrpc/XmlRpcException.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "engine/core/Tables.h"
#include "engine/rpc/served/CallbackPeers.h"
#include "engine/rpc/served/CallerTrust.h"
#include "engine/rpc/served/ViewRights.h"
#include "engine/rpc/served/VisuClientSlots.h"
#include "engine/rpc/served/VisuSignOn.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

thread_local const TCallerAccess* scopedCaller = nullptr;

// What a decision on a caller read, as counts of changes: the tables (the
// users, the central and the interfaces), the client slots, and the other
// rules (CallerTrust.h). Read before the decision, so a change while it is
// made leaves it stale, never wrong for longer than the next call.
struct TDoorState {
    std::uint64_t Tables = 0;
    std::uint64_t Slots = 0;
    std::uint64_t Rules = 0;
    bool operator==(const TDoorState&) const = default;
};

TDoorState CurrentDoorState() {
    return {EngineLock.HoldsEnded(), VisuClientLock.HoldsEnded(), CallerRulesChanges()};
}

// The decisions this thread made lately, each kept while nothing it read has
// changed and at most a second (the machine's own addresses are read again at
// most once a second), so the door of every call meets no lock that the
// threads share: only a decision whose state changed takes the locks again.
struct TDecision {
    std::string Address;
    TDoorState State;
    std::chrono::steady_clock::time_point Until;
    TCallerAccess Access;
};
constexpr std::size_t kKeptDecisions = 8;
constexpr std::chrono::seconds kDecisionLife{1};
thread_local std::array<TDecision, kKeptDecisions> decisions;
thread_local std::size_t nextDecision = 0;

TCallerAccess DecideCallerAccess(const std::string& address);

} // namespace

TCallerAccess CallerAccessAt(const std::string& address) {
    const TDoorState state = CurrentDoorState();
    const auto now = std::chrono::steady_clock::now();
    for (const TDecision& d : decisions)
        if (d.State == state && now < d.Until && d.Address == address)
            return d.Access;
    TDecision& kept = decisions[nextDecision];
    nextDecision = (nextDecision + 1) % kKeptDecisions;
    kept = {address, state, now + kDecisionLife, DecideCallerAccess(address)};
    return kept.Access;
}

namespace {

TCallerAccess DecideCallerAccess(const std::string& address) {
    TCallerAccess access;
    access.Address = address;
    if (address.empty()) { // no request: only what every caller may
        if (!ProjectHasUsers()) access.Kind = TCallerAccess::TKind::All;
        return access;
    }
    const bool localOrTrusted = IsLocalOrTrusted(address);
    const bool configured = IsConfiguredPeer(address);
    const TClientTrust client = SignedOnTrustAt(address);
    access.Callbacks = IsLoopbackAddress(address) || configured;
    access.ByProject = !(IsLoopbackAddress(address) && IsLocalAddress(address));
    access.Known = localOrTrusted || configured || client != TClientTrust::None;
    access.Entitled = localOrTrusted || configured || client == TClientTrust::UserChecked ||
                      client == TClientTrust::UserLimited;
    access.Control = IsLocalAddress(address) || client == TClientTrust::UserChecked ||
                     (client == TClientTrust::SignedOnWithoutUsers && localOrTrusted);
    if (access.Control || configured || localOrTrusted || !ProjectHasUsers()) {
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

} // namespace

TCallerAccess CurrentCallerAccess(const XmlRpc::XmlRpcServerMethod& method) {
    const std::string address = method.server() ? method.server()->currentPeerAddress() : std::string();
    if (scopedCaller != nullptr && scopedCaller->Address == address) return *scopedCaller;
    return CallerAccessAt(address);
}

void CheckDoorDecisionHolds() {
    if (scopedCaller != nullptr && scopedCaller->ByProject && scopedCaller->Tables != EngineLock.HoldsEnded())
        throw TDoorDecisionOutdated{};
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

bool IsStrangerPeer(const std::string& address) {
    return !CallerAccessAt(address).Known;
}

bool IsEntitledPeer(const std::string& address) {
    return CallerAccessAt(address).Entitled;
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

void ThrowCallerNotAllowed(const std::string& method, const std::string& address) {
    throw XmlRpc::XmlRpcException(method + ": caller not allowed (" + address + ")", -1);
}

void RefuseCaller(const XmlRpc::XmlRpcServerMethod& method, const std::string& address) {
    LogRefusedCaller(method.name(), address);
    ThrowCallerNotAllowed(method.name(), address);
}

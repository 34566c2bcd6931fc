#include "engine/rpc/outgoing/DeviceCalls.h"
#include "common/DeviceCodes.h"
#include "common/Limits.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/output/Registration.h"
#include "engine/rpc/RpcErrorLog.h"
#include "engine/rpc/outgoing/DeviceValueRules.h"
#include "engine/rpc/outgoing/OutgoingCall.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <shared_mutex>
#include <utility>
#include <vector>

using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

namespace {

constexpr int kInterfaceControlPort = 3456;
constexpr int kRegisterPortBase = 1930;

std::string CentralAddressCopy() {
    std::shared_lock lock(EngineLock);
    return CentralAddress;
}

std::string OwnAddressCopy() {
    std::shared_lock lock(EngineLock);
    return OwnAddress;
}

// "host:port" of the default central (index -1) or a valid interface; none otherwise.
std::optional<std::string> CentralOrInterface(int index, int port) {
    if (index == -1) return PeerTarget(CentralAddressCopy(), port);
    std::optional<TInterfaceInfo> iface = InterfaceSnapshot(index);
    if (!iface) return std::nullopt;
    return PeerTarget(iface->Address, port);
}

std::string ObjectName(int index) {
    std::shared_lock lock(EngineLock);
    const TRtObject* object = ObjectAt(index);
    return object ? object->Name : std::string();
}

// The port a value call to the central or a gateway goes to: the channel's own
// port (IP=) where it names one, else the bus type's (BT=).
int DevicePort(const TQueueEntry& entry) {
    return entry.IpValue > 0 && entry.IpValue <= 65535 ? entry.IpValue : entry.Port;
}

bool Succeeded(TOutgoingCallResult r) {
    return r == TOutgoingCallResult::Ok;
}

// The first FHZ entry of the type that an FHZ channel's index names.
std::optional<std::string> FhzInterfaceName(int interfaceIndex) {
    const int type = fhzTypeOf(std::max(interfaceIndex, 0));
    std::shared_lock lock(EngineLock);
    for (int i = 0; i < IfCount(); ++i)
        if (const TRtInterface* f = InterfaceAt(i); f && f->Type == type) return f->Name;
    return std::nullopt;
}

// "the central" or "interface NAME": whom a value call of the entry goes to.
std::string CalledInterface(const TQueueEntry& entry) {
    if (entry.InterfaceKind == IfKind::Fhz) {
        std::optional<std::string> name = FhzInterfaceName(entry.InterfaceIndex);
        return name ? "interface " + *name : std::string("the FHZ program");
    }
    if (entry.InterfaceIndex < 0) return "the central";
    std::optional<TInterfaceInfo> iface = InterfaceSnapshot(entry.InterfaceIndex);
    return iface ? "interface " + iface->Name : std::string("no interface");
}

// An answered call tells the registration keeper; an unanswered one fills
// the note, or without one is written to the system log (rate-limited).
TDeviceCallOutcome Outcome(TOutgoingCallResult r, bool reached, std::string_view method,
                           std::string_view address, const std::string& target, const TQueueEntry& entry,
                           TDeviceCallNote* note) {
    const std::string called = CalledTarget(target) + " (" + CalledInterface(entry) + ")";
    if (note) {
        note->Call = std::string(method) + " " + std::string(address) + " -> " + called;
        note->Reached = reached;
    }
    if (r != TOutgoingCallResult::Failed) {
        NoteCentralAnswered(target);
        return TDeviceCallOutcome::Answered;
    }
    if (!note) {
        WriteDeviceCallFailure(method, address, called, reached);
    }
    return TDeviceCallOutcome::Unanswered;
}

// One value call over a client of its own; reached: the peer took the connection.
TOutgoingCallResult CallDevice(const std::string& target, const std::string& method,
                               const XmlRpcValue& params, bool& reached) {
    TPeerConnection connection;
    const TOutgoingCallResult r = connection.Call(target, method, params);
    reached = connection.LastRequestSent();
    return r;
}

} // namespace

std::optional<TInterfaceInfo> InterfaceSnapshot(int index) {
    std::shared_lock lock(EngineLock);
    const TRtInterface* i = InterfaceAt(index);
    if (!i) return std::nullopt;
    return TInterfaceInfo{index, i->Name, i->Type, i->Address, i->Port, i->Kind, i->ExtraText};
}

std::string InitInterfaceId(const TInterfaceInfo* iface, int port, bool registerEngine) {
    if (!registerEngine) return std::string();
    return (iface ? iface->Name + "_" : std::string()) + IntToCStr(port - kRegisterPortBase);
}

std::string InitTarget(const TInterfaceInfo* iface, int port) {
    if (!iface) return PeerTarget(CentralAddressCopy(), port);
    if (!InterfaceSnapshot(iface->Index)) return std::string();
    return PeerTarget(iface->Address, port);
}

namespace {

// A look waits for its answer as long as any call (the reply limit): a
// central is judged by its own pace, a late answer is an answer. Its "PONG"
// is awaited this long, or as long as the "ping" took to be answered.
constexpr int kPongWaitMs = LimitOf("pong wait");
// After the central closed the kept connection (a restart is likely), a
// "PONG" on loopback or a home network takes milliseconds: the loss is told sooner.
constexpr int kPongWaitAfterCloseMs = LimitOf("pong wait after close");
// The longest a look waits for the "PONG" of a central that sent it late.
constexpr int kLongestPongWaitMs = LimitOf("longest pong wait");
// A kept connection found closed is watched anew for this long: a central
// that keeps connections keeps the new one (it restarted), one that closes
// idle ones (keep-alive timeouts of a few seconds) closes it again.
constexpr int kVerifyOpenMs = LimitOf("kept connection watched");
// A "ping" token holds this many random 32-bit words (as hex).
constexpr int kPingTokenWords = 4;

enum class TPing { Unknown, Works, NotOffered };

struct TWatchedPort {
    std::mutex Busy; // taken with try_lock only: a call never waits for another
    TPeerConnection Connection;
    TPing Ping = TPing::Unknown;
    int UnprovedRestarts = 0;     // no "PONG" yet, and the kept connection was closed
    bool ClosesIdle = false;      // closed a kept connection it would not keep
    bool LastLookSilent = false;  // the last look was sent and not answered
    bool LooksUnanswered = false; // it took "init" right after a look it did not answer
    bool Told = false;            // the line that the registration is renewed was written
    int PongDelayMs = 0;          // the latest a "PONG" came after its "ping" (0: never late)
};

std::mutex watchedMutex; // leaf: guards the map, not the connections
std::map<std::string, std::unique_ptr<TWatchedPort>> watchedPorts;

// The watch of one target; each is used by one look at a time.
TWatchedPort& WatchOf(const std::string& target) {
    std::lock_guard lock(watchedMutex);
    std::unique_ptr<TWatchedPort>& watch = watchedPorts[target];
    if (!watch) watch = std::make_unique<TWatchedPort>();
    return *watch;
}

// The "PONG"s looks wait for, by their token, with the addresses each may
// come from. The last token of a target whose look stopped waiting is still
// noted when it comes late, with how late (the central's own pace).
struct TPongs {
    struct TAwaited {
        std::vector<std::string> From;
        std::string Target; // empty: not noted when late
        std::chrono::steady_clock::time_point Asked;
    };
    std::mutex Mutex; // leaf
    std::condition_variable Arrived;
    std::map<std::string, TAwaited> Awaited;
    std::set<std::string> Came;
    std::map<std::string, std::string> LateToken; // target -> its last look's token, no longer waited for
    std::map<std::string, int> LateMs;            // target -> how long after its "ping" a late "PONG" came
};

TPongs& Pongs() {
    static TPongs pongs;
    return pongs;
}

// The IPv4 addresses of host (itself when dotted); resolved on the calling
// thread, no lock held.
std::vector<std::string> AddressesOfHost(const std::string& host) {
    std::vector<std::string> out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
    ::freeaddrinfo(found);
    return out;
}

} // namespace

std::string NewPingToken() {
    // Not derived from the last token, so none can be guessed from it; one
    // source per thread, opened once (no cost per look).
    thread_local std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token = "Dravix-";
    for (int i = 0; i < kPingTokenWords; ++i) {
        const std::uint32_t word = random();
        for (int shift = 28; shift >= 0; shift -= 4) token += kHex[(word >> shift) & 0xf];
    }
    return token;
}

void ExpectPong(const std::string& token, std::vector<std::string> from, const std::string& target) {
    TPongs& p = Pongs();
    std::lock_guard lock(p.Mutex);
    if (!target.empty()) {
        // A new look: the token of the one before is no longer noted.
        const auto late = p.LateToken.find(target);
        if (late != p.LateToken.end()) {
            p.Awaited.erase(late->second);
            p.LateToken.erase(late);
        }
    }
    p.Awaited[token] = {std::move(from), target, std::chrono::steady_clock::now()};
}

void NotePong(const std::string& token, const std::string& from) {
    TPongs& p = Pongs();
    {
        std::lock_guard lock(p.Mutex);
        const auto awaited = p.Awaited.find(token);
        if (awaited == p.Awaited.end()) return; // no look waits for it, or a guessed token
        const TPongs::TAwaited& a = awaited->second;
        if (std::find(a.From.begin(), a.From.end(), from) == a.From.end())
            return; // not from the central's host: proves nothing
        const auto late = a.Target.empty() ? p.LateToken.end() : p.LateToken.find(a.Target);
        if (late != p.LateToken.end() && late->second == token) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - a.Asked)
                                .count();
            int& noted = p.LateMs[a.Target];
            noted = std::max(noted, static_cast<int>(std::min<long long>(ms, 1 << 30)));
            p.LateToken.erase(late);
            p.Awaited.erase(awaited);
            return;
        }
        p.Came.insert(token);
    }
    p.Arrived.notify_all();
}

bool AwaitPong(const std::string& token, int ms) {
    TPongs& p = Pongs();
    std::unique_lock lock(p.Mutex);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The quit wakes the wait at its limit (WakePongWaits).
    while (!p.Came.contains(token) && !PeerCallsGivenUp() && std::chrono::steady_clock::now() < until)
        p.Arrived.wait_until(lock, std::min(until, PeerCallsGiveUpTime()));
    const bool came = p.Came.erase(token) > 0;
    const auto awaited = p.Awaited.find(token);
    if (awaited == p.Awaited.end()) return came;
    if (!came && !awaited->second.Target.empty() && !PeerCallsGivenUp())
        p.LateToken[awaited->second.Target] = token;
    else
        p.Awaited.erase(awaited);
    return came;
}

std::optional<int> TakeLatePong(const std::string& target) {
    TPongs& p = Pongs();
    std::lock_guard lock(p.Mutex);
    const auto late = p.LateMs.find(target);
    if (late == p.LateMs.end()) return std::nullopt;
    const int ms = late->second;
    p.LateMs.erase(late);
    return ms;
}

namespace {

// A quit's limit was set or moved: waits for a "PONG" wait for it too.
void WakePongWaits() {
    TPongs& p = Pongs();
    { std::lock_guard lock(p.Mutex); }
    p.Arrived.notify_all();
}

const bool pongWaitsWoken = (SetPeerGiveUpWaker(WakePongWaits), true);

} // namespace

namespace {

// The central answers and cannot show that it holds the registration: said
// once per central port; the keeper renews the registration at its period.
int Unproved(TWatchedPort& watch, const std::string& target) {
    if (!std::exchange(watch.Told, true))
        WriteRegistrationLine("Registration renewed at long intervals: no \"ping\" shows that it stands at ",
                              CalledTarget(target));
    return 3;
}

// "ping" [token]: a central that offers it answers and sends "PONG" with the
// token as an event to each callback registered with it. -1: no proof
// either way (not offered), else the look's answer.
int PingLook(TWatchedPort& watch, const std::string& target) {
    const std::string token = NewPingToken();
    // The "PONG" counts from the host the "ping" goes to.
    const std::string called = CalledTarget(target);
    ExpectPong(token, AddressesOfHost(called.substr(0, called.rfind(':'))), target);
    TPeerConnection& connection = watch.Connection;
    const bool kept = connection.KeptOpen();
    const int keptPort = kept ? connection.LocalPort() : 0;
    bool closed = kept && connection.KeptConnectionClosed();
    if (closed) connection.Close();
    connection.SetGiveUpAfter(0);
    const auto asked = std::chrono::steady_clock::now();
    const TOutgoingCallResult r = connection.Call(target, "ping", Params({token}));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    closed = closed || (kept && connection.LocalPort() != keptPort);
    if (r != TOutgoingCallResult::Ok) {
        AwaitPong(token, 0);
        if (PeerCallsGivenUp()) return 1; // cut short by the quit: no verdict
        // A central that proved "ping" once is asked "ping" again, whatever
        // became of one look.
        if (r == TOutgoingCallResult::Failed && (watch.Ping == TPing::Works || !connection.LastRequestSent()))
            return 0;
        watch.Ping = TPing::NotOffered; // a fault (no such method), or never answered
        return -1;
    }
    // A central whose "PONG" came late before is given that long and half
    // as much again, counted from the "ping".
    const int ownPace = watch.PongDelayMs + watch.PongDelayMs / 2 - static_cast<int>(took.count());
    const int pongWait = std::max({closed ? kPongWaitAfterCloseMs : kPongWaitMs, static_cast<int>(took.count()),
                                   std::min(ownPace, kLongestPongWaitMs)});
    if (AwaitPong(token, pongWait)) {
        watch.Ping = TPing::Works;
        watch.UnprovedRestarts = 0;
        return 1;
    }
    if (PeerCallsGivenUp()) return 1;
    // It answers and did not call back in time: after a close, also one
    // during the wait (a restart is likely), the registration is lost; else
    // it may be late or gone, and the keeper judges (no "init" storm for a
    // late "PONG").
    closed = closed || (connection.KeptOpen() && connection.KeptConnectionClosed());
    if (watch.Ping == TPing::Works) return closed ? 2 : 4;
    // No "PONG" yet: a central that restarted since the "init" (it closed the
    // connection of the "init") gets it again and is asked once more; else
    // it answers "ping" without calling back.
    if (closed && ++watch.UnprovedRestarts <= 2) return 2;
    watch.Ping = TPing::NotOffered;
    return -1;
}

// The empty "system.multicall" over the connection kept from the last look.
int ConnectionLook(TWatchedPort& watch, const std::string& target) {
    TPeerConnection& connection = watch.Connection;
    const bool kept = connection.KeptOpen();
    const int keptPort = kept ? connection.LocalPort() : 0;
    bool closed = kept && connection.KeptConnectionClosed();
    if (closed) connection.Close();
    XmlRpcValue calls;
    calls.asArray(); // empty
    connection.SetGiveUpAfter(0);
    const TOutgoingCallResult r = connection.Call(target, "system.multicall", Params({calls}));
    if (r == TOutgoingCallResult::Failed && PeerCallsGivenUp()) return 1; // cut short by the quit
    if (r == TOutgoingCallResult::Failed) {
        const bool silent = connection.LastRequestSent();
        connection.Close();
        if (silent && watch.LooksUnanswered) return Unproved(watch, target);
        watch.LastLookSilent = silent;
        return 0;
    }
    // The kept connection closed while the call was on it: the library went
    // on over a new one.
    closed = closed || (kept && connection.LocalPort() != keptPort);
    // A central that closes after each answer shows no restart either.
    if (!closed || !connection.KeptOpen() || watch.ClosesIdle) return Unproved(watch, target);
    // Restarted, or closing idle connections? The new one tells.
    if (connection.StaysOpenFor(kVerifyOpenMs, PeerCallsGivenUp)) return 2;
    if (!PeerCallsGivenUp()) watch.ClosesIdle = true;
    return Unproved(watch, target);
}

} // namespace

bool rpcWaitKeptConnectionClosed(const TInterfaceInfo* iface, int port, int ms, int wakeFd) {
    const std::string target = NoHardware.load() ? std::string() : InitTarget(iface, port);
    std::unique_lock<std::mutex> busy;
    TPeerConnection* kept = nullptr;
    if (!target.empty()) {
        TWatchedPort& watch = WatchOf(target);
        busy = std::unique_lock(watch.Busy, std::try_to_lock);
        if (busy.owns_lock()) kept = &watch.Connection;
    }
    if (kept) return kept->ClosedWithin(ms, wakeFd);
    WaitReadable(wakeFd, ms);
    return false;
}

int rpcLookAtCentral(const TInterfaceInfo* iface, int port) {
    if (NoHardware.load()) return 1;
    const std::string target = InitTarget(iface, port);
    if (target.empty()) return 1;
    TWatchedPort& watch = WatchOf(target);
    const std::unique_lock busy(watch.Busy, std::try_to_lock);
    if (!busy.owns_lock()) return 1; // an "init" is out on it: no look now
    if (const std::optional<int> late = TakeLatePong(target); late && *late > watch.PongDelayMs) {
        // A "PONG" came after its look stopped waiting: the central calls
        // back, at its own pace, which the looks wait for from now on.
        watch.PongDelayMs = *late;
        watch.Ping = TPing::Works;
        const long long tenths = (*late + 50) / 100;
        WriteRegistrationLine("\"PONG\" late: it came " + std::to_string(tenths / 10) + "." +
                                  std::to_string(tenths % 10) + " s after its \"ping\"; looks wait for it from now on: ",
                              CalledTarget(target));
    }
    if (watch.Ping != TPing::NotOffered) {
        const int answer = PingLook(watch, target);
        if (answer >= 0) return answer;
    }
    return ConnectionLook(watch, target);
}

TInitOutcome rpcInit(const TInterfaceInfo* iface, int port, bool registerEngine) {
    if (NoHardware.load()) return TInitOutcome::Accepted;
    const std::string target = InitTarget(iface, port);
    if (target.empty()) return TInitOutcome::NotReached;
    const std::string callback = "xmlrpc://" + OwnAddressCopy() + ":" + IntToCStr(OwnRpcPort.load());
    const XmlRpcValue params = Params({callback, InitInterfaceId(iface, port, registerEngine)});
    // A registration goes over the connection the looks keep (when no look
    // is out on it), so a restart right after it is seen at the first look.
    TPeerConnection own;
    std::unique_lock<std::mutex> busy;
    TPeerConnection* kept = nullptr;
    TWatchedPort* watch = nullptr;
    if (registerEngine) {
        TWatchedPort& watched = WatchOf(target);
        busy = std::unique_lock(watched.Busy, std::try_to_lock);
        if (busy.owns_lock()) {
            watch = &watched;
            kept = &watched.Connection;
        }
    }
    TPeerConnection& connection = kept ? *kept : own;
    connection.SetGiveUpAfter(0);
    // The unregistration at the end of execution waits a bounded time, also
    // in a quit: a central gone silent holds up neither the end nor a
    // following start, a slow one still gets it.
    if (!registerEngine) {
        connection.SetGiveUpAfter(PeerUnregisterGraceMs);
        connection.SetOutlastQuit(true);
    }
    const bool afterSilentLook = watch && std::exchange(watch->LastLookSilent, false);
    const TOutgoingCallResult r = connection.Call(target, "init", params);
    const bool errorStatus = connection.LastAnswerStatus() >= 300;
    if (r == TOutgoingCallResult::Fault || errorStatus) return TInitOutcome::Refused;
    if (Succeeded(r)) {
        // Up and answering right after a look it let pass unanswered: it
        // answers no looks, and is judged by its answers to "init".
        if (afterSilentLook) watch->LooksUnanswered = true;
        return TInitOutcome::Accepted;
    }
    return connection.LastRequestSent() ? TInitOutcome::NotAnswered : TInitOutcome::NotReached;
}

int rpcSetInterface(const TInterfaceInfo& iface, const std::string& target) {
    XmlRpcValue params = Params({iface.Name, iface.Kind, iface.Type, iface.Address});
    if (!iface.ExtraText.empty()) params.asArray().push_back(iface.ExtraText);
    return Succeeded(CallPeer(target, "setinterface", params)) ? 1 : 0;
}

void rpcSetInterfaceForKind(int kind, int type, const std::string& target) {
    std::vector<TInterfaceInfo> matching;
    {
        std::shared_lock lock(EngineLock);
        for (int i = 0; i < IfCount(); ++i) {
            const TRtInterface* f = InterfaceAt(i);
            if (f && f->Kind == kind && f->Type == type)
                matching.push_back({i, f->Name, f->Type, f->Address, f->Port, f->Kind, f->ExtraText});
        }
    }
    for (const TInterfaceInfo& info : matching)
        rpcSetInterface(info, target);
}

void rpcSetCentState(const TInterfaceInfo& iface) {
    CallPeer(PeerTarget(iface.Address, kInterfaceControlPort), "setcentstate", Params({2}));
}

void rpcRcvCcuData(const TInterfaceInfo& iface) {
    CallPeer(PeerTarget(iface.Address, kInterfaceControlPort), "rcvccudata",
             Params({OwnAddressCopy(), OwnRpcPort.load(), iface.Index, iface.Address, iface.Name}));
}

void rpcCommand(const TInterfaceInfo& iface, const std::string& text) {
    CallPeer(PeerTarget(iface.Address, iface.Port), "command", Params({text}));
}

int rpcControlInfo(const std::string& target, const std::string& name, int value) {
    return Succeeded(CallPeer(target, "controlinfo", Params({name, value}))) ? 1 : 0;
}

TDeviceCallOutcome rpcPutParamset(const TQueueEntry& entry, TDeviceCallNote* note) {
    if (NoHardware.load()) return TDeviceCallOutcome::NotSent;
    std::optional<XmlRpcValue> values =
        ParamsetStruct(entry.Datapoint, entry.Value.Text.value_or(std::string()));
    if (!values) return TDeviceCallOutcome::NotSent;
    std::optional<std::string> target = CentralOrInterface(entry.InterfaceIndex, DevicePort(entry));
    if (!target) return TDeviceCallOutcome::NotSent;
    std::string address = entry.Address;
    if (address.starts_with('@')) address.erase(0, 1);
    bool reached = false;
    const TOutgoingCallResult r =
        CallDevice(*target, "putParamset", Params({address, "VALUES", *values}), reached);
    return Outcome(r, reached, "putParamset", address, *target, entry, note);
}

int rpcSetValueLocal(const TQueueEntry& entry) {
    if (NoHardware.load()) return -1;
    std::string target;
    if (entry.Port == 500) target = "127.0.0.1:15112";
    if (entry.Port == 600) target = "127.0.0.1:15114";
    std::optional<TInterfaceInfo> iface = InterfaceSnapshot(entry.InterfaceIndex);
    const XmlRpcValue value = entry.Value.Type == TRtValueType::rvText && entry.Datapoint != "STATE"
                                  ? XmlRpcValue(entry.Value.Text.value_or(std::string()))
                                  : XmlRpcValue(entry.Value.Int());
    XmlRpcValue result;
    const TOutgoingCallResult r = CallPeer(
        target, "setValue",
        Params({entry.Port, iface ? iface->Address : std::string(), entry.Address, entry.Datapoint, value}),
        &result);
    if (r == TOutgoingCallResult::Failed) {
        if (!target.empty())
            WriteDeviceCallFailure("setValue", entry.Address + " " + entry.Datapoint, CalledTarget(target),
                                   true);
        return -1;
    }
    if (r == TOutgoingCallResult::Fault) return -2;
    try {
        const XmlRpcValue& first =
            result.type() == XmlRpc::XmlRpcValueType::Array ? result.checkedAt(0) : result;
        return first.getInt();
    } catch (...) {
        return 0;
    }
}

TDeviceCallOutcome rpcSetValue(TQueueEntry& entry, TDeviceCallNote* note) {
    if (NoHardware.load()) return TDeviceCallOutcome::NotSent;
    if (!entry.Datapoint.empty() && entry.Datapoint[0] == '*') {
        return rpcPutParamset(entry, note);
    }
    if (entry.Address.empty() || entry.Address == " ") return TDeviceCallOutcome::NotSent;
    std::string target;
    const int kind = entry.InterfaceKind;
    if (kind == IfKind::Central && entry.InterfaceIndex == -1) {
        target = PeerTarget(CentralAddressCopy(), DevicePort(entry));
    } else if (kind == IfKind::Gateway) {
        target = PeerTarget(entry.Address, entry.IpValue);
    } else if (kind == IfKind::LocalProcess || kind == IfKind::LocalProcess2) {
        if (entry.InterfaceIndex < 0) return TDeviceCallOutcome::NotSent;
        std::optional<TInterfaceInfo> iface = InterfaceSnapshot(entry.InterfaceIndex);
        const int local = rpcSetValueLocal(entry);
        if (local >= 0 && iface) rpcSetInterfaceForKind(kind, entry.Port, iface->Address);
        return local == -1 ? TDeviceCallOutcome::Unanswered : TDeviceCallOutcome::Answered;
    } else if (entry.Port == FhzPort::Fhz2000) {
        entry.Port = fhzPortOf(entry.InterfaceIndex);
        target = PeerTarget(CentralAddressCopy(), entry.Port);
    } else if (entry.Port == IfKind::EnOcean) { // an EnOcean gateway's channels carry its kind as BT=
        std::optional<TInterfaceInfo> iface = InterfaceSnapshot(entry.InterfaceIndex);
        if (!iface) return TDeviceCallOutcome::NotSent;
        target = PeerTarget(iface->Address, iface->Port);
    } else {
        std::optional<TInterfaceInfo> iface = InterfaceSnapshot(entry.InterfaceIndex);
        if (!iface) return TDeviceCallOutcome::NotSent;
        target = PeerTarget(iface->Address, DevicePort(entry));
    }
    const bool submit = entry.Index == -99;
    if (entry.Address.starts_with('@')) entry.Address.erase(0, 1);
    std::optional<TSetValueArgs> args = SetValueArgs(entry, submit);
    if (!args) return TDeviceCallOutcome::NotSent;
    bool reached = false;
    const TOutgoingCallResult r =
        CallDevice(target, "setValue", Params({entry.Address, args->Name, args->Value}), reached);
    if (note) {
        note->Address = entry.Address;
        note->Name = args->Name;
        note->Value = args->Value;
    }
    return Outcome(r, reached, "setValue", entry.Address + " " + args->Name, target, entry, note);
}

void rpcSetValueIdx(const TQueueEntry& entry) {
    if (NoHardware.load()) return;
    std::optional<XmlRpcValue> value = IndexedValue(entry);
    if (!value) return;
    std::optional<std::string> target = CentralOrInterface(entry.InterfaceIndex, entry.Port);
    if (!target) return;
    CallPeer(*target, "setvalueidx", Params({entry.Index, entry.Datapoint, *value}));
}

void rpcSetValueIpAdr(const TQueueEntry& entry) {
    if (NoHardware.load() || entry.Address.size() < 4) return;
    std::optional<XmlRpcValue> value = IpAddressValue(entry);
    if (!value) return;
    const char c = entry.Address[0];
    const std::string data = entry.Address.substr(2);
    std::string target, key;
    if (entry.InterfaceIndex == -1) {
        if (c == '1') {
            const size_t hash = data.find('#');
            target = data.substr(0, std::min<size_t>(hash, 31));
            key = hash == std::string::npos ? std::string() : data.substr(hash + 1, 31);
        } else {
            key = ObjectName(entry.Index);
            if (key.empty()) return;
            target = data;
        }
    } else {
        std::optional<TInterfaceInfo> iface = InterfaceSnapshot(entry.InterfaceIndex);
        if (!iface) return;
        target = PeerTarget(iface->Address, iface->Port);
        key = ObjectName(entry.Index);
    }
    CallPeer(target, "setvalueipadr", Params({key, *value, entry.Datapoint}));
}

TRtValue rpcGetValue(int interfaceIndex, const std::string& address, int interfaceKind, int bt,
                     const std::string& datapoint) {
    TRtValue none;
    if (NoHardware.load() || interfaceKind == IfKind::NoReadBack || interfaceKind == IfKind::Fhz ||
        address.size() < 2)
        return none;
    std::optional<std::string> target = CentralOrInterface(interfaceIndex, bt);
    if (!target) return none;
    const std::string sent = address.starts_with('@') ? address.substr(1) : address;
    XmlRpcValue result;
    const TOutgoingCallResult r = CallPeer(*target, "getValue", Params({sent, datapoint}), &result);
    if (r != TOutgoingCallResult::Failed) NoteCentralAnswered(*target);
    if (r != TOutgoingCallResult::Ok) {
        WriteSysLog(1, LogMsg::HardwareReadFailed, address);
        return none;
    }
    switch (result.type()) {
    case XmlRpc::XmlRpcValueType::Boolean:
        return TRtValue::MakeInt(result.getBool() ? 1 : 0, TRtValueType::rvListItem);
    case XmlRpc::XmlRpcValueType::Int:
        return TRtValue::MakeInt(result.getInt());
    case XmlRpc::XmlRpcValueType::Double:
        return TRtValue::MakeDouble(result.getDouble());
    default:
        return none;
    }
}

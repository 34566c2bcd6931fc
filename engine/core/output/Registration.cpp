#include "engine/core/output/Registration.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"

namespace {

constexpr int kEnOceanGateway = 14000;
constexpr int kCentralType = 10;
constexpr int kRegisteredTypeLimit = 50;
constexpr int kControlModuleId = 1001;

// Runs f on the interface at index while the tables are held; nothing when
// the tables are gone or the slot is empty.
template <typename F> void WithInterface(int index, F f) {
    std::shared_lock lock(EngineLock);
    if (TRtInterface* iface = InterfaceAt(index)) f(*iface);
}

void SetState(int index, int state) {
    WithInterface(index, [&](TRtInterface& i) { i.RegistrationState = state; });
}

int State(int index) {
    int state = -1;
    WithInterface(index, [&](TRtInterface& i) { state = i.RegistrationState; });
    return state;
}

void SetRegistered(int index, size_t port, bool registered) {
    WithInterface(index, [&](TRtInterface& i) { i.RegisteredOn[port] = registered ? 1 : 0; });
}

bool Registered(int index, size_t port) {
    bool set = false;
    WithInterface(index, [&](TRtInterface& i) { set = i.RegisteredOn[port] != 0; });
    return set;
}

// "init" on one port of an interface (null: the default central). The port
// counts as registered from before the call until it is known not taken
// (refused, or never reached): a quit while the answer is awaited (or given
// up) withdraws what the central may have taken, and a refused one costs the
// quit nothing. Once a quit began none is sent: its unregistration may be out.
// The step's answer: 1 accepted, 0 refused, -2 never reached, -1 not answered.
int SendInit(const TInterfaceInfo* info, size_t port) {
    if (QuitRequested.load()) return 0;
    const auto mark = [&](bool registered) {
        if (info)
            SetRegistered(info->Index, port, registered);
        else
            HdwCentralRegistered[port] = registered ? 1 : 0;
    };
    mark(true);
    const int outcome = EngineServices().CentralInit(info, CentralPorts[port]);
    if (outcome == 0 || outcome == -2) mark(false);
    return outcome;
}

void InitOn(const TInterfaceInfo* info, size_t port);

// --- The registration keeper -------------------------------------------------
//
// Every port that got "init" is kept by one thread of its own: a port whose
// "init" failed (the central is not up yet, silent, or refused it) gets it
// again after 1 s (5 s after a refusal), then after twice the wait each time
// up to 15 s, for as
// long as the project runs; a port whose "init" was accepted is looked at 1 s
// later and then every 5 s, and gets "init" again when the central answers after having
// been down or after it closed the kept connection (it restarted and lost the
// registration). A central that stays up gets no second "init". After a
// registration that was not the start's first, the polled datapoints are
// read again. No engine lock is held while a call is out.

using TClock = std::chrono::steady_clock;
constexpr auto kFirstRetry = std::chrono::seconds(1);
constexpr auto kLongestRetry = std::chrono::seconds(15);
constexpr auto kRefusedRetry = std::chrono::seconds(5);
constexpr auto kLookEvery = std::chrono::seconds(5);
constexpr auto kFirstLook = std::chrono::seconds(1);

struct TKeptPort {
    std::optional<TInterfaceInfo> Interface; // none: the default central
    size_t Port = 0;
    bool Registered = false;
    bool FirstTry = true; // a registration after it reads the datapoints again
    TClock::duration Wait = kFirstRetry;
    TClock::time_point Due;

    bool Same(const TKeptPort& other) const {
        return Port == other.Port && Interface.has_value() == other.Interface.has_value() &&
               (!Interface || Interface->Index == other.Interface->Index);
    }
};

struct TKeeper {
    std::mutex Mutex; // guards the fields below; never held during a call
    std::condition_variable Wake;
    std::vector<TKeptPort> Ports;
    unsigned Generation = 0; // a new start, or the end of execution, forgets the rest
    bool ResolveFirst = false;
    bool Running = false;
    bool Stop = false;
    std::thread Thread;
};

TKeeper& Keeper() {
    static TKeeper keeper;
    return keeper;
}

// One port's turn: "init" when it is not registered, else a look.
void KeepPort(TKeptPort& port, bool& readAgain) {
    TEngineServices& services = EngineServices();
    const TInterfaceInfo* info = port.Interface ? &*port.Interface : nullptr;
    const TClock::time_point now = TClock::now();
    if (!port.Registered) {
        const int outcome = SendInit(info, port.Port);
        const bool firstTry = std::exchange(port.FirstTry, false);
        if (outcome == 1) {
            if (info && info->Type == kCentralType && port.Port == 0) services.SendRcvCcuData(*info);
            readAgain = readAgain || !firstTry;
            port.Registered = true;
            port.Wait = kFirstRetry;
            // The first look opens the kept connection (a restart before it
            // would go unnoticed) and sees that it stays open.
            port.Due = TClock::now() + kFirstLook;
        } else {
            // A central that refuses is up and means it: it is asked less often.
            if (outcome == 0) port.Wait = std::max<TClock::duration>(port.Wait, kRefusedRetry);
            port.Due = TClock::now() + port.Wait;
            port.Wait = std::min<TClock::duration>(port.Wait * 2, kLongestRetry);
        }
        return;
    }
    switch (services.LookAtCentral(info, CentralPorts[port.Port])) {
    case 1:
        port.Due = now + kLookEvery;
        break;
    case 2: // restarted: at once
        port.Registered = false;
        port.Wait = kFirstRetry;
        port.Due = now;
        break;
    default: // down: "init" once it answers again
        port.Registered = false;
        port.Wait = kFirstRetry * 2;
        port.Due = now + kFirstRetry;
        break;
    }
}

void ReadDatapointsAgain() {
    TEngineServices& services = EngineServices();
    services.RunOnDeviceCallThread([s = &services] {
        s->ReadAllDatapoints();
        s->ReadDeferredDatapoints();
    });
}

void KeeperBody() {
    TKeeper& k = Keeper();
    std::unique_lock lock(k.Mutex);
    for (;;) {
        if (k.Stop || k.Ports.empty() || QuitRequested.load()) break;
        if (k.ResolveFirst) {
            k.ResolveFirst = false;
            lock.unlock();
            EngineServices().ResolveCallbackPeers();
            lock.lock();
            continue;
        }
        TClock::time_point next = TClock::time_point::max();
        for (const TKeptPort& port : k.Ports)
            next = std::min(next, port.Due);
        const TClock::time_point now = TClock::now();
        if (next > now) {
            if (next == TClock::time_point::max())
                k.Wake.wait(lock);
            else
                k.Wake.wait_until(lock, next);
            continue;
        }
        // Every port that is due, side by side: a silent central holds the
        // round by one reply limit, not one per port.
        std::vector<TKeptPort> due;
        for (const TKeptPort& port : k.Ports)
            if (port.Due <= now) due.push_back(port);
        const unsigned generation = k.Generation;
        lock.unlock();
        bool readAgain = false;
        if (due.size() == 1) {
            KeepPort(due.front(), readAgain);
        } else {
            std::vector<char> again(due.size(), 0);
            std::vector<std::thread> calls;
            calls.reserve(due.size());
            for (size_t i = 0; i < due.size(); ++i)
                calls.emplace_back([&due, &again, i] {
                    bool read = false;
                    KeepPort(due[i], read);
                    again[i] = read ? 1 : 0;
                });
            for (std::thread& call : calls)
                call.join();
            readAgain = std::find(again.begin(), again.end(), 1) != again.end();
        }
        lock.lock();
        if (generation != k.Generation) continue; // a stop or a new start came meanwhile
        for (const TKeptPort& done : due)
            for (TKeptPort& port : k.Ports)
                if (port.Same(done)) port = done;
        if (readAgain && !QuitRequested.load()) {
            lock.unlock();
            ReadDatapointsAgain();
            lock.lock();
        }
    }
    k.Running = false;
}

// Hands the ports to the keeper (replacing those of an earlier start) and
// starts its thread when none runs.
void KeepPorts(std::vector<TKeptPort> ports, bool resolveFirst) {
    TKeeper& k = Keeper();
    std::thread ended;
    {
        std::lock_guard lock(k.Mutex);
        ++k.Generation;
        k.Ports = std::move(ports);
        k.ResolveFirst = resolveFirst;
        k.Stop = false;
        if (k.Ports.empty()) return;
        k.Wake.notify_all();
        if (k.Running) return;
        ended = std::move(k.Thread); // ended by itself: joined below
        k.Running = true;
        k.Thread = std::thread(KeeperBody);
    }
    if (ended.joinable()) ended.join();
}

void InitOn(const TInterfaceInfo* info, size_t port) {
    SendInit(info, port);
}

} // namespace

void StopKeepingRegistrations() {
    TKeeper& k = Keeper();
    std::lock_guard lock(k.Mutex);
    ++k.Generation;
    k.Ports.clear();
    k.Wake.notify_all();
}

void JoinRegistrationKeeper() {
    TKeeper& k = Keeper();
    std::thread thread;
    {
        std::lock_guard lock(k.Mutex);
        ++k.Generation;
        k.Ports.clear();
        k.Stop = true;
        k.Wake.notify_all();
        thread = std::move(k.Thread);
    }
    if (thread.joinable()) thread.join();
}

std::vector<TInterfaceInfo> SnapshotInterfaces() {
    std::vector<TInterfaceInfo> result;
    std::shared_lock lock(EngineLock);
    for (int i = 0; i < IfCount(); ++i) {
        const TRtInterface* iface = InterfaceAt(i);
        if (!iface) continue;
        result.push_back(
            {i, iface->Name, iface->Type, iface->Address, iface->Port, iface->Kind, iface->ExtraText});
    }
    return result;
}

void RegisterInterfaces() {
    if (NoCentralRegistration.load() || NoHardware.load()) return;
    std::vector<TKeptPort> ports;
    const TClock::time_point now = TClock::now();
    if (CentralIfCount.load() < 1) {
        for (size_t p = 0; p < CentralPorts.size(); ++p)
            ports.push_back({std::nullopt, p, false, true, kFirstRetry, now});
    } else {
        for (const TInterfaceInfo& info : SnapshotInterfaces()) {
            SetState(info.Index, 1);
            if (info.Type != kCentralType) continue;
            for (size_t p = 0; p < CentralPorts.size(); ++p)
                ports.push_back({info, p, false, true, kFirstRetry, now});
        }
    }
    KeepPorts(std::move(ports), true);
}

void UnregisterInterfaces() {
    // From here on no "init" and no look: a call under way may still end.
    StopKeepingRegistrations();
    struct TCall {
        std::optional<TInterfaceInfo> Interface; // empty: the default central
        int Port;
    };
    std::vector<TCall> calls;
    if (CentralIfCount.load() == 0) {
        for (size_t p = 0; p < CentralPorts.size(); ++p)
            if (HdwCentralRegistered[p]) calls.push_back({std::nullopt, CentralPorts[p]});
    } else {
        for (const TInterfaceInfo& info : SnapshotInterfaces()) {
            if (info.Type >= kRegisteredTypeLimit) continue;
            if (info.Type == kCentralType && Registered(info.Index, 0))
                calls.push_back({info, CentralPorts[0]});
            if (Registered(info.Index, 1)) calls.push_back({info, CentralPorts[1]});
            if (Registered(info.Index, 2)) calls.push_back({info, CentralPorts[2]});
            SetState(info.Index, 0);
        }
    }
    // All at once, each waiting for its answer up to its own limit, so the
    // whole takes about the slowest answer, never the sum.
    std::vector<std::thread> threads;
    threads.reserve(calls.size());
    TEngineServices& services = EngineServices();
    for (const TCall& call : calls)
        threads.emplace_back([&call, &services] {
            services.CentralUnregister(call.Interface ? &*call.Interface : nullptr, call.Port);
        });
    for (std::thread& thread : threads)
        thread.join();
}

void ReRegisterInterfaces() {
    TEngineServices& services = EngineServices();
    const std::vector<TInterfaceInfo> interfaces = SnapshotInterfaces();
    for (const TInterfaceInfo& info : interfaces) {
        if (State(info.Index) != 0) continue;
        SetState(info.Index, 2);
        if (info.Type >= kRegisteredTypeLimit) continue;
        if (info.Type == kCentralType) {
            InitOn(&info, 0);
            services.SendRcvCcuData(info);
        }
        InitOn(&info, 1);
        InitOn(&info, 2);
    }
    for (const TInterfaceInfo& info : interfaces) {
        if (State(info.Index) != 2) continue;
        services.SendSetCentState(info);
        SetState(info.Index, 3);
    }
}

void AnswerInterfaceListRequest() {
    // The request stays set (a second one is refused) until its answers are
    // out; they are posted once.
    static std::atomic<bool> posted{false};
    std::optional<TInterfaceRequest> request = PendingInterfaceListRequest();
    if (!request || posted.exchange(true)) return;
    std::vector<TInterfaceInfo> matching;
    for (TInterfaceInfo& info : SnapshotInterfaces())
        if (info.Kind == request->Kind && info.Type == request->Type) matching.push_back(std::move(info));
    TEngineServices& services = EngineServices();
    services.RunOnDeviceCallThread([s = &services, matching = std::move(matching), request = std::move(*request)] {
        for (const TInterfaceInfo& info : matching)
            s->SendSetInterface(info, request);
        ClearInterfaceListRequest();
        posted.store(false);
    });
}

void SendGatewayCommands(const std::string& command) {
    for (const TInterfaceInfo& info : SnapshotInterfaces())
        if (info.Kind == kEnOceanGateway) EngineServices().SendGatewayCommand(info, command);
}

void SendUlmoActive(int value) {
    std::vector<TModule> modules;
    {
        std::shared_lock lock(EngineLock);
        for (const auto& module : ModTable)
            if (module && module->ModuleId == kControlModuleId) modules.push_back(*module);
    }
    for (const TModule& module : modules)
        EngineServices().SendControlInfo(module, "ULMOACTIVE", value);
}

#include "engine/core/output/Registration.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>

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
void InitOn(const TInterfaceInfo* info, size_t port) {
    if (QuitRequested.load()) return;
    const auto mark = [&](bool registered) {
        if (info)
            SetRegistered(info->Index, port, registered);
        else
            HdwCentralRegistered[port] = registered ? 1 : 0;
    };
    mark(true);
    if (EngineServices().CentralInit(info, CentralPorts[port]) == 0) mark(false);
}

} // namespace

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
    TEngineServices& services = EngineServices();
    if (CentralIfCount.load() < 1) {
        for (size_t p = 0; p < CentralPorts.size(); ++p)
            InitOn(nullptr, p);
        return;
    }
    for (const TInterfaceInfo& info : SnapshotInterfaces()) {
        SetState(info.Index, 1);
        if (info.Type != kCentralType) continue;
        InitOn(&info, 0);
        services.SendRcvCcuData(info);
        InitOn(&info, 1);
        InitOn(&info, 2);
    }
}

void UnregisterInterfaces() {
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

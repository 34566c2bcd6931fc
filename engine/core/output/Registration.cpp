#include "engine/core/output/Registration.h"
#include "common/DeviceCodes.h"
#include "common/Limits.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Tables.h"

namespace {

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

// "address:port" of a port's central, as value calls and reads name it.
std::string CentralKey(const TInterfaceInfo* info, int port) {
    if (info) return info->Address + ":" + std::to_string(port);
    std::shared_lock lock(EngineLock);
    return CentralAddress + ":" + std::to_string(port);
}

// --- The registration keeper -------------------------------------------------
//
// Every port that got "init" is kept by a thread of its own, so a silent
// port holds up no other: a port whose "init" failed (the central is not up
// yet, silent, or refused it) gets it again after 1 s (5 s after a refusal),
// then after twice the wait each time up to 15 s, for as long as the project
// runs; a port that was registered before is tried at least every 2 s while
// its central is away, and at once when any call to its central (a held
// value call, a read) is answered (NoteCentralAnswered). A port whose "init"
// was accepted is looked at 1 s later and then every 5 s (the look:
// LookAtCentral), and gets "init" again when the look finds the registration
// lost, or when the central answers again after it was down; between looks
// it watches the connection the looks keep, and looks at once when the
// central closes it, unless that central showed that it closes idle
// connections (a look right after a close found the registration standing). Where a look cannot tell (the
// central offers no "ping" to show the registration), the registration is
// renewed every RenewalPeriod(). A "PONG" that does not come in time without
// a sign of a restart (a closed or refused connection) is a sign, not a
// proof: the port gets one "init" for it; further misses before the next
// proof widen the time between looks (doubling up to RenewalPeriod(), which
// then renews), so a central whose "PONG" is merely late is not registered
// again and again. An "init" that interfacestart made outside the keeper
// counts as the keeper's. After a new registration that was not the start's first,
// the port's polled datapoints are read again (behind its held value calls).
// No engine lock is held while a call is out.

using TClock = std::chrono::steady_clock;
constexpr auto kFirstRetry = std::chrono::milliseconds(LimitOf("init retry"));
constexpr auto kLongestRetry = std::chrono::milliseconds(LimitOf("longest init retry"));
// The longest wait between tries at a central that was registered before.
constexpr auto kAwayRetry = std::chrono::milliseconds(LimitOf("init retry while away"));
constexpr auto kRefusedRetry = std::chrono::milliseconds(LimitOf("init retry after refusal"));
constexpr auto kLookEvery = std::chrono::milliseconds(LimitOf("look period"));
constexpr auto kFirstLook = std::chrono::milliseconds(LimitOf("first look"));
// The longest an "init" the central asks for waits for the keeper's own that is out
// (a call's reply limit and a little more).
constexpr auto kInitOutWait = std::chrono::seconds(10);
constexpr int kDefaultRenewSeconds = LimitOf("renewal") / 1000;

// DRAVIX_CENTRAL_RENEW_S (10 to 3600 seconds), else 15 minutes: a central that
// stays up gets one "init" per port in 10 minutes, whatever its habits.
TClock::duration RenewalPeriod() {
    static const TClock::duration period = [] {
        int seconds = kDefaultRenewSeconds;
        if (const char* text = std::getenv("DRAVIX_CENTRAL_RENEW_S")) {
            char* end = nullptr;
            const long given = std::strtol(text, &end, 10);
            if (end != text && *end == '\0' && given >= 10 && given <= 3600)
                seconds = static_cast<int>(given);
        }
        return std::chrono::duration_cast<TClock::duration>(std::chrono::seconds(seconds));
    }();
    return period;
}

struct TKeptPort {
    std::optional<TInterfaceInfo> Interface; // none: the default central
    size_t Port = 0;
    bool Registered = false;
    bool FirstTry = true; // a registration after it reads the datapoints again
    TClock::duration Wait = kFirstRetry;
    TClock::time_point Due;
    TClock::time_point RegisteredAt;
    bool Renewing = false; // the next "init" renews a registration that may stand
    bool EverRegistered = false;
    bool Refused = false;                     // the last "init" was refused: the central is up and means it
    std::optional<TClock::time_point> LostAt; // a look found the registration lost
    bool ClosesIdle = false;                  // a close of the kept connection is no sign of a restart
    std::string Key; // "address:port" of the central, as NoteCentralAnswered names it
    unsigned SeenAnswers = 0;
    bool MissRenewed = false; // "init" was sent for a missed "PONG" since the last proof
    TClock::duration LookWait = kLookEvery; // widened while "PONG"s keep missing
    unsigned SeenOutsideInits = 0;
};

TKeptPort NewPort(std::optional<TInterfaceInfo> info, size_t port, TClock::time_point due) {
    TKeptPort kept;
    kept.Interface = std::move(info);
    kept.Port = port;
    kept.Due = due;
    return kept;
}

// Wakes the port threads of one start that wait on their kept connections
// (a stop, or a new start): readable once written, never drained.
class TWakePipe {
public:
    TWakePipe() {
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    }
    ~TWakePipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    TWakePipe(const TWakePipe&) = delete;
    TWakePipe& operator=(const TWakePipe&) = delete;
    bool Usable() const { return fds_[0] >= 0; }
    int ReadFd() const { return fds_[0]; }
    void Wake() {
        const char byte = 1;
        // A full pipe is as awake as it gets.
        if (fds_[1] >= 0 && ::write(fds_[1], &byte, 1) < 0) return;
    }

private:
    int fds_[2] = {-1, -1};
};

struct TKeeper {
    std::mutex Mutex; // guards the fields below; never held during a call
    std::condition_variable Wake;
    unsigned Generation = 0; // a new start, or the end of execution, ends the ports' threads
    bool Stop = false;
    // Answered calls to a central with a port waiting to register again, by
    // "address:port"; Away counts the ports waiting on each.
    std::map<std::string, unsigned> Answers;
    std::map<std::string, int> Away;
    // Accepted "init"s sent outside the keeper (interfacestart), by PortId;
    // and when the keeper registered a port again after it found it lost or
    // away (removed when it finds it so again).
    std::map<std::string, unsigned> OutsideInits;
    std::map<std::string, TClock::time_point> BackAt;
    // Ports whose "init" is out, by PortId: the keeper's own (true) or one the
    // central asked for (false). One "init" of a port is out at a time, so
    // the two never cross and the central gets one.
    std::map<std::string, bool> InitOut;
    std::shared_ptr<TWakePipe> Pipe; // the current start's
    struct TPortThread {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Ended;
    };
    std::vector<TPortThread> Threads;
};

TKeeper& Keeper() {
    static TKeeper keeper;
    return keeper;
}

// "index:port" of a port (index -1: the default central).
std::string PortId(const TInterfaceInfo* info, size_t port) {
    return std::to_string(info ? info->Index : -1) + ":" + std::to_string(port);
}

void NoteBack(const TInterfaceInfo* info, size_t port, bool back) {
    TKeeper& k = Keeper();
    std::lock_guard lock(k.Mutex);
    if (back)
        k.BackAt[PortId(info, port)] = TClock::now();
    else
        k.BackAt.erase(PortId(info, port));
}

// One port's turn: "init" when it is not registered, else a look. readAgain:
// a new registration that was not the start's first.
void KeepPort(TKeptPort& port, bool& readAgain) {
    TEngineServices& services = EngineServices();
    const TInterfaceInfo* info = port.Interface ? &*port.Interface : nullptr;
    const TClock::time_point now = TClock::now();
    if (!port.Registered) {
        const int outcome = SendInit(info, port.Port);
        const bool firstTry = std::exchange(port.FirstTry, false);
        const bool renewal = std::exchange(port.Renewing, false);
        port.Refused = outcome == 0;
        if (outcome == 1) {
            if (port.LostAt) {
                services.NoteRegistrationRenewed(
                    info, CentralPorts[port.Port],
                    std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - *port.LostAt));
                port.LostAt.reset();
                NoteBack(info, port.Port, true);
            }
            port.EverRegistered = true;
            if (info && info->Type == IfType::Central && port.Port == 0) services.SendRcvCcuData(*info);
            readAgain = !firstTry && !renewal;
            port.Registered = true;
            port.Wait = kFirstRetry;
            port.RegisteredAt = TClock::now();
            // The first look opens the kept connection (a restart before it
            // would go unnoticed) and sees that it stays open.
            port.Due = TClock::now() + kFirstLook;
        } else {
            // A central that refuses is up and means it: it is asked less often.
            if (outcome == 0) port.Wait = std::max<TClock::duration>(port.Wait, kRefusedRetry);
            port.Due = TClock::now() + port.Wait;
            port.Wait =
                std::min<TClock::duration>(port.Wait * 2, port.EverRegistered ? kAwayRetry : kLongestRetry);
        }
        return;
    }
    const int look = services.LookAtCentral(info, CentralPorts[port.Port]);
    if (QuitRequested.load()) return; // a look the quit cut short tells nothing
    switch (look) {
    case 1:
        port.Due = now + kLookEvery;
        port.LookWait = kLookEvery;
        port.MissRenewed = false;
        break;
    case 4: // no proof in time, no sign of a restart
        if (!port.MissRenewed) {
            // Once: it may have dropped the registration without a restart.
            services.NoteRegistrationUnproved(info, CentralPorts[port.Port]);
            port.MissRenewed = true;
            port.Registered = false;
            port.Renewing = true;
            port.Wait = kFirstRetry;
            port.Due = now;
        } else if (now - port.RegisteredAt >= RenewalPeriod()) {
            port.Registered = false;
            port.Renewing = true;
            port.Wait = kFirstRetry;
            port.Due = now;
        } else {
            port.LookWait = std::min<TClock::duration>(port.LookWait * 2, RenewalPeriod());
            port.Due = now + port.LookWait;
        }
        break;
    case 2: // the registration is lost (restarted, or dropped): at once
        NoteBack(info, port.Port, false);
        port.MissRenewed = false;
        services.NoteRegistrationLost(info, CentralPorts[port.Port], false);
        port.LostAt = now;
        port.Registered = false;
        port.Wait = kFirstRetry;
        port.Due = now;
        break;
    case 3: // answers, the registration unproved: renewed once its period is over
        if (now - port.RegisteredAt >= RenewalPeriod()) {
            port.Registered = false;
            port.Renewing = true;
            port.Wait = kFirstRetry;
            port.Due = now;
        } else {
            port.Due = now + kLookEvery;
        }
        break;
    default: // down: "init" once it answers again
        NoteBack(info, port.Port, false);
        port.MissRenewed = false;
        services.NoteRegistrationLost(info, CentralPorts[port.Port], true);
        port.LostAt = now;
        port.Registered = false;
        port.Wait = kAwayRetry;
        port.Due = now + kFirstRetry;
        break;
    }
}

// The port's datapoints, behind its held value calls, on the device-call thread.
void ReadPortAgain(const TKeptPort& port) {
    TEngineServices& services = EngineServices();
    const int index = port.Interface ? port.Interface->Index : -1;
    const int number = CentralPorts[port.Port];
    services.RunOnDeviceCallThread([s = &services, index, number] { s->ReadPortDatapoints(index, number); });
}

// The port was registered by an accepted "init" outside the keeper: it
// counts as the keeper's. True when the port's datapoints are to be read
// again (the keeper had found the registration lost).
bool TakeOutsideRegistration(TKeptPort& port) {
    const TClock::time_point now = TClock::now();
    bool readAgain = false;
    if (port.LostAt) {
        EngineServices().NoteRegistrationRenewed(
            port.Interface ? &*port.Interface : nullptr, CentralPorts[port.Port],
            std::chrono::duration_cast<std::chrono::milliseconds>(now - *port.LostAt));
        port.LostAt.reset();
        readAgain = true;
    }
    port.Registered = true;
    port.EverRegistered = true;
    port.FirstTry = false;
    port.Renewing = false;
    port.Refused = false;
    port.Wait = kFirstRetry;
    port.RegisteredAt = now;
    port.Due = now + kFirstLook;
    return readAgain;
}

// One port's thread: its turns until a new start, the end of execution or a quit.
void PortBody(TKeptPort port, unsigned generation, std::shared_ptr<std::once_flag> resolve,
              std::shared_ptr<TWakePipe> pipe) {
    std::call_once(*resolve, [] { EngineServices().ResolveCallbackPeers(); });
    port.Key = CentralKey(port.Interface ? &*port.Interface : nullptr, CentralPorts[port.Port]);
    TKeeper& k = Keeper();
    std::unique_lock lock(k.Mutex);
    const std::string id = PortId(port.Interface ? &*port.Interface : nullptr, port.Port);
    port.SeenOutsideInits = k.OutsideInits[id];
    bool closedBeforeLook = false;
    for (;;) {
        if (k.Stop || k.Generation != generation || QuitRequested.load()) break;
        const unsigned outside = k.OutsideInits[id];
        if (std::exchange(port.SeenOutsideInits, outside) != outside && !port.Registered) {
            // Registered meanwhile by an "init" the central asked for
            // (interfacestart): the keeper's own would be a second one.
            lock.unlock();
            const bool readAgain = TakeOutsideRegistration(port);
            lock.lock();
            if (k.Generation != generation) break;
            if (readAgain && !QuitRequested.load()) ReadPortAgain(port);
            continue;
        }
        if (TClock::now() < port.Due) {
            if (!port.Registered) {
                // Any answered call to the central ends the wait (not after a
                // refusal: the central is up, and the wait is its own).
                port.SeenAnswers = k.Answers[port.Key];
                ++k.Away[port.Key];
                k.Wake.wait_until(lock, port.Due);
                if (--k.Away[port.Key] == 0) {
                    k.Away.erase(port.Key);
                    if (k.Answers[port.Key] != port.SeenAnswers && !port.Refused) port.Due = TClock::now();
                    k.Answers.erase(port.Key);
                } else if (k.Answers[port.Key] != port.SeenAnswers && !port.Refused) {
                    port.Due = TClock::now();
                }
                continue;
            }
            if (port.ClosesIdle || !pipe->Usable()) {
                k.Wake.wait_until(lock, port.Due);
                continue;
            }
            // Between looks, the kept connection is watched: a central that
            // restarts closes it, and is looked at at once.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(port.Due - TClock::now());
            lock.unlock();
            const TInterfaceInfo* info = port.Interface ? &*port.Interface : nullptr;
            const bool closed = EngineServices().WaitCentralConnectionClosed(
                info, CentralPorts[port.Port], static_cast<int>(left.count()), pipe->ReadFd());
            lock.lock();
            if (k.Stop || k.Generation != generation) continue;
            if (closed) {
                port.Due = TClock::now();
                closedBeforeLook = true;
            }
            continue;
        }
        const bool wasRegistered = port.Registered;
        if (!wasRegistered) {
            // An "init" the central asked for is out: wait for it, then see
            // whether it registered the port.
            if (k.InitOut.count(id) != 0) {
                k.Wake.wait(lock, [&] {
                    return k.InitOut.count(id) == 0 || k.Stop || k.Generation != generation ||
                           QuitRequested.load();
                });
                continue;
            }
            k.InitOut[id] = true;
        }
        lock.unlock();
        bool readAgain = false;
        KeepPort(port, readAgain);
        // A look right after a close that finds the registration standing:
        // the central closes idle connections, and its closes tell nothing.
        if (std::exchange(closedBeforeLook, false) && wasRegistered && port.Registered)
            port.ClosesIdle = true;
        lock.lock();
        if (!wasRegistered) {
            k.InitOut.erase(id);
            k.Wake.notify_all();
        }
        if (k.Generation != generation) break; // a stop or a new start came meanwhile
        if (readAgain && !QuitRequested.load()) ReadPortAgain(port);
    }
}

// Joins the port threads that ended (k.Mutex held; they no longer take it).
void JoinEndedThreads(TKeeper& k) {
    std::erase_if(k.Threads, [](TKeeper::TPortThread& t) {
        if (!t.Ended->load()) return false;
        t.Thread.join();
        return true;
    });
}

// Hands the ports to the keeper: a thread each; those of an earlier start end.
void KeepPorts(std::vector<TKeptPort> ports) {
    TKeeper& k = Keeper();
    std::lock_guard lock(k.Mutex);
    ++k.Generation;
    k.Stop = false;
    k.Wake.notify_all();
    if (k.Pipe) k.Pipe->Wake();
    k.Pipe = std::make_shared<TWakePipe>();
    JoinEndedThreads(k);
    auto resolve = std::make_shared<std::once_flag>();
    for (TKeptPort& port : ports) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        k.Threads.push_back(
            {std::thread([port = std::move(port), generation = k.Generation, resolve, ended, pipe = k.Pipe] {
                 PortBody(port, generation, resolve, pipe);
                 ended->store(true);
             }),
             ended});
    }
}

// An "init" the central asked for (interfacestart); the keeper learns of it.
// None when the keeper registered the port again within the last look
// period after finding it lost or away: the central asked for what it holds.
void InitOn(const TInterfaceInfo* info, size_t port) {
    TKeeper& k = Keeper();
    const std::string id = PortId(info, port);
    {
        std::unique_lock lock(k.Mutex);
        // The keeper's own "init" of the port is out: it may be the one the
        // central asks for. Waits at most as long as a call does.
        k.Wake.wait_for(lock, kInitOutWait, [&] { return k.InitOut.count(id) == 0 || k.Stop; });
        const auto back = k.BackAt.find(id);
        if (back != k.BackAt.end() && TClock::now() - back->second < kLookEvery) return;
        if (k.InitOut.count(id) != 0) return; // still out: the keeper registers it
        k.InitOut[id] = false;
    }
    const bool sent = SendInit(info, port) == 1;
    std::lock_guard lock(k.Mutex);
    k.InitOut.erase(id);
    if (sent) ++k.OutsideInits[id];
    k.Wake.notify_all();
}

} // namespace

void NoteCentralAnswered(const std::string& target) {
    TKeeper& k = Keeper();
    std::lock_guard lock(k.Mutex);
    if (!k.Away.contains(target)) return;
    ++k.Answers[target];
    k.Wake.notify_all();
}

void StopKeepingRegistrations() {
    TKeeper& k = Keeper();
    std::lock_guard lock(k.Mutex);
    ++k.Generation;
    k.Wake.notify_all();
    if (k.Pipe) k.Pipe->Wake();
}

void JoinRegistrationKeeper() {
    TKeeper& k = Keeper();
    std::vector<TKeeper::TPortThread> threads;
    {
        std::lock_guard lock(k.Mutex);
        ++k.Generation;
        k.Stop = true;
        k.Wake.notify_all();
        if (k.Pipe) k.Pipe->Wake();
        threads.swap(k.Threads);
    }
    for (TKeeper::TPortThread& t : threads)
        t.Thread.join();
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
            ports.push_back(NewPort(std::nullopt, p, now));
    } else {
        for (const TInterfaceInfo& info : SnapshotInterfaces()) {
            SetState(info.Index, 1);
            if (info.Type != IfType::Central) continue;
            for (size_t p = 0; p < CentralPorts.size(); ++p)
                ports.push_back(NewPort(info, p, now));
        }
    }
    KeepPorts(std::move(ports));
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
            if (info.Type > IfType::LastRegistered) continue;
            if (info.Type == IfType::Central && Registered(info.Index, 0))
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
        if (info.Type > IfType::LastRegistered) continue;
        if (info.Type == IfType::Central) {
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
        if (info.Kind == IfKind::EnOcean) EngineServices().SendGatewayCommand(info, command);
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

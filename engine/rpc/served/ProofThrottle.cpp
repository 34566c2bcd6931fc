#include "engine/rpc/served/ProofThrottle.h"

#include "common/BoundedMap.h"
#include "common/FileRewrite.h"
#include "common/Limits.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/file/StateFile.h"
#include "engine/core/logs/CallerLines.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The bounds are rows of the table of limits (common/Limits.h).
constexpr int kFreeFailures = LimitOf("free wrong proofs");
constexpr int kLockFailures = LimitOf("wrong proofs refused");
constexpr auto kFirstWait = LimitTime("first proof wait"); // doubling up to kLongestWait
constexpr auto kLongestWait = LimitTime("longest proof wait");
constexpr auto kLockTime = LimitTime("address refused");
constexpr auto kSuspectTime = 10min; // ProofSuspect's: no bound a peer meets
constexpr double kChecksPerSecond =
    LimitOf("strangers' checks"); // per budget: quick proofs and those at a person's pace
constexpr auto kBudgetLineEvery = LimitTime("budget line");
// The record of guessers.
constexpr std::size_t kMaxAddresses = LimitOf("guessers' record");
// A checked wrong proof for a target makes the address its guesser this long:
// longer than a pool's longest round of locks (64 minutes locked, forgotten an
// hour later), so one address never locks the newcomers' pool twice.
constexpr auto kGuesserTime = LimitTime("guesser");
// The third proof the target's budget refused within this time makes the
// address its guesser for as long (one refusal, after which the person waits
// as told, leaves a newcomer a newcomer).
constexpr auto kRefusalGuesserTime = LimitTime("refused guesser");
constexpr int kGuesserRefusals = LimitOf("refused proofs");
// Targets one address keeps apart (the project's users, names no user has,
// the apps); beyond, the oldest target's record is folded into the rest.
constexpr std::size_t kMaxTargetsPerAddress = LimitOf("names per address");
// The targets' budgets and addresses proved before.
constexpr std::size_t kMaxTargets = LimitOf("names");
constexpr double kPoolBurst = LimitOf("pool checks");
constexpr auto kPoolRefill = LimitTime("pool refill");        // one check more each
constexpr auto kFirstPoolLock = LimitTime("first pool lock"); // doubling up to kLongestPoolLock
constexpr auto kLongestPoolLock = LimitTime("longest pool lock");
constexpr auto kPoolLocksForgotten = LimitTime("pool locks forgotten");
// Addresses proved before.
constexpr std::size_t kProvedBeforePerTarget = LimitOf("proved before per name");
constexpr auto kProvedBeforeTime = LimitTime("proved before");
constexpr int kProvedBeforeAllowance =
    LimitOf("proved before allowance"); // checked wrong proofs per address and target
constexpr auto kProvedBeforeAllowanceTime =
    LimitTime("proved before allowance time"); // ... whatever its right proofs
constexpr auto kProvedBeforeWrittenAfter =
    LimitTime("proved before written"); // a right proof writes the file again only after this
// Device tokens.
constexpr int kDeviceAllowance = LimitOf("device token allowance");
constexpr auto kDeviceAllowanceTime = LimitTime("device token allowance time");
constexpr auto kDeviceTime = LimitTime("device token");
constexpr std::size_t kDevicesPerName = LimitOf("device tokens per name");
// The file of what is kept over a restart.
constexpr std::size_t kStateLineLimit = LimitOf("proof file line");
constexpr std::size_t kStateFileLimit = LimitOf("proof file read");   // bytes read at most
constexpr std::size_t kGuessersWritten = LimitOf("guessers written"); // the latest guessers of the targets
// A stop counts at most this long: a clock set forward ages nothing past it.
constexpr auto kLongestStopCounted = LimitTime("stop counted");

using TTime = TProofClock::time_point;

// first, doubled times times, at most longest.
TProofClock::duration Doubled(TProofClock::duration first, int times, TProofClock::duration longest) {
    TProofClock::duration d = first;
    for (int i = 0; i < times && d < longest; ++i)
        d *= 2;
    return std::min(d, longest);
}

int CeilSeconds(TProofClock::duration d) {
    const double s = std::chrono::duration<double>(d).count();
    return std::max(1, static_cast<int>(std::ceil(s)));
}

// The tries of one address at one target.
struct TTargetFailures {
    int Count = 0; // wrong proofs since the address's last fresh start
    TTime LastFailure;
    TTime LastTry;   // a wrong proof, or a proof the target's budget refused
    int Refused = 0; // proofs the target's budget refused since LastTry's hour began
};

// The targets one address keeps apart: beyond, the one tried longest ago is
// folded into the names no user has (still counted, never forgotten by a
// right proof).
struct TTargetsApart {
    static constexpr std::size_t Capacity = kMaxTargetsPerAddress;
    static TTime Rank(const TTargetFailures& tries) { return tries.LastTry; }
    static std::string RestKey() { return std::string(); }
    static void Fold(TTargetFailures& rest, const TTargetFailures& folded) {
        rest.Count += folded.Count;
        rest.LastFailure = std::max(rest.LastFailure, folded.LastFailure);
        rest.LastTry = std::max(rest.LastTry, folded.LastTry);
        rest.Refused += folded.Refused;
    }
};

struct TFailures {
    int Count = 0; // every target, since the last fresh start: the wait
    TTime NextAllowed;
    TTime LastFailure; // of the targets not forgotten
    TBoundedMap<std::string, TTargetFailures, TTargetsApart> Targets;
    // The record's order of dropping: tries ever (least guilty first), then seen.
    int Guilt = 0;
    TTime Seen;
};

// The record of guessers: when full, the least guilty address goes, and among
// them the one seen longest ago; a dropped address is a newcomer again.
struct TGuessersRecord {
    static constexpr std::size_t Capacity = kMaxAddresses;
    static constexpr bool Indexed = true;
    static std::pair<int, TTime> Rank(const TFailures& entry) { return {entry.Guilt, entry.Seen}; }
};

// A token bucket: Capacity checks, one more each Period, none before
// PausedUntil. Time going back adds nothing: tokens are counted up to the
// latest time seen, and an earlier time refills nothing.
struct TBucket {
    double Capacity = 0;
    TProofClock::duration Period{};
    double Tokens = Capacity;
    TTime Last; // tokens counted up to here
    TTime PausedUntil;
    bool Started = false;

    TBucket(double capacity, TProofClock::duration period) : Capacity(capacity), Period(period), Tokens(capacity) {}
    void Refill(TTime now) {
        if (!Started) {
            Started = true;
            Last = now;
        }
        const TTime from = std::max(Last, PausedUntil);
        if (now > from)
            Tokens = std::min(Capacity, Tokens + std::chrono::duration<double>(now - from) /
                                                     std::chrono::duration<double>(Period));
        Last = std::max(Last, now);
    }
    bool Take(TTime now) {
        Refill(now);
        if (Tokens < 1) return false;
        Tokens -= 1;
        return true;
    }
    // A right proof costs nothing: the buckets bound wrong ones.
    void GiveBack() { Tokens = std::min(Capacity, Tokens + 1); }
};

// The strangers' budget of one pace: kChecksPerSecond, at most one second's worth.
TBucket StrangersBudget() {
    return TBucket(kChecksPerSecond, std::chrono::duration_cast<TProofClock::duration>(1s / kChecksPerSecond));
}

// One pool of a target's budget: kPoolBurst checks, one more every
// kPoolRefill, none while locked (the bucket paused).
struct TPool {
    TBucket Checks{kPoolBurst, kPoolRefill};
    TTime LockEnded; // of the last lock
    int Locks = 0;

    bool Locked(TTime now) const { return Checks.Started && now < Checks.PausedUntil; }
    // The time until a check is free.
    TProofClock::duration Wait(TTime now) const {
        const TTime from = std::max(now, Checks.PausedUntil);
        if (!Locked(now) && Checks.Tokens >= 1) return {};
        const double missing = std::max(0.0, 1 - Checks.Tokens);
        return (from - now) + std::chrono::duration_cast<TProofClock::duration>(
                                  std::chrono::duration<double>(kPoolRefill) * missing);
    }
    // A wrong proof emptied the pool: locked, for longer each time.
    TProofClock::duration Lock(TTime now) {
        if (Locks > 0 && now - LockEnded > kPoolLocksForgotten) Locks = 0;
        const auto length = Doubled(kFirstPoolLock, Locks, kLongestPoolLock);
        ++Locks;
        Checks.PausedUntil = now + length;
        LockEnded = Checks.PausedUntil;
        return length;
    }
};

// An address that proved a target before (within kProvedBeforeTime).
struct TProvedBefore {
    std::string Address;
    TTime Proved;
    TTime Written;   // the file holds this proof time
    int Wrong = 0;   // checked wrong proofs since WrongSince
    TTime WrongSince; // the start of the allowance's hour
};

// The addresses that proved a target: beyond kProvedBeforePerTarget, the one proved
// longest ago makes room, forgotten.
struct TProvedBeforeKept {
    static constexpr std::size_t Capacity = kProvedBeforePerTarget;
    static TTime Rank(const TProvedBefore& k) { return k.Proved; }
};

// A device token of a name, kept as its mark (never the token itself).
struct TDevice {
    TTime Used;      // its last right proof (or its giving)
    TTime Written;   // the file holds this Used
    int Wrong = 0;   // checked wrong proofs since WrongSince
    TTime WrongSince; // the start of the allowance's hour
};

// A name's device tokens: beyond kDevicesPerName, the one used longest ago ends.
struct TDevicesKept {
    static constexpr std::size_t Capacity = kDevicesPerName;
    static TTime Rank(const TDevice& d) { return d.Used; }
};

struct TTarget {
    TBoundedMap<std::string, TDevice, TDevicesKept> Devices; // by mark
    TPool Newcomers, Guessers;
    TBoundedMap<std::string, TProvedBefore, TProvedBeforeKept> ProvedBefore; // by address
    TTime Used;
    // The latest right proof of the user that got a client slot (none: never),
    // and the one the file holds.
    std::optional<TTime> SignedOn;
    TTime SignedOnWritten = TTime::min();
};

// The targets' budgets and addresses proved before: when full, the one used longest
// ago goes, its pools and addresses proved before forgotten.
struct TTargetsKept {
    static constexpr std::size_t Capacity = kMaxTargets;
    static TTime Rank(const TTarget& target) { return target.Used; }
};

std::mutex throttleLock;
TBoundedMap<std::string, TFailures, TGuessersRecord> failures; // guarded by throttleLock
TBoundedMap<std::string, TTarget, TTargetsKept> targets;       // guarded by throttleLock
TBucket quickBudget = StrangersBudget();                 // guarded by throttleLock
TBucket personsBudget = StrangersBudget();               // guarded by throttleLock
int budgetRefused = 0;                                   // guarded by throttleLock
TTime budgetLine;                                        // guarded by throttleLock
bool budgetLogged = false;                               // guarded by throttleLock
std::string throttleFilePath;                                   // guarded by throttleLock
TTime latestNow;                                         // guarded by throttleLock
std::chrono::system_clock::time_point (*wallClock)() = &std::chrono::system_clock::now; // guarded by throttleLock

// Lines callers set off: many addresses could each set off one, so each kind
// has one budget.
TCallerLines budgetLines("Proof budget");
TCallerLines addressLines("Slowed proof addresses");
TCallerLines nameLines("Names under attack");

bool IsTarget(const std::string& name) {
    return !name.empty();
}

std::string TargetText(const std::string& name) {
    return name == ProofTargetApps ? std::string("(the apps' sign-on text)") : name;
}

TTarget& TargetOf(const std::string& name, TTime now) {
    TTarget& target = targets.Touch(name);
    target.Used = now;
    return target;
}

// The address proved the target within kProvedBeforeTime.
TProvedBefore* ProvedEntry(const std::string& address, const std::string& name, TTime now) {
    const auto it = targets.find(name);
    if (it == targets.end()) return nullptr;
    const auto k = it->second.ProvedBefore.find(address);
    return k != it->second.ProvedBefore.end() && now - k->second.Proved < kProvedBeforeTime ? &k->second : nullptr;
}

// The name's device token of that mark, unless it ended.
TDevice* DeviceEntry(const std::string& name, const std::string& mark, TTime now) {
    if (mark.empty()) return nullptr;
    const auto it = targets.find(name);
    if (it == targets.end()) return nullptr;
    const auto d = it->second.Devices.find(mark);
    return d != it->second.Devices.end() && now - d->second.Used < kDeviceTime ? &d->second : nullptr;
}

// The entry's allowance starts afresh each kProvedBeforeAllowanceTime.
void RenewAllowance(TProvedBefore& k, TTime now) {
    if (now - k.WrongSince >= kProvedBeforeAllowanceTime || now < k.WrongSince) {
        k.Wrong = 0;
        k.WrongSince = now;
    }
}

// The address proved the target before and has allowance left this hour.
TProvedBefore* ProvedBeforeEntry(const std::string& address, const std::string& name, TTime now) {
    TProvedBefore* k = ProvedEntry(address, name, now);
    if (!k) return nullptr;
    RenewAllowance(*k, now);
    return k->Wrong < kProvedBeforeAllowance ? k : nullptr;
}

void SeeTime(TTime now) {
    latestNow = std::max(latestNow, now);
}

// f(the record's entry of the address), made (and the record's least guilty
// dropped when full) when it has none, seen now.
template <class F> decltype(auto) Record(const std::string& address, TTime now, F&& f) {
    return failures.Edit(address, [&](TFailures& entry) -> decltype(auto) {
        entry.Seen = now;
        return f(entry);
    });
}

bool AddressAllowed(const std::string& address, TTime now) {
    if (!failures.contains(address)) return true;
    return failures.Edit(address, [&](TFailures& entry) {
        if (entry.Count >= kLockFailures && now >= entry.NextAllowed) {
            // The lock is over: a fresh start of the wait, the address still suspect.
            entry.Count = 0;
            for (auto& [target, counted] : entry.Targets)
                counted.Count = 0;
            return true;
        }
        return now >= entry.NextAllowed;
    });
}

bool Suspect(const std::string& address, TTime now) {
    const auto it = failures.find(address);
    if (it == failures.end() || now - it->second.LastFailure >= kSuspectTime) return false;
    for (const auto& [target, counted] : it->second.Targets)
        if (counted.Count > 0 || counted.LastFailure != TTime()) return true;
    return false;
}

// The address tried the target lately: its guessers' pool.
bool Guesser(const std::string& address, const std::string& name, TTime now) {
    const auto it = failures.find(address);
    if (it == failures.end()) return false;
    const auto counted = it->second.Targets.find(name);
    if (counted == it->second.Targets.end()) return false;
    const TTargetFailures& tries = counted->second;
    return (tries.LastFailure != TTime() && now - tries.LastFailure < kGuesserTime) ||
           (tries.Refused >= kGuesserRefusals && now - tries.LastTry < kRefusalGuesserTime);
}

TTargetFailures& TargetRecord(TFailures& entry, const std::string& target) {
    return entry.Targets.Touch(target);
}

// A proof for the target that its budget refused: the address is its guesser.
void CountTry(const std::string& address, const std::string& target, TTime now) {
    Record(address, now, [&](TFailures& entry) {
        TTargetFailures& counted = TargetRecord(entry, target);
        if (now - counted.LastTry >= kRefusalGuesserTime) {
            counted.Refused = 0;
            ++entry.Guilt; // once a while: a refusal costs no CPU
        }
        ++counted.Refused;
        counted.LastTry = now;
    });
}

// The wrong proof against target (a user's name, "" for names no user has,
// ProofTargetApps); a line for the caller to write after the lock.
std::string CountAddressFailure(const std::string& address, const std::string& target, TTime now) {
    return Record(address, now, [&](TFailures& entry) -> std::string {
        TTargetFailures& counted = TargetRecord(entry, target);
        ++counted.Count;
        counted.LastFailure = now;
        counted.LastTry = now;
        ++entry.Count;
        ++entry.Guilt;
        entry.LastFailure = now;
        if (entry.Count >= kLockFailures) {
            entry.NextAllowed = now + kLockTime;
            if (entry.Count == kLockFailures)
                return "Error - Wrong user proofs: address refused for " +
                       LimitText(LimitRow("address refused")) + " ";
        } else if (entry.Count >= kFreeFailures) {
            entry.NextAllowed = now + Doubled(kFirstWait, entry.Count - kFreeFailures, kLongestWait);
            if (entry.Count == kFreeFailures) return "Error - Wrong user proofs: further proofs slowed from ";
        }
        return std::string();
    });
}

// A right proof of target: its wrong proofs are forgotten, the others stay.
void ForgetTarget(const std::string& address, const std::string& target) {
    if (!failures.contains(address)) return;
    const bool clean = failures.Edit(address, [&](TFailures& entry) {
        const auto counted = entry.Targets.find(target);
        if (counted == entry.Targets.end()) return false;
        entry.Count = std::max(0, entry.Count - counted->second.Count);
        entry.Targets.erase(counted);
        if (entry.Targets.empty()) return true;
        entry.LastFailure = TTime();
        for (const auto& [name, rest] : entry.Targets)
            entry.LastFailure = std::max(entry.LastFailure, rest.LastFailure);
        if (entry.Count < kFreeFailures) entry.NextAllowed = TTime();
        return false;
    });
    if (clean) failures.erase(address); // clean again
}

TBucket& BudgetOf(TProofPace pace) {
    return pace == TProofPace::Quick ? quickBudget : personsBudget;
}

TPool& PoolOf(TTarget& target, TProofAdmission::TCharge charge) {
    return charge == TProofAdmission::TCharge::Guessers ? target.Guessers : target.Newcomers;
}

// The address proved the target: proved before (again), the one proved longest ago
// dropped when the target has its most. True when the file should be written.
bool MakeProvedBefore(const std::string& address, const std::string& name, TTime now) {
    TTarget& target = TargetOf(name, now);
    const auto it = target.ProvedBefore.find(address);
    if (it == target.ProvedBefore.end()) {
        target.ProvedBefore.Touch(address) = {address, now, now, 0, now};
        return true;
    }
    TProvedBefore& k = it->second;
    k.Proved = now; // the allowance's hour goes on: a right proof gives no wrong ones back
    if (now - k.Written < kProvedBeforeWrittenAfter) return false;
    k.Written = now;
    return true;
}

// The file: a header, the wall time of the writing ("W;seconds since the
// epoch"), then one line per entry with its times as signed seconds from the
// writing (negative: before it):
//   K;target;address;proved;wrong;wrong since   an address that proved a target
//   P;target;N or G;tokens;last;locked until;last lock's end;locks   a pool
//   G;address;target;last wrong proof;wrong proofs   a guesser of a target
//   S;target;signed on                           a user's latest proof that got a slot
//   D;target;mark;used;wrong;wrong since         a device token of a user
// The apps' target is written as the empty name. A file without "S" lines (of
// an engine that kept no such line) takes its "K" lines' proofs as sign-ons.
constexpr const char* kStateHeader = "DravixProofState 2";
constexpr const char* kOldStateHeader = "DravixKnownAddresses 1";

std::string TargetField(const std::string& name) {
    return name == ProofTargetApps ? std::string() : name;
}

std::string Offset(TTime at, TTime now) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(at - now).count());
}

std::string StateFileText(TTime now, std::chrono::system_clock::time_point wallNow) {
    std::string text = std::string(kStateHeader) + "\nW;" +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wallNow.time_since_epoch()).count()) +
                       "\n";
    for (const auto& [name, target] : targets) {
        for (const auto& [address, k] : target.ProvedBefore) {
            if (now - k.Proved >= kProvedBeforeTime) continue;
            text += "K;" + TargetField(name) + ";" + k.Address + ";" + Offset(k.Proved, now) + ";" +
                    std::to_string(k.Wrong) + ";" + Offset(k.WrongSince, now) + "\n";
        }
        for (const auto& [mark, d] : target.Devices) {
            if (now - d.Used >= kDeviceTime) continue;
            text += "D;" + TargetField(name) + ";" + mark + ";" + Offset(d.Used, now) + ";" + std::to_string(d.Wrong) +
                    ";" + Offset(d.WrongSince, now) + "\n";
        }
        if (target.SignedOn && now - *target.SignedOn < kProvedBeforeTime)
            text += "S;" + TargetField(name) + ";" + Offset(*target.SignedOn, now) + "\n";
        for (const char kind : {'N', 'G'}) {
            const TPool& pool = kind == 'N' ? target.Newcomers : target.Guessers;
            if (!pool.Checks.Started) continue;
            char tokens[32];
            std::snprintf(tokens, sizeof tokens, "%.3f", pool.Checks.Tokens);
            text += "P;" + TargetField(name) + ";" + kind + ";" + tokens + ";" + Offset(pool.Checks.Last, now) + ";" +
                    Offset(pool.Checks.PausedUntil, now) + ";" + Offset(pool.LockEnded, now) + ";" +
                    std::to_string(pool.Locks) + "\n";
        }
    }
    // the guessers of the targets kept apart, the latest first
    std::vector<std::tuple<TTime, const std::string*, const std::string*, int>> guessers;
    for (const auto& [address, entry] : failures)
        for (const auto& [name, tries] : entry.Targets)
            if (IsTarget(name) && targets.contains(name) && tries.LastFailure != TTime() &&
                now - tries.LastFailure < kGuesserTime)
                guessers.emplace_back(tries.LastFailure, &address, &name, tries.Count);
    const std::size_t kept = std::min(guessers.size(), kGuessersWritten);
    std::partial_sort(guessers.begin(), guessers.begin() + static_cast<std::ptrdiff_t>(kept), guessers.end(),
                      [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    for (std::size_t i = 0; i < kept; ++i) {
        const auto& [at, address, name, count] = guessers[i];
        text += "G;" + *address + ";" + TargetField(*name) + ";" + Offset(at, now) + ";" + std::to_string(count) + "\n";
    }
    return text;
}

// Writing the file: one writer at a time, none waiting; a change while one
// writes makes it write again.
std::atomic<bool> fileWriting{false};
std::atomic<bool> fileDirty{false};
TCallerLines fileLines("Proof state file");

void WriteThrottleFile() {
    fileDirty.store(true);
    while (fileDirty.load() && !fileWriting.exchange(true)) {
        fileDirty.store(false);
        std::string path, text;
        {
            std::lock_guard lock(throttleLock);
            path = throttleFilePath;
            if (!path.empty()) text = StateFileText(latestNow, wallClock());
        }
        if (!path.empty() && !RewriteFile(path, text, 0600))
            fileLines.Write(1, "Error - Addresses proved before not written: ", path);
        fileWriting.store(false);
    }
}

// What a read of the file found.
struct TReadState {
    std::vector<std::pair<std::string, TProvedBefore>> ProvedBefore;
    std::vector<std::tuple<std::string, char, TPool>> Pools;
    std::vector<std::tuple<std::string, std::string, TTime, int>> Guessers;
    std::vector<std::pair<std::string, TTime>> SignedOn;
    std::vector<std::tuple<std::string, std::string, TDevice>> Devices; // name, mark
    bool SignedOnLines = false; // the file keeps sign-ons apart from proofs
    int BadLines = 0;
    int Bounded = 0; // lines whose times were beyond their bounds, taken at their bounds
};

bool ReadSeconds(const std::string& text, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && errno == 0 && out > -(1LL << 40) && out < (1LL << 40);
}

std::string TargetName(const std::string& field) {
    return field.empty() ? ProofTargetApps : field;
}

// The lines of a state file read at now; elapsed: the time since its
// writing, as far as it counts.
void ReadStateLines(const std::vector<std::string>& lines, TTime now, std::chrono::system_clock::time_point wallNow,
                    TReadState& read) {
    const bool old = lines.front() == kOldStateHeader;
    TProofClock::duration elapsed{};
    auto at = [&](long long offset) {
        return now + std::chrono::duration_cast<TProofClock::duration>(std::chrono::seconds(offset)) - elapsed;
    };
    // elapsed by the wall clock since the writing: a clock set back ages nothing,
    // one set forward at most kLongestStopCounted
    auto setElapsed = [&](long long writtenSeconds) {
        const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(writtenSeconds));
        const auto wall = std::chrono::duration_cast<TProofClock::duration>(wallNow - written);
        elapsed = std::clamp<TProofClock::duration>(wall, TProofClock::duration::zero(),
                                                    std::chrono::duration_cast<TProofClock::duration>(kLongestStopCounted));
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        long long a = 0, b = 0, c = 0;
        bool ok = false;
        if (old) { // target;address;seconds since the epoch;wrong
            const std::string address = StrField(line, 2, ';');
            const int wrong = CStrToIntOk(StrField(line, 4, ';'), ok);
            if (address.empty() || !ok || wrong < 0 || !ReadSeconds(StrField(line, 3, ';'), a)) {
                ++read.BadLines;
                continue;
            }
            // its own age by the wall clock: a clock set back keeps it
            const auto age = std::max(std::chrono::system_clock::duration::zero(),
                                      wallNow - std::chrono::system_clock::time_point(std::chrono::seconds(a)));
            if (age >= kProvedBeforeTime) continue;
            const TTime proved = now - std::chrono::duration_cast<TProofClock::duration>(age);
            if (now - proved < kProvedBeforeTime)
                read.ProvedBefore.push_back({TargetName(StrField(line, 1, ';')), TProvedBefore{address, proved, proved, 0, now}});
            continue;
        }
        const std::string kind = StrField(line, 1, ';');
        if (kind == "W" && ReadSeconds(StrField(line, 2, ';'), a)) {
            setElapsed(a);
        } else if (kind == "K") {
            const std::string address = StrField(line, 3, ';');
            const int wrong = CStrToIntOk(StrField(line, 5, ';'), ok);
            if (address.empty() || !ok || wrong < 0 || wrong > kProvedBeforeAllowance ||
                !ReadSeconds(StrField(line, 4, ';'), a) || !ReadSeconds(StrField(line, 6, ';'), b)) {
                ++read.BadLines;
                continue;
            }
            const TTime proved = std::min(at(a), now); // none proved later than now
            if (now - proved < kProvedBeforeTime)
                read.ProvedBefore.push_back(
                    {TargetName(StrField(line, 2, ';')), TProvedBefore{address, proved, proved, wrong, std::min(at(b), now)}});
        } else if (kind == "P") {
            const std::string which = StrField(line, 3, ';');
            char* end = nullptr;
            const std::string tokensText = StrField(line, 4, ';');
            const double tokens = std::strtod(tokensText.c_str(), &end);
            long long d = 0;
            const int locks = CStrToIntOk(StrField(line, 8, ';'), ok);
            if ((which != "N" && which != "G") || tokensText.empty() || !end || *end != '\0' || !(tokens >= 0) ||
                tokens > kPoolBurst || !ok || locks < 0 || locks > 64 || !ReadSeconds(StrField(line, 5, ';'), b) ||
                !ReadSeconds(StrField(line, 6, ';'), c) || !ReadSeconds(StrField(line, 7, ';'), d)) {
                ++read.BadLines;
                continue;
            }
            TPool pool;
            pool.Checks.Started = true;
            pool.Checks.Tokens = tokens;
            pool.Checks.Last = std::min(at(b), now);
            // a lock ends within its longest length from now, whatever the file says
            const TTime latestEnd = now + std::chrono::duration_cast<TProofClock::duration>(kLongestPoolLock);
            if (at(c) > latestEnd || at(d) > latestEnd) ++read.Bounded;
            pool.Checks.PausedUntil = std::min(at(c), latestEnd);
            pool.LockEnded = std::min(at(d), latestEnd);
            pool.Locks = locks;
            read.Pools.emplace_back(TargetName(StrField(line, 2, ';')), which[0], pool);
        } else if (kind == "D") {
            const std::string mark = StrField(line, 3, ';');
            const int wrong = CStrToIntOk(StrField(line, 5, ';'), ok);
            if (mark.size() != 64 || !ok || wrong < 0 || wrong > kDeviceAllowance ||
                !ReadSeconds(StrField(line, 4, ';'), a) || !ReadSeconds(StrField(line, 6, ';'), b)) {
                ++read.BadLines;
                continue;
            }
            const TTime used = std::min(at(a), now);
            if (now - used < kDeviceTime)
                read.Devices.emplace_back(TargetName(StrField(line, 2, ';')), mark,
                                          TDevice{used, used, wrong, std::min(at(b), now)});
        } else if (kind == "S") {
            read.SignedOnLines = true;
            if (!ReadSeconds(StrField(line, 3, ';'), a)) {
                ++read.BadLines;
                continue;
            }
            const TTime signedOn = std::min(at(a), now);
            if (now - signedOn < kProvedBeforeTime) read.SignedOn.emplace_back(TargetName(StrField(line, 2, ';')), signedOn);
        } else if (kind == "G") {
            const std::string address = StrField(line, 2, ';');
            const int count = CStrToIntOk(StrField(line, 5, ';'), ok);
            if (address.empty() || !ok || count < 0 || !ReadSeconds(StrField(line, 4, ';'), a)) {
                ++read.BadLines;
                continue;
            }
            if (now - at(a) < kGuesserTime)
                read.Guessers.emplace_back(address, TargetName(StrField(line, 3, ';')), std::min(at(a), now),
                                           std::min(count, kLockFailures));
        } else {
            ++read.BadLines;
        }
    }
}

// The file's group is its owner's own: the engine's user owns it, and its
// group is the user's primary one, named as the user, with no other member
// (a file copied under umask 002 is group-writable this way).
bool OwnersOwnGroup(const struct stat& st) {
    if (st.st_uid != ::geteuid()) return false;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct passwd pw {};
    struct passwd* user = nullptr;
    if (::getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &user) != 0 || !user) return false;
    if (user->pw_gid != st.st_gid) return false;
    const std::string name = user->pw_name;
    size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> groupBuffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct group gr {};
    struct group* found = nullptr;
    if (::getgrgid_r(st.st_gid, &gr, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found) return false;
    if (name != found->gr_name) return false;
    for (char** member = found->gr_mem; member && *member; ++member)
        if (name != *member) return false;
    return true;
}

// A file the engine refuses is kept aside as "<path>.refused-<why>" (a new
// refusal replaces an older one of the same kind), and the log says what the
// start goes without.
void RefuseStateFile(const std::string& path, const std::string& why, const std::string& detail) {
    std::string aside = path + ".refused-" + why;
    std::string kept = "kept as " + aside;
    if (::rename(path.c_str(), aside.c_str()) != 0)
        kept = "not kept aside (" + std::string(std::strerror(errno)) + ")";
    fileLines.Write(1, "Error - Proof state not read, " + detail + ": ",
                    path + ", " + kept +
                        "; the addresses proved before, the names' pools and guessers and the users signed on "
                        "lately start empty");
}

// The lines of the file at path, at most kStateFileLimit bytes; false (and
// said) when it is refused or cannot be read. A missing file is no error.
bool ReadStateFile(const std::string& path, std::vector<std::string>& lines, TReadState& read) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        if (errno == ELOOP)
            RefuseStateFile(path, "not-regular", "not a regular file");
        else
            RefuseStateFile(path, "unreadable", std::string("cannot be read (") + std::strerror(errno) + ")");
        return false;
    }
    struct stat st {};
    const char *why = nullptr, *detail = nullptr;
    if (::fstat(fd, &st) != 0) why = "unreadable", detail = "cannot be read";
    else if (!S_ISREG(st.st_mode)) why = "not-regular", detail = "not a regular file";
    else if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !OwnersOwnGroup(st)))
        why = "writable-by-others", detail = "writable by others";
    if (why) {
        ::close(fd);
        RefuseStateFile(path, why, detail);
        return false;
    }
    std::string data;
    char buffer[65536];
    bool cut = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
        if (data.size() > kStateFileLimit) {
            data.resize(kStateFileLimit);
            cut = true;
            break;
        }
    }
    ::close(fd);
    if (cut) {
        // the last line may be cut: dropped
        data.erase(data.find_last_of('\n') == std::string::npos ? 0 : data.find_last_of('\n') + 1);
        fileLines.Write(1, "Error - Proof state read only in part, the file is too long: ", path);
    }
    std::size_t from = 0;
    while (from < data.size()) {
        std::size_t to = data.find('\n', from);
        if (to == std::string::npos) to = data.size();
        std::string line = data.substr(from, std::min(to - from, kStateLineLimit));
        if (to - from > kStateLineLimit) line = "?"; // too long: a bad line
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        from = to + 1;
    }
    if (lines.empty() || (lines.front() != kStateHeader && lines.front() != kOldStateHeader)) {
        RefuseStateFile(path, "not-a-state-file", "not a proof state file");
        lines.clear();
        return false;
    }
    (void)read;
    return true;
}

} // namespace

bool ProofAllowed(const std::string& address, TTime now) {
    std::lock_guard lock(throttleLock);
    return AddressAllowed(address, now);
}

TProofAdmission AdmitProof(const std::string& address, const std::string& name, TProofPace pace, TTime now) {
    TProofAdmission a;
    a.Pace = pace;
    std::string detail;
    {
        std::lock_guard lock(throttleLock);
        SeeTime(now);
        const auto record = failures.find(address);
        if (!AddressAllowed(address, now)) {
            a.WaitSeconds = CeilSeconds(record->second.NextAllowed - now);
            return a;
        }
        if (IsTarget(name) && ProvedBeforeEntry(address, name, now)) {
            a.Admitted = true; // its own allowance, outside every budget
            a.Charge = TProofAdmission::TCharge::ProvedBefore;
            return a;
        }
        TPool* pool = nullptr;
        if (IsTarget(name)) {
            a.Charge = Guesser(address, name, now) ? TProofAdmission::TCharge::Guessers
                                                   : TProofAdmission::TCharge::Newcomers;
            pool = &PoolOf(TargetOf(name, now), a.Charge);
            pool->Checks.Refill(now);
            if (pool->Locked(now) || pool->Checks.Tokens < 1) {
                a.WaitSeconds = CeilSeconds(pool->Wait(now));
                a.Charge = TProofAdmission::TCharge::None;
                CountTry(address, name, now);
                return a;
            }
        }
        if (BudgetOf(pace).Take(now)) {
            if (pool) pool->Checks.Tokens -= 1;
            a.Admitted = true;
            a.FromBudget = true;
            return a;
        }
        a.Charge = TProofAdmission::TCharge::None;
        a.WaitSeconds = 1;
        ++budgetRefused;
        if (budgetLogged && now - budgetLine < kBudgetLineEvery) return a;
        budgetLogged = true;
        budgetLine = now;
        detail = IntToCStr(budgetRefused);
        budgetRefused = 0;
    }
    budgetLines.Write(1, "Error - Proofs beyond the engine's budget refused unchecked: ", detail);
    return a;
}

TProofAdmission AdmitDeviceProof(const std::string& address, const std::string& name, const std::string& mark,
                                 TProofPace pace, TTime now) {
    {
        std::lock_guard lock(throttleLock);
        SeeTime(now);
        TDevice* device = DeviceEntry(name, mark, now);
        if (device) {
            TProofAdmission a;
            a.Pace = pace;
            if (now - device->WrongSince >= kDeviceAllowanceTime || now < device->WrongSince) {
                device->Wrong = 0;
                device->WrongSince = now;
            }
            if (device->Wrong >= kDeviceAllowance) {
                a.WaitSeconds = CeilSeconds(device->WrongSince + kDeviceAllowanceTime - now);
                return a;
            }
            a.Admitted = true; // its own allowance, whatever others at the address do
            a.Charge = TProofAdmission::TCharge::Device;
            a.DeviceMark = mark;
            return a;
        }
    }
    return AdmitProof(address, name, pace, now);
}

void KeepDeviceMark(const std::string& name, const std::string& mark, TTime now) {
    {
        std::lock_guard lock(throttleLock);
        SeeTime(now);
        if (!IsTarget(name) || mark.empty()) return;
        TTarget& target = TargetOf(name, now);
        target.Devices.Touch(mark) = TDevice{now, now, 0, now};
        if (throttleFilePath.empty()) return;
    }
    WriteThrottleFile();
}

void ProofFailed(const std::string& address, TTime now) {
    std::string line;
    {
        std::lock_guard lock(throttleLock);
        line = CountAddressFailure(address, ProofTargetApps, now);
    }
    if (!line.empty()) addressLines.Write(1, line, address);
}

void ProofFailed(const std::string& address, const std::string& name, const TProofAdmission& admission,
                 TTime now) {
    std::string line, nameLine;
    bool fileChanged = false;
    {
        std::lock_guard lock(throttleLock);
        SeeTime(now);
        if (admission.Charge == TProofAdmission::TCharge::Device) {
            // the token's own allowance; the address's count is left to those without one
            if (TDevice* device = DeviceEntry(name, admission.DeviceMark, now)) {
                ++device->Wrong;
                fileChanged = true;
            }
        } else {
            line = CountAddressFailure(address, name, now);
        }
        if (admission.Charge == TProofAdmission::TCharge::ProvedBefore) {
            if (TProvedBefore* proved = ProvedEntry(address, name, now)) {
                RenewAllowance(*proved, now);
                ++proved->Wrong; // this hour's allowance: whatever its right proofs
                fileChanged = true;
            }
        } else if ((admission.Charge == TProofAdmission::TCharge::Newcomers ||
                    admission.Charge == TProofAdmission::TCharge::Guessers) &&
                   IsTarget(name)) {
            fileChanged = true; // the pool and the guessers are kept over a restart
            TPool& pool = PoolOf(TargetOf(name, now), admission.Charge);
            pool.Checks.Refill(now);
            if (pool.Checks.Tokens < 1 && !pool.Locked(now)) {
                const auto length = pool.Lock(now);
                nameLine =
                    "Error - Wrong user proofs: proofs checked only from known addresses for " +
                    std::to_string(std::chrono::duration_cast<std::chrono::minutes>(length).count()) +
                    " minutes" +
                    (admission.Charge == TProofAdmission::TCharge::Guessers ? "" : " (new addresses)") +
                    " for ";
                nameLine += TargetText(name);
            }
        }
        fileChanged = fileChanged && !throttleFilePath.empty();
    }
    if (!line.empty()) addressLines.Write(1, line, address);
    if (!nameLine.empty()) nameLines.Write(1, nameLine);
    if (fileChanged) WriteThrottleFile();
}

void ProofPassed(const std::string& address, const std::string& name, const TProofAdmission& admission,
                 TTime now) {
    bool write = false;
    {
        std::lock_guard lock(throttleLock);
        SeeTime(now);
        if (admission.FromBudget) BudgetOf(admission.Pace).GiveBack();
        if (admission.Charge == TProofAdmission::TCharge::Newcomers ||
            admission.Charge == TProofAdmission::TCharge::Guessers) {
            TPool& pool = PoolOf(TargetOf(name, now), admission.Charge);
            pool.Checks.Refill(now);
            pool.Checks.GiveBack();
        }
        if (!IsTarget(name)) return; // no right proof for a name no user has
        ForgetTarget(address, name);
        write = MakeProvedBefore(address, name, now);
        if (admission.Charge == TProofAdmission::TCharge::Device)
            if (TDevice* device = DeviceEntry(name, admission.DeviceMark, now)) {
                device->Used = now; // the allowance's hour goes on
                if (now - device->Written >= kProvedBeforeWrittenAfter) {
                    device->Written = now;
                    write = true;
                }
            }
        write = write && !throttleFilePath.empty();
    }
    if (write) WriteThrottleFile();
}

bool ProofSuspect(const std::string& address, TTime now) {
    std::lock_guard lock(throttleLock);
    return Suspect(address, now);
}

bool ProofProvedBefore(const std::string& address, const std::string& name, TTime now) {
    std::lock_guard lock(throttleLock);
    return ProvedBeforeEntry(address, name, now) != nullptr;
}

void SignedOnWithSlot(const std::string& name, TTime now) {
    bool write = false;
    {
        std::lock_guard lock(throttleLock);
        SeeTime(now);
        if (!IsTarget(name)) return;
        TTarget& target = TargetOf(name, now);
        target.SignedOn = target.SignedOn ? std::max(*target.SignedOn, now) : now;
        if (target.SignedOnWritten == TTime::min() || now - target.SignedOnWritten >= kProvedBeforeWrittenAfter) {
            target.SignedOnWritten = now;
            write = !throttleFilePath.empty();
        }
    }
    if (write) WriteThrottleFile();
}

bool SignedOnLately(const std::string& name, TTime now) {
    std::lock_guard lock(throttleLock);
    const auto it = targets.find(name);
    return it != targets.end() && it->second.SignedOn && now - *it->second.SignedOn < kProvedBeforeTime;
}

void ResetProofThrottle() {
    std::lock_guard lock(throttleLock);
    failures.clear();
    targets.clear();
    quickBudget = StrangersBudget();
    personsBudget = StrangersBudget();
    budgetRefused = 0;
    budgetLogged = false;
    throttleFilePath.clear();
    latestNow = TTime();
    budgetLines.Reset();
    addressLines.Reset();
    nameLines.Reset();
    fileLines.Reset();
}

void SetProofWallClock(std::chrono::system_clock::time_point (*clock)()) {
    std::lock_guard lock(throttleLock);
    wallClock = clock ? clock : &std::chrono::system_clock::now;
}

std::string ProofThrottleFilePath(std::string_view engineFile) {
    return engineFile.empty() ? std::string() : StateFilePath(engineFile) + ".known";
}

void LoadProofThrottleFile(const std::string& path, TTime now) {
    std::chrono::system_clock::time_point wallNow;
    {
        std::lock_guard lock(throttleLock);
        if (path == throttleFilePath) return; // read already: what changed since is in the table
        wallNow = wallClock();
    }
    if (!path.empty()) RemoveRewriteLeftovers(path); // of a write a kill cut short
    TReadState read;
    std::vector<std::string> lines;
    if (!path.empty() && ReadStateFile(path, lines, read)) ReadStateLines(lines, now, wallNow, read);
    if (read.BadLines > 0)
        fileLines.Write(1, "Error - Proof state: bad lines skipped: ", std::to_string(read.BadLines) + " in " + path);
    if (read.Bounded > 0)
        fileLines.Write(1, "Error - Proof state: times beyond their bounds taken at their bounds: ",
                        std::to_string(read.Bounded) + " in " + path);
    if (!read.SignedOnLines) // an older file: its proofs were its sign-ons
        for (const auto& [name, proved] : read.ProvedBefore)
            read.SignedOn.emplace_back(name, proved.Proved);
    std::lock_guard lock(throttleLock);
    SeeTime(now);
    throttleFilePath = path;
    for (auto& [name, target] : targets)
        target.ProvedBefore.clear();
    for (auto& entry : read.ProvedBefore) {
        auto& list = TargetOf(entry.first, now).ProvedBefore;
        const std::string address = entry.second.Address;
        if (list.size() < kProvedBeforePerTarget && !list.contains(address))
            list.Touch(address) = std::move(entry.second);
    }
    for (auto& [name, target] : targets) {
        target.SignedOn.reset();
        target.SignedOnWritten = TTime::min();
    }
    for (const auto& [name, signedOn] : read.SignedOn) {
        TTarget& target = TargetOf(name, now);
        target.SignedOn = target.SignedOn ? std::max(*target.SignedOn, signedOn) : signedOn;
        target.SignedOnWritten = *target.SignedOn;
    }
    for (auto& [name, target] : targets)
        target.Devices.clear();
    for (auto& [name, mark, device] : read.Devices) {
        auto& devices = TargetOf(name, now).Devices;
        if (devices.size() < kDevicesPerName && !devices.contains(mark)) devices.Touch(mark) = device;
    }
    for (auto& [name, which, pool] : read.Pools)
        (which == 'N' ? TargetOf(name, now).Newcomers : TargetOf(name, now).Guessers) = pool;
    for (const auto& guesser : read.Guessers) {
        const std::string& address = std::get<0>(guesser);
        const std::string& name = std::get<1>(guesser);
        const TTime lastFailure = std::get<2>(guesser);
        const int count = std::get<3>(guesser);
        if (!targets.contains(name)) continue; // only the pools' targets
        Record(address, now, [&](TFailures& entry) {
            TTargetFailures& tries = TargetRecord(entry, name);
            if (tries.LastFailure >= lastFailure) return;
            tries.LastFailure = lastFailure;
            tries.LastTry = std::max(tries.LastTry, lastFailure);
            entry.LastFailure = std::max(entry.LastFailure, lastFailure);
            entry.Guilt += std::max(1, count);
        });
    }
}

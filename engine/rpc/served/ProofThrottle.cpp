#include "engine/rpc/served/ProofThrottle.h"

#include "common/FileRewrite.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/file/StateFile.h"
#include "engine/core/logs/CallerLines.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kFreeFailures = 3;
constexpr int kLockFailures = 10;
constexpr auto kLongestWait = 30s;
constexpr auto kLockTime = 5min;
constexpr auto kSuspectTime = 10min;
constexpr double kChecksPerSecond = 5; // per budget: quick proofs and those at a person's pace
constexpr auto kBudgetLineEvery = 1min;
// The record of guessers.
constexpr std::size_t kMaxAddresses = 16384;
// A checked wrong proof for a target, or the third proof its budget refused,
// makes the address its guesser this long (one refusal, after which the
// person waits as told, leaves a newcomer a newcomer).
constexpr auto kGuesserTime = 1h;
constexpr int kGuesserRefusals = 3;
// Targets one address keeps apart (the project's users, names no user has,
// the apps); beyond, the oldest target's record is folded into the rest.
constexpr std::size_t kMaxTargetsPerAddress = 64;
// The targets' budgets and known addresses.
constexpr std::size_t kMaxTargets = 1024;
constexpr double kPoolBurst = 5;
constexpr auto kPoolRefill = 2min; // one check more each
constexpr auto kFirstPoolLock = 2min;
constexpr int kLongestPoolLockDoublings = 5; // 64 minutes
constexpr auto kPoolLocksForgotten = 1h;
// Known addresses.
constexpr std::size_t kKnownPerTarget = 16;
constexpr auto kKnownTime = std::chrono::hours(24 * 14);
constexpr int kKnownAllowance = 5;
constexpr auto kKnownRenewedAfter = 1h; // a right proof writes the file again only after this
constexpr std::size_t kKnownLineLimit = 512;

using TTime = TProofClock::time_point;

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

struct TFailures {
    int Count = 0; // every target, since the last fresh start: the wait
    TTime NextAllowed;
    TTime LastFailure; // of the targets not forgotten
    std::map<std::string, TTargetFailures> Targets;
    // The record's order of dropping: tries ever (least guilty first), then seen.
    int Guilt = 0;
    TTime Seen;
};

// A token bucket of kChecksPerSecond, holding at most one second's worth.
struct TBudget {
    double Tokens = kChecksPerSecond;
    TTime Last;
    bool Started = false;

    bool Take(TTime now) {
        if (!Started || now < Last) {
            Started = true;
            Last = now;
        }
        const double seconds = std::chrono::duration<double>(now - Last).count();
        Tokens = std::min(kChecksPerSecond, Tokens + seconds * kChecksPerSecond);
        Last = now;
        if (Tokens < 1) return false;
        Tokens -= 1;
        return true;
    }
    // A right proof costs nothing: the budget bounds wrong ones.
    void GiveBack() { Tokens = std::min(kChecksPerSecond, Tokens + 1); }
};

// One pool of a target's budget: kPoolBurst checks, one more every
// kPoolRefill, none while locked.
struct TPool {
    double Tokens = kPoolBurst;
    TTime Last; // tokens counted up to here
    TTime LockedUntil;
    TTime LockEnded; // of the last lock
    int Locks = 0;
    bool Started = false;

    void Refill(TTime now) {
        if (!Started) {
            Started = true;
            Last = now;
        }
        const TTime from = std::max(Last, LockedUntil);
        if (now > from)
            Tokens = std::min(kPoolBurst, Tokens + std::chrono::duration<double>(now - from) /
                                                       std::chrono::duration<double>(kPoolRefill));
        Last = std::max(Last, now);
    }
    bool Locked(TTime now) const { return Started && now < LockedUntil; }
    // The time until a check is free.
    TProofClock::duration Wait(TTime now) const {
        const TTime from = std::max(now, LockedUntil);
        if (!Locked(now) && Tokens >= 1) return {};
        const double missing = std::max(0.0, 1 - Tokens);
        return (from - now) + std::chrono::duration_cast<TProofClock::duration>(
                                  std::chrono::duration<double>(kPoolRefill) * missing);
    }
    // A wrong proof emptied the pool: locked, for longer each time.
    TProofClock::duration Lock(TTime now) {
        if (Locks > 0 && now - LockEnded > kPoolLocksForgotten) Locks = 0;
        const auto length = kFirstPoolLock * (1 << std::min(Locks, kLongestPoolLockDoublings));
        ++Locks;
        LockedUntil = now + length;
        LockEnded = LockedUntil;
        return length;
    }
};

struct TKnown {
    std::string Address;
    TTime Proved;
    TTime Written; // the file holds this proof time
    int Wrong = 0; // since its last right proof
};

struct TTarget {
    TPool Newcomers, Guessers;
    std::vector<TKnown> Known;
    TTime Used;
};

std::mutex throttleLock;
std::map<std::string, TFailures> failures; // guarded by throttleLock
// failures by (guilt, seen): the first goes when the record is full
std::set<std::tuple<int, TTime, std::string>> dropOrder; // guarded by throttleLock
std::map<std::string, TTarget> targets;                  // guarded by throttleLock
TBudget quickBudget, personsBudget;                      // guarded by throttleLock
int budgetRefused = 0;                                   // guarded by throttleLock
TTime budgetLine;                                        // guarded by throttleLock
bool budgetLogged = false;                               // guarded by throttleLock
std::string knownPath;                                   // guarded by throttleLock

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
    auto it = targets.find(name);
    if (it == targets.end()) {
        if (targets.size() >= kMaxTargets) { // the one used longest ago goes
            auto oldest = targets.begin();
            for (auto t = targets.begin(); t != targets.end(); ++t)
                if (t->second.Used < oldest->second.Used) oldest = t;
            targets.erase(oldest);
        }
        it = targets.emplace(name, TTarget{}).first;
    }
    it->second.Used = now;
    return it->second;
}

TKnown* KnownEntry(const std::string& address, const std::string& name, TTime now) {
    const auto it = targets.find(name);
    if (it == targets.end()) return nullptr;
    for (TKnown& k : it->second.Known)
        if (k.Address == address && now - k.Proved < kKnownTime && k.Wrong < kKnownAllowance) return &k;
    return nullptr;
}

// The record's entry of the address, made (and the record's least guilty
// dropped when full) when it has none.
TFailures& Record(const std::string& address, TTime now) {
    auto it = failures.find(address);
    if (it != failures.end()) {
        dropOrder.erase({it->second.Guilt, it->second.Seen, address});
    } else {
        if (failures.size() >= kMaxAddresses && !dropOrder.empty()) {
            const auto first = dropOrder.begin();
            failures.erase(std::get<2>(*first));
            dropOrder.erase(first);
        }
        it = failures.emplace(address, TFailures{}).first;
    }
    it->second.Seen = now;
    return it->second;
}

void Reorder(const std::string& address, const TFailures& entry) {
    dropOrder.insert({entry.Guilt, entry.Seen, address});
}

void Drop(std::map<std::string, TFailures>::iterator it) {
    dropOrder.erase({it->second.Guilt, it->second.Seen, it->first});
    failures.erase(it);
}

bool AddressAllowed(const std::string& address, TTime now) {
    const auto it = failures.find(address);
    if (it == failures.end()) return true;
    TFailures& entry = it->second;
    if (entry.Count >= kLockFailures && now >= entry.NextAllowed) {
        // The lock is over: a fresh start of the wait, the address still suspect.
        entry.Count = 0;
        for (auto& [target, counted] : entry.Targets)
            counted.Count = 0;
        return true;
    }
    return now >= entry.NextAllowed;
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
           (tries.Refused >= kGuesserRefusals && now - tries.LastTry < kGuesserTime);
}

TTargetFailures& TargetRecord(TFailures& entry, const std::string& target) {
    if (entry.Targets.size() >= kMaxTargetsPerAddress && entry.Targets.find(target) == entry.Targets.end()) {
        // folded into the names no user has: still counted, never forgotten by a right proof
        auto oldest = entry.Targets.begin();
        for (auto it = entry.Targets.begin(); it != entry.Targets.end(); ++it)
            if (it->second.LastTry < oldest->second.LastTry) oldest = it;
        const TTargetFailures folded = oldest->second;
        entry.Targets.erase(oldest);
        TTargetFailures& rest = entry.Targets[std::string()];
        rest.Count += folded.Count;
        rest.LastFailure = std::max(rest.LastFailure, folded.LastFailure);
        rest.LastTry = std::max(rest.LastTry, folded.LastTry);
        rest.Refused += folded.Refused;
    }
    return entry.Targets[target];
}

// A proof for the target that its budget refused: the address is its guesser.
void CountTry(const std::string& address, const std::string& target, TTime now) {
    TFailures& entry = Record(address, now);
    TTargetFailures& counted = TargetRecord(entry, target);
    if (now - counted.LastTry >= kGuesserTime) {
        counted.Refused = 0;
        ++entry.Guilt; // once a while: a refusal costs no CPU
    }
    ++counted.Refused;
    counted.LastTry = now;
    Reorder(address, entry);
}

// The wrong proof against target (a user's name, "" for names no user has,
// ProofTargetApps); a line for the caller to write after the lock.
std::string CountAddressFailure(const std::string& address, const std::string& target, TTime now) {
    TFailures& entry = Record(address, now);
    TTargetFailures& counted = TargetRecord(entry, target);
    ++counted.Count;
    counted.LastFailure = now;
    counted.LastTry = now;
    ++entry.Count;
    ++entry.Guilt;
    entry.LastFailure = now;
    Reorder(address, entry);
    if (entry.Count >= kLockFailures) {
        entry.NextAllowed = now + kLockTime;
        if (entry.Count == kLockFailures) return "Error - Wrong user proofs: address refused for 5 minutes ";
    } else if (entry.Count >= kFreeFailures) {
        const int doublings = std::min(entry.Count - kFreeFailures, 5);
        const auto wait =
            std::min<TProofClock::duration>(std::chrono::seconds(1LL << doublings), kLongestWait);
        entry.NextAllowed = now + wait;
        if (entry.Count == kFreeFailures) return "Error - Wrong user proofs: further proofs slowed from ";
    }
    return std::string();
}

// A right proof of target: its wrong proofs are forgotten, the others stay.
void ForgetTarget(const std::string& address, const std::string& target) {
    const auto it = failures.find(address);
    if (it == failures.end()) return;
    TFailures& entry = it->second;
    const auto counted = entry.Targets.find(target);
    if (counted == entry.Targets.end()) return;
    entry.Count = std::max(0, entry.Count - counted->second.Count);
    entry.Targets.erase(counted);
    if (entry.Targets.empty()) {
        Drop(it); // clean again
        return;
    }
    entry.LastFailure = TTime();
    for (const auto& [name, rest] : entry.Targets)
        entry.LastFailure = std::max(entry.LastFailure, rest.LastFailure);
    if (entry.Count < kFreeFailures) entry.NextAllowed = TTime();
}

TBudget& BudgetOf(TProofPace pace) {
    return pace == TProofPace::Quick ? quickBudget : personsBudget;
}

TPool& PoolOf(TTarget& target, TProofAdmission::TCharge charge) {
    return charge == TProofAdmission::TCharge::Guessers ? target.Guessers : target.Newcomers;
}

// The address proved the target: known (again), the one proved longest ago
// dropped when the target has its most. True when the file should be written.
bool MakeKnown(const std::string& address, const std::string& name, TTime now) {
    TTarget& target = TargetOf(name, now);
    auto& known = target.Known;
    auto it = std::find_if(known.begin(), known.end(), [&](const TKnown& k) { return k.Address == address; });
    if (it == known.end()) {
        if (known.size() >= kKnownPerTarget)
            known.erase(std::min_element(known.begin(), known.end(), [](const TKnown& a, const TKnown& b) {
                return a.Proved < b.Proved;
            }));
        known.push_back({address, now, now, 0});
        return true;
    }
    const bool hadWrong = it->Wrong > 0;
    it->Proved = now;
    it->Wrong = 0;
    if (!hadWrong && now - it->Written < kKnownRenewedAfter) return false;
    it->Written = now;
    return true;
}

// What the file holds: the known addresses with their proof times as
// seconds since the epoch.
std::string KnownFileText(TTime now) {
    const auto wallNow = std::chrono::system_clock::now();
    std::string text = "DravixKnownAddresses 1\n";
    for (const auto& [name, target] : targets)
        for (const TKnown& k : target.Known) {
            if (now - k.Proved >= kKnownTime || k.Wrong >= kKnownAllowance) continue;
            const auto proved =
                wallNow - std::chrono::duration_cast<std::chrono::system_clock::duration>(now - k.Proved);
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(proved.time_since_epoch());
            text += (name == ProofTargetApps ? std::string() : name) + ";" + k.Address + ";" +
                    std::to_string(seconds.count()) + ";" + std::to_string(k.Wrong) + "\n";
        }
    return text;
}

// Writing the file: one writer at a time, none waiting; a change while one
// writes makes it write again.
std::atomic<bool> knownWriting{false};
std::atomic<bool> knownDirty{false};

void WriteKnownFile() {
    knownDirty.store(true);
    while (knownDirty.load() && !knownWriting.exchange(true)) {
        knownDirty.store(false);
        std::string path, text;
        {
            std::lock_guard lock(throttleLock);
            path = knownPath;
            if (!path.empty()) text = KnownFileText(TProofClock::now());
        }
        if (!path.empty() && !RewriteFile(path, text, 0600)) {
            static TCallerLines fileLines("Known addresses file");
            fileLines.Write(1, "Error - Known addresses not written: ", path);
        }
        knownWriting.store(false);
    }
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
        const auto record = failures.find(address);
        if (!AddressAllowed(address, now)) {
            a.WaitSeconds = CeilSeconds(record->second.NextAllowed - now);
            return a;
        }
        if (IsTarget(name) && KnownEntry(address, name, now)) {
            a.Admitted = true; // its own allowance, outside every budget
            a.Charge = TProofAdmission::TCharge::Known;
            return a;
        }
        TPool* pool = nullptr;
        if (IsTarget(name)) {
            a.Charge = Guesser(address, name, now) ? TProofAdmission::TCharge::Guessers
                                                   : TProofAdmission::TCharge::Newcomers;
            pool = &PoolOf(TargetOf(name, now), a.Charge);
            pool->Refill(now);
            if (pool->Locked(now) || pool->Tokens < 1) {
                a.WaitSeconds = CeilSeconds(pool->Wait(now));
                a.Charge = TProofAdmission::TCharge::None;
                CountTry(address, name, now);
                return a;
            }
        }
        if (BudgetOf(pace).Take(now)) {
            if (pool) pool->Tokens -= 1;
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
    bool knownChanged = false;
    {
        std::lock_guard lock(throttleLock);
        line = CountAddressFailure(address, name, now);
        if (admission.Charge == TProofAdmission::TCharge::Known) {
            if (TKnown* known = KnownEntry(address, name, now)) {
                ++known->Wrong; // at the allowance's end the address is known no more
                knownChanged = known->Wrong >= kKnownAllowance;
            }
        } else if (admission.Charge != TProofAdmission::TCharge::None && IsTarget(name)) {
            TPool& pool = PoolOf(TargetOf(name, now), admission.Charge);
            pool.Refill(now);
            if (pool.Tokens < 1 && !pool.Locked(now)) {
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
        knownChanged = knownChanged && !knownPath.empty();
    }
    if (!line.empty()) addressLines.Write(1, line, address);
    if (!nameLine.empty()) nameLines.Write(1, nameLine);
    if (knownChanged) WriteKnownFile();
}

void ProofPassed(const std::string& address, const std::string& name, const TProofAdmission& admission,
                 TTime now) {
    bool write = false;
    {
        std::lock_guard lock(throttleLock);
        if (admission.FromBudget) BudgetOf(admission.Pace).GiveBack();
        if (admission.Charge == TProofAdmission::TCharge::Newcomers ||
            admission.Charge == TProofAdmission::TCharge::Guessers) {
            TPool& pool = PoolOf(TargetOf(name, now), admission.Charge);
            pool.Refill(now);
            pool.Tokens = std::min(kPoolBurst, pool.Tokens + 1);
        }
        if (!IsTarget(name)) return; // no right proof for a name no user has
        ForgetTarget(address, name);
        write = MakeKnown(address, name, now) && !knownPath.empty();
    }
    if (write) WriteKnownFile();
}

bool ProofSuspect(const std::string& address, TTime now) {
    std::lock_guard lock(throttleLock);
    return Suspect(address, now);
}

bool ProofKnown(const std::string& address, const std::string& name, TTime now) {
    std::lock_guard lock(throttleLock);
    return KnownEntry(address, name, now) != nullptr;
}

void ResetProofThrottle() {
    std::lock_guard lock(throttleLock);
    failures.clear();
    dropOrder.clear();
    targets.clear();
    quickBudget = {};
    personsBudget = {};
    budgetRefused = 0;
    budgetLogged = false;
    knownPath.clear();
    budgetLines.Reset();
    addressLines.Reset();
    nameLines.Reset();
}

std::string KnownProofAddressesPath(std::string_view engineFile) {
    return engineFile.empty() ? std::string() : StateFilePath(engineFile) + ".known";
}

void LoadKnownProofAddresses(const std::string& path, TTime now) {
    {
        std::lock_guard lock(throttleLock);
        if (path == knownPath) return; // read already: what changed since is in the table
    }
    if (!path.empty()) RemoveRewriteLeftovers(path); // of a write a kill cut short
    std::vector<std::pair<std::string, TKnown>> read;
    if (std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
        const auto wallNow = std::chrono::system_clock::now();
        char buffer[kKnownLineLimit];
        bool first = true;
        while (std::fgets(buffer, sizeof buffer, file) && read.size() < kMaxTargets * kKnownPerTarget) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (first) {
                first = false;
                if (line != "DravixKnownAddresses 1") break; // not ours: nothing taken
                continue;
            }
            const std::string name = StrField(line, 1, ';');
            const std::string address = StrField(line, 2, ';');
            bool okWrong = false;
            const std::string secondsText = StrField(line, 3, ';');
            char* end = nullptr;
            const long long seconds = std::strtoll(secondsText.c_str(), &end, 10);
            const bool okSeconds = !secondsText.empty() && end && *end == '\0';
            const int wrong = CStrToIntOk(StrField(line, 4, ';'), okWrong);
            if (address.empty() || !okSeconds || !okWrong || wrong < 0 || wrong >= kKnownAllowance) continue;
            const auto proved = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
            const auto age = wallNow - proved;
            if (age < std::chrono::system_clock::duration::zero() || age >= kKnownTime) continue;
            const TTime at = now - std::chrono::duration_cast<TProofClock::duration>(age);
            read.push_back({name.empty() ? ProofTargetApps : name, TKnown{address, at, at, wrong}});
        }
        std::fclose(file);
    }
    std::lock_guard lock(throttleLock);
    knownPath = path;
    for (auto& [name, target] : targets)
        target.Known.clear();
    for (auto& entry : read) {
        auto& list = TargetOf(entry.first, now).Known;
        const std::string& address = entry.second.Address;
        if (list.size() < kKnownPerTarget &&
            std::none_of(list.begin(), list.end(), [&](const TKnown& k) { return k.Address == address; }))
            list.push_back(std::move(entry.second));
    }
}

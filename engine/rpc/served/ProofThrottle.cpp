#include "engine/rpc/served/ProofThrottle.h"

#include "common/NumberText.h"
#include "engine/core/logs/CallerLines.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr int kFreeFailures = 3;
constexpr int kLockFailures = 10;
constexpr auto kLongestWait = std::chrono::seconds(30);
constexpr auto kLockTime = std::chrono::minutes(5);
constexpr auto kSuspectTime = std::chrono::minutes(10);
constexpr int kNameFreeFailures = 10;
constexpr auto kNameWindow = std::chrono::minutes(10);
constexpr double kChecksPerSecond = 5; // per budget: quick proofs and those at a person's pace
constexpr auto kBudgetLineEvery = std::chrono::minutes(1);
constexpr std::size_t kMaxAddresses = 4096;
constexpr std::size_t kMaxNames = 1024;
// Targets one address keeps apart (the project's users, names no user has,
// the apps); beyond, the oldest target's record is folded into the rest.
constexpr std::size_t kMaxTargetsPerAddress = 64;

// The wrong proofs of one address against one target.
struct TTargetFailures {
    int Count = 0; // since the address's last fresh start
    TProofClock::time_point LastFailure;
};

struct TFailures {
    int Count = 0; // every target, since the last fresh start: the wait
    TProofClock::time_point NextAllowed;
    TProofClock::time_point LastFailure; // of the targets not forgotten
    std::map<std::string, TTargetFailures> Targets;
};

struct TNameFailures {
    int Count = 0;
    TProofClock::time_point WindowStart;
};

// A token bucket of kChecksPerSecond, holding at most one second's worth.
struct TBudget {
    double Tokens = kChecksPerSecond;
    TProofClock::time_point Last;
    bool Started = false;

    bool Take(TProofClock::time_point now) {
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

std::mutex throttleLock;
std::map<std::string, TFailures> failures;  // guarded by throttleLock
std::map<std::string, TNameFailures> names; // guarded by throttleLock
TBudget quickBudget, personsBudget;         // guarded by throttleLock
int budgetRefused = 0;                      // guarded by throttleLock
TProofClock::time_point budgetLine;         // guarded by throttleLock
bool budgetLogged = false;                  // guarded by throttleLock

// Drops addresses whose wait is over long since, so strangers cannot grow the table.
void Prune(TProofClock::time_point now) {
    for (auto it = failures.begin(); it != failures.end();)
        it = now - it->second.NextAllowed > kLockTime && now - it->second.LastFailure > kSuspectTime
                 ? failures.erase(it)
                 : std::next(it);
}

bool AddressAllowed(const std::string& address, TProofClock::time_point now) {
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

bool Suspect(const std::string& address, TProofClock::time_point now) {
    const auto it = failures.find(address);
    return it != failures.end() && !it->second.Targets.empty() && now - it->second.LastFailure < kSuspectTime;
}

bool NameUnderAttack(const std::string& name, TProofClock::time_point now) {
    const auto it = names.find(name);
    return it != names.end() && now - it->second.WindowStart < kNameWindow &&
           it->second.Count >= kNameFreeFailures;
}

// A line the caller writes after the lock when not empty.
std::string CountNameFailure(const std::string& name, TProofClock::time_point now) {
    if (names.size() >= kMaxNames && names.find(name) == names.end()) {
        for (auto it = names.begin(); it != names.end();)
            it = now - it->second.WindowStart >= kNameWindow ? names.erase(it) : std::next(it);
        if (names.size() >= kMaxNames) names.erase(names.begin());
    }
    TNameFailures& entry = names[name];
    if (entry.Count == 0 || now - entry.WindowStart >= kNameWindow) {
        entry.Count = 0;
        entry.WindowStart = now;
    }
    return ++entry.Count == kNameFreeFailures
               ? std::string("Error - Wrong user proofs: only clean addresses are checked for the user ")
               : std::string();
}

// Lines callers set off: many addresses could each set off one, so each kind
// has one budget.
TCallerLines budgetLines("Proof budget");
TCallerLines addressLines("Slowed proof addresses");
TCallerLines nameLines("Names under attack");

TBudget& BudgetOf(TProofPace pace) {
    return pace == TProofPace::Quick ? quickBudget : personsBudget;
}

// The wrong proof against target (a user's name, "" for names no user has,
// ProofTargetApps); a line for the caller to write after the lock.
std::string CountAddressFailure(const std::string& address, const std::string& target,
                                TProofClock::time_point now) {
    if (failures.size() >= kMaxAddresses && failures.find(address) == failures.end()) {
        Prune(now);
        if (failures.size() >= kMaxAddresses) failures.erase(failures.begin());
    }
    TFailures& entry = failures[address];
    if (entry.Targets.size() >= kMaxTargetsPerAddress && entry.Targets.find(target) == entry.Targets.end()) {
        // folded into the names no user has: still counted, never forgotten by a right proof
        auto oldest = entry.Targets.begin();
        for (auto it = entry.Targets.begin(); it != entry.Targets.end(); ++it)
            if (it->second.LastFailure < oldest->second.LastFailure) oldest = it;
        const TTargetFailures folded = oldest->second;
        entry.Targets.erase(oldest);
        TTargetFailures& rest = entry.Targets[std::string()];
        rest.Count += folded.Count;
        rest.LastFailure = std::max(rest.LastFailure, folded.LastFailure);
    }
    TTargetFailures& counted = entry.Targets[target];
    ++counted.Count;
    counted.LastFailure = now;
    ++entry.Count;
    entry.LastFailure = now;
    if (entry.Count >= kLockFailures) {
        entry.NextAllowed = now + kLockTime;
        if (entry.Count == kLockFailures) return "Error - Wrong user proofs: address refused for 5 minutes ";
    } else if (entry.Count >= kFreeFailures) {
        const int doublings = std::min(entry.Count - kFreeFailures, 5);
        const auto wait = std::min<TProofClock::duration>(std::chrono::seconds(1LL << doublings), kLongestWait);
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
        failures.erase(it); // clean again
        return;
    }
    entry.LastFailure = TProofClock::time_point();
    for (const auto& [name, rest] : entry.Targets)
        entry.LastFailure = std::max(entry.LastFailure, rest.LastFailure);
    if (entry.Count < kFreeFailures) entry.NextAllowed = TProofClock::time_point();
}

} // namespace

bool ProofAllowed(const std::string& address, TProofClock::time_point now) {
    std::lock_guard lock(throttleLock);
    return AddressAllowed(address, now);
}

bool AdmitProof(const std::string& address, const std::string& name, TProofPace pace,
                TProofClock::time_point now) {
    std::string detail;
    {
        std::lock_guard lock(throttleLock);
        if (!AddressAllowed(address, now)) return false;
        if (!Suspect(address, now)) return true; // a clean address: outside the strangers' budget
        if (!name.empty() && NameUnderAttack(name, now)) return false;
        if (BudgetOf(pace).Take(now)) return true;
        ++budgetRefused;
        if (budgetLogged && now - budgetLine < kBudgetLineEvery) return false;
        budgetLogged = true;
        budgetLine = now;
        detail = IntToCStr(budgetRefused);
        budgetRefused = 0;
    }
    budgetLines.Write(1, "Error - Proofs beyond the engine's budget refused unchecked: ", detail);
    return false;
}

void ProofFailed(const std::string& address, TProofClock::time_point now) {
    std::string line;
    {
        std::lock_guard lock(throttleLock);
        line = CountAddressFailure(address, ProofTargetApps, now);
    }
    if (!line.empty()) addressLines.Write(1, line, address);
}

void ProofFailed(const std::string& address, const std::string& name, TProofClock::time_point now) {
    std::string line, nameLine;
    {
        std::lock_guard lock(throttleLock);
        line = CountAddressFailure(address, name, now);
        if (!name.empty() && name != ProofTargetApps) nameLine = CountNameFailure(name, now);
    }
    if (!line.empty()) addressLines.Write(1, line, address);
    if (!nameLine.empty()) nameLines.Write(1, nameLine, name);
}

void ProofPassed(const std::string& address, const std::string& name, TProofPace pace,
                 TProofClock::time_point now) {
    std::lock_guard lock(throttleLock);
    if (Suspect(address, now)) BudgetOf(pace).GiveBack(); // a clean address took nothing
    if (!name.empty()) ForgetTarget(address, name);       // no right proof for a name no user has
}

bool ProofSuspect(const std::string& address, TProofClock::time_point now) {
    std::lock_guard lock(throttleLock);
    return Suspect(address, now);
}

void ResetProofThrottle() {
    std::lock_guard lock(throttleLock);
    failures.clear();
    names.clear();
    quickBudget = {};
    personsBudget = {};
    budgetRefused = 0;
    budgetLogged = false;
    budgetLines.Reset();
    addressLines.Reset();
    nameLines.Reset();
}

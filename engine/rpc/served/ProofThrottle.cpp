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

struct TFailures {
    int Count = 0;
    TProofClock::time_point NextAllowed;
    TProofClock::time_point LastFailure;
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
    if (it->second.Count >= kLockFailures && now >= it->second.NextAllowed) {
        failures.erase(it); // the lock is over: a fresh start
        return true;
    }
    return now >= it->second.NextAllowed;
}

bool Suspect(const std::string& address, TProofClock::time_point now) {
    const auto it = failures.find(address);
    return it != failures.end() && now - it->second.LastFailure < kSuspectTime;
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
        const bool suspect = Suspect(address, now);
        if (suspect && !name.empty() && NameUnderAttack(name, now)) return false;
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
    ProofFailed(address, std::string(), now);
}

void ProofFailed(const std::string& address, const std::string& name, TProofClock::time_point now) {
    std::string line, nameLine;
    {
        std::lock_guard lock(throttleLock);
        if (failures.size() >= kMaxAddresses) Prune(now);
        if (failures.size() >= kMaxAddresses) failures.erase(failures.begin());
        TFailures& entry = failures[address];
        ++entry.Count;
        entry.LastFailure = now;
        if (entry.Count >= kLockFailures) {
            entry.NextAllowed = now + kLockTime;
            if (entry.Count == kLockFailures)
                line = "Error - Wrong user proofs: address refused for 5 minutes ";
        } else if (entry.Count >= kFreeFailures) {
            const int doublings = std::min(entry.Count - kFreeFailures, 5);
            const auto wait =
                std::min<TProofClock::duration>(std::chrono::seconds(1LL << doublings), kLongestWait);
            entry.NextAllowed = now + wait;
            if (entry.Count == kFreeFailures) line = "Error - Wrong user proofs: further proofs slowed from ";
        }
        if (!name.empty()) nameLine = CountNameFailure(name, now);
    }
    if (!line.empty()) addressLines.Write(1, line, address);
    if (!nameLine.empty()) nameLines.Write(1, nameLine, name);
}

void ProofPassed(const std::string& address, TProofPace pace) {
    std::lock_guard lock(throttleLock);
    BudgetOf(pace).GiveBack();
    failures.erase(address);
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

#include "engine/rpc/served/ProofThrottle.h"

#include "engine/core/logs/SysLog.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr int kFreeFailures = 3;
constexpr int kLockFailures = 10;
constexpr auto kLongestWait = std::chrono::seconds(30);
constexpr auto kLockTime = std::chrono::minutes(5);
constexpr std::size_t kMaxAddresses = 4096;

struct TFailures {
    int Count = 0;
    TProofClock::time_point NextAllowed;
};

std::mutex throttleLock;
std::map<std::string, TFailures> failures; // guarded by throttleLock

// Drops addresses whose wait is over long since, so strangers cannot grow the table.
void Prune(TProofClock::time_point now) {
    for (auto it = failures.begin(); it != failures.end();)
        it = now - it->second.NextAllowed > kLockTime ? failures.erase(it) : std::next(it);
}

} // namespace

bool ProofAllowed(const std::string& address, TProofClock::time_point now) {
    std::lock_guard lock(throttleLock);
    const auto it = failures.find(address);
    if (it == failures.end()) return true;
    if (it->second.Count >= kLockFailures && now >= it->second.NextAllowed) {
        failures.erase(it); // the lock is over: a fresh start
        return true;
    }
    return now >= it->second.NextAllowed;
}

void ProofFailed(const std::string& address, TProofClock::time_point now) {
    std::string line;
    {
        std::lock_guard lock(throttleLock);
        if (failures.size() >= kMaxAddresses) Prune(now);
        if (failures.size() >= kMaxAddresses) failures.erase(failures.begin());
        TFailures& entry = failures[address];
        ++entry.Count;
        if (entry.Count >= kLockFailures) {
            entry.NextAllowed = now + kLockTime;
            if (entry.Count == kLockFailures) line = "Error - Wrong user proofs: address refused for 5 minutes ";
        } else if (entry.Count >= kFreeFailures) {
            const int doublings = std::min(entry.Count - kFreeFailures, 5);
            const auto wait = std::min<TProofClock::duration>(std::chrono::seconds(1LL << doublings), kLongestWait);
            entry.NextAllowed = now + wait;
            if (entry.Count == kFreeFailures) line = "Error - Wrong user proofs: further proofs slowed from ";
        }
    }
    if (!line.empty()) WriteSysLog(1, line, address);
}

void ProofPassed(const std::string& address) {
    std::lock_guard lock(throttleLock);
    failures.erase(address);
}

void ResetProofThrottle() {
    std::lock_guard lock(throttleLock);
    failures.clear();
}

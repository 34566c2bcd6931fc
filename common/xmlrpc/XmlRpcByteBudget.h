#pragma once
// One budget of bytes for a whole server, shared by all its connections and threads:
// what the callers without rights hold at once (request bytes as they arrive, their
// parsed form as it grows, answers not yet taken). A connection takes before it reads
// or keeps such bytes and gives them back when they are gone; what the budget refuses
// is refused to the caller, never queued.
//
// One address, and so one connection, may hold at most a quarter of the budget, so
// no caller shuts the others out; and a connection's first kSmallHold bytes are
// never refused (they are counted, and may lift the total past the limit), so a small
// request — a sign-on, a proof, a short read — goes through whatever the others hold.
// The connection table bounds how many such allowances there are.

#include "common/Limits.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace XmlRpc {

class XmlRpcByteBudget {
public:
    static constexpr std::size_t kSmallHold = LimitOf("stranger small hold");

    explicit XmlRpcByteBudget(std::size_t limit) : limit_(limit) {}
    XmlRpcByteBudget(const XmlRpcByteBudget&) = delete;
    XmlRpcByteBudget& operator=(const XmlRpcByteBudget&) = delete;

    void setLimit(std::size_t limit) { limit_.store(limit, std::memory_order_relaxed); }
    std::size_t limit() const { return limit_.load(std::memory_order_relaxed); }
    // The most one address, and one connection, may hold.
    std::size_t addressShare() const { return std::max(limit() / 4, kSmallHold); }
    std::size_t connectionShare() const { return addressShare(); }
    // Bytes taken and not given back.
    std::size_t held() const { return held_.load(std::memory_order_relaxed); }
    // What the address holds now.
    std::size_t heldBy(const std::string& address) const {
        std::lock_guard lock(mutex_);
        const auto it = byAddress_.find(address);
        return it == byAddress_.end() ? 0 : it->second;
    }
    // How many takes were refused.
    std::size_t refusals() const { return refusals_.load(std::memory_order_relaxed); }

    // Takes bytes for a connection of the address that holds connectionHeld already:
    // within its small allowance always, else when they fit under the limit and the
    // shares; false (nothing taken) when not.
    bool tryTake(std::size_t bytes, const std::string& address, std::size_t connectionHeld) {
        if (bytes == 0) return true;
        const bool small = connectionHeld + bytes <= kSmallHold;
        std::lock_guard lock(mutex_);
        std::size_t& byAddress = byAddress_[address];
        if (!small) {
            const std::size_t limit = this->limit();
            const std::size_t held = held_.load(std::memory_order_relaxed);
            if (bytes > limit || held > limit - bytes || byAddress + bytes > addressShare() ||
                connectionHeld + bytes > connectionShare()) {
                if (byAddress == 0) byAddress_.erase(address);
                refusals_.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
        }
        byAddress += bytes;
        held_.fetch_add(bytes, std::memory_order_relaxed);
        return true;
    }
    // Counts a refusal made without a take (a body larger than a connection's share).
    void noteRefusal() { refusals_.fetch_add(1, std::memory_order_relaxed); }
    // Takes bytes that are held already, whether they fit or not (a short fault).
    void take(std::size_t bytes, const std::string& address) {
        if (bytes == 0) return;
        std::lock_guard lock(mutex_);
        byAddress_[address] += bytes;
        held_.fetch_add(bytes, std::memory_order_relaxed);
    }
    void give(std::size_t bytes, const std::string& address) {
        if (bytes == 0) return;
        std::lock_guard lock(mutex_);
        const auto it = byAddress_.find(address);
        if (it != byAddress_.end()) {
            it->second -= std::min(it->second, bytes);
            if (it->second == 0) byAddress_.erase(it);
        }
        held_.fetch_sub(bytes, std::memory_order_relaxed);
    }

private:
    std::atomic<std::size_t> limit_;
    std::atomic<std::size_t> held_{0};
    std::atomic<std::size_t> refusals_{0};
    mutable std::mutex mutex_; // leaf: guards byAddress_
    std::unordered_map<std::string, std::size_t> byAddress_;
};

} // namespace XmlRpc

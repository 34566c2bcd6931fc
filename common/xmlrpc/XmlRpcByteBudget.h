#pragma once
// One budget of bytes for a whole server, shared by all its connections and threads:
// what the callers without rights hold at once (request bytes in flight, their parsed
// form, answers not yet taken). A connection takes before it reads or keeps such bytes
// and gives them back when they are gone; what the budget refuses is refused to the
// caller, never queued.

#include <atomic>
#include <cstddef>

namespace XmlRpc {

class XmlRpcByteBudget {
public:
    explicit XmlRpcByteBudget(std::size_t limit) : limit_(limit) {}
    XmlRpcByteBudget(const XmlRpcByteBudget&) = delete;
    XmlRpcByteBudget& operator=(const XmlRpcByteBudget&) = delete;

    void setLimit(std::size_t limit) { limit_.store(limit, std::memory_order_relaxed); }
    std::size_t limit() const { return limit_.load(std::memory_order_relaxed); }
    // Bytes taken and not given back.
    std::size_t held() const { return held_.load(std::memory_order_relaxed); }
    // How many takes were refused.
    std::size_t refusals() const { return refusals_.load(std::memory_order_relaxed); }

    // Takes bytes when they fit under the limit; false (nothing taken) when not.
    bool tryTake(std::size_t bytes) {
        const std::size_t limit = this->limit();
        std::size_t held = held_.load(std::memory_order_relaxed);
        do {
            if (bytes > limit || held > limit - bytes) {
                refusals_.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
        } while (!held_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
        return true;
    }
    // Takes bytes that are held already, whether they fit or not (a short fault).
    void take(std::size_t bytes) { held_.fetch_add(bytes, std::memory_order_relaxed); }
    void give(std::size_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }

private:
    std::atomic<std::size_t> limit_;
    std::atomic<std::size_t> held_{0};
    std::atomic<std::size_t> refusals_{0};
};

} // namespace XmlRpc

#pragma once
// A queue of texts with a fixed capacity, shared by the server thread (push) and the
// window thread (take). When full, a push drops the oldest text and counts it.

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace skervil {

class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

    void push(std::string text) {
        std::lock_guard lock(mutex_);
        if (items_.size() >= capacity_) {
            items_.pop_front();
            dropped_.fetch_add(1);
        }
        items_.push_back(std::move(text));
    }

    // Takes the texts from the front joined by separator while the joined text stays
    // below limit characters (room for the terminating zero). A first text that does
    // not fit alone is taken cut to limit - 1 characters. The count taken.
    std::size_t take(char separator, std::size_t limit, std::string& out) {
        out.clear();
        if (limit < 2) return 0;
        std::lock_guard lock(mutex_);
        std::size_t taken = 0;
        while (!items_.empty()) {
            const std::string& next = items_.front();
            const std::size_t needed = next.size() + (taken > 0 ? 1 : 0);
            if (out.size() + needed > limit - 1) {
                if (taken > 0) break;
                out.assign(next, 0, limit - 1);
            } else {
                if (taken > 0) out += separator;
                out += next;
            }
            items_.pop_front();
            ++taken;
        }
        return taken;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }
    std::size_t dropped() const { return dropped_.load(); }
    std::size_t capacity() const { return capacity_; }

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<std::string> items_;
    std::atomic<std::size_t> dropped_{0};
};

} // namespace skervil

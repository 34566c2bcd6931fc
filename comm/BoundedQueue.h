#pragma once
// A queue of texts with a fixed capacity, shared by the server thread (push) and the
// window thread (take). When full, a push drops the oldest text and counts it.

#include <atomic>
#include <cstddef>
#include <string>

#include "common/WaitQueue.h"

namespace skervil {

class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity)
        : capacity_(capacity), items_(capacity, TWaitQueue<std::string>::TWhenFull::DropOldest) {}

    void push(std::string text) {
        if (items_.Put(std::move(text)) == TWaitQueue<std::string>::TPut::Dropped) dropped_.fetch_add(1);
    }

    // Takes the texts from the front joined by separator while the joined text stays
    // below limit characters (room for the terminating zero). A first text that does
    // not fit alone is taken cut to limit - 1 characters. The count taken.
    std::size_t take(char separator, std::size_t limit, std::string& out) {
        out.clear();
        if (limit < 2) return 0;
        bool first = true;
        return items_.TakeWhile([&](const std::string& next) {
            const std::size_t needed = next.size() + (first ? 0 : 1);
            if (out.size() + needed > limit - 1) {
                if (!first) return false;
                out.assign(next, 0, limit - 1);
            } else {
                if (!first) out += separator;
                out += next;
            }
            first = false;
            return true;
        });
    }

    std::size_t size() const { return items_.Size(); }
    void clear() { items_.Clear(); }
    std::size_t dropped() const { return dropped_.load(); }
    std::size_t capacity() const { return capacity_; }

private:
    const std::size_t capacity_;
    TWaitQueue<std::string> items_;
    std::atomic<std::size_t> dropped_{0};
};

} // namespace skervil

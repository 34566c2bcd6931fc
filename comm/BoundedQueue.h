#pragma once
// A queue with a fixed capacity, shared by the server thread (push) and the window
// thread (take). When full, a push drops the oldest item and counts it.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "common/WaitQueue.h"

namespace skervil {

// An item as it stands in a joined text (see BoundedQueue::take).
inline const std::string& ItemText(const std::string& text) {
    return text;
}

template <class Item> class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity)
        : capacity_(capacity), items_(capacity, TWaitQueue<Item>::TWhenFull::DropOldest) {}

    void push(Item item) {
        if (items_.Put(std::move(item)) == TWaitQueue<Item>::TPut::Dropped) dropped_.fetch_add(1);
    }

    // Takes the items' texts from the front joined by separator while the joined
    // text stays below limit characters (room for the terminating zero). A first
    // text that does not fit alone is taken cut to limit - 1 characters. The count taken.
    std::size_t take(char separator, std::size_t limit, std::string& out) {
        out.clear();
        if (limit < 2) return 0;
        bool first = true;
        return items_.TakeWhile([&](const Item& item) {
            const std::string& next = ItemText(item);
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

    // Moves at most max items from the front to the end of out, oldest first; the count taken.
    std::size_t takeItems(std::size_t max, std::vector<Item>& out) {
        return items_.TakeWhile([&](Item& item) {
            if (max == 0) return false;
            --max;
            out.push_back(std::move(item));
            return true;
        });
    }

    std::size_t size() const { return items_.Size(); }
    void clear() { items_.Clear(); }
    std::size_t dropped() const { return dropped_.load(); }
    std::size_t capacity() const { return capacity_; }

private:
    const std::size_t capacity_;
    TWaitQueue<Item> items_;
    std::atomic<std::size_t> dropped_{0};
};

} // namespace skervil

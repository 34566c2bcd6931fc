// A fixed table of n entries whose entries are constructed on first access,
// in index order. Room for all n is taken at once, but memory the entries
// never reach stays untouched (a large table is a fresh mapping), so a queue
// of a thousand slots that rarely holds more than a few costs a page or two
// of resident memory instead of all of them.
//
// Every entry reads as a default-constructed one until it is changed. Access
// to an entry follows the owner's rules (the queues' busy flag); reaching a
// new entry takes a mutex for the few constructions and nothing else, so
// threads may reach new entries at the same time.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

template <typename T> class TLazyTable {
public:
    TLazyTable() = default;
    explicit TLazyTable(std::size_t n) { Reset(n); }
    ~TLazyTable() { Reset(0); }
    TLazyTable(const TLazyTable&) = delete;
    TLazyTable& operator=(const TLazyTable&) = delete;

    // n entries, none constructed; the old ones go. Only while no other
    // thread uses the table.
    void Reset(std::size_t n) {
        const std::size_t made = made_.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < made; ++i)
            std::destroy_at(slots_ + i);
        if (slots_ != nullptr) std::allocator<T>().deallocate(slots_, size_);
        slots_ = n > 0 ? std::allocator<T>().allocate(n) : nullptr;
        size_ = n;
        made_.store(0, std::memory_order_relaxed);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Entry i (below size()).
    T& operator[](std::size_t i) { return *Reach(i); }
    const T& operator[](std::size_t i) const { return *Reach(i); }

    // Entries constructed so far.
    std::size_t constructed() const { return made_.load(std::memory_order_acquire); }

private:
    T* Reach(std::size_t i) const {
        if (i >= made_.load(std::memory_order_acquire)) {
            std::lock_guard<std::mutex> lock(grow_);
            std::size_t made = made_.load(std::memory_order_relaxed);
            for (; made <= i; ++made)
                ::new (static_cast<void*>(slots_ + made)) T();
            made_.store(made, std::memory_order_release);
        }
        return slots_ + i;
    }

    T* slots_ = nullptr;
    std::size_t size_ = 0;
    // Entries 0 to made_ - 1 are constructed; only grows until Reset.
    mutable std::atomic<std::size_t> made_{0};
    mutable std::mutex grow_;
};

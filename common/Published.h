// A value that one side publishes when it changes and many threads read on every
// call, without a lock they share: each reader keeps the snapshot it last took and
// looks at one counter, written only by a publication, to learn whether a newer one
// exists; only then does it take the publisher's mutex to fetch it. A snapshot is
// immutable and lives while a reader still holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

template <typename T> class TPublished {
public:
    TPublished() = default;
    explicit TPublished(std::shared_ptr<const T> value) { Publish(std::move(value)); }
    TPublished(const TPublished&) = delete;
    TPublished& operator=(const TPublished&) = delete;

    // Replaces the snapshot; readers see it at their next Get.
    void Publish(std::shared_ptr<const T> value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
        generation_.store(NextGeneration(), std::memory_order_release);
    }
    // The current snapshot, taken under the publisher's mutex (for the rare caller
    // without a reader of its own).
    std::shared_ptr<const T> Load() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    // One thread's view of a publication: Get answers the newest snapshot (null
    // before the first), fetched under the mutex only when it changed. A reader may
    // be moved between publications of different publishers (it fetches anew).
    class TReader {
    public:
        const T* Get(const TPublished& from) {
            const std::uint64_t now = from.generation_.load(std::memory_order_acquire);
            if (&from != source_ || now != generation_) {
                std::lock_guard lock(from.mutex_);
                held_ = from.value_;
                generation_ = from.generation_.load(std::memory_order_relaxed);
                source_ = &from;
            }
            return held_.get();
        }

    private:
        const TPublished* source_ = nullptr;
        std::uint64_t generation_ = 0;
        std::shared_ptr<const T> held_;
    };

private:
    // Unique over every publisher, so a reader never mistakes one's snapshot for another's.
    static std::uint64_t NextGeneration() {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const T> value_;
    std::atomic<std::uint64_t> generation_{0};
};

// The changes the history service has not taken yet, oldest first, bounded:
// beyond HistoryBacklogMaxRecords, or once older than HistoryBacklogMaxAge,
// the oldest are dropped and counted. The value setter adds (a short hold of
// the backlog's own mutex, never a wait for the service); the history sender
// takes the oldest out, sends them outside the lock and puts back what the
// service did not take, in front and in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/logs/HistoryService.h"

inline constexpr std::size_t HistoryBacklogMaxRecords = 100000;
inline constexpr std::chrono::minutes HistoryBacklogMaxAge{60};

class THistoryBacklog {
public:
    using TClock = std::chrono::steady_clock;
    struct TEntry {
        THistoryRecord Record;
        TClock::time_point Queued;
        int Faults = 0; // times the service answered it with a fault
    };

    THistoryBacklog(std::size_t maxRecords, TClock::duration maxAge) : maxRecords_(maxRecords), maxAge_(maxAge) {}

    // Adds the record with the next sequence number (Seq).
    void Add(THistoryRecord record, TClock::time_point now);
    // Moves up to max of the oldest entries out (after dropping the aged ones).
    std::vector<TEntry> Take(std::size_t max, TClock::time_point now);
    // Puts entries taken and not sent back in front, in their order.
    void PutBack(std::vector<TEntry> entries);
    // Counts an entry given up (the service refused it).
    void CountDropped(std::uint64_t count);

    std::size_t Size() const;
    // When the oldest waiting entry was added; none when empty.
    std::optional<TClock::time_point> OldestQueued() const;
    // Records added since the start (a sequence for waiting on the sender).
    std::uint64_t Added() const;
    // Dropped since the last call.
    std::uint64_t TakeDropped();
    // Forgets everything (tests and a new project).
    void Clear();

private:
    // Drops the oldest beyond the bounds; mutex_ held.
    void TrimLocked(TClock::time_point now);

    const std::size_t maxRecords_;
    const TClock::duration maxAge_;
    mutable std::mutex mutex_; // leaf
    std::deque<TEntry> entries_;
    std::uint64_t added_ = 0;
    std::uint64_t dropped_ = 0;
};

/*
 * Keeps waiting history records in a queue bounded by count and age. Add appends at the back, Take
 * moves the oldest out from the front, and PutBack returns unsent ones there, so the order of age
 * holds throughout. Each public method locks the mutex itself.
 */
#include "engine/core/logs/HistoryBacklog.h"

#include <algorithm>

void THistoryBacklog::TrimLocked(TClock::time_point now) {
    // Looking at the front is enough for the age, as no later entry is older.
    while (entries_.size() > maxRecords_ || (!entries_.empty() && now - entries_.front().Queued > maxAge_)) {
        entries_.pop_front();
        ++dropped_;
    }
}

void THistoryBacklog::Add(THistoryRecord record, TClock::time_point now) {
    std::lock_guard lock(mutex_);
    record.Seq = ++added_;
    entries_.push_back(TEntry{std::move(record), now, 0});
    TrimLocked(now);
}

std::vector<THistoryBacklog::TEntry> THistoryBacklog::Take(std::size_t max, TClock::time_point now) {
    std::lock_guard lock(mutex_);
    TrimLocked(now);
    const std::size_t count = std::min(max, entries_.size());
    std::vector<TEntry> taken;
    taken.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        taken.push_back(std::move(entries_.front()));
        entries_.pop_front();
    }
    return taken;
}

void THistoryBacklog::PutBack(std::vector<TEntry> entries) {
    std::lock_guard lock(mutex_);
    // Walks backwards because each push lands in front: 3, 2, 1 pushed in turn leaves 1, 2, 3.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        entries_.push_front(std::move(*it));
    // Room goes to the newest: with a bound of 3, entries 4 and 5 waiting and 1 to 3 put back, 1
    // and 2 are dropped.
    while (entries_.size() > maxRecords_) {
        entries_.pop_front();
        ++dropped_;
    }
}

void THistoryBacklog::CountDropped(std::uint64_t count) {
    std::lock_guard lock(mutex_);
    dropped_ += count;
}

std::size_t THistoryBacklog::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::optional<THistoryBacklog::TClock::time_point> THistoryBacklog::OldestQueued() const {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return std::nullopt;
    return entries_.front().Queued;
}

std::uint64_t THistoryBacklog::Added() const {
    std::lock_guard lock(mutex_);
    return added_;
}

std::uint64_t THistoryBacklog::TakeDropped() {
    std::lock_guard lock(mutex_);
    const std::uint64_t dropped = dropped_;
    dropped_ = 0;
    return dropped;
}

// The count of added records stays, so sequence numbers go on rising after a clear.
void THistoryBacklog::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    dropped_ = 0;
}

/*
 * Holds the pending mails in slots 0 to MailQueueLast, oldest first, and the latest results in a
 * separate list. Functions ending in Locked rely on the caller holding the busy flag, while
 * TakeMailJobs takes and releases it itself. The results have their own mutex, so reading them
 * does not wait for the queue.
 */
#include "engine/core/macro/MailQueue.h"

#include <chrono>
#include <mutex>

#include "common/BusyFlag.h"

std::array<TMailJob, kMailQueueSize> MailQueue;
std::atomic<int> MailQueueLast{-1};

namespace {

TBusyFlag MailQueueBusy;

std::mutex ResultsLock;
std::array<std::string, kMailResultCount> Results; // newest first

} // namespace

bool TakeMailQueue() {
    return MailQueueBusy.TryTake();
}

bool TakeMailQueueWithin(int checks, int pauseMs) {
    return MailQueueBusy.TakeWithin(checks, std::chrono::milliseconds(pauseMs));
}

void ReleaseMailQueue() {
    MailQueueBusy.Release();
}

bool AppendMailJobLocked(TMailJob job) {
    const int last = MailQueueLast.load();
    if (last >= kMailQueueSize - 1) return false;
    // The slot is filled before the index is raised to cover it. With the index at 19 the job goes
    // into slot 20; at 20 the table is full.
    MailQueue[static_cast<std::size_t>(last + 1)] = std::move(job);
    MailQueueLast.store(last + 1);
    return true;
}

std::optional<TMailJob> TakeOldestMailJobLocked() {
    const int last = MailQueueLast.load();
    const auto now = std::chrono::steady_clock::now();
    int due = 0;
    // Jobs still waiting for their NotBefore are passed over, so one postponed mail does not hold
    // up later ones.
    while (due <= last && MailQueue[static_cast<std::size_t>(due)].NotBefore > now)
        ++due;
    if (due > last) return std::nullopt;
    TMailJob job = std::move(MailQueue[static_cast<std::size_t>(due)]);
    // With last 3 and due 1, slots 2 and 3 move to 1 and 2, slot 3 is reset and the index becomes
    // 2.
    for (int i = due; i < last; ++i)
        MailQueue[static_cast<std::size_t>(i)] = std::move(MailQueue[static_cast<std::size_t>(i + 1)]);
    MailQueue[static_cast<std::size_t>(last)] = TMailJob();
    MailQueueLast.store(last - 1);
    return job;
}

std::vector<TMailJob> TakeMailJobs() {
    std::vector<TMailJob> jobs;
    if (!TakeMailQueue()) return jobs;
    const int last = MailQueueLast.load();
    for (int i = 0; i <= last; ++i)
        jobs.push_back(std::move(MailQueue[static_cast<std::size_t>(i)]));
    MailQueueLast.store(-1);
    ReleaseMailQueue();
    return jobs;
}

void AddMailResult(std::string text) {
    std::lock_guard lock(ResultsLock);
    // Runs from the end down, so each text is moved on before its place is overwritten; the oldest
    // drops out.
    for (std::size_t i = Results.size() - 1; i > 0; --i)
        Results[i] = std::move(Results[i - 1]);
    Results[0] = std::move(text);
}

std::optional<std::string> MailResult(int n) {
    if (n < 1 || n > 4) return std::nullopt;
    std::lock_guard lock(ResultsLock);
    const std::string& text = Results[static_cast<std::size_t>(n - 1)];
    if (text.empty()) return std::nullopt;
    return text;
}

void ResetMailQueue() {
    // The mail thread holds the flag only while it moves jobs out.
    const bool taken = TakeMailQueueWithin(50, 1);
    MailQueueLast.store(-1);
    if (taken) ReleaseMailQueue();
}

void ReleaseMailResults() {
    std::lock_guard lock(ResultsLock);
    for (std::string& text : Results)
        std::string().swap(text);
}

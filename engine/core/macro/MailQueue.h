// The mail queue: up to 21 mails that programs (and alerts) hand to the mail
// thread, and the ring of the last mail results.
//
// The queue is a fixed table with a last index (-1 empty) and a busy flag: a
// writer takes the flag (one atomic test-and-set), raises the last index,
// fills that slot and clears the flag; the mail thread takes the flag, moves
// the pending jobs out and sets the last index to -1. Nobody sleeps or sends
// while holding the flag.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct TMailJob {
    std::string Recipients;
    std::string Subject;
    std::string Body;
    std::string Attachments;
    // An alarm's mail: tried again after a refusal for now, its fate logged.
    bool Alarm = false;
    int Tries = 0;
    std::chrono::steady_clock::time_point FirstTry{};
    std::chrono::steady_clock::time_point NotBefore{}; // not taken before
};

inline constexpr int kMailQueueSize = 21;
inline constexpr int kMailResultCount = 5;

extern std::array<TMailJob, kMailQueueSize> MailQueue;
// Index of the last pending job, -1 when empty.
extern std::atomic<int> MailQueueLast;

// Takes the queue's busy flag; false when another thread holds it.
bool TakeMailQueue();
// Checks at most `checks` times; each pause between two ends early when the
// holder releases the flag.
bool TakeMailQueueWithin(int checks, int pauseMs);
void ReleaseMailQueue();

// Appends the job under the busy flag (taken by the caller). False when the
// queue is full.
bool AppendMailJobLocked(TMailJob job);
// Takes the oldest job that is due (its NotBefore passed) out, the later ones
// moving down one place, under the busy flag (taken by the caller). Nothing
// when no job is due.
std::optional<TMailJob> TakeOldestMailJobLocked();
// Moves every pending job out and empties the queue, under the busy flag; an
// empty list when the flag is taken.
std::vector<TMailJob> TakeMailJobs();

// Adds a mail result as the newest entry of the ring.
void AddMailResult(std::string text);
// The n-th newest mail result (1 the newest); nothing for n outside 1..4 or
// an empty entry.
std::optional<std::string> MailResult(int n);

// Empties the queue (at an engine initialisation not preceded by a load).
void ResetMailQueue();
// When the engine tables are released: the result texts are dropped.
void ReleaseMailResults();

// The history sender: a thread of its own that hands the records of value
// changes to the history service, so the value setter never waits for the
// service. The setter adds a record to the backlog (HistoryBacklog.h: a short
// hold of its own mutex); the sender takes the oldest out, sends them in
// order outside the lock, in batches that name this engine run and each
// record's number in it (so a batch sent again is not stored twice), and
// puts back what the service did not store: a record leaves the engine only
// once the service answered that it is committed. A fault of the service
// (it cannot write) goes into the system log once, and so does what the
// service says with a stored batch (it set a damaged file aside). While
// the service does not answer, the records wait (at most 100,000 of them and
// for at most 60 minutes) and "opendb" is tried again at most every 2 s (at
// the next change, or when the wait is up); once it succeeds they go out in
// their order. While records wait longer than one batch's gathering, or some
// were dropped, one line a minute in the system log counts them.
#pragma once

#include <chrono>
#include <cstddef>

#include "engine/core/logs/HistoryService.h"

// Between two attempts to reach a service that did not answer.
inline constexpr std::chrono::seconds HistoryRetryInterval{2};
// Records in one exchange with the service.
inline constexpr std::size_t HistoryBatchSize = 256;
// A batch that is not full waits this long for more records: a few
// exchanges a second instead of one per change.
inline constexpr std::chrono::milliseconds HistoryGatherDelay{250};
// When the sender is asked to stop, it goes on sending to an answering
// service for at most this long; what is left waits for the next start.
inline constexpr std::chrono::milliseconds HistoryStopDrainLimit{2000};

// Adds the record and wakes (or starts) the sender. Never blocks on the service.
void QueueHistoryRecord(THistoryRecord record);
// Waits until every record added so far was handed to the service, or the
// sender found the service away and waits to try again.
void FlushHistorySender();
// Sends what waits to an answering service (within the drain limit), then
// ends the thread; the next record starts it again. Unsent records stay in
// memory (they are lost when the engine ends).
void StopHistorySender();
// Records waiting for the service.
std::size_t WaitingHistoryRecords();
// Forgets the waiting records and the counts (tests).
void ClearHistoryBacklog();
// Between two lines that count waiting and dropped records (a minute; tests).
void SetHistoryCountLineInterval(std::chrono::milliseconds interval);

// Sends one record on the calling thread, opening the service first when
// needed (HistoryServiceOpen).
bool SendHistoryRecord(const THistoryRecord& record);
// "opendb" with HistoryFolder (a '/' appended unless it ends in one).
bool OpenHistoryService();

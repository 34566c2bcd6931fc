// The history sender: a thread of its own that hands the records of value
// changes to the history service, so the value setter never waits for the
// service. The setter queues a record (under ValueLock, without blocking);
// the sender takes the queued records out under its own mutex, releases it
// and sends them one by one (SendHistoryRecord in History.h).
#pragma once

#include "engine/core/logs/HistoryService.h"

// At most this many records wait; further ones are lost like a record the
// service refused.
inline constexpr int HistorySenderCapacity = 4096;

// Queues the record and starts the sender thread when it is not running.
// Never blocks on the service.
void QueueHistoryRecord(THistoryRecord record);
// Waits until every record queued so far was handed to the service.
void FlushHistorySender();
// Sends what is queued, then ends the thread; the next record starts it again.
void StopHistorySender();

// Sends one record on the calling thread, opening the service first when
// needed (HistoryServiceOpen).
bool SendHistoryRecord(const THistoryRecord& record);
// "opendb" with HistoryFolder (a '/' appended unless it ends in one).
bool OpenHistoryService();

// Set requests of the input queue.
#pragma once

#include "engine/core/Records.h"

struct TQueueEntry;

// A set request (kind 5 and above) for the object at entry.Index.
void HandleSetRequest(TQueueEntry& entry);

// Device status entries of the input queue.
#pragma once

#include "engine/core/Records.h"

struct TQueueEntry;

// A kind-3 entry: sets the status bits of the devices of the reported address.
void HandleDeviceStatusEntry(TQueueEntry& entry);

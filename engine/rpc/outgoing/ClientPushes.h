#pragma once
// What the engine tells the signed-on clients: value changes of output
// entries, visibility changes, info texts, device states and the end of
// execution. Everything is copied out of the queues, tables and slots first;
// the calls go out with no lock or busy flag held. A client whose call fails
// becomes dormant (inactive, failure time set) until it signs on again.

#include "engine/core/Queues.h"

#include <string>
#include <vector>

// A client slot as a push sees it.
struct TClientTarget {
    int Slot = 0;
    std::string Address;
    int Port = 0;
    char Kind = 'V';
};

// The active slots, copied under VisuClientLock.
std::vector<TClientTarget> ActiveClientTargets();
// The slot is still active with the same address and port.
bool ClientStillActive(const TClientTarget& target);

// "setvisuval" [index, text] to a 'V' slot; other kinds get nothing.
void rpcSetVisuVal(const std::string& text, int index, const TClientTarget& target);

// One output entry to one client: "D" + value text with "setvisuval", or
// "objevent" [name, text] for other kinds. objectName and lastOrigin are the
// entry's object's, copied by the caller.
void pushEntryToVisuClient(const TQueueEntry& entry, const TClientTarget& target,
                           const std::string& objectName, int lastOrigin);

// The value text as clients get it: quoted for a text value or send mode 10.
std::string ClientValueText(const TQueueEntry& entry);

void pushVisibilityChanges();
void pushInfoTexts();
void pushDeviceStates();
// The engine step of the main loop: the three pushes, each when its queue
// or DeviceStatusChanged asks for it.
void PushClientChanges();
// "IE" with -2 to every active client, then every slot free.
void pushEngineEnd();

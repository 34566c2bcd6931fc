#pragma once
// What the engine tells the signed-on clients: value changes of output
// entries, visibility changes, info texts, device states and the end of
// execution. Everything is copied out of the queues, tables and slots first;
// the calls go out on the client's own sender thread (ClientSenders.h), in
// the order they were posted, with no lock or busy flag held. A client whose
// call fails becomes dormant (inactive, failure time set) until it signs on
// again; what waits for it then is not sent.
//
// In a project with users a slot gets nothing until its user proved a
// password (Pushable), and then only what concerns the objects its user may
// read (TClientTarget::MaySee); info texts and the end of execution go to
// every such slot.

#include "engine/core/Queues.h"
#include "engine/rpc/outgoing/ClientSenders.h"

#include <chrono>

#include <string>
#include <vector>


// The slots pushes may go to (Pushable), copied under VisuClientLock.
std::vector<TClientTarget> ActiveClientTargets();
// The slot may still be pushed to, with the same address and port.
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
// The main loop's client pushes (the services' PushClientChanges): the three
// pushes, each when its queue or DeviceStatusChanged asks for it.
void PushClientChanges();
// "IE" with -2 to every active client, then every slot free.
void pushEngineEnd();

// Waits until every posted push is out (or given up); false on timeout.
bool WaitClientPushesSent(std::chrono::milliseconds timeout);
// Ends the sender threads after sending what waits, for at most a moment.
void StopClientSenders();

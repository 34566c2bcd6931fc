// Jobs of the job thread: filling a slot from a job statement or a device
// request, the thread, and the runners of the four job kinds.
#pragma once

#include <string>

#include "engine/core/jobs/JobSlots.h"

struct TRtObject;

// --- Settings (set at start-up, before the job thread starts) ---
// The central's script interface port (8181).
void SetScriptInterfacePort(int port);
int ScriptInterfacePort();
// The SMS gateway's address: "https://" and its host (and port).
void SetSmsGatewayAddress(const std::string& address);
std::string SmsGatewayAddress();
inline constexpr const char* kDefaultSmsGateway = "https://smsgateway";

// --- Filling slots ---
// Fills the taken slot from the job statement's arguments at the program
// counter (after the kind byte) for the running program, owner last, and
// publishes it. 0 on success; on a negative code the slot is free again:
// -9061 URL, recipient or message missing, -9062 no SMS code, -9051 no name.
int FillJobSlot(int slot, int kind, TRtObject& owner);
int setupHttpJob(TJobSlot& slot);
int setupSmsJob(TJobSlot& slot);
int setupSetSysVarJob(TJobSlot& slot);
int setupGetSysVarJob(TJobSlot& slot);
// The URL of an SMS from its rewritten parts (the code and the recipient and
// sender percent-encoded).
std::string SmsUrl(const std::string& code, const std::string& to, const std::string& from,
                   const std::string& text);
// The message text rewritten for the gateway.
std::string RewriteSmsText(const std::string& text);

// A device request of a web device: a free slot among 0..lastSlot gets the URL
// (port 80, the device's object as owner) and the job thread is started.
// False when no slot is free. The caller holds EngineLock (shared).
bool queueDeviceHttpJob(int lastSlot, TRtObject& object, const std::string& url);

// --- The job threads (one per lane, JobSlots.h) ---
// Starts the job threads that are not running.
void startJobThread();
// Asks the job threads to end, cuts their waits short and joins them.
void stopJobThread();
bool JobThreadRunning();

// Runs one slot's job on the calling thread (its lane's job thread).
void runJob(int slot);

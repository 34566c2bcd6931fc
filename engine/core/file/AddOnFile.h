// Merging an add-on file into the loaded project: an object of the file
// replaces the loaded object of its name, keeping its program up to the
// slot marker (five bytes 254 and the slot byte) and continuing with the new
// code; new variables are appended to VarTable, constants shared with equal
// loaded ones; the link lines write indices into the new code.
//
// The file is read whole first, without a lock. The merge itself runs on the
// execution thread between two cycles (no program runs then) holding
// EngineLock exclusively, so neither the execution thread nor a reader of
// the tables sees a record or table in change. While no execution thread
// takes merges (tests, a stopped engine) the calling thread merges itself.
// Replaced records stay alive until the tables are released: whatever still
// points at one (a job's owner, a snapshot) never sees freed memory; every
// holder the engine knows is re-pointed to the replacement.
#pragma once

#include <string>

// The slot of every merge that "setmacro" starts.
inline constexpr int AddOnSlot = 8;

// Merges the add-on file at path. -1: slot of 256 or more (nothing read);
// -3: the file did not open (nothing changed); 1: read to the end.
int LoadAddOnFile(const std::string& path, int slot);

// The execution thread: takes merges from its start (true) and, before it
// frees the tables, stops taking them (false) after merging what waits.
void TakeAddOnMergesOnExecutionThread(bool take);
// The execution thread between two cycles: merges what waits.
void ApplyPendingAddOnMerges();
// Releases the replaced records kept alive (with the tables, under EngineLock
// exclusively).
void ReleaseRetiredAddOnRecords();

// The tables of a loaded project and the lock that guards them.
//
// The engine-file reader builds the tables and FreeEngineTables releases them,
// both holding EngineLock exclusively; threads that read the tables while
// another thread may build or free them (the RPC methods) hold it shared. A
// table's count is its size, so it is 0 whenever the tables are gone.
//
// The engine's locks, core and RPC side, in the one order a thread may take
// them (this is the one list; the headers that declare the others point here):
//   1. EngineLock (here): the tables as a whole.
//   2. ObjTimeTablesMutex (schedule/TimeTableFiles.h): the writers of the
//      objects' time tables through ObjTT.TCF.
//   3. the input queue's busy flag (Queues.h): held by its drain on the
//      execution thread while it sets values.
//   4. ValueLock (values/ValueSetter.h): every variable value and the change
//      state of the objects (change flags, changed list, reset timers, waits);
//      every thread that sets values holds it, and so does a thread that reads
//      them while another may set them (programs read their operands under it).
//   5. the busy flags of ExecQueue (ExecQueue.h) and OutputQueue
//      (Queues.h): taken for a few entries at a time.
//   6. the leaf mutexes: the history file, the system log, the history
//      sender's queue, the interface request, the client slots' VisuClientLock
//      (engine/rpc/served/VisuClientSlots.h) and the app connections'
//      AppConnectionLock (engine/rpc/served/AppConnections.h, taken by the
//      change sink under ValueLock); nothing is taken under them.
// The rule: nothing blocks while holding any of them. No network call, sleep
// or retry wait runs under a lock or a busy flag: the output sender takes its
// entries out under the flag, releases it, then sends; QueueOutputValue waits
// for the output queue after the setter's locks are released
// (TOutputDeferral); the history service is called by its own sender thread.
// A busy flag that is busy is tried again only with no lock held, or given up.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/CountedMutex.h"
#include "engine/core/Records.h"

// Counts its exclusive holds, so a reader can tell that the tables changed
// (the served methods' doors keep their decisions while they did not).
using TEngineLock = TCountedMutex<std::shared_mutex>;
extern TEngineLock EngineLock;

// Slots are filled at the indices the engine file names; unfilled slots stay null.
extern std::vector<std::unique_ptr<TRtObject>> ObjTable;
extern std::vector<std::unique_ptr<TRtVariable>> VarTable;
// Owns every device; an object points at the device of its last &DEV block.
extern std::vector<std::unique_ptr<TRtDevice>> DevTable;
extern std::vector<std::unique_ptr<TModule>> ModTable;
extern std::vector<std::unique_ptr<TRtInterface>> IfTable;
extern std::vector<TTypeEntry> TypeTable;
extern std::vector<TValueKey> ValueKeyTable;
extern std::vector<TEventBits> EventBitList;
extern std::vector<std::string> UserLines;

// DEVCNT= while loading: no more devices are created once DevTable holds this many.
extern int DevCapacity;
// ObjCount, or in projects of 1001 objects and more, the objects with &PL lines.
extern int ActiveObjectCount;

inline int ObjCount() {
    return static_cast<int>(ObjTable.size());
}
inline int VarCount() {
    return static_cast<int>(VarTable.size());
}
inline int DevCount() {
    return static_cast<int>(DevTable.size());
}
inline int ModCount() {
    return static_cast<int>(ModTable.size());
}
inline int IfCount() {
    return static_cast<int>(IfTable.size());
}
inline int TypeCount() {
    return static_cast<int>(TypeTable.size());
}
inline int ValueKeyCount() {
    return static_cast<int>(ValueKeyTable.size());
}
inline int UserCount() {
    return static_cast<int>(UserLines.size());
}

// The user lines of the last project loaded in full: set after every load and
// kept when the tables are freed (a stop, a failed load, a restart on its way),
// so a project with users keeps its rules in every state. Guarded by EngineLock.
extern std::vector<std::string> LoadedUserLines;
// The users whose rules are in force: the live table while it holds any, else
// the last loaded project's. The caller holds EngineLock (shared).
const std::vector<std::string>& ProjectUserLines();
// ProjectUserLines, read under EngineLock.
std::vector<std::string> CopyProjectUserLines();
bool ProjectHasUsers();

// The entry at index, or null for an index out of range or an empty slot.
TRtObject* ObjectAt(int index);
TRtVariable* VariableAt(int index);
TRtInterface* InterfaceAt(int index);
const TTypeEntry* TypeAt(int index);

// Index of the first object named exactly name; -1 when none.
int FindObjectByName(std::string_view name);

enum class SpecialObject {
    PresenceSwitch = 8,     // PSSWIDX=
    SabotageAlarm = 9,      // SAMIDX=
    CommErrorAlarm = 10,    // CEMIDX=
    GeneralErrorAlarm = 11, // GEMIDX=
    LowBatteryAlarm = 12,   // LBMIDX=
    AlertObject = 13,       // ALARMOBJ=, set by name at start-up
    HistoryLevel = 14,      // HILEV=
    SysLogSwitch = 15,      // SYLSI=
    HeatingSeason = 16,     // HEATS=
    CoolingSeason = 17,     // COOLS=
};

// Object indices of the special objects, -1 = none. The entries below 8 are
// the weekday names (kWeekdayNames) and have no index.
class TSpecialObjects {
public:
    TSpecialObjects();
    int operator[](SpecialObject which) const;
    void Set(SpecialObject which, int objectIndex);
    // Every entry but the alert object back to -1: before a load and after a free.
    void ClearProjectEntries();

private:
    std::array<std::atomic<int>, 18> entries_;
};

extern TSpecialObjects SpecialObjects;

// The object whose program the execution thread runs; null between programs.
extern std::atomic<TRtObject*> CurrentProgram;

// Counts the releases of the tables: a thread that keeps a record pointer
// beyond its lock (a job's owner) compares it before it follows the pointer.
// Changed only under EngineLock exclusively.
extern std::atomic<unsigned> TablesGeneration;

// Releases the loaded project: every table, the counts with them, and the
// special-object entries of the project. Takes EngineLock exclusively.
void FreeEngineTables();
// The same release for a caller that already holds EngineLock exclusively.
void ReleaseEngineTablesLocked();

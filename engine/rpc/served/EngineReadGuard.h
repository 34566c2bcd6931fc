#pragma once
// Locks of a served method that reads the engine tables. A stopped engine has
// freed its tables: the counts are then 0 and every lookup finds nothing.

#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/served/CallerAccess.h"

#include <mutex>
#include <shared_mutex>

// The tables, shared: enough for names, indices and the loaded texts, and for
// calling the value setter (which takes ValueLock itself). Behind a door, a
// guard taken after a load that came since the door's decision throws
// TDoorDecisionOutdated before anything is read (CallerAccess.h): the door
// decides again on the new project.
class TTableReadGuard : public std::shared_lock<TEngineLock> {
public:
    explicit TTableReadGuard(TEngineLock& lock) : std::shared_lock<TEngineLock>(lock) {
        CheckDoorDecisionHolds();
    }
};

// The tables and the values: for methods that read variable values.
class TValueReadGuard {
public:
    TValueReadGuard() : tables_(EngineLock), values_(ValueLock) { CheckDoorDecisionHolds(); }

private:
    std::shared_lock<TEngineLock> tables_;
    std::lock_guard<TBiasedMutex> values_;
};

// The type of a variable's value, read under ValueLock (the setter may be
// storing a value on another thread). The caller holds the tables.
inline TRtValueType LockedValueType(const TRtVariable& var) {
    std::lock_guard values(ValueLock);
    return var.Value.Type;
}

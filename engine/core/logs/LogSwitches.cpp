/*
 * Carries a switch object's value, read as an int, over to the history level or the system log
 * flag; an object without IN bit 0 or a value variable changes nothing.
 */
#include "engine/core/logs/LogSwitches.h"

#include "engine/core/Tables.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/convert/ValueConvert.h"

void ApplyLogSwitch(const TRtObject& object) {
    if (!(object.IN & 1) || !object.ValueVar) return;
    const int value = GetVarValueAs(*object.ValueVar, TRtValueType::rvInt).Int();
    // The test for a negative Index keeps such an object from matching a special entry that is
    // itself negative because it is not set.
    if (object.Index >= 0 && object.Index == SpecialObjects[SpecialObject::HistoryLevel]) {
        if (value > 0) {
            HistoryLevel.store(value);
        } else {
            CloseHistoryFile();
            HistoryLevel.store(0);
        }
    }
    if (object.Index >= 0 && object.Index == SpecialObjects[SpecialObject::SysLogSwitch]) {
        if (value > 0) {
            SysLogOn.store(true);
        } else {
            CloseSysLog();
            SysLogOn.store(false);
        }
    }
}

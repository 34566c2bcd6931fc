/*
 * Fills the loader's hook table with lambdas that forward to the table and device readers, so the
 * loader drives them without knowing them: Reset empties a table, Begin gets the announced count,
 * Line takes one line, and Complete runs the time-table file pass.
 */
#include "engine/core/file/ScheduleReaders.h"

#include "engine/core/file/DeviceLines.h"
#include "engine/core/EngineFileReaders.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimeTables.h"

void InstallScheduleReaders(TEngineFileReaders& readers) {
    readers.Presence.Reset = [] { PresenceTable.Store(nullptr); };
    readers.Presence.Begin = [](int count) { BeginPresenceTable(count); };
    readers.Presence.Line = [](std::string_view line) { ReadPresenceLine(line); };

    readers.MacroTimes.Reset = [] { MacroTimeTable.Store(nullptr); };
    readers.MacroTimes.Begin = [](int count) { BeginMacroTimeTable(count); };
    readers.MacroTimes.Line = [](std::string_view line) { ReadMacroTimeLine(line); };

    readers.TimeTable.Begin = [](TRtObject& object, int count) { BeginTimeTable(object, count); };
    readers.TimeTable.Line = [](TRtObject& object, std::string_view line) {
        ReadTimeTableEntry(line, object);
    };
    // Objects, presence simulation, macro times, then ObjTT.TCF when missing.
    readers.TimeTable.Complete = [] { LoadTimeTableFiles(); };

    readers.Devices.Reset = [] { ClearPeriodicDeviceJobs(); };
    // The device parameter stays unnamed because ReadDeviceLine gets only the line and the object.
    readers.Devices.Line = [](TRtObject& object, TRtDevice&, std::string_view line) {
        ReadDeviceLine(line, object);
    };
}

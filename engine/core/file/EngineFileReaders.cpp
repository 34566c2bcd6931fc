#include "engine/core/file/EngineFileReaders.h"

#include "engine/core/file/ScheduleReaders.h"
#include "engine/core/ViewTable.h"

namespace {

template <typename Reader> void RunReset(const Reader& reader) {
    if (reader.Reset) reader.Reset();
}

template <typename Reader> void RunComplete(const Reader& reader) {
    if (reader.Complete) reader.Complete();
}

// The readers of the engine core's own modules. A module that reads a
// section or block of the engine file installs itself here.
TEngineFileReaders MakeCoreReaders() {
    TEngineFileReaders readers;
    InstallScheduleReaders(readers);
    InstallViewReader(readers);
    return readers;
}

} // namespace

void TEngineFileReaders::ResetAll() const {
    RunReset(Views);
    RunReset(Presence);
    RunReset(MacroTimes);
    RunReset(MailAccounts);
    RunReset(TimeTable);
    RunReset(Devices);
}

void TEngineFileReaders::CompleteAll() const {
    RunComplete(Views);
    RunComplete(Presence);
    RunComplete(MacroTimes);
    RunComplete(MailAccounts);
    RunComplete(TimeTable);
    RunComplete(Devices);
}

TEngineFileReaders& EngineFileReaders() {
    static TEngineFileReaders readers = MakeCoreReaders();
    return readers;
}

#include "engine/core/EngineFileReaders.h"
#include "engine/core/file/ScheduleReaders.h"
#include "engine/core/ViewTable.h"
#include "engine/core/file/MailAccount.h"

// The readers of the engine core's own modules. A module that reads a
// section or block of the engine file installs itself here.
TEngineFileReaders MakeCoreReaders() {
    TEngineFileReaders readers;
    InstallScheduleReaders(readers);
    InstallViewReader(readers);
    InstallMailAccountReader(readers);
    return readers;
}

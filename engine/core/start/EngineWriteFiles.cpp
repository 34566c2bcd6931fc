// The files the engine writes while it runs, closed when the tables are freed.
#include "engine/core/start/EngineWriteFiles.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/macro/MacroFiles.h"

void CloseEngineWriteFiles() {
    CloseMacroFile();
    CloseSysLog();
    CloseHistoryFile();
}

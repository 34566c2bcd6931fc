/*
 * Carries out one remote command on a file of the engine. Both paths go through
 * ResolveEngineFilePath, the engine's own handles on the first are closed, and only then is the
 * file removed or renamed. The macros' closer sits in an atomic pointer set from outside and is
 * skipped while null. Ending the engine touches no file: it raises two flags and wakes both loops.
 */
#include "engine/rpc/served/WorkFile.h"

#include "engine/core/EngineFlags.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/MainLoopWake.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLog.h"
#include "engine/rpc/served/EngineFolders.h"

#include <atomic>
#include <cstdio>

using XmlRpc::XmlRpcValue;

namespace {

std::atomic<TDataFileCloser> dataFileCloser{nullptr};

bool SameFile(const std::optional<std::string>& open, const std::string& path) {
    // No path, or an empty one, matches nothing, so that log is left alone.
    if (!open || open->empty()) return false;
    const std::optional<std::string> resolved = ResolveEngineFilePath(*open);
    return resolved && *resolved == path;
}

// The engine's writers reopen these files on their next line.
void CloseOpenFiles(const std::string& path) {
    if (SameFile(HistoryPath(), path)) CloseHistoryFile();
    if (SameFile(SysLogPath(), path)) CloseSysLog();
    // Loaded once, so the pointer tested is the one called even if SetDataFileCloser runs in
    // between.
    if (const TDataFileCloser closer = dataFileCloser.load()) closer(path);
}

int Answer(bool ok) {
    return ok ? 0 : -1;
}

} // namespace

void SetDataFileCloser(TDataFileCloser closer) {
    dataFileCloser.store(closer);
}

void xmlWorkFile::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    const int count = parameters.size();
    if (count == 0) {
        result[0] = -1;
        return;
    }
    const std::string command = parameters[0].asString();
    const std::optional<std::string> path = ResolveEngineFilePath(parameters[1].asString());
    std::optional<std::string> newPath;
    if (count > 2) newPath = ResolveEngineFilePath(parameters[2].asString());
    if (path) CloseOpenFiles(*path);

    if (command == "del") {
        result[0] = Answer(path && std::remove(path->c_str()) == 0);
    } else if (command == "ren") {
        result[0] = Answer(path && newPath && std::rename(path->c_str(), newPath->c_str()) == 0);
    } else if (command == "end") {
        // Both flags go up before the wake-ups, so a woken thread finds them set.
        StopExecution = true;
        QuitRequested = true;
        WakeExecutionThread();
        WakeMainLoop();
        result[0] = 0;
    } else {
        result[0] = 0;
    }
}

#include "engine/core/logs/SysLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sys/stat.h>

#include "common/Cp1252.h"
#include "engine/core/DateTime.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/logs/AppendFile.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLogMessages.h"

std::atomic<bool> SysLogOn{false};

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::mutex logMutex; // guards the path and the open file
std::optional<std::string> logPath;
std::unique_ptr<std::FILE, FileCloser> logFile;
std::uint64_t logSize = 0; // of the open file
// The log took no line (it could not be opened or written): standard error
// said so once, naming the file and the cause, and says so again once the
// file takes lines again.
bool unwritableReported = false;

// Last level read from the switch object, used while the tables are being
// built or freed by another thread.
std::atomic<int> lastSwitchLevel{1};

// A control character (a caller's line break, tab, escape ...) as one
// printable mark, so no text begins a line of its own.
void AppendPrintable(std::string& line, std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        line += u < 0x20 || u == 0x7F ? '?' : c;
    }
}

// The message and detail as one line. The one break an engine text carries
// on purpose (the unreadable command's, its code on the next line) stays.
void AppendLineText(std::string& line, std::string_view message, std::string_view detail) {
    if (message == LogMsg::ErrorReceivingCommand) {
        line += message;
    } else {
        AppendPrintable(line, message);
    }
    AppendPrintable(line, detail);
}

// The log took no line: the first of a run says why (logMutex held).
void ReportUnwritableLocked(int error) {
    if (unwritableReported) return;
    unwritableReported = true;
    std::fprintf(stderr, "Dravix: cannot write the system log %s: %s; its lines go to standard error\n",
                 logPath->c_str(), std::strerror(error));
}

// The log took a line after a run of lines it could not take (logMutex held).
void ReportWritableLocked() {
    if (!unwritableReported) return;
    unwritableReported = false;
    std::fprintf(stderr, "Dravix: the system log %s takes lines again\n", logPath->c_str());
}

// Opens the log (logMutex held); false when it cannot be opened.
bool OpenLogLocked() {
    logFile.reset(OpenLogForAppend(*logPath));
    if (!logFile) {
        ReportUnwritableLocked(errno);
        return false;
    }
    struct stat st {};
    logSize = ::fstat(::fileno(logFile.get()), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

// The open log would grow beyond the cap with the next line: it becomes the one
// older file, and a new log begins (logMutex held).
void RotateLocked() {
    logFile.reset();
    const std::string older = *logPath + ".1";
    if (std::rename(logPath->c_str(), older.c_str()) != 0 && errno != ENOENT)
        std::fprintf(stderr, "Dravix: cannot rotate the system log %s: %s\n", logPath->c_str(),
                     std::strerror(errno));
}

} // namespace

void InitLogPaths() {
    HistoryFolder = AsFolder(PfHistText);
    WriteFolder = AsFolder(PfWriteText);
    SetHistoryPath(HistoryFolder + "history.hst");
    std::lock_guard lock(logMutex);
    logFile.reset();
    logPath = HistoryFolder + "syslog.txt";
}

void ReleaseLogPaths() {
    SetHistoryPath(std::nullopt);
    std::lock_guard lock(logMutex);
    logFile.reset();
    logPath.reset();
}

std::string SysLogPath() {
    std::lock_guard lock(logMutex);
    return logPath.value_or(std::string());
}

int SysLogLevel() {
    if (SpecialObjects[SpecialObject::SysLogSwitch] < 0) return 1;
    // A thread that builds or frees the tables holds the lock exclusively
    // (and may be this one): then the last level read stands.
    std::shared_lock lock(EngineLock, std::try_to_lock);
    if (!lock.owns_lock()) return lastSwitchLevel.load(std::memory_order_relaxed);
    const TRtObject* object = ObjectAt(SpecialObjects[SpecialObject::SysLogSwitch]);
    if (!object || !object->ValueVar) return 1;
    int level = GetVarValueAs(*object->ValueVar, TRtValueType::rvInt).Int();
    lastSwitchLevel.store(level, std::memory_order_relaxed);
    return level;
}

void WriteSysLog(int level, std::string_view message, std::string_view detail, bool force) {
    if (SysLogLevel() < level) return;
    if (!SysLogOn.load() && !force) return;
    std::string line = FormatLocalDateTime(NowLocal(), '/');
    line += ": ";
    AppendLineText(line, message, detail);
    if (line.size() > kSysLogLineLimit) line.resize(kSysLogLineLimit);
    line += '\n';

    std::lock_guard lock(logMutex);
    if (!logPath) return;
    // A log deleted (or its folder) while the engine runs is created anew, as at
    // start, where the folder still exists.
    if (logFile && AppendFileGone(logFile.get(), *logPath)) logFile.reset();
    bool written = logFile || OpenLogLocked();
    if (written && logSize > 0 && logSize + line.size() > kSysLogSizeCap) {
        RotateLocked();
        written = OpenLogLocked();
    }
    if (written) {
        errno = 0;
        written = std::fwrite(line.data(), 1, line.size(), logFile.get()) == line.size() &&
                  std::fflush(logFile.get()) == 0;
        logSize += line.size();
        if (written) {
            ReportWritableLocked();
        } else {
            ReportUnwritableLocked(errno != 0 ? errno : EIO);
            logFile.reset(); // opened again for the next line
        }
    }
    if (!written) WriteStandardError(message, detail);
}

void WriteStandardError(std::string_view message, std::string_view detail) {
    // The log's lines are Windows-1252; a console reads UTF-8.
    std::string line;
    AppendLineText(line, message, detail);
    const std::string text = Cp1252ToUtf8(line);
    std::fprintf(stderr, "Dravix: %s\n", text.c_str());
}

void CloseSysLog() {
    std::lock_guard lock(logMutex);
    logFile.reset();
}

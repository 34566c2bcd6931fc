// The system log syslog.txt and the folders of the engine's log, history and
// write files.
//
// WriteSysLog is called from every engine thread. A line reads
// "dd.mm.yyyy/hh:mm:ss: <message><detail>" and is flushed at once. Lines pass
// a level filter: the level of a message must not exceed the current level
// (the integer value of the project's syslog switch object, else 1), and the
// log must be on (SysLogOn) unless the message is forced.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The system log is on: SYSLOG=1 of the engine file or the syslog switch
// object above 0. Cleared before every load of the engine file.
extern std::atomic<bool> SysLogOn;

#include "engine/core/logs/LogFolders.h"

// Builds the paths of history.hst and syslog.txt from the engine file's
// PFHIST= and PFWRITE= folders; from then on the log and history are written.
void InitLogPaths();
// Closes both files and forgets the paths: nothing is logged afterwards.
void ReleaseLogPaths();

// Path of syslog.txt; empty before InitLogPaths.
std::string SysLogPath();

// Appends one line when the filter lets it through. The message and detail
// are printed as they are, but for control characters (a caller's line
// break, carriage return, tab ...): each becomes '?', so whatever a caller
// sends stays in its one line. The only exception is the line break that ends
// LogMsg::ErrorReceivingCommand. The line is cut to kSysLogLineLimit characters (so the
// cap below holds whatever a line holds). A log whose file was deleted (or its
// folder) is opened anew, created where its folder exists. A line the log cannot
// take goes to standard error (after one line naming the file and the cause);
// the next call tries the file again.
void WriteSysLog(int level, std::string_view message, std::string_view detail = {}, bool force = false);

// "Dravix: <message><detail>" on standard error, control characters replaced
// as in the log.
void WriteStandardError(std::string_view message, std::string_view detail);

// The level messages are compared with: the syslog switch object's integer
// value when the project names one, else 1.
int SysLogLevel();

// syslog.txt grows to at most this many bytes; the line that would pass the cap
// first renames it to syslog.txt.1 (replacing the one before) and begins a new
// file, so the log takes at most twice the cap on disk. Both files are created
// owner-only (0600).
inline constexpr std::uint64_t kSysLogSizeCap = 10u << 20;
inline constexpr std::size_t kSysLogLineLimit = 4096;

// Closes syslog.txt when it is open; the next line opens it again.
void CloseSysLog();

// History of value changes: lines in history.hst, or records queued for the
// history service (HistorySender.h).
//
// Lines of history.hst (time stamp "dd.mm.yyyy/hh:mm:ss"):
//   <time>;<owner name>;<text>;(<list number>);[<source>]  value of a user object ('U')
//   <time>;<owner name>;<text>;[<source>]                   value of any other object
//   <time>;<variable name>;<text>;[<source>]                any other variable
// Line breaks inside names and texts become single spaces, so one change is
// always one line.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Records.h"
#include "engine/core/logs/HistorySender.h"

// Above 0: changes are recorded (HIST= of the engine file, or the
// history-level switch object).
extern std::atomic<int> HistoryLevel;
// SQLHIST=1: changes go to the history service instead of history.hst.
extern std::atomic<bool> HistoryToService;

// Path of history.hst; nothing before InitLogPaths (SysLog.h) set it.
std::optional<std::string> HistoryPath();
void SetHistoryPath(std::optional<std::string> path);

// Records one change of the variable with its change source; the value setter
// decides whether a change is to be recorded. Numbers pass a dead band: an
// rvDouble change below 0.2, an rvInt change below 1.0 (object value) or 2.0
// (other variable) against the last recorded value is not recorded. With
// HistoryToService the record is queued for the history sender.
void WriteHistory(TRtVariable& var, std::uint8_t source);

// Sends one change to the history service on the calling thread, opening the
// service first when needed. WriteHistory leaves this to the history sender.
bool SendHistoryRecord(const TRtVariable& var, std::uint8_t source);

// Closes history.hst when it is open; the next change opens it again.
void CloseHistoryFile();


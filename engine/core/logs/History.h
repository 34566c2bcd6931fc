// History of value changes: lines in history.hst, or records sent to the
// history service; and the switch objects that turn the log and history on.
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
#include "engine/core/logs/HistoryService.h"

// Above 0: changes are recorded (HIST= of the engine file, or the
// history-level switch object).
extern std::atomic<int> HistoryLevel;
// SQLHIST=1: changes go to the history service instead of history.hst.
extern std::atomic<bool> HistoryToService;
// The service accepted "opendb".
extern std::atomic<bool> HistoryServiceOpen;
// SQLADDR=: host of the history service, "127.0.0.1" by default. Written by
// the loader only.
extern std::string HistoryServiceHost;
// Port of the history service.
extern std::atomic<int> HistoryServicePort;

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
bool SendHistoryRecord(const THistoryRecord& record);
// "opendb" with HistoryFolder (a '/' appended unless it ends in one).
bool OpenHistoryService();

// Closes history.hst when it is open; the next change opens it again.
void CloseHistoryFile();

// For a log-switch object (IN= bit 0): the history-level object sets
// HistoryLevel (0 and below close history.hst), the syslog object switches the
// system log on (above 0) or off (closing syslog.txt).
void ApplyLogSwitch(const TRtObject& object);

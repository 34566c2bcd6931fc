#pragma once
// One system-log line a minute for refused callers (standard error while the
// log is off), whatever the door or the method; the count of the refusals in
// between goes into the next line.

#include <string>

// method: what was refused (a method name, with a code); address: the caller's.
void LogRefusedCaller(const std::string& method, const std::string& address);

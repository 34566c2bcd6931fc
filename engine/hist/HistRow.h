#pragma once
// One recorded value change: the six fields "writehist" carries, and what the
// engine's rows add to it (their identity, the UTC time, the variable's own
// name and whether the value is a number). Texts are UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct THistRow {
    THistRow() = default;
    THistRow(std::int64_t time, std::string name, std::string kind, std::string value, std::string text,
             std::string source)
        : Time(time), Name(std::move(name)), Kind(std::move(kind)), Value(std::move(value)),
          Text(std::move(text)), Source(std::move(source)) {}

    std::int64_t Time = 0; // local seconds: the engine's wall clock read as seconds since 1970
    std::string Name;      // the owner object's name (UTF-8 in the table)
    std::string Kind;
    std::string Value;
    std::string Text;
    std::string Source;

    // From the batch header, when the engine sent one.
    std::optional<std::int64_t> Utc; // Unix time; else derived from Time in the service's zone
    std::string Variable;            // the variable's own name; empty for the object's value
    std::int64_t Run = 0;            // the engine run that made the change; 0: none
    std::int64_t Seq = 0;            // its sequence number in that run
    bool NoNumber = false;           // the value is no number (number NULL), else it is read from Value

    friend bool operator==(const THistRow&, const THistRow&) = default;
};

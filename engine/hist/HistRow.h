#pragma once
// One recorded value change, as "writehist" carries it and the table holds it.

#include <cstdint>
#include <string>

struct THistRow {
    std::int64_t Time = 0; // local seconds (the wall clock read as UTC)
    std::string Name;      // UTF-8 in the table
    std::string Kind;
    std::string Value;
    std::string Text;
    std::string Source;

    friend bool operator==(const THistRow&, const THistRow&) = default;
};

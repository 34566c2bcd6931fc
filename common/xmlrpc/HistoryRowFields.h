#pragma once
// The members of one row of "writehistrows", the engine's history batch: the
// names the engine's sender writes and the history service reads, by
// position. The first HistoryRowRequiredFields are in every row; "variable"
// is left out for the object's own value, "numeric" is false for a text.

#include <string_view>

enum THistoryRowField {
    HistSeq,
    HistTime,
    HistUtc,
    HistName,
    HistKind,
    HistValue,
    HistText,
    HistSource,
    HistVariable,
    HistNumeric,
};

inline constexpr std::string_view HistoryRowFieldNames[] = {"seq",   "time", "utc",    "name",     "kind",
                                                            "value", "text", "source", "variable", "numeric"};
inline constexpr int HistoryRowFieldCount = 10;
inline constexpr int HistoryRowRequiredFields = 8;

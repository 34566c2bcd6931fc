#pragma once
// Lookups shared by the variable and object methods. Callers hold EngineLock
// (shared) while they use the tables and what these functions return.

#include "engine/core/Records.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Index of the first variable named name; a name without '.' after its first
// character is looked up as "name.name". -1 when none.
int FindVariableIndex(std::string_view name);
TRtVariable* FindVariableByName(std::string_view name);

// Name lookups through one index of the first variable of each name, shared by
// every caller: checked against the table's names when the object is made and
// rebuilt when they changed. Make one for a whole list of names; hold EngineLock
// (shared) while it lives.
class TVariableIndex {
public:
    TVariableIndex();
    int Find(std::string_view name) const;
    TRtVariable* FindVariable(std::string_view name) const;

    struct TSnapshot;

private:
    std::shared_ptr<const TSnapshot> snapshot_;
};

// The fields of a ';'-separated list from the first up to the first empty one.
std::vector<std::string> ListFields(std::string_view list);

// The variable is the value of its owner object.
bool IsOwnerValue(const TRtVariable& var);

// The list text shown to clients: the owner's TI= text for an object's value
// variable, else the @TYPES entry's name, ';' and attribute text; empty when
// neither exists.
std::string ClientListText(const TRtVariable& var);

// Splits a field "key=value" at the first '=' after the first character; a
// field without one is all key.
struct TKeyValueField {
    std::string Key;
    std::string Value;
    bool HasValue = false;
};
TKeyValueField SplitAssignment(std::string_view field);

// Object indices by name for readers that look up many names at once (the
// time-table files): one pass over ObjTable instead of one per name. Built on
// the first lookup; valid while the tables stay as they were then (the
// caller's lock keeps them).
#pragma once

#include <string_view>
#include <unordered_map>

class TObjectNameIndex {
public:
    // The index of the first object named exactly name; -1 when none, as
    // FindObjectByName answers.
    int Find(std::string_view name);

private:
    bool built_ = false;
    std::unordered_map<std::string_view, int> indices_;
};

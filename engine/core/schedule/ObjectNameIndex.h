// Object indices by name for readers that look up many names at once (the
// time-table files): one pass over ObjTable instead of one per name. Built on
// the first lookup; valid while the tables stay as they were then (the
// caller's lock keeps them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TObjectNameIndex {
public:
    // The index of the first object named exactly name; -1 when none, as
    // FindObjectByName answers.
    int Find(std::string_view name);

private:
    void Build();

    bool built_ = false;
    // Open addressing over the names' hashes: object index + 1, 0 for a free slot.
    std::vector<std::int32_t> slots_;
    std::size_t mask_ = 0;
};

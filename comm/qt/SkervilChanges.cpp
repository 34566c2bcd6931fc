/*
 * Collects the library's waiting changes in a vector, which travels through the C-style callback
 * as its context pointer.
 */
#include "comm/qt/SkervilChanges.h"

#include "common/qt/QtCp1252.h"

#include <string_view>

std::vector<SkervilChange> TakeSkervilChanges(SkervilLibrary& library, int max) {
    std::vector<SkervilChange> changes;
    if (!library.TakeChanges) return changes;
    library.TakeChanges(
        [](void* context, int index, const char* text, int length) {
            auto* into = static_cast<std::vector<SkervilChange>*>(context);
            // The text is bounded by length, not by a terminator.
            into->push_back({index, fromCp1252(std::string_view(text, static_cast<std::size_t>(length)))});
        },
        &changes, max);
    return changes;
}

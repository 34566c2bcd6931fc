// The C entry that hands the engine's pushed changes over as records.

#include "comm/Library.h"
#include "comm/Skervil.h"

#include <vector>

extern "C" {

int TakeChanges(SkervilChangeSink sink, void* context, int max) {
    if (!sink || max < 1) return SKERVIL_BAD_ARGUMENT;
    std::vector<skervil::ChangeRecord> records;
    skervil::Library::instance().service().changes().takeItems(static_cast<std::size_t>(max), records);
    // The sink runs after the queue's lock is given back: pushes go on meanwhile.
    for (const skervil::ChangeRecord& record : records)
        sink(context, record.index, record.text.c_str(), static_cast<int>(record.text.size()));
    return static_cast<int>(records.size());
}

} // extern "C"

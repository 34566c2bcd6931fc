#include "engine/core/schedule/ObjectNameIndex.h"

#include "engine/core/Tables.h"

int TObjectNameIndex::Find(std::string_view name) {
    if (!built_) {
        built_ = true;
        indices_.reserve(ObjTable.size());
        // The first of equal names keeps its place: emplace leaves it.
        for (int i = 0; i < ObjCount(); ++i)
            if (ObjTable[i]) indices_.emplace(ObjTable[i]->Name, i);
    }
    const auto found = indices_.find(name);
    return found == indices_.end() ? -1 : found->second;
}

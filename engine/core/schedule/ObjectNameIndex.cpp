/*
 * Finds object indices by name in a hash table with linear probing, filled from ObjTable at the
 * first lookup and not refreshed afterwards.
 */
#include "engine/core/schedule/ObjectNameIndex.h"

#include "engine/core/Tables.h"

namespace {

// FNV-1a: object names are short.
std::size_t NameHash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

} // namespace

void TObjectNameIndex::Build() {
    built_ = true;
    std::size_t size = 16;
    // At most half the slots are taken, so every probe reaches a free slot and ends. The size
    // stays a power of two, as mask_ needs: 20 table entries give 64 slots.
    while (size < 2 * ObjTable.size())
        size *= 2;
    slots_.assign(size, 0);
    mask_ = size - 1;
    for (int i = 0; i < ObjCount(); ++i) {
        if (!ObjTable[i]) continue;
        const std::string_view name = ObjTable[i]->Name;
        for (std::size_t s = NameHash(name) & mask_;; s = (s + 1) & mask_) {
            if (slots_[s] == 0) {
                slots_[s] = i + 1;
                break;
            }
            // The first of equal names keeps its place.
            if (ObjTable[slots_[s] - 1]->Name == name) break;
        }
    }
}

int TObjectNameIndex::Find(std::string_view name) {
    if (!built_) Build();
    for (std::size_t s = NameHash(name) & mask_;; s = (s + 1) & mask_) {
        const std::int32_t entry = slots_[s];
        // Build would have used this free slot for the name, so it is absent.
        if (entry == 0) return -1;
        if (ObjTable[entry - 1]->Name == name) return entry - 1;
    }
}

/*
 * Finds variables by name through a hash index shared by all callers, and splits the list and
 * assignment texts the served methods receive. Each new TVariableIndex compares the shared
 * snapshot with VarTable and rebuilds it after a difference. indexMutex guards only the shared
 * pointer, so the caller has to hold the tables. A snapshot is constant once built, and a reader
 * may go on using an older one after it was replaced.
 */
#include "engine/rpc/served/VariableLookup.h"

#include "engine/core/Tables.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

// Names must stay unchanged once First is filled: a reallocation or a copy of the struct would
// leave the keys pointing at the wrong strings.
struct TVariableIndex::TSnapshot {
    std::vector<std::string> Names;                  // the table's names when it was built
    std::unordered_map<std::string_view, int> First; // keys view into Names
};

namespace {

std::mutex indexMutex;
std::shared_ptr<const TVariableIndex::TSnapshot> currentIndex;

// The snapshot still describes the table: the same names in the same places.
bool MatchesTable(const TVariableIndex::TSnapshot& index) {
    if (index.Names.size() != VarTable.size()) return false;
    static const std::string none;
    // An empty slot compares as an empty name, just as BuildIndex stores it. Renamed or moved
    // variables show up here.
    for (std::size_t i = 0; i < VarTable.size(); ++i)
        if ((VarTable[i] ? VarTable[i]->Name : none) != index.Names[i]) return false;
    return true;
}

std::shared_ptr<const TVariableIndex::TSnapshot> BuildIndex() {
    auto index = std::make_shared<TVariableIndex::TSnapshot>();
    index->Names.reserve(VarTable.size());
    for (const auto& var : VarTable)
        index->Names.push_back(var ? var->Name : std::string());
    index->First.reserve(index->Names.size());
    // Runs after Names is complete because the keys point into it. Empty slots get no key.
    for (std::size_t i = 0; i < index->Names.size(); ++i)
        if (VarTable[i]) index->First.try_emplace(index->Names[i], static_cast<int>(i)); // the first one wins
    return index;
}

} // namespace

TVariableIndex::TVariableIndex() {
    std::lock_guard lock(indexMutex);
    if (!currentIndex || !MatchesTable(*currentIndex)) currentIndex = BuildIndex();
    snapshot_ = currentIndex;
}

int TVariableIndex::Find(std::string_view name) const {
    std::string key(name);
    // A name without a dot means the variable named like its object: "Lamp" is looked up as
    // "Lamp.Lamp", "Lamp.State" as it is. The search starts at 1, so a leading dot does not count.
    if (name.find('.', 1) == std::string_view::npos) {
        key += '.';
        key.append(name);
    }
    const auto it = snapshot_->First.find(key);
    return it == snapshot_->First.end() ? -1 : it->second;
}

TRtVariable* TVariableIndex::FindVariable(std::string_view name) const {
    return VariableAt(Find(name));
}

int FindVariableIndex(std::string_view name) {
    // Each call checks the whole table again; for several names, keep one TVariableIndex.
    return TVariableIndex().Find(name);
}

TRtVariable* FindVariableByName(std::string_view name) {
    return VariableAt(FindVariableIndex(name));
}

// Stops at the first empty field: "a;b;;c" gives "a" and "b". The last field needs no ';'.
std::vector<std::string> ListFields(std::string_view list) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (end == start) break;
        fields.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool IsOwnerValue(const TRtVariable& var) {
    return var.IsObjectValue != 0 && var.Owner != nullptr;
}

std::string ClientListText(const TRtVariable& var) {
    if (IsOwnerValue(var)) return var.Owner->ViewFields.get().ListText;
    const TTypeEntry* type = TypeAt(var.TypeIndex);
    if (!type) return {};
    return type->Name + ";" + type->Attributes;
}

// Splits at the first '=' after the first character: "a=b=c" gives "a" and "b=c", while "=5" is
// all key. "a=" has an empty value, "a" has none.
TKeyValueField SplitAssignment(std::string_view field) {
    TKeyValueField result;
    const auto at = field.empty() ? std::string_view::npos : field.find('=', 1);
    if (at == std::string_view::npos) {
        result.Key = std::string(field);
        return result;
    }
    result.Key = std::string(field.substr(0, at));
    result.Value = std::string(field.substr(at + 1));
    result.HasValue = true;
    return result;
}

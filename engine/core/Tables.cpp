/*
 * Holds the engine's global tables and gives access to them by index or name. The tables own their
 * records, while other code refers to them by index or plain pointer, so releasing the tables ends
 * those pointers. Release runs under the exclusive EngineLock; the user-line helpers that copy or
 * test take it shared. The special-object indices are separate atomics, reset after the tables are
 * gone.
 */
#include "engine/core/Tables.h"

#include <mutex>

#include "engine/core/ProjectStateHooks.h"

TEngineLock EngineLock;

std::vector<std::unique_ptr<TRtObject>> ObjTable;
std::vector<std::unique_ptr<TRtVariable>> VarTable;
std::vector<std::unique_ptr<TRtDevice>> DevTable;
std::vector<std::unique_ptr<TModule>> ModTable;
std::vector<std::unique_ptr<TRtInterface>> IfTable;
std::vector<TTypeEntry> TypeTable;
std::vector<TValueKey> ValueKeyTable;
std::vector<TEventBits> EventBitList;
std::vector<std::string> UserLines;
std::vector<std::string> LoadedUserLines;

int DevCapacity = 0;
int ActiveObjectCount = 0;

TSpecialObjects SpecialObjects;
std::atomic<TRtObject*> CurrentProgram{nullptr};
std::atomic<unsigned> TablesGeneration{0};

namespace {

// Gives null both for an index out of range, such as the -1 of an unset reference, and for a slot
// that holds no record.
template <typename T> T* SlotAt(const std::vector<std::unique_ptr<T>>& table, int index) {
    if (index < 0 || index >= static_cast<int>(table.size())) return nullptr;
    return table[index].get();
}

// Empties a table and gives its memory back.
template <typename T> void Release(std::vector<T>& table) {
    // clear() would keep the capacity. After the swap the temporary owns the old contents and
    // destroys them at the end of the statement, when the table is already empty.
    std::vector<T>().swap(table);
}

} // namespace

// UserLines take precedence; LoadedUserLines serve only while there are none. The result refers to
// a global table, so hold EngineLock while using it, or take a copy with CopyProjectUserLines.
const std::vector<std::string>& ProjectUserLines() {
    return UserLines.empty() ? LoadedUserLines : UserLines;
}

std::vector<std::string> CopyProjectUserLines() {
    std::shared_lock lock(EngineLock);
    return ProjectUserLines();
}

bool ProjectHasUsers() {
    std::shared_lock lock(EngineLock);
    return !ProjectUserLines().empty();
}

TRtObject* ObjectAt(int index) {
    return SlotAt(ObjTable, index);
}
TRtVariable* VariableAt(int index) {
    return SlotAt(VarTable, index);
}
TRtInterface* InterfaceAt(int index) {
    return SlotAt(IfTable, index);
}

// Entries are stored by value here, so the pointer ends when TypeTable reallocates, not only when
// it is released.
const TTypeEntry* TypeAt(int index) {
    if (index < 0 || index >= TypeCount()) return nullptr;
    return &TypeTable[index];
}

// Scans in index order, skipping empty slots, so the lowest index wins among equal names. The
// match is exact, including case.
int FindObjectByName(std::string_view name) {
    for (int i = 0; i < ObjCount(); ++i)
        if (ObjTable[i] && ObjTable[i]->Name == name) return i;
    return -1;
}

TSpecialObjects::TSpecialObjects() {
    for (auto& entry : entries_)
        entry.store(-1, std::memory_order_relaxed);
}

int TSpecialObjects::operator[](SpecialObject which) const {
    // The relaxed load makes the index itself atomic but orders no other memory; it does not
    // publish the object record behind it.
    return entries_[static_cast<size_t>(which)].load(std::memory_order_relaxed);
}

void TSpecialObjects::Set(SpecialObject which, int objectIndex) {
    entries_[static_cast<size_t>(which)].store(objectIndex, std::memory_order_relaxed);
}

void TSpecialObjects::ClearProjectEntries() {
    // Relies on the order of the enumerators: those before PresenceSwitch and AlertObject keep
    // their index, the others return to -1.
    for (size_t i = static_cast<size_t>(SpecialObject::PresenceSwitch); i < entries_.size(); ++i)
        if (i != static_cast<size_t>(SpecialObject::AlertObject))
            entries_[i].store(-1, std::memory_order_relaxed);
}

// The caller holds EngineLock exclusively. LoadedUserLines is not released, so ProjectUserLines
// falls back to it afterwards.
void ReleaseEngineTablesLocked() {
    CurrentProgram.store(nullptr);
    TablesGeneration.fetch_add(1);
    // Objects before the devices and variables they point to; nothing
    // follows a pointer while releasing, so the order is only tidy.
    Release(ObjTable);
    Release(VarTable);
    Release(EventBitList);
    Release(DevTable);
    Release(TypeTable);
    Release(ModTable);
    Release(IfTable);
    Release(UserLines);
    Release(ValueKeyTable);
    // The hooks run with the tables already empty and the caller's lock still held.
    RunProjectReleaseHooks();
    DevCapacity = 0;
    ActiveObjectCount = 0;
}

void FreeEngineTables() {
    {
        std::unique_lock lock(EngineLock);
        ReleaseEngineTablesLocked();
    }
    SpecialObjects.ClearProjectEntries();
}

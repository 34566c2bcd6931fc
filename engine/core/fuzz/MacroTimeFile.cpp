// MacTT.TCF is rewritten by clients and read at every load: any bytes must
// load without harm, every entry naming an object of the project.
#include "engine/core/fuzz/FuzzedProject.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimeTables.h"

using fuzzproject::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzproject::Reload();
    fuzzproject::WriteInput(TimeTableFilePath(MacroTimeFileName), data, size);
    LoadMacroTimeTable();
    fuzzproject::CheckTables();
    const auto table = MacroTimeTable.Load();
    Check(table != nullptr);
    Check(static_cast<int>(table->Entries.size()) <= std::max(table->Room, 0));
    for (const TMacroTimeEntry& e : table->Entries)
        Check(e.Object != nullptr && ObjectAt(e.Object->Index) == e.Object);
    FreeEngineTables();
    return 0;
}

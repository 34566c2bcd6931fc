// ObjTT.TCF is rewritten by clients and read at every load: any bytes must
// load without harm. Once the engine has written the tables back, reading its
// own file changes none.
#include "engine/core/fuzz/FuzzedProject.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimeTables.h"

using fuzzproject::Check;

namespace {

std::string WriteAndLoad() {
    const std::string text = ObjTimeTablesText();
    fuzzproject::WriteInput(TimeTableFilePath(ObjTimeTableFileName),
                            reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    LoadObjTimeTables();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzproject::Reload();
    fuzzproject::WriteInput(TimeTableFilePath(ObjTimeTableFileName), data, size);
    LoadObjTimeTables();
    fuzzproject::CheckTables();
    for (int i = 0; i < ObjCount(); ++i)
        if (const auto table = TimeTableOf(*ObjectAt(i)))
            Check(static_cast<int>(table->Entries.size()) <= std::max(table->Room, 0));
    // The first write leaves out what is disabled.
    WriteAndLoad();
    const std::string own = WriteAndLoad();
    Check(ObjTimeTablesText() == own);
    FreeEngineTables();
    return 0;
}

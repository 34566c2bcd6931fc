// Add-on files come from the add-on compiler or a prepared file: merging any
// bytes into a loaded project must neither crash nor leave a record, device
// or variable pointing outside the tables.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/EngineArgs.h"
#include "engine/core/Tables.h"
#include "engine/core/fuzz/ScratchDataFolder.h"
#include "engine/core/file/AddOnFile.h"
#include "engine/core/file/EngineFile.h"

namespace {

// Two objects (the first with a device, a timer and a program holding the
// slot-8 marker), their value variables and two constants.
constexpr const char* kProject = "V3.70 fuzz\n@INIT\nOBJCNT=2\nVARCNT=4\nDEVCNT=1\nOBJTIC=2\n"
                                 "@VAR=0\nNA=HALL.HALL\nOI=0\nVS=1\nVT=3\nSV=1\n"
                                 "@VAR=1\nNA=LAMP.LAMP\nOI=1\nVS=1\nVT=3\nSV=0\n"
                                 "@VAR=2\nNA=#2\nVT=3\nSV=7\n@VAR=3\nNA=#3\nVT=5\nSV=ok\n"
                                 "@OBJECT=0\nNA=HALL\nOK=N\nIV=0\nET=64\n&CODE=9\n0AFEFEFEFEFE081FFF\n"
                                 "&DEV\nAD=ABC\nVK=STATE\n"
                                 "@OBJECT=1\nNA=LAMP\nOK=N\nIV=1\n&CODE=3\n0A0BFF\n";

const std::string& Scratch() { return ScratchDataFolder("fuzz-addon"); }

std::string Write(const std::string& suffix, const std::uint8_t* data, std::size_t size) {
    const std::string path = Scratch() + "/fuzz-addon" + suffix;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

bool InTable(const TRtObject* object) {
    for (const auto& slot : ObjTable)
        if (slot.get() == object) return true;
    return false;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string project = kProject;
    Check(LoadEngineFile(Write(".QVP", reinterpret_cast<const std::uint8_t*>(project.data()), project.size())) ==
          1);
    Check(LoadAddOnFile(Write(".QVD", data, size), AddOnSlot) == 1);
    for (int i = 0; i < ObjCount(); ++i) {
        const TRtObject* obj = ObjTable[i].get();
        Check(obj && obj->Index == i);
        Check(obj->ProgramCounter >= 0 && obj->ProgramCounter <= obj->CodeLength);
        Check(obj->Code.size() == static_cast<size_t>(obj->CodeLength) + 1 ||
              (obj->Code.empty() && !obj->CodeLength));
        Check(!obj->Device || obj->Device->Owner == obj);
    }
    Check(ObjCount() == 2 && DevCount() == 1);
    for (const auto& dev : DevTable)
        Check(InTable(dev->Owner));
    for (const auto& var : VarTable)
        Check(!var || !var->Owner || InTable(var->Owner) || var->OwnerIndex == -1);
    for (const auto& event : EventBitList)
        Check(InTable(event.Object));
    FreeEngineTables();
    return 0;
}

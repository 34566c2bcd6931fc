// Engine files come from outside: reading any bytes must neither fail nor
// leave the tables inconsistent.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/EngineArgs.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/Tables.h"
#include "engine/core/fuzz/ScratchDataFolder.h"

namespace {

const std::string& Scratch() { return ScratchDataFolder("fuzz-enginefile"); }

const std::string& ScratchPath() {
    static const std::string path = Scratch() + "/Fuzz.QVP";
    (void)Scratch();
    return path;
}

// Aborting makes the fuzzer keep the input that broke a rule; unlike assert it also works with
// NDEBUG set.
void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // The inner block closes the stream, so all bytes are in the file before it is loaded.
        std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The load must report 1 for any content, even an empty file.
    Check(LoadEngineFile(ScratchPath()) == 1);
    for (int i = 0; i < ObjCount(); ++i) {
        const TRtObject* obj = ObjTable[i].get();
        Check(obj && obj->Index == i && !obj->Name.empty() && !obj->Description.empty());
        Check(obj->ProgramCounter >= 0 && obj->ProgramCounter <= obj->CodeLength);
        // Code is either absent or one byte longer than its length, so a program counter equal to
        // CodeLength still indexes a byte: length 9 means 10 bytes.
        Check(obj->Code.size() == static_cast<size_t>(obj->CodeLength) + 1 ||
              (obj->Code.empty() && !obj->CodeLength));
        Check(!obj->ValueVar || obj->ValueVar == VariableAt(obj->ValueVarIndex));
        Check(!obj->Device || obj->Device->Owner == obj);
    }
    for (const auto& dev : DevTable)
        Check(dev && dev->Owner && !dev->Address.empty() && !dev->Datapoint.empty());
    // An owner must be the object its index names; only -1 is exempt from the match.
    for (const auto& var : VarTable)
        Check(!var || !var->Owner || var->OwnerIndex == -1 || var->Owner == ObjectAt(var->OwnerIndex));
    for (const auto& event : EventBitList)
        Check(event.Object != nullptr);
    // Empties the tables so that the next input does not start with these objects.
    FreeEngineTables();
    return 0;
}

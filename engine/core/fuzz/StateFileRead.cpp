// State files lie beside the engine file and may be cut short or edited by
// hand: applying any bytes must neither fail nor break the tables. Once the
// engine has written the values back, a restore of its own file changes none.
#include "engine/core/file/StateFile.h"
#include "engine/core/fuzz/FuzzedProject.h"

using fuzzproject::Check;

namespace {

std::string WriteAndRestore() {
    const std::string written = BuildStateFile(1000);
    fuzzproject::WriteInput(StateFilePath(EngineFilePath), reinterpret_cast<const std::uint8_t*>(written.data()),
                            written.size());
    Check(RestoreStateFile() != 9002);
    return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzproject::Reload();
    fuzzproject::WriteInput(StateFilePath(EngineFilePath), data, size);
    Check(RestoreStateFile() != 9002);
    fuzzproject::CheckTables();
    // The first write turns what the input set into the engine's own forms.
    WriteAndRestore();
    const std::string own = WriteAndRestore();
    Check(BuildStateFile(1000) == own);
    FreeEngineTables();
    return 0;
}

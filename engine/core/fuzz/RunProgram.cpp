// Runs arbitrary bytes as a program on a small fixed project: whatever the
// code holds, the run ends without a fault. The first input byte chooses the
// IF target form, whether job slots are installed and whether the program
// runs decoded or all from the byte code; the rest is the code of
// objects 0 and 1 (so calls between them meet the call-chain check).

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/EngineServices.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/Tables.h"
#include "engine/core/schedule/TimeTables.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

using T = TRtValueType;

void BuildProject(const std::vector<std::uint8_t>& code) {
    FreeEngineTables();
    TRtObject* a = AddObject("A", 'S', TRtValue::MakeBool(false));
    TRtObject* b = AddObject("B", 'S', TRtValue::MakeInt(3));
    TRtObject* list = AddObject("LISTE", 'S', TRtValue::MakeInt(1, T::rvListItem));
    list->ViewFields.edit().ListText = "1Z:Aus;2Z:Ein;3Z:Halb;";
    list->MaxValue = 3;
    AddObject("TEXT", 'T', TRtValue::MakeText("Wert %<LISTE> %<TEXT>"));
    AddObject("ZEIT", 'S', TRtValue::MakeInt(8 * 3600, T::rvTime));
    BeginTimeTable(*list, 2);
    ReadTimeTableEntry("2;127;25200;600", *list);
    ReadTimeTableEntry("0;127;90002;0", *list);
    AddVariable("D", nullptr, TRtValue::MakeDouble(21.5))->Decimals = 1;
    AddVariable("I", b, TRtValue::MakeInt(-2147483647 - 1));
    AddVariable("W", nullptr, TRtValue::MakeText("Mittwoch"));
    AddVariable("DT", nullptr, TRtValue::MakeInt(86399, T::rvDateTime));
    AddVariable("DA", nullptr, TRtValue::MakeInt(0, T::rvDate));
    for (TRtObject* p : {a, b}) {
        p->Code = code;
        p->CodeLength = static_cast<int>(code.size());
    }
    AllocExecQueue(ObjCount());
    AllocChangedList(ObjCount());
}

// Job slots that take a job while any is free and run none.
class TJobSlots final : public TNoEngineServices {
public:
    int free = 0;
    bool StartJobThread() override { return true; }
    int TakeFreeSlot() override { return free > 0 ? --free : -1; }
    int FillSlot(int, int, TRtObject&) override {
        SkipToCloseParen();
        return 0;
    }
};

} // namespace

// Programs write, delete and read files and open documents: they do so in a
// folder of their own, and no desktop opener is found.
static void Sandbox() {
    static const bool done = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "dravix-fuzz-XXXXXX").string();
        if (mkdtemp(folder.data()))
            std::filesystem::current_path(folder);
        setenv("PATH", "/nonexistent", 1);
        return true;
    }();
    (void)done;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Sandbox();
    const std::uint8_t mode = data[0];
    BuildProject(std::vector<std::uint8_t>(data + 1, data + size));
    AbsoluteJumpTargets = (mode & 1) != 0;
    static TJobSlots jobs;
    static TNoEngineServices noJobs;
    jobs.free = 1;
    const TEngineServicesInUse services((mode & 2) ? static_cast<TEngineServices&>(jobs) : noJobs);

    // A few runs, so yielded programs continue where they stopped.
    TRtObject* program = ObjectAt(0);
    const bool fromByteCode = (mode & 4) != 0;
    for (int run = 0; run < 4; ++run) {
        if (fromByteCode)
            RunObjectProgramFromByteCode(*program);
        else
            RunObjectProgram(*program);
        program->WaitState = 0;
    }
    FreeEngineTables();
    return 0;
}

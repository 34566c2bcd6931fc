// Statements for the visualisation clients: an object's visibility and the
// texts the clients play, launch or say.
#include "engine/core/Tables.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/FurtherStatementParts.h"
#include "engine/core/macro/MacroArgs.h"
#include "engine/core/macro/ProgramRunner.h"

int ExecClientStatement(std::uint8_t code) {
    if (code == 25 || code == 26) {
        if (TRtObject* object = ObjectAt(ReadVarIndexRef()))
            object->VI = code == 26 ? 1 : 0;
        return RunResult::GoOn;
    }
    StepCode();
    SkipParen();
    const std::optional<std::string> text = ReadTextArg();
    SkipParen();
    if (!text)
        return -9065;
    return RunResult::GoOn;
}

// Statements for the visualisation clients: an object's visibility and the
// texts the clients play, launch or say.
#include <string>

#include "engine/core/EngineServices.h"
#include "engine/core/Tables.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/FurtherStatementParts.h"
#include "engine/core/macro/MacroArgs.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/output/VisuQueues.h"
#include "engine/core/values/ValueSetter.h"

namespace {

int Visibility(std::uint8_t shown) {
    TRtObject* object = ObjectAt(ReadVarIndexRef());
    if (!object) return RunResult::GoOn;
    SetObjectVisibility(*object, shown);
    // The visibility is already set here; Busy only turns the result into Yield, and without
    // clients nothing is queued.
    if (EngineServices().VisuClientCount() > 0 && QueueVisibilityChange(*object) == TVisuAppend::Busy)
        return RunResult::Yield;
    return RunResult::GoOn;
}

int ClientText(std::uint8_t code) {
    StepCode();
    SkipParen();
    const std::optional<std::string> text = ReadTextArg();
    SkipParen();
    // Without a text the statement ends with this code before anything is queued or passed on.
    if (!text) return -9065;
    // Code 65 with the text ding queues PL=ding, 66 gives SW=ding and any other code SA=ding.
    if (EngineServices().VisuClientCount() > 0)
        QueueVisuText((code == 65 ? "PL=" : code == 66 ? "SW=" : "SA=") + *text);
    // Runs whether or not clients are connected.
    PassAppChangeEntry("*TTS=\"" + *text + "\"%06");
    return RunResult::GoOn;
}

} // namespace

int ExecClientStatement(std::uint8_t code) {
    if (code == 25 || code == 26) return Visibility(code == 26 ? 1 : 0);
    return ClientText(code);
}

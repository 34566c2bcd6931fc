// The job statement: B9 <kind> ( arguments ). The job goes to a job slot and
// the program waits until the job thread has run it.
#include <atomic>
#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/DateTime.h"
#include "engine/core/EngineServices.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/macro/Statements.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/UnavailableLog.h"

using bytecode::Job;

namespace {

constexpr int kRetrySeconds = 2;

bool KnownKind(std::uint8_t kind) {
    switch (static_cast<Job>(kind)) {
    case Job::Http:
    case Job::Sms:
    case Job::SetSysVar:
    case Job::GetSysVar:
        return true;
    default:
        return false;
    }
}

} // namespace

int ExecJobStatement() {
    TRtObject* program = CurrentProgram.load(std::memory_order_relaxed);
    if (!program)
        return RunResult::NoProgram;
    const std::uint8_t kind = PeekCode(1);
    TEngineServices& jobs = EngineServices();
    if (!jobs.StartJobThread()) {
        LogUnavailable(*program, kind);
        return RunResult::Stop;
    }
    if (!KnownKind(kind)) {
        // A kind no job runs would leave the program waiting for ever.
        StepCode(2);
        SkipToCloseParen();
        return RunResult::Stop;
    }
    const int slot = jobs.TakeFreeSlot();
    if (slot < 0) {
        // Tried again from this statement once the wake-up time has come.
        std::atomic_ref<int>(program->WaitState).store(1);
        program->WakeUpTime = NowLocal() + kRetrySeconds;
        program->Resume = true;
        return RunResult::Yield;
    }
    StepCode(2);
    // Waiting before the slot is handed over: the job thread may finish the
    // job, and clear the wait, before FillSlot returns.
    program->WakeUpTime = 0;
    program->Resume = true;
    std::atomic_ref<int>(program->WaitState).store(2);
    if (jobs.FillSlot(slot, kind, *program) < 0) {
        std::atomic_ref<int>(program->WaitState).store(0);
        program->Resume = false;
        SkipToCloseParen();
        return RunResult::Stop;
    }
    return RunResult::Yield;
}

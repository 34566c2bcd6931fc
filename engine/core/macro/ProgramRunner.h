// The program runner: runs an object's byte code statement by statement.
//
// A program's state lives in its object: program counter, resume flag (the
// run continues at the saved counter), wait state (bit 0 waits for the
// wake-up time, 2 for a job's result) and wake-up time. The scheduler queues
// programs, resumes yielded ones (resume flag, wait state 0) and wakes waiting
// ones once their wake-up time has come; every run happens on the execution
// thread, one program at a time, with that object as CurrentProgram.
#pragma once

#include "engine/core/macro/RunResult.h"

struct TRtObject;

// Runs CurrentProgram from its saved program counter when its resume flag is
// set (clearing it), else from the start, until the end byte, the end of the
// code, or a statement result of 0 or below. Returns the last result.
int RunProgram();

// Runs the object's program as CurrentProgram and clears CurrentProgram
// afterwards: the program runner of the start and end programs and of the
// scheduler's run list (start/EngineRunSteps.h).
int RunObjectProgram(TRtObject& program);

// RunObjectProgram all from the byte code, without decoded forms: the
// reference that the decoded runs must match. A program that a call statement
// runs from inside it runs as RunProgram runs it.
int RunObjectProgramFromByteCode(TRtObject& program);

// The program runner: runs an object's byte code statement by statement.
//
// A program's state lives in its object: program counter, resume flag (the
// run continues at the saved counter), wait state (bit 0 waits for the
// wake-up time, 2 for a job's result) and wake-up time. The scheduler queues
// programs, resumes yielded ones (resume flag, wait state 0) and wakes waiting
// ones once their wake-up time has come; every run happens on the execution
// thread, one program at a time, with that object as CurrentProgram.
#pragma once

struct TRtObject;

// Results of statements and of a run: 1 go on, -1 yield (continue in a later
// cycle), -2 the program ended; 0 and every other value at or below 0 end the
// run. Statement-specific codes below.
namespace RunResult {
inline constexpr int GoOn = 1;
inline constexpr int Stop = 0;
inline constexpr int Yield = -1;
inline constexpr int Ended = -2;
inline constexpr int NoStatement = -97; // a byte that is no statement
inline constexpr int NoCode = -98;      // the object has no byte code
inline constexpr int NoProgram = -99;   // no current program
inline constexpr int ValueNoOperand = -101; // value statement: no 01 after B0
inline constexpr int ValueBad = -102;       // value statement: bad variable, operation or value
inline constexpr int WaitNoDuration = -9021;
inline constexpr int TimeTableNoObject = -9037;
inline constexpr int StartFailed = -9101; // no such object, or the execution queue is full
inline constexpr int CallFailed = -9102;  // no such object, or it is already on the call chain
} // namespace RunResult

// Runs CurrentProgram from its saved program counter when its resume flag is
// set (clearing it), else from the start, until the end byte, the end of the
// code, or a statement result of 0 or below. Returns the last result.
int RunProgram();

// Runs the object's program as CurrentProgram and clears CurrentProgram
// afterwards: the engine step that runs the start and end programs and the
// scheduler's run list (EngineSteps.h).
int RunObjectProgram(TRtObject& program);

// The results of statements and of a program's run.
#pragma once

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

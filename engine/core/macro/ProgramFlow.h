// Transfers of control shared by the jump, IF and end statements.
#pragma once

#include <cstdint>

struct TRtObject;
struct TCodeView;
class TValueLockHold;

// Ends the program: program counter 0, resume flag cleared. Returns -2.
int EndProgram(TRtObject& program);

// Moves the program counter to target. A target outside the code ends the
// program with the log line of a bad program pointer (-2). A target below
// yieldBelow yields (-1) with the resume flag set, so every loop costs one
// engine cycle; any other target goes on (1).
int TransferTo(TRtObject& program, std::int64_t target, std::int64_t yieldBelow);

// TransferTo on a view: the counter moves in the view; a target outside the
// code releases the hold and goes through TransferTo.
int TransferAt(TCodeView& code, TValueLockHold& lock, std::int64_t target, std::int64_t yieldBelow);

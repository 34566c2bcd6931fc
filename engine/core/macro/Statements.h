// The statements of the byte code. Each runs at the program counter of
// CurrentProgram and returns a result of RunResult (ProgramRunner.h).
#pragma once

#include <cstdint>

struct TRtObject;
struct TCodeView;
class TValueLockHold;

// B0 01 08 <variable> <operation> [value]: sets a variable.
int ExecValueStatement();
// ExecValueStatement on the runner's view, under its hold on ValueLock.
int ExecValueStatementAt(TCodeView& code, TValueLockHold& lock);
// B1 <code> ...: flow (jumps, call, start, end, IF, wait), time table, state
// file; the further codes go to ExecFurtherControlStatement.
int ExecControlStatement();
// ExecControlStatement on the runner's view, under its hold on ValueLock.
int ExecControlStatementAt(TCodeView& code, TValueLockHold& lock);
// B9 <kind> ( arguments ): hands a job to the job slots and waits for it.
int ExecJobStatement();

// The IF statement (control code 5), entered with the program counter on its
// code byte: 00, THEN and ELSE targets, condition tokens, E0.
int EvalCondition();
// EvalCondition on a view: the counter on the code byte.
int EvalConditionAt(TCodeView& code, TValueLockHold& lock);

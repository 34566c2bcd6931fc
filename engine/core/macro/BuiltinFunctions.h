// Built-in functions of the byte code: operands of kind 100 (group 1 time and
// date, group 6 text) and 105 (group 1 object, group 9 object state).
//
// The operand reader calls a dispatcher with the program counter on the
// function's code byte, after the kind and group bytes. The dispatcher reads
// the code and its arguments with the readers of ByteCodeReader.h and
// Expressions.h and returns the result in the wanted type (None: the
// function's own type). A result without a type means "no value": the operand
// read fails.
#pragma once

#include "engine/core/RtValue.h"

TRtValue EvalTimeFunction(TRtValueType wanted);
TRtValue EvalStringFunction(TRtValueType wanted);
TRtValue EvalObjectFunction(TRtValueType wanted);
TRtValue EvalObjectStateFunction(TRtValueType wanted);

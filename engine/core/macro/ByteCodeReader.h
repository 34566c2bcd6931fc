// Readers of the running program's byte code below the statement level.
//
// Every reader works on CurrentProgram: it reads at its program counter and
// advances it. Reads never go past the code: a byte at or beyond the end reads
// as the end byte (255), a 4-byte integer cut by the end reads as 0 and leaves
// the counter at the end. Without a current program the readers give their
// empty results.
#pragma once

#include <cstdint>

#include "engine/core/RtValue.h"

struct TRtObject;
struct TRtVariable;

// Number of code bytes the readers may use: the code length, but never more
// than the bytes the program holds.
int ProgramCodeLength(const TRtObject& program);

// The byte at the program counter plus offset; 255 at or past the end, before
// the start, or without a current program.
std::uint8_t PeekCode(int offset = 0);
// Advances the program counter by n bytes, stopping at the end of the code.
void StepCode(int n = 1);
// True while the program counter lies inside the code.
bool CodeLeft();

// Steps over one '(' or ')' at the program counter, if there is one.
void SkipParen();
// Advances to the next ')' (or the end of the code) and past it.
void SkipToCloseParen();
// Reads a little-endian signed 4-byte integer.
std::int32_t ReadCodeInt32();

// Steps over the current byte; 8 and an index give that index, anything else
// gives -1 with the counter left on that byte.
int ReadVarRef();
// Steps over the current byte, an optional '(' and one more byte; then 8 and
// an index, or 16 (-1); then an optional ')'.
int ReadVarIndexRef();
// After an optional '(': 4 and an object index give that object's value
// variable; otherwise one byte is stepped over and 8 with an index gives that
// variable, 16 none. Then an optional ')'. Indices outside their table give
// none.
TRtVariable* ReadValueRef();

// Steps over the kind byte and reads a 1-byte (kind 1) or 4-byte constant as
// the wanted type (None: rvInt). rvDate counts the number as days.
TRtValue ReadConstant(std::uint8_t kind, TRtValueType wanted);

// Steps over the operand token and reads one operand: a constant, a variable
// (source set to it) or a built-in function call. ok is false exactly when the
// result has no type.
TRtValue ReadOperandEx(TRtValueType wanted, bool& ok, TRtVariable*& source);
TRtValue ReadOperand(TRtValueType wanted, bool& ok);

// Calls the built-in function of the operand kind (100 or 105) at the
// program counter: steps over the kind and group bytes and dispatches by the
// group (100: 1 time, 6 text; 105: 1 object, 9 object state). Other groups
// and nesting deeper than 32 calls give no value. objectAsBool asks the object
// functions (105, group 1) for rvBool whatever was wanted.
TRtValue CallBuiltinFunction(std::uint8_t kind, TRtValueType wanted, bool objectAsBool);

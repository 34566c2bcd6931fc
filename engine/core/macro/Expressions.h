// Numeric and text expressions of the byte code, and object references in texts.
//
// A numeric expression is 1E, items, 1F: operands (01 ...), + - * / %,
// parentheses and the function letters 'C' to 'N' before a '('. Precedence is
// the usual one; evaluation keeps a stack of 16 levels (an expression starts
// at level 1, so 14 nested parentheses fit). A text expression is
// 1E 01 operand { 2B 01 operand } 1F.
#pragma once

#include <string>

#include "engine/core/RtValue.h"

// Longest text a text expression builds; longer results are cut.
inline constexpr std::size_t kMaxTextExpression = 32785;

// Evaluates the expression, operand or function-letter expression at the
// program counter as the wanted type (None: the type of its first operand).
// ok is true when the expression ended at its closing 1F (or, for a bare
// operand, when the operand had a value). Refused code (nesting deeper than
// the stack, a ')' with nothing open) gives no value and ok false.
//
// Faults are mended, not trapped: division or modulo by zero, and any other
// multiplicative step without a finite result, leave the term 0; a
// mathematical function without a finite result gives 0; results too large
// for an integer type are clamped.
TRtValue EvalExpression(TRtValueType wanted, bool& ok);

// Steps over the current byte, then joins operands separated by '+' into one
// text until 1F (stepped over), the end byte, a statement byte or the end of
// the code. closed, when given, tells whether it ended at 1F.
std::string EvalTextConcat(bool* closed = nullptr);

// Replaces each "%<NAME>" in a text value by the value text of the object of
// that name (upper-cased), or removes it when no such object exists. The
// expansion ends at the first "%<" without a '>' more than two characters
// after it, and after a bounded number of replacements.
void ExpandObjectRefs(TRtValue& value);

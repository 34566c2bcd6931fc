// Conversions between the value types and their text forms.
//
// Text forms: rvBool "WAHR"/"FALSCH", rvListItem the item's name, rvInt "%i",
// rvDouble fixed decimals, rvTime hh:mm:ss, rvDate dd.mm.yyyy, rvDateTime
// dd.mm.yyyy hh:mm:ss. Numbers are read with '.' or ',' as separator.
#pragma once

#include <atomic>
#include <string_view>

#include "engine/core/Records.h"

// Doubles read as text through GetVarValueAs use '.' when set, else ','.
// Set by the engine command "SETZEDT".
extern std::atomic<bool> UseDecimalPoint;

// A copy of the variable's value; a text value keeps its text. With fill set,
// every other type gets its text form as well: list items their name (the
// number when listMode is 2 or the item has no name), doubles the owner's OF=
// decimals (2 without an owner) with '.'.
TRtValue ValueToText(const TRtVariable& var, std::uint8_t listMode, bool fill);

// The variable's value read as the wanted type (None: its own type). Reading
// a text as a list item that has no entry gives an rvText value with the text.
TRtValue GetVarValueAs(const TRtVariable& var, TRtValueType wanted);

// Converts the value in place to the target type. False when a text does not
// convert (to rvListItem: no item of that name or no variable; to rvInt or
// rvDouble: no number) or a list item has no name; the value then takes the
// target type and keeps its text. On success a text source's text is dropped.
bool ConvertValue(TRtValueType target, TRtValue& value, const TRtVariable* var);

// Sets the payload (or text) from a text by the value's current type: rvBool
// true only for "WAHR", rvListItem and rvInt a strict number (else 0), rvDouble
// CStrToDouble, rvTime "h:m:s", rvDate "d.m.yyyy", rvDateTime with separator detection.
void SetValueFromText(TRtValue& value, std::string_view text);

// Field n of a text of several values joined by '%' as an integer; a field of
// more than 7 characters or one that is no number gives 0.
int JoinedValueIntField(std::string_view text, int n);

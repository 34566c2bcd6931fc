// List values: item names and numbers, item counts and the scaling between
// list positions and device levels.
//
// A list variable takes its items from a list text: the owner object's TI=
// text for an object's value variable, else the attribute text of its @TYPES
// entry (YI=). Entries end with ';': "<n>Z:<name>;" names item n (from 1),
// "<n>V:B<seconds>;" gives its run time. The item count is the owner's MA= for
// a value variable, else the number after "MAX=" in the @TYPES text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Records.h"

// The variable's list text; nothing when it has none.
std::optional<std::string_view> VarListText(const TRtVariable* var);

// The 0-based item whose entry carries the name (exact, then upper-cased with
// the umlaut mapping). When nothing matches, a value variable takes a name
// that is a decimal number as that item number. Type None when the variable has
// no list text, the name is empty or nothing matches.
TRtValue ListItemIndex(std::string_view name, const TRtVariable* var);

// Name of the 0-based item n; nothing when n is negative, the variable has no
// list text or the list has no entry for the item.
std::optional<std::string> ListItemName(int n, const TRtVariable* var);

// Highest item number (count - 1); 0 when no count is known.
int ListMaxIndex(const TRtVariable* var);

// Level 1.0 is item 0, level 0.0 the last item; the result lies in the list.
int LevelToListIndex(double level, const TRtVariable* var);
// The inverse; 1.0 for the only item of a one-item list, 0.0 without a count.
double ListIndexToLevel(int index, const TRtVariable* var);

// Run time in seconds of an object's list item from its TI= entry "<k>V:B<n>;":
// item 1 when first is set, else the object's current item. 0
// when the entry or its ';' is missing.
int ListItemRunTime(bool first, const TRtObject* object);

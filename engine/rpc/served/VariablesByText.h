#pragma once
// Setting variables from a text of ';'-separated fields name=value.

#include <string_view>

// Handles the fields in order: 1 when every field was handled; -k when the
// variable of field k was not found (earlier fields stay applied, later ones
// are not handled). A quoted value ('"' or '\' first; the first and last
// characters are dropped) or a value for a variable that is no list is set as
// a text; an empty one queues the owner's program instead when the variable
// is an object's value. An unquoted list value is an item number, or "*s",
// which marks a blind object for a stop. Takes EngineLock (shared) itself.
int setVariablesByText(std::string_view text);

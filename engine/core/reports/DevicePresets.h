// Start values that device records give their companion variables while the
// engine file loads (enable switches on, counter bases at zero).
#pragma once

#include "engine/core/RtValue.h"

// Writes value into VarTable entry varIndex as a silent write (no change
// propagation), converted to the variable's type. False for an index outside
// VarTable or an empty slot.
bool PresetVarValue(int varIndex, const TRtValue& value);

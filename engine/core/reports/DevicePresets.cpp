/*
 * Lets loading code preset a variable by its table index, leaving alone any index without a
 * variable.
 */
#include "engine/core/reports/DevicePresets.h"

#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"

bool PresetVarValue(int varIndex, const TRtValue& value) {
    TRtVariable* var = VariableAt(varIndex);
    if (!var) return false;
    SetVarValue(var, value, ChangeSource::Silent, 0, 0);
    return true;
}

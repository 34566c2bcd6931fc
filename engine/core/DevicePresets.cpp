#include "engine/core/DevicePresets.h"

#include "engine/core/Tables.h"
#include "engine/core/ValueConvert.h"

// Stand-in for the value setter's silent write until the setter is linked in.
bool PresetVarValue(int varIndex, const TRtValue& value) {
    TRtVariable* var = VariableAt(varIndex);
    if (!var) return false;
    TRtValue converted = value;
    ConvertValue(var->Value.Type, converted, var);
    var->Value = std::move(converted);
    return true;
}

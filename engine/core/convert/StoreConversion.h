// The setter's conversion of an incoming value to a variable's type and its
// comparison with the present value.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Records.h"

struct TStoreResult {
    TRtValue Value;       // the new value in the variable's type
    bool Changed = false; // it differs from the present value
};

// Converts value to var's type by the setter's rules. A source type of None
// reads the payload as the variable's own type; a source type that has no
// row for the variable's type keeps the present value.
TStoreResult ConvertForStore(const TRtVariable& var, const TRtValue& value);

// Truncation toward zero, saturated at the int32 range; NaN gives 0.
inline std::int32_t TruncToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

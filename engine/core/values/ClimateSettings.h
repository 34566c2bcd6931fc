// The climate settings of the loaded project (CCMAXT=, CCMINT=, CCMANTD=,
// HEATPR=) as the climate control and the input side read them.
#pragma once

#include "engine/core/EngineConfig.h"

// HEATPR= pair 1 to 7 (low, high); any other index gives (0.0, 0.0).
THeatProfile ClimateProfile(int index);
// CCMINT=: the cooler stays off at or below it while a manual set point holds.
inline double ClimateMinCoolTemp() {
    return CcMinT;
}
// CCMAXT=: upper limit of reported set points; 0.0 or less = no limit.
inline double ClimateMaxSetPoint() {
    return CcMaxT;
}
// CCMANTD=: seconds a manual set point at the device holds.
inline int ClimateManualHoldSeconds() {
    return CcManTd;
}

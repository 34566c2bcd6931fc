/*
 * Looks up HeatProfiles by a number counted from 1.
 */
#include "engine/core/values/ClimateSettings.h"

THeatProfile ClimateProfile(int index) {
    if (index < 1 || index > static_cast<int>(HeatProfiles.size())) return {};
    return HeatProfiles[static_cast<std::size_t>(index - 1)];
}

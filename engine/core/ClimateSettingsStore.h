// Stand-in store of the climate settings until the configuration reader
// provides them.
#pragma once

#include <array>

#include "engine/core/ClimateSettings.h"

struct TClimateSettingsStore {
    std::array<THysteresis, 7> Profiles{};
    double MinCoolTemp = 0.0;
    double MaxSetPoint = 0.0;
    int ManualHoldSeconds = 0;
};
extern TClimateSettingsStore ClimateSettingsStore;

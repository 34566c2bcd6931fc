/*
 * Answers the climate reads from one global store, so a change to the store shows at the next
 * call.
 */
#include "engine/core/ClimateSettings.h"

#include "engine/core/ClimateSettingsStore.h"

TClimateSettingsStore ClimateSettingsStore;

THysteresis ClimateProfile(int index) {
    if (index < 1 || index > 7) return {};
    // Index 1 reads the first pair, 7 the last.
    return ClimateSettingsStore.Profiles[static_cast<std::size_t>(index - 1)];
}
double ClimateMinCoolTemp() { return ClimateSettingsStore.MinCoolTemp; }
double ClimateMaxSetPoint() { return ClimateSettingsStore.MaxSetPoint; }
int ClimateManualHoldSeconds() { return ClimateSettingsStore.ManualHoldSeconds; }

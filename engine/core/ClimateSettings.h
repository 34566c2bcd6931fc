// The climate settings of the loaded project as the climate control and the
// input side read them.
#pragma once

struct THysteresis {
    double Low = 0.0;
    double High = 0.0;
};

// HEATPR= pair 1 to 7; any other index gives (0.0, 0.0).
THysteresis ClimateProfile(int index);
// CCMINT=: the cooler stays off at or below it while a manual set point holds.
double ClimateMinCoolTemp();
// CCMAXT=: upper limit of reported set points; 0.0 or less = no limit.
double ClimateMaxSetPoint();
// CCMANTD=: seconds a manual set point at the device holds.
int ClimateManualHoldSeconds();

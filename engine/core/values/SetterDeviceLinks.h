// What the value setter reads and writes in the device records of an object:
// the thermostat's last set point, the FHT's linked mode variable and the
// shutter run plan of a blind on an FHZ interface.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/Records.h"

// Thermostat classes 10010 to 10019: the record keeps the set point the
// object held before this write.
void RememberPreviousSetPoint(TRtObject& owner, double previous);

// DC= 10020: the variable is the one the FHT record sends as its mode.
bool IsFhtLinkedVariable(const TRtObject& owner, const TRtVariable& var);

// Run time in seconds of list item k (counted from 1): the number after
// "<k>V:B" up to the next ';' in the list text; 0 when missing.
int ShutterRunTime(std::string_view listText, int k);

// Fills the plan words w0..w5 for a blind moving from item oldItem to
// newItem of itemCount items: w0 counts the timed steps, w(k+1) is the
// "SHUTSTATE" command of step k and w(k+4) its run time in seconds. Words
// that the move does not use keep their content.
void FillShutterPlan(std::array<int, 6>& w, int oldItem, int newItem, int itemCount,
                     std::string_view listText);

// Plans the run in the blind device's record; false when it has none.
bool PlanShutterRun(TRtObject& owner, int oldItem, int newItem);

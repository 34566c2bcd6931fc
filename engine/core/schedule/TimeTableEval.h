// The time-table statement's work on one object.
#pragma once

struct TRtObject;

// Applies the object's latest time-table switch point of the last seven days:
// writes its value and, for an entry with a duration, arms the object's reset.
void EvalTimeTable(TRtObject& object);

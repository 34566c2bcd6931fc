// The switch objects that turn the system log and the history on and off.
#pragma once

#include "engine/core/Records.h"

// For a log-switch object (IN= bit 0): the history-level object sets
// HistoryLevel (0 and below close history.hst), the syslog object switches the
// system log on (above 0) or off (closing syslog.txt).
void ApplyLogSwitch(const TRtObject& object);

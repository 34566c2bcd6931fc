// The message windows' timers ticked by the tests, one tick at a time.
#pragma once

#include "config/editor/CancelF.h"
#include "config/editor/ShowMesF.h"

namespace quintor {

struct MessageTimersTestAccess {
    static void tick(TCancelF& window) { window.Timer1Timer(); }
    static void tick(TShowMesF& window) { window.Timer1Timer(); }
};

} // namespace quintor

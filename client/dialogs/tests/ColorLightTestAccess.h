// The colour dialog's report timer ticked by the tests, one tick at a time.
#pragma once

#include "client/dialogs/ColorLightF.h"

namespace lumara {

struct ColorLightTestAccess {
    static void tick(TfmColorLight& dialog) { dialog.Timer1Timer(); }
};

} // namespace lumara

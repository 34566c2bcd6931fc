// What the client's tests read of a view window's own state.
#pragma once

#include "client/LumaraShowF.h"

namespace lumara {

struct LumaraShowFTestAccess {
    static bool inputOK(const TLumaraShowF& w) { return w.InputOK; }
};

} // namespace lumara

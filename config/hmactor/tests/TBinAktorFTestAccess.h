// The actuator editor's status and picture panel as the tests see them.
#pragma once

#include "config/hmactor/BinAktorF.h"

namespace quintor {

struct TBinAktorFTestAccess {
    static QString statusText(const TBinAktorF& w) { return w.statusText(); }
    static TEActPanel* picturePanel(const TBinAktorF& w) { return w.picturePanel(); }
};

} // namespace quintor

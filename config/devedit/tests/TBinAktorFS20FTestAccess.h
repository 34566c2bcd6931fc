// The FS20 actuator editor's status and learning as the tests see them.
#pragma once

#include "config/devedit/BinAktorFS20F.h"

namespace quintor {

struct TBinAktorFS20FTestAccess {
    static QString statusText(const TBinAktorFS20F& w) { return w.statusText(); }
    static AddressLearning& learning(TBinAktorFS20F& w) { return w.learning(); }
};

} // namespace quintor

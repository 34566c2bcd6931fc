// A dimmer's report as the tests hand it to the handler its owner set.
#pragma once

#include "controls/DimmerPanel.h"

struct DimmerPanelTestAccess {
    static bool hasHandler(const DimmerPanel& d) { return static_cast<bool>(d.valChangedDimmer_); }
    static void report(DimmerPanel& d, const DimmerReport& r) { d.valChangedDimmer_(r); }
};

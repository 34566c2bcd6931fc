// The way into the HomeMatic actor editor for the module window (editor numbers
// 6001 to 6201) and for the composite editors (a channel range of a larger module).
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/hmactor/BinAktorF.h"

#include <memory>

namespace quintor {

bool IsHmActorEditor(int editPgm);

// The editor prepared for module: Init on the module, the range (-1 and -1: all
// channels), mode and its ModID. The caller shows it modally and frees it.
std::unique_ptr<TBinAktorF> CreateBinAktorF(DevEditServices& services, const PPSModul& module, QWidget* parent,
                                            int minChannel = -1, int maxChannel = -1, int mode = 0);

} // namespace quintor

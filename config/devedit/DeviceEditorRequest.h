// What a device editor is opened on, handed to its Init: the module, the range
// of its channels (DeviceList indexes; -1 and -1 the whole module), the mode
// (1: module and object names read-only) and the ModID that selects the
// module's own behaviour.
#pragma once

#include "config/model/ModelObjects.h"

#include <cstdint>

namespace quintor {

struct DeviceEditorRequest {
    PPSModul module;
    int minChannel = -1;
    int maxChannel = -1;
    std::uint8_t mode = 0;
    std::uint32_t modId = 0;
};

// The module and channel range an editor works on, as its request gave them;
// the device editors inherit it privately.
class EditedModule {
protected:
    // ModulP, MinChannel and MaxChannel from the request.
    void takeRequest(const DeviceEditorRequest& request);
    // The module's channel index (DeviceList); nullptr outside the list or without a module.
    TDevice* device(int index) const;

    PPSModul ModulP;
    int MinChannel = -1;
    int MaxChannel = -1;
};

} // namespace quintor

// What a device editor is opened on, handed to its Init: the module, the range
// of its channels (DeviceList indexes; -1 and -1 the whole module), the mode
// (1: module and object names read-only) and the ModID that selects the
// module's own behaviour.
#pragma once

#include "config/model/ModelObjects.h"

#include <cstdint>

struct DeviceEditorRequest {
    PPSModul module;
    int minChannel = -1;
    int maxChannel = -1;
    std::uint8_t mode = 0;
    std::uint32_t modId = 0;
};

// The module's channel index (DeviceList), or nullptr outside the list or without a module.
TDevice* ModuleDevice(const PPSModul& module, int index);

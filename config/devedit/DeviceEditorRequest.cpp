#include "config/devedit/DeviceEditorRequest.h"

TDevice* ModuleDevice(const PPSModul& module, int index) {
    if (!module || index < 0 || index >= module->DeviceList.size()) return nullptr;
    return module->DeviceList.at(index).get();
}

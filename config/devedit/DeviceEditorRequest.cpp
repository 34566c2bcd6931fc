/*
 * Copies the module and channel bounds out of a request and then looks devices up by index, which
 * device() checks against DeviceList itself and not against MinChannel or MaxChannel.
 */
#include "config/devedit/DeviceEditorRequest.h"

namespace quintor {

void EditedModule::takeRequest(const DeviceEditorRequest& request) {
    ModulP = request.module;
    MinChannel = request.minChannel;
    MaxChannel = request.maxChannel;
}

TDevice* EditedModule::device(int index) const {
    if (!ModulP || index < 0 || index >= ModulP->DeviceList.size()) return nullptr;
    return ModulP->DeviceList.at(index).get();
}

} // namespace quintor

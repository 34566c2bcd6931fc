// What the module window takes from the device-type files, the lamp import and the
// device data of a manual add. The module window holds one DeviceTypeServices;
// an unset entry is the least form noted beside it.
#pragma once

#include "config/model/ProjectModel.h"

#include <QObject>
#include <QString>

#include <functional>

namespace quintor {

struct DeviceTypeServices {
    // Reads the device-type file Devices/fileName of the program folder. mode 1:
    // manual add (the reader asks for the name); mode 2: import of a device with
    // address from the gateway of that index (-1 the central), names from nameList.
    // Unset: nothing is created.
    std::function<void(const QString& fileName, int mode, int gatewayIndex, const QString& address,
                       const QString& nameList)>
        readDeviceTypeFile;
    // Imports the lamps of a Hue (IType 500) or Lightify (600) gateway; done
    // follows when it has ended (not when context went first). Unset: nothing.
    std::function<void(int gatewayIndex, QObject* context, std::function<void()> done)> importLamps;
    // Creates the channels and objects of a module added by hand from the device
    // data of its system. Unset: ModuleChannelsFromDeviceData (one channel per
    // CntDev, named after the module, completed from DEV<SysID>.QVX).
    std::function<void(const PPSModul& module)> createModulDevices;
};

} // namespace quintor

// What the module window keeps between the calls of the device-type reader, the
// channel creation and the lamp import: the program folder, the last device-type
// file read, the central's name list and the energy-module answers.
#pragma once

#include <QString>

namespace quintor {

namespace devtypes {

struct DevTypeSession {
    QString programDir;         // holds Devices/ and DEV<SysID>.QVX
    QString LastDevTypeFile;    // full path of the cached description
    QString LastDevTypeText;    // its joined description; never empty while the path is set
    QString DeviceDataFromCent; // the central's name list ("@addr=name;&addr:ch=name;...")
    bool AutoCreateEMObjects = false;
    bool AutoCreateEMObjectsAsked = false;

    // An import run starts: the energy-module question may be asked again.
    void startImport() {
        AutoCreateEMObjects = false;
        AutoCreateEMObjectsAsked = false;
    }
};

} // namespace devtypes

} // namespace quintor

// Device-type files: a module and its channels described in JSON in the folder
// Devices/ of the program folder, plain or line-scrambled ("@QVX317 - " header),
// with "//" comment lines. The last description read is cached by its path.
#pragma once

#include "config/devtypes/DevTypeSession.h"
#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

namespace devtypes {

// programDir/Devices/fileName; empty when programDir or fileName is empty, or
// fileName holds '/', '\\' or NUL, or is "." or "..": no name reaches a file
// outside Devices/.
QString DeviceTypeFilePath(const QString& programDir, const QString& fileName);

// A file name made from a type text: every ' ' and '/' becomes '-'.
QString TypeFileName(const QString& prefix, const QString& type);

enum class DevTypeRead { Ok, Missing, Rejected };
// The joined description of a device-type file: lines trimmed and joined without
// separator, "//" lines left out; a scrambled file descrambled line by line. A
// read error shows "Fehler beim Lesen der Gerätetypdatei <path>! Import
// abgebrochen" and keeps the lines read before it. With scrambled false a header
// line is content (the lamp import reads its files plainly).
DevTypeRead ReadDeviceTypeText(ProjectModel& m, const QString& path, QString& text, bool scrambled = true);

// The module of a device-type file with its channels and objects. mode 1: manual
// add (the user names the module); mode 2: import (address and gateway given,
// names from the central's list). False when the file is missing or refused, the
// name prompt is cancelled or every numbered name is taken; true otherwise, also
// for an empty description (nothing made). A channel object that cannot be made
// ends the channels: the module keeps those made before, with CntDev their count.
bool ReadDeviceTypeFile(ProjectModel& m, DevTypeSession& s, int mode, const QString& fileName,
                        const QString& address, int gatewayIndex);

// The import's fallback for a device type the module lists do not know: the file
// "SHM-<type>.dev" in mode 2.
bool ReadImportedDeviceType(ProjectModel& m, DevTypeSession& s, const QString& type, const QString& address,
                            int gatewayIndex);

// A new device of channel object o in module modCell: its number and name from o,
// address, port, system and id from the module.
void SetDeviceFromModule(TDevice& d, const TPSObj& o, const PPSModul& modCell);

} // namespace devtypes

} // namespace quintor

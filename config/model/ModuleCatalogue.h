// The module and device catalogue files of the program folder: module lists
// (MOD*.QVX, scrambled), device lists (Devices/*.FIL, plain) naming device-type
// files (Devices/*, JSON, optionally scrambled), and device definition files
// (DEV<SysID>.QVX, scrambled). Failures are shown through the model's prompts;
// nothing is thrown. File names may use '\' or '/'.
#pragma once

#include "config/model/ProjectModel.h"

#include <QByteArray>
#include <QString>

namespace quintor {

// Appends the records of programDir/fileName to ModuleTable.
void ReadModuleList(ProjectModel& m, const QString& programDir, const QString& fileName);
// The records of a module list's bytes (header line first), appended to ModuleTable.
void ReadModuleListData(ProjectModel& m, const QByteArray& bytes);
// The same for a list that need not be installed: an absent file is no error.
void ReadOptionalModuleList(ProjectModel& m, const QString& programDir, const QString& fileName);

// Reads a device list (relative paths from programDir) and every device-type file
// it names.
void ReadDeviceFileList(ProjectModel& m, const QString& programDir, const QString& path);
// Reads programDir/Devices/fileName and adds its type to ModulTypeList; an empty
// modType or descr is taken from the file.
void ReadDeviceTypeHeader(ProjectModel& m, const QString& programDir, const QString& modType,
                          const QString& descr, const QString& fileName);

// The plain record of programDir/fileName whose first ';' field is key; empty when none.
QString FindDeviceRecord(ProjectModel& m, const QString& programDir, const QString& fileName,
                         const QString& key);
// Completes a device and its bound object from DEV<SysID>.QVX. Without a record
// for the device, a group for its detail letter or any detail field, both stay
// unchanged.
void ReadDevDefinition(ProjectModel& m, const QString& programDir, TDevice& device);

// Bytes first..last (0-based, inclusive) of buffer; empty when last < first.
QByteArray BufToStr(const QByteArray& buffer, int first, int last);
// 0-based index of the first c at or after start before the text's first zero
// byte (or its end); -1 when none.
int PosCharFrom(const QByteArray& text, char c, int start);

} // namespace quintor

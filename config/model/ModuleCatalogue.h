// The module and device catalogue files of the program folder: module lists
// (MOD*.QVX, scrambled), device lists (Devices/*.FIL, plain) naming device-type
// files (Devices/*, JSON, optionally scrambled), and device definition files
// (DEV<SysID>.QVX, scrambled). Failures are shown through the model's prompts;
// nothing is thrown. File names may use '\' or '/'.
//
// A module list's first line is the scramble header; lines beginning "//" are
// comments. Every other line is one type, appended to ModuleTable in file order
// (Idx1 its position), positional fields each ended by ';' (a field without its
// ';' is not read):
//   1 SysID       the system: 6000 HomeMatic, 2000 FHZ, 14000 EnOcean, 7000 wired extensions
//   2 ModID       the type's number, unique; the key of its DEV<SysID>.QVX line
//   3 ModulTyp    the type as the central names it (imports find the type by it)
//   4 CntDev      the number of channels
//   5 ModulName   the name a module of the type is given
//   6 ModulBez    the description in the type library ("Dummy": not listed)
//   7 SelGroup    the library group
//   8 EditPgm     the editor number (RegisterModuleEditor, modulelogic/EditorDispatch.h)
//   9 ResName     the module picture
//  10 "(n,s1,...)" SpezDevCnt n and the channel name suffixes (ExtDevInfo, ';'-separated)
// Fields 1, 2, 4 and 8 are numbers: one that does not parse is reported and kept
// at 0; a field 10 without its count drops the line ("Error in line"). Later
// fields are not read.
//
// A device definition line (DEV<SysID>.QVX) is "ModID;selector;sections": "ALL"
// takes the line from field 3 on for every channel, "<n>S" one section
// "[<i>,fields]" per channel i; the groups "{<letter>&fields}" hold the same per
// hardware-detail letter (ReadDevDefinition). The fields from 3 on: object kind,
// hardware type, decimals, "(min/max)" or state, hardware kind, device code,
// value code, data format, type code, value type, confirmation, bus port,
// picture key or "unit@type", flags (1: sabotage).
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

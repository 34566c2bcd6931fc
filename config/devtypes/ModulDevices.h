// Channels and objects of a module added by hand from the catalogue, completed
// from the device data of its system (DEV<SysID>.QVX in the program folder).
#pragma once

#include "config/devtypes/DevTypeSession.h"
#include "config/model/ProjectModel.h"

#include <QString>

namespace quintor {

namespace devtypes {

// The channel data of channel i (from 1) from a device data line: key + ";x;" +
// the values, so that they stand from field 3 on. The selector (field 2) picks the
// section: "ALL" the whole line, "V<c>" the section <c>, "Y" the section <i> split
// at '&' (with a detail letter), anything else the section <i> (module 6884 above
// channel 8: <4i-26>). Empty with error set when a marker is missing; detail and
// possible kinds go to hdwDetail and hdwPoss for "Y".
struct ChannelSection {
    QString data;
    QString error;
    QChar hdwDetail = u' ';
    QString hdwPoss;
    bool detailSet = false;
};
ChannelSection SelectChannelSection(const QString& line, int channel, std::uint32_t modId);

// Fields 3 to 16 of channel data (key;x;values) into the channel and its object.
// With ioKind (the kind switch of an input/output module) a sensor runs on event
// 5, a range always makes a "Zahl" object whose field 15 is only the value name,
// and only "PRESS" resets.
void ApplyChannelData(ProjectModel& m, const QString& data, TDevice& d, TPSObj& o, const TPSModul& mod,
                      bool ioKind = false);
// The input/output module's kind switch: the channel's device data again, its
// section "O" (actuator) or "I" (sensor). The error text, empty on success; the
// channel keeps its data on an error.
QString SwitchIOChannelKind(ProjectModel& m, const QString& programDir, TDevice& d, bool actuator);

// One channel and one object per channel of the module (CntDev), named after the
// module (with the type's ExtDevInfo suffixes or 001, 002 ...), completed from the
// device data and by device code. A failure is shown and ends the channels; the
// channels made before stay with the module.
void CreateModulDevices(ProjectModel& m, DevTypeSession& s, const PPSModul& module, const TModuleRec& type);

// Whether a manual add of a catalogue type of this ModID creates channels:
// 1000-1999, 2000-2999, 6000-6999, 14000-14999, 50100-50500.
bool ModIdGetsChannels(std::uint32_t modId);

} // namespace devtypes

} // namespace quintor

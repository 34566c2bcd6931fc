// Binding an object to a channel of one of the project's modules, and the
// channel settings the channel dialog edits (address, datapoint, kind, bus).
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

namespace DeviceBindingTexts {
QString changeWarning();
QString newBindingWarning();
} // namespace DeviceBindingTexts

// "Aktor", "Sensor", "Sensor + Aktor" (HdwTyp 1, 2, 3).
const QStringList& ChannelKinds();
// "BidCoS-RF", "Wired", "HmIP-RF", "IP" (BusTyp 2001, 2000, 2010, 1000).
const QStringList& ChannelBuses();

// A new channel of module bound to obj (named after it); bus type, device id,
// interface and port come from the module's last channel. None when object or
// module is missing or the object has a channel already.
PDevice BindObjectToModule(ProjectModel& m, const PPSObj& obj, const PPSModul& module);

// What the channel dialog shows of a channel.
struct ChannelSettings {
    QString moduleName;
    QString moduleAddress;
    QString channel;  // the part after the module's address
    QString valueKey; // datapoint
    int kindIndex = 2; // into ChannelKinds
    int busIndex = 3;  // into ChannelBuses
};
ChannelSettings ReadChannelSettings(const TPSModul& module, const TDevice& device);
// The dialog's OK: address := module address + ':' + the trimmed channel, the
// datapoint trimmed, kind into the channel and its object, the bus (a negative
// index keeps it).
void ApplyChannelSettings(const TPSModul& module, TDevice& device, const ChannelSettings& settings);

// The interfaces (the gateways and the FHZ entries) are one kind of thing to the
// modules: a module and its channels name theirs in HdwInterf, and the names are
// unique over both lists, in any letter case.

// The FHZ entry of that name (any letter case); none for a gateway or no name.
const THdwInterface* FindFhzInterface(const ProjectModel& m, const QString& name);
// Why name cannot be given to an interface (own: the entry being renamed, none
// for a new one): another gateway or FHZ entry has it. Empty when it can.
QString InterfaceNameTaken(const ProjectModel& m, const QString& name, const THdwInterface* own);

// An interface renamed from oldName to newName: every module and channel bound to
// oldName is bound to newName, and a bound module's or channel's address of the
// form "oldName:rest" becomes "newName:rest"; any other address (a device serial
// such as "ZXH0000001:1", an FHZ entry's serial or port) stays as it is.
void RenameInterfaceBindings(ProjectModel& m, const QString& oldName, const QString& newName);

} // namespace quintor

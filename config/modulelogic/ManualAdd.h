// Adding a module of the type library by hand (the module window asks the name).
#pragma once

#include "config/model/ProjectModel.h"
#include "config/modulelogic/DeviceTypeSeam.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace quintor {

// The proposed name: modulName, else modulName1 ... modulName999 while taken;
// empty when all are taken.
QString DefaultModuleName(const QString& modulName, const std::function<bool(const QString&)>& taken);
// ModIDs whose modules get channels when added by hand: 1000-1999, 2000-2999,
// 6000-6999, 14000-14999, 50100-50500.
bool ManualAddGetsChannels(std::uint32_t modId);
// Creates the module name of type modType (a catalogue type) on gateway, with its
// channels through services (or the least form). A module of the FHZ family is bound
// to the FHZ gateway as its editor binds it when the user picks it: module and
// channels by name, an actuator's channels also with the FHZ's address before their
// own; to nothing when gateway is empty or an FHZ without address. "Type not found:
// <type>" and a module with its name only when the catalogue lacks the type.
PPSModul AddCatalogueModule(ProjectModel& m, const QString& modType, const QString& name,
                            const QString& gateway, const DeviceTypeServices& services);
// The gateways a module of the family sysId can be bound to: the FHZ entries for
// FS20, FHT and HMS (2000), else the gateways of the same SysID (a central for
// HomeMatic, an EnOcean gateway for EnOcean, a bridge for its lamps).
QStringList GatewaysOfFamily(const ProjectModel& m, std::uint32_t sysId);
// The gateway a module of the family sysId added by hand is bound to: shown (the
// module window's choice) when it is of the family, else the family's only one,
// empty when the family has none; nothing when the family has several and shown is
// not one of them: the user chooses. The FHZ family's several give empty: the
// window offers no FHZ, the module's editor does.
std::optional<QString> GatewayForManualAdd(const ProjectModel& m, std::uint32_t sysId, const QString& shown);
// What the window says after adding a module of the family sysId bound to gateway
// (GatewayForManualAdd): for the FHZ family left unbound, why (no FHZ, several, the
// one has no address) and where the user binds it; else empty.
QString ManualAddNote(const ProjectModel& m, std::uint32_t sysId, const QString& gateway);
// The least form of the channels of a hand-added module: CntDev channels with an
// object each, named after the module and the channel number, without address.
void LeastModuleChannels(ProjectModel& m, const PPSModul& module);

} // namespace quintor

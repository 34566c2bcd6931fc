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
// channels through services (or the least form); a module of the FHZ family is bound
// to nothing (its editor binds its channels to an FHZ with their addresses). "Type not found: <type>" and a
// module with its name only when the catalogue lacks the type.
PPSModul AddCatalogueModule(ProjectModel& m, const QString& modType, const QString& name,
                            const QString& gateway, const DeviceTypeServices& services);
// The gateways a module of the family sysId can be bound to: the FHZ entries for
// FS20, FHT and HMS (2000), else the gateways of the same SysID (a central for
// HomeMatic, an EnOcean gateway for EnOcean, a bridge for its lamps).
QStringList GatewaysOfFamily(const ProjectModel& m, std::uint32_t sysId);
// The gateway a module of the family sysId added by hand is bound to: shown (the
// module window's choice) when it is of the family, else the family's only one
// (the first FHZ entry for FS20, which AddCatalogueModule leaves to the editor), empty
// when the family has none; nothing when the family has several and shown is not
// one of them: the user chooses.
std::optional<QString> GatewayForManualAdd(const ProjectModel& m, std::uint32_t sysId, const QString& shown);
// The least form of the channels of a hand-added module: CntDev channels with an
// object each, named after the module and the channel number, without address.
void LeastModuleChannels(ProjectModel& m, const PPSModul& module);

} // namespace quintor

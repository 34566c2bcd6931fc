// Modules of the catalogue the program ships (built into the program folder) for
// the editor tests: the module lists read as the module window reads them, and a
// module added by hand as the module window adds it, its channels and objects from
// the shipped device data.
#pragma once

#include "config/devtypes/DevTypeSession.h"
#include "config/devtypes/ModulDevices.h"
#include "config/model/ModuleCatalogue.h"
#include "config/modulelogic/ManualAdd.h"

namespace quintor {

// The shipped module lists (HomeMatic, FHZ and EnOcean, the wired extensions).
inline void ReadShippedCatalogue(ProjectModel& m) {
    for (const char* list : {"MOD6000.QVX", "MOD2000.QVX", "MODEXT.QVX"})
        ReadModuleList(m, QStringLiteral(HA_BIN_DIR), QLatin1String(list));
}

// A module of a shipped type under name (on gateway), as the manual add makes it.
inline PPSModul AddShippedModule(ProjectModel& m, const QString& type, const QString& name,
                                 const QString& gateway = QString()) {
    if (m.ModuleTable.empty()) ReadShippedCatalogue(m);
    devtypes::DevTypeSession session;
    session.programDir = QStringLiteral(HA_BIN_DIR);
    DeviceTypeServices services;
    services.createModulDevices = [&m, &session](const PPSModul& module) {
        if (!module || !devtypes::ModIdGetsChannels(module->ModID)) return;
        for (const TModuleRec& rec : m.ModuleTable)
            if (rec.ModID == module->ModID) {
                devtypes::CreateModulDevices(m, session, module, rec);
                return;
            }
    };
    return AddCatalogueModule(m, type, name, gateway, services);
}

} // namespace quintor

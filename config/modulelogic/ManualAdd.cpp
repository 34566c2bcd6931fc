#include "config/modulelogic/ManualAdd.h"

#include "config/model/ObjectOperations.h"
#include "config/modulelogic/ModuleChannels.h"
#include "config/modulelogic/ModuleNaming.h"

namespace quintor {

QString DefaultModuleName(const QString& modulName, const std::function<bool(const QString&)>& taken) {
    if (!taken(modulName)) return modulName;
    for (int n = 1; n <= 999; ++n)
        if (const QString name = modulName + QString::number(n); !taken(name)) return name;
    return {};
}

bool ManualAddGetsChannels(std::uint32_t id) {
    return (id >= 1000 && id <= 2999) || (id >= 6000 && id <= 6999) || (id >= 14000 && id <= 14999) ||
           (id >= 50100 && id <= 50500);
}

PPSModul AddCatalogueModule(ProjectModel& m, const QString& modType, const QString& name,
                            const QString& gateway, const DeviceTypeServices& services) {
    const PPSModul module = CreateModule(m, name);
    m.ProjectChanged = true;
    const std::optional<TModuleRec> rec = FindModuleType(m, modType);
    if (!rec) {
        m.prompts().showMessage(MessageKind::Error, QStringLiteral("Type not found: ") + modType);
        return module;
    }
    SetModuleFromRecord(*module, *rec, rec->ModulTyp, gateway);
    module->AdrS = NewCBSAddress(m, rec->ModID);
    if (ManualAddGetsChannels(rec->ModID)) {
        if (services.createModulDevices)
            services.createModulDevices(module);
        else
            LeastModuleChannels(m, module);
    }
    return module;
}

void LeastModuleChannels(ProjectModel& m, const PPSModul& module) {
    for (int k = 1; k <= module->CntDev; ++k) {
        QString name = module->Name + u'_' + QString::number(k);
        UniqueObjName(m, name);
        if (!CreateChannelWithObject(m, module, name, QString())) return;
    }
}

} // namespace quintor

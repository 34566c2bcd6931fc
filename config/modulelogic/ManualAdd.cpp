#include "config/modulelogic/ManualAdd.h"

#include "config/model/ObjectOperations.h"
#include "config/modulelogic/ModuleChannels.h"
#include "config/modulelogic/ModuleNaming.h"

namespace quintor {

namespace {
constexpr std::uint32_t kFhzFamily = 2000; // FS20, FHT and HMS, reached through an FHZ
} // namespace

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

QStringList GatewaysOfFamily(const ProjectModel& m, std::uint32_t sysId) {
    if (sysId == kFhzFamily) return m.FHZInterfList.texts();
    QStringList names;
    for (int i = 0; i < m.HdwInterfList.count(); ++i)
        if (const THdwInterface* gateway = m.HdwInterfList.object(i);
            gateway && gateway->SysID == static_cast<int>(sysId))
            names << m.HdwInterfList.text(i);
    return names;
}

std::optional<QString> GatewayForManualAdd(const ProjectModel& m, std::uint32_t sysId, const QString& shown) {
    const QStringList names = GatewaysOfFamily(m, sysId);
    if (!shown.isEmpty() && names.contains(shown)) return shown;
    if (names.isEmpty()) return QString();
    if (names.size() == 1 || sysId == kFhzFamily) return names.first();
    return std::nullopt;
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
    // An FHZ is no gateway of the module: its editor binds the channels to one with
    // their addresses, and the hardware window re-binds them to an existing one.
    if (rec->SysID == kFhzFamily) {
        for (const PDevice& cell : module->DeviceList)
            if (cell) cell->HdwInterf.clear();
        module->HdwInterf.clear();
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

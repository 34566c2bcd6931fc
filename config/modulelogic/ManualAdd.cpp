/*
 * Adds a module of a catalogue type to the project by hand and decides which gateway it hangs on.
 * The gateways of the type's family are collected first, and the result is one of them, none, or
 * the need to ask the user. The module is then created, filled from its catalogue record, given an
 * address and, for some ranges of ModID, channels. Binding to an FHZ comes last because it
 * rewrites those channels. The note for the user repeats the binding's test for an address, so the
 * two must change together.
 */
#include "config/modulelogic/ManualAdd.h"

#include "common/DeviceCodes.h"
#include "config/model/ObjectOperations.h"
#include "config/modulelogic/EditorDispatch.h"
#include "config/modulelogic/ModuleChannels.h"
#include "config/modulelogic/ModuleNaming.h"

namespace quintor {

namespace {
constexpr std::uint32_t kFhzFamily = IfKind::Fhz; // FS20, FHT and HMS, reached through an FHZ
} // namespace

// With Lamp and Lamp1 taken the result is Lamp2.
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
    // FHZ entries have a list of their own; the other families share HdwInterfList and are told
    // apart by SysID.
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
    // A shown name of another family is not an error: it falls through to the choice by count
    // below.
    if (!shown.isEmpty() && names.contains(shown)) return shown;
    if (names.isEmpty()) return QString();
    if (names.size() == 1) return names.first();
    // Several FHZ: the window's "Gateway" offers none of them, the module's editor does.
    if (sysId == kFhzFamily) return QString();
    return std::nullopt;
}

QString ManualAddNote(const ProjectModel& m, std::uint32_t sysId, const QString& gateway) {
    if (sysId != kFhzFamily) return {};
    const QStringList names = GatewaysOfFamily(m, sysId);
    if (names.isEmpty())
        return QStringLiteral("Es ist kein FHZ-Interface angelegt: das Modul ist keinem Interface zugeordnet. "
                              "Legen Sie unter \"Hardware\" ein FHZ-Interface an und wählen Sie es im Editor "
                              "des Moduls aus.");
    if (gateway.isEmpty())
        return QStringLiteral("Das Modul ist keinem FHZ-Interface zugeordnet, es kommen mehrere in Frage (%1). "
                              "Bitte wählen Sie das Interface im Editor des Moduls aus.")
            .arg(names.join(QStringLiteral(", ")));
    // Blanks count as no address, as in BindToFhz, which then leaves the module unbound.
    if (const THdwInterface* fhz = m.FHZInterfList.find(gateway); fhz && fhz->HdwAddr.trimmed().isEmpty())
        return QStringLiteral("Das FHZ-Interface %1 hat keine Adresse: das Modul ist keinem Interface "
                              "zugeordnet. Bitte tragen Sie die Adresse unter \"Hardware\" ein und wählen Sie "
                              "das Interface im Editor des Moduls aus.")
            .arg(gateway);
    return {};
}

namespace {

// Binds a module of the FHZ family to the FHZ as its editor does when the user picks
// it: module and channels by name, and an actuator's channels with the FHZ's address
// before their own ("address:code"), the form the engine sends to the interface
// program; an empty address reaches nothing. No FHZ of that name, or one without
// address: bound to nothing.
void BindToFhz(const ProjectModel& m, TPSModul& module, const QString& gateway, bool actor) {
    const THdwInterface* fhz = gateway.isEmpty() ? nullptr : m.FHZInterfList.find(gateway);
    const bool usable = fhz && !fhz->HdwAddr.trimmed().isEmpty();
    module.HdwInterf = usable ? gateway : QString();
    for (const PDevice& cell : module.DeviceList) {
        if (!cell) continue;
        cell->HdwInterf = module.HdwInterf;
        // Must run once per channel: the FHZ address 1234 turns 5678 into 1234:5678, and a second
        // run would give 1234:1234:5678.
        if (usable && actor) cell->AdrS = fhz->HdwAddr + u':' + cell->AdrS;
    }
}

} // namespace

PPSModul AddCatalogueModule(ProjectModel& m, const QString& modType, const QString& name,
                            const QString& gateway, const DeviceTypeServices& services) {
    const PPSModul module = CreateModule(m, name);
    // Set before the type is looked up, since the module stays in the project even when the type
    // is not found.
    m.ProjectChanged = true;
    const std::optional<TModuleRec> rec = FindModuleType(m, modType);
    if (!rec) {
        m.prompts().showMessage(MessageKind::Error, QStringLiteral("Type not found: ") + modType);
        return module;
    }
    // The record has to be applied before the channels are made, because LeastModuleChannels takes
    // their number from the module's CntDev.
    SetModuleFromRecord(*module, *rec, rec->ModulTyp, gateway);
    module->AdrS = NewCBSAddress(m, rec->ModID);
    if (ManualAddGetsChannels(rec->ModID)) {
        if (services.createModulDevices)
            services.createModulDevices(module);
        else
            LeastModuleChannels(m, module);
    }
    if (rec->SysID == kFhzFamily) BindToFhz(m, *module, gateway, IsFhzActorEditor(rec->EditPgm));
    return module;
}

void LeastModuleChannels(ProjectModel& m, const PPSModul& module) {
    // A module Lamp with CntDev 2 gets Lamp_1 and Lamp_2 where these names are free. A refused
    // object ends the loop, and the channels made before it stay.
    for (int k = 1; k <= module->CntDev; ++k) {
        QString name = module->Name + u'_' + QString::number(k);
        UniqueObjName(m, name);
        if (!CreateChannelWithObject(m, module, name, QString())) return;
    }
}

} // namespace quintor

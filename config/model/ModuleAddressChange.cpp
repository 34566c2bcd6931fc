/*
 * Asks for confirmation and then for the address, and writes to the module only when both were
 * answered.
 */
#include "config/model/ModuleAddressChange.h"

#include "config/model/ProjectModel.h"

namespace quintor {

using namespace Qt::StringLiterals;

bool AskNewModuleAddress(ProjectModel& m, TPSModul& module) {
    if (m.prompts().showMessage(
            MessageKind::Warning,
            u"Die Funktion zur Adressänderung sollte nur benutzt werden, wenn ein Modul ausgetauscht wurde. Eine "
            u"fehlerhafte Adressänderung führt dazu, dass das Modul nicht mehr funktioniert. Soll die Adresse jetzt "
            u"geändert werden?"_s,
            MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    // The dialog edits a copy, so stopping there leaves the module unchanged.
    QString address = module.AdrS;
    if (!m.prompts().inputText(u"Neue Adresse"_s, u"Adresse"_s, address, 88, 32)) return false;
    module.AdrS = address;
    // Both fields get the same text; setting only AdrS would leave the replaced device's serial
    // number.
    module.SerNo = address;
    return true;
}

} // namespace quintor

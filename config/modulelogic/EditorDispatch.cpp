/*
 * Maps a module to the function that opens its editor. Registrations fill one shared map by
 * number; a lookup turns the module's type, or failing that its own text, into a number and then
 * into an entry.
 */
#include "config/modulelogic/EditorDispatch.h"

#include "config/modulelogic/ModuleNaming.h"

namespace quintor {

void ModuleEditorRegistry::add(int first, int last, const QString& caption, ModuleEditorFactory open) {
    for (int n = first; n <= last; ++n)
        byNumber_[n] = ModuleEditorEntry{caption, open};
}

std::optional<ModuleEditorEntry> ModuleEditorRegistry::forNumber(int editPgm) const {
    const auto it = byNumber_.find(editPgm);
    // An entry registered with an unset function counts as missing, so a returned entry can be
    // called.
    if (it == byNumber_.end() || !it->second.open) return std::nullopt;
    return it->second;
}

std::optional<ModuleEditorEntry> ModuleEditorRegistry::forModule(const ProjectModel& m,
                                                                 const TPSModul& module, int* editPgm) const {
    const std::optional<TModuleRec> rec = FindModuleType(m, module.ModTyp);
    // A catalogue entry decides even when its number is 0; the module's own text is then not
    // tried.
    const int number = rec ? rec->EditPgm : OwnEditPgmNumber(module.EditPgm);
    if (editPgm) *editPgm = number;
    return number ? forNumber(number) : std::nullopt;
}

QString NoEditorText(const TPSModul& module) {
    const QString type = module.ModTyp.isEmpty() ? module.Name : module.ModTyp;
    return QStringLiteral("Kein Editor für \"%1\" vorhanden").arg(type);
}

ModuleEditorRegistry& moduleEditors() {
    // Built on the first call, so registrations during static initialisation find it ready.
    static ModuleEditorRegistry registry;
    return registry;
}

void RegisterModuleEditor(int first, int last, const QString& caption, ModuleEditorFactory open) {
    moduleEditors().add(first, last, caption, std::move(open));
}

int OwnEditPgmNumber(const QString& text) {
    // Only exact matches count; "6652" leads to 6601, not to its own number.
    static const std::pair<const char*, int> table[] = {
        {"6001", 6001}, {"6301", 6301}, {"6401", 6401}, {"6651", 6651},
        {"6652", 6601}, {"6601", 6601}, {"6510", 6510}, {"6999", 6999},
    };
    for (const auto& [own, number] : table)
        if (text == QLatin1String(own)) return number;
    return 0;
}

} // namespace quintor

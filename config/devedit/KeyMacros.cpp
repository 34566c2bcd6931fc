/*
 * Replaces or clears the statement list of a key object after checking its present content. Both
 * functions return true only once the list has been changed, so a caller can refresh its display
 * on that result alone. A refusal or a cancelled choice leaves the list as it was.
 */
#include "config/devedit/KeyMacros.h"

#include "config/devedit/DevEditServices.h"
#include "config/model/ModelTexts.h"
#include "config/model/ProjectModel.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace keymacros {

bool ChooseMacro(DevEditServices& services, TPSObj& obj, QWidget* parent) {
    const int lines = obj.AnwList.count();
    // An empty list passes, as does a single call line; mid(2) skips the two leading characters,
    // "-" and QChar(28), which the line added below also carries.
    if (lines > 1 ||
        (lines == 1 && !QStringView(obj.AnwList.text(0)).mid(2).startsWith(ModelTexts::macroCall()))) {
        services.model.prompts().showMessage(
            MessageKind::Error,
            u"Es kann nur ein Makro ausgewählt werden, wenn keine Anweisungen vorhanden sind"_s);
        return false;
    }
    if (!services.chooseMacro) FillDefaultMacroHooks(services);
    const std::optional<QString> chosen = services.chooseMacro(obj.ObjNam, parent);
    // The list is cleared only after this test, so cancelling keeps the old call.
    if (!chosen || chosen->isEmpty()) return false;
    obj.AnwList.clear();
    obj.AnwList.add(u"-"_s + QChar(28) + ModelTexts::macroCall() + u' ' + *chosen);
    return true;
}

bool DeleteMacro(DevEditServices& services, TPSObj& obj) {
    UserPrompts& prompts = services.model.prompts();
    const int lines = obj.AnwList.count();
    if (lines == 0) {
        prompts.showMessage(MessageKind::Error, u"Kein Makro zur Auswahl vorhanden"_s);
        return false;
    }
    // A single line is deleted without a question; with several, anything but Yes keeps them.
    if (lines > 1 &&
        prompts.showMessage(MessageKind::Warning,
                            u"Das Makro hat %1 Anweisungen, soll es wirklich gelöscht werden?"_s.arg(lines),
                            MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
        return false;
    obj.AnwList.clear();
    return true;
}

} // namespace keymacros

} // namespace quintor

/*
 * Opens the object editor on the page asked for and supplies the standard macro dialogs for hooks
 * left empty. The page functions go through goToObj and report whether it was called, not what the
 * user did there. The standard hooks each build a dialog on the shared model for a single call.
 */
#include "config/devedit/DevEditServices.h"

#include "config/macro/MacroLines.h"
#include "config/macroedit/EditMakroF.h"
#include "config/macroedit/StatementDialogs.h"
#include "config/model/ProjectModel.h"
#include "controls/ModalRun.h"

namespace quintor {

bool DevEditServices::openMacroPage(TPSObj* obj, const std::function<void()>& beforeOpening) const {
    if (!obj || !goToObj) return false;
    // Runs only once the opening is certain, so a caller can store its fields here without doing
    // so for nothing.
    if (beforeOpening) beforeOpening();
    goToObj(*obj, 1, 1);
    return true;
}

bool DevEditServices::openVisuPage(TPSObj* obj) const {
    if (!obj || !goToObj) return false;
    goToObj(*obj, 0, 4);
    return true;
}

// Hooks already set are kept. The new ones hold a reference to the model, not to services, so the
// model must outlive them.
void FillDefaultMacroHooks(DevEditServices& services) {
    ProjectModel& model = services.model;
    if (!services.editRange)
        services.editRange = [&model](TPSObj& obj, QString& from, QString& to, QWidget* parent) {
            TEditMakroF editor(model, parent);
            editor.Init(obj, {macrolines::BlockMode::Range, {}, from.left(8), to.left(8)});
            const bool ok = ExecModal(editor) == QDialog::Accepted;
            // The bounds are written back on Cancel too; only the return value tells the caller
            // whether to use them.
            from = editor.blockKey().from;
            to = editor.blockKey().to;
            return ok;
        };
    if (!services.deleteRange)
        services.deleteRange = [&model](TPSObj& obj, const QString& from, const QString& to) {
            TEditMakroF editor(model);
            editor.Init(obj, {macrolines::BlockMode::Range, {}, from.left(8), to.left(8)});
            editor.DeleteOld();
        };
    if (!services.chooseMacro)
        services.chooseMacro = [&model](const QString& objName, QWidget* parent) -> std::optional<QString> {
            TSelectMakroF chooser(model, parent);
            chooser.Init(statements::MacroChoice::Choose, QString(), objName);
            if (ExecModal(chooser) != QDialog::Accepted) return std::nullopt;
            return chooser.statement();
        };
}

} // namespace quintor

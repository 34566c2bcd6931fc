// The main window's project commands: new, open, save, save as, quick save,
// import and the project password.
#include "config/editor/MainF.h"
#include "config/editor/parts/ProjectFiles.h"

#include "common/qt/Clock.h"
#include "config/editor/DialogService.h"
#include "config/model/AutoBackupOffer.h"
#include "config/model/ProjectMode.h"
#include "config/model/ObjectOperations.h"
#include "config/model/PasswordHash.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "config/modules/ModulAuswF.h"
#include "config/settings/EinstellF.h"
#include "controls/ModalRun.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quintor {

// Returns false when the save did not go through or was cancelled. savePrompt passes that on, so a
// command about to replace the project stops instead.
bool TMainF::saveProject() {
    // A project never saved, or one unloaded after a refused password, is saved
    // under a name the user chooses.
    if (model_.ProjectName != QLatin1String("NEU") && model_.ProjectName != QLatin1String("...") &&
        !model_.ProjectFileName.isEmpty())
        return projectFiles_.save();
    return saveProjectAs();
}

bool TMainF::saveProjectAs() {
    if (!SaveProjectAs(model_, settings_, dialogs_)) return false;
    projectFiles_.fileTaken();
    return true;
}

// True means the caller may discard the current project: nothing was changed, the save succeeded,
// or the user declined to save. Cancel and an unsuccessful save both give false, so each caller
// must return at once on false.
bool TMainF::savePrompt() {
    if (!model_.ProjectChanged) return true;
    switch (model_.prompts().showMessage(MessageKind::Warning, UnsavedQuestion(), MessageButtons::YesNoCancel)) {
    case MessageAnswer::Yes:
        return saveProject();
    case MessageAnswer::Cancel:
        return false;
    default:
        return true;
    }
}

// Brings the label and the other windows in line with the model after its content was replaced. It
// also runs after a refused password has emptied the project, so it must cope with an empty model.
// The windows are optional, hence the pointer checks.
void TMainF::projectLoaded() {
    ProjNamLb->setText(model_.ProjectName);
    if (hooks_.projectOpened) hooks_.projectOpened();
    if (win_.ModulAuswF) win_.ModulAuswF->FillFromModulList();
    if (win_.EinstellF) {
        win_.EinstellF->FillViewLb();
        win_.EinstellF->FillObjLb();
        win_.EinstellF->FillMakroLb();
    }
}

void TMainF::Neu1Click() {
    if (!savePrompt()) return;
    if (!model_.NewProject()) return;
    // Comes after both early returns, so that projectFiles_ keeps its hold on the old file when
    // the user cancels or NewProject refuses.
    projectFiles_.newProject();
    if (model_.ObjList.isEmpty()) CreateClockObj(model_);
    // A refused password may have left RunMode at 0, which blocks saving. A new project has to
    // lift that.
    RunMode = 1;
    EnableMenus();
    ProjNamLb->setText(model_.ProjectName);
    if (hooks_.projectOpened) hooks_.projectOpened();
    if (win_.EinstellF && win_.EinstellF->isVisible()) win_.EinstellF->hide();
    if (win_.ModulAuswF) {
        win_.ModulAuswF->RefreshBox();
        if (win_.ModulAuswF->isVisible()) win_.ModulAuswF->hide();
    }
}

void TMainF::ffnen1Click() {
    if (win_.EinstellF && win_.EinstellF->isVisible()) win_.EinstellF->hide();
    OpenProject();
}

void TMainF::OpenProject() {
    if (!savePrompt()) return;
    // The dialog writes the chosen name straight into the model, so the old name and flag are kept
    // here to be restored when mayOpen refuses the file.
    const QString before = model_.ProjectFileName;
    const bool changedBefore = model_.ProjectChanged;
    const bool chosen = OpenProjectDialog(model_, settings_, dialogs_);
    // Opening the file already held by this window skips mayOpen. Both sides are absolute paths,
    // so a relative name for the same file still matches.
    if (chosen && QFileInfo(model_.ProjectFileName).absoluteFilePath() != projectFiles_.lockedFile() &&
        !projectFiles_.mayOpen(model_.ProjectFileName)) {
        model_.ProjectFileName = before;
        model_.ProjectChanged = changedBefore;
        return;
    }
    if (chosen) {
        // Copied before ClearProject and put back afterwards, so the load does not depend on what
        // clearing does to the name.
        const QString file = model_.ProjectFileName;
        model_.ClearProject();
        model_.ProjectFileName = file;
        if (win_.ModulAuswF) win_.ModulAuswF->clearModuleList();
        const OpenedProject opened = OpenProjectOrNewerBackup(model_, settings_, model_.ProjectFileName);
        model_.ProjectName = NameWithoutExt(QFileInfo(model_.ProjectFileName).fileName());
        projectLoaded();
        // Content taken from a backup is not in the project file yet, so it counts as unsaved.
        // This is set after loading so that it overrides whatever the load left in the flag.
        model_.ProjectChanged = opened.fromBackup;
        model_.CodeCompiled = false;
        projectFiles_.fileTaken();
    }
    // Also reached after a cancelled dialog: a password of the project still open is then asked
    // for again.
    CheckProjectPassword();
    EnableMenus();
}

void TMainF::SaveCurFile() {
    if (RunMode != 1) return;
    saveProject();
    ProjNamLb->setText(model_.ProjectName);
    SaveInstallationDefaults(model_, settings_.DataDir);
    SaveSettings(model_, settings_);
}

void TMainF::Speichernunter1Click() {
    if (RunMode != 1) return;
    saveProjectAs();
    ProjNamLb->setText(model_.ProjectName);
    model_.CodeCompiled = false;
}

void TMainF::QuickSaveMpClick() {
    if (RunMode != 1) return;
    if (!projectFiles_.quickSave(currentDateTime())) saveProjectAs();
}

void TMainF::ImportMpClick() {
    const QString file = dialogs_.openFileName(settings_.DataDir, QStringLiteral("SPG"), OpenProjectFilters());
    if (file.isEmpty()) return;
    // Loading may replace the file name with that of the imported file. Putting the old one back
    // makes the next save go to the user's own project, not over the import's source.
    const QString own = model_.ProjectFileName;
    LoadProjectFile(model_, settings_, file);
    model_.ProjectFileName = own;
    model_.ProjectChanged = true;
    projectLoaded();
}

void TMainF::ProjectPasswMpClick() {
    if (hooks_.hasDialog(DialogNames::ProjectPassword) && hooks_.openDialog(DialogNames::ProjectPassword))
        model_.ProjectChanged = true;
}

bool TMainF::askProjectPassword() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Projekt-Kennwort"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Kennwort"), &dialog));
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("PasswEd"));
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // OK is not connected to accept directly: a wrong password clears the field and leaves the
    // dialog open for another try, without a limit. Only the right password or Cancel ends it.
    // Spaces around the input are ignored.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (!CheckPasswordAgainstStored(edit->text().trimmed(), model_.EinstData.ProjPassw)) {
            model_.prompts().showMessage(MessageKind::Warning, QStringLiteral("Falsches Kennwort"));
            edit->clear();
            return;
        }
        dialog.accept();
    });
    return ExecModal(dialog) == QDialog::Accepted;
}

// A refused password has two outcomes. With DravxInCent set the project is unloaded and RunMode
// stays 1, so the user can go on with an empty one. Otherwise it stays loaded with RunMode 0,
// which makes the save commands return at once.
void TMainF::CheckProjectPassword() {
    RunMode = 1;
    if (model_.EinstData.ProjPassw.isEmpty()) return;
    const bool right = askProjectPassword();
    if (right) return;
    if (model_.EinstData.DravxInCent) {
        model_.ClearProject();
        if (win_.ModulAuswF) win_.ModulAuswF->clearModuleList();
        model_.ProjectName = QStringLiteral("...");
        // No file name stays behind: a later save cannot overwrite the protected file.
        model_.ProjectFileName.clear();
        projectFiles_.newProject();
        // Without this, the next check could ask for the password of a project that is no longer
        // loaded.
        model_.EinstData.ProjPassw.clear();
        ProjNamLb->setText(QStringLiteral("..."));
        model_.ProjectChanged = false;
        model_.CodeCompiled = false;
        projectLoaded();
    } else {
        RunMode = 0;
    }
}

} // namespace quintor

#include "config/editor/ProgramBlock.h"

#include "config/editor/Application.h"
#include "config/editor/CancelF.h"
#include "config/editor/MainF.h"
#include "config/editor/MsgListF.h"
#include "config/editor/ShowMesF.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/hardware/ModulAuswF.h"
#include "config/model/ProjectModel.h"
#include "config/objedit/CopyObjF.h"
#include "config/objedit/NewObjF.h"
#include "config/objedit/ObjDefF.h"
#include "config/objedit/RelObjF.h"
#include "config/settings/EinstellF.h"
#include "config/settings/ProjectEdits.h"
#include "controls/InputDialog.h"
#include "controls/ModalRun.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

QuintordeskProgram::QuintordeskProgram(ProjectModel& m, ProgramSettings& settings,
                                       QuintordeskApplication* app)
    : model(m), app_(app) {
    m.setPrompts(&dialogs);
    MainF = std::make_unique<TMainF>(m, settings, dialogs);
    dialogs.setOwner(MainF.get());
    if (app_)
        app_->setExceptionHandler(
            [main = MainF.get()](const QString& cls, const QString& what) { main->AppException(cls, what); });
    MainF->show();
    CancelF = std::make_unique<TCancelF>();
    ModulAuswF = std::make_unique<TModulAuswF>(m, settings);
    ShowMesF = std::make_unique<TShowMesF>(m);
    ShowMesF->MainWindow = MainF.get();
    EingabeF = std::make_unique<TEingabeF>();
    dialogs.setInputDialog(EingabeF.get());
    MsgListF = std::make_unique<TMsgListF>(m);
    HdwInterfacesF = std::make_unique<THdwInterfacesF>(m, settings);
    SettingsServices services;
    services.files = &dialogs;
    services.chooseColor = [this](QColor& c) { return dialogs.chooseColor(c); };
    services.chooseFont = [this](QFont& f) { return dialogs.chooseFont(f); };
    services.chooseDirectory = [main = MainF.get()](const QString& start) {
        QFileDialog dialog(main, QString(), start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        return ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    if (const QScreen* screen = QGuiApplication::primaryScreen()) services.screenSize = screen->size();
    EinstellF = std::make_unique<TEinstellF>(m, settings, MainF->hooks(), services, MainF.get());
    QObject::connect(EinstellF.get(), &TEinstellF::moduleWindowRequested, MainF.get(), [this](QPoint place) {
        ModulAuswF->move(place);
        ModulAuswF->show();
    });
    QObject::connect(EinstellF.get(), &TEinstellF::presenceSimulationRequested, MainF.get(),
                     &TMainF::Anwesenheitssimulation1Click);
    ProgramWindows windows;
    windows.CancelF = CancelF.get();
    windows.ModulAuswF = ModulAuswF.get();
    windows.ShowMesF = ShowMesF.get();
    windows.EingabeF = EingabeF.get();
    windows.MsgListF = MsgListF.get();
    windows.HdwInterfacesF = HdwInterfacesF.get();
    windows.EinstellF = EinstellF.get();
    MainF->setWindows(windows);
    InstallEditorHooks();
}

void QuintordeskProgram::InstallEditorHooks() {
    EditorHooks& hooks = MainF->hooks();
    // The view editor comes with a later version: its button says so meanwhile.
    hooks.openViewEditor = [this](int) {
        model.prompts().showMessage(MessageKind::Information,
                                    QStringLiteral("Der Ansichten-Editor folgt in einer späteren Version."));
    };
    TMainF* main = MainF.get();
    QWidget* owner = EinstellF.get();
    hooks.newObject = [this, owner](QString& name) { return RunNewObjF(model, owner, name); };
    hooks.copyObject = [this, owner](const PPSObj& object) { return RunCopyObjF(model, owner, object); };
    hooks.openObjectEditor = [this, owner](const PPSObj& object, int page, int line) {
        RunObjDefF(model, owner, object, page, line);
    };
    hooks.showReferences = [this, owner, main](const QString& name, bool offerDelete) {
        return RunRelObjF(model, owner, name, offerDelete, SettingsTexts::objectInUse(),
                          [main](const PPSObj& macro, int line) { main->GoToObj(macro, 2, 1, line); });
    };
    // Later: hooks.openMacroEditor, compileProject, startExecution,
    // stopExecution, startVisualisation, and openDialog with dialogNames for the small dialogs.
    MainF->refreshCommands();
}

QuintordeskProgram::~QuintordeskProgram() {
    if (app_) app_->setExceptionHandler({});
    EinstellF.reset();
    MainF.reset();
    model.setPrompts(nullptr);
}

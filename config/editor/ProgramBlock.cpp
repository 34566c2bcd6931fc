/*
 * Builds the peer services and the long-lived windows, joins them by raw pointers, signals and
 * hooks, and takes them down again in a set order. The constructor creates each part before the
 * ones that receive it, then InstallEditorHooks gives the main window callbacks that open the
 * editors and, through OpenDialog, the small dialogs. Most callbacks hold this program or its
 * windows without owning them, so the destructor cuts the outside references and removes the
 * dependent windows before the rest.
 */
#include "config/editor/ProgramBlock.h"

#include "config/dialogs/AnwSimF.h"
#include "config/dialogs/Astro1F.h"
#include "config/dialogs/ConfigAssistF.h"
#include "config/dialogs/EMailCfgF.h"
#include "config/dialogs/MakroTimesF.h"
#include "config/dialogs/PasswordF.h"
#include "config/dialogs/ProjPasswF.h"
#include "config/dialogs/PubHolisF.h"
#include "config/dialogs/SpecialMacrosF.h"
#include "config/dialogs/UsPrtDlgF.h"
#include "config/dialogs/UserAdminF.h"
#include "config/editor/Application.h"
#include "config/editor/CancelF.h"
#include "config/editor/MainF.h"
#include "config/editor/ModuleEditorWiring.h"
#include "config/editor/MsgListF.h"
#include "config/editor/ShowMesF.h"
#include "config/hardware/HardwareWindow.h"
#include "config/macro/ObjectMacro.h"
#include "config/macroedit/EditMakroF.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/modules/ModulAuswF.h"
#include "config/objedit/CopyObjF.h"
#include "config/objedit/NewObjF.h"
#include "config/objedit/ObjDefF.h"
#include "config/objedit/RelObjF.h"
#include "config/objedit/VisuPage.h"
#include "config/peers/BidCosService.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerImportRequests.h"
#include "config/peers/PeerRegistration.h"
#include "config/peers/PeerService.h"
#include "config/settings/EinstellF.h"
#include "config/settings/ProjectEdits.h"
#include "config/viewedit/ColorChooser.h"
#include "config/viewedit/DialogHooks.h"
#include "config/viewedit/LayoutF.h"
#include "config/viewedit/TypDefF.h"
#include "controls/InputDialog.h"
#include "controls/ModalRun.h"
#include "controls/StoredColor.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

namespace quintor {

QuintordeskProgram::QuintordeskProgram(ProjectModel& m, ProgramSettings& settings,
                                       QuintordeskApplication* app)
    : model(m), settings_(settings), app_(app) {
    // The model keeps the address of a member of this program, so the destructor has to take it
    // back before dialogs is gone.
    m.setPrompts(&dialogs);
    Peers = std::make_unique<TPeerService>(m, settings);
    Registration = std::make_unique<TPeerRegistration>(*Peers, m);
    ImportRequests = std::make_unique<TPeerImportRequests>(*Peers);
    InterfacePrograms = std::make_unique<TInterfacePrograms>(*Peers, m, settings);
    MainF = std::make_unique<TMainF>(m, settings, dialogs);
    // The dialog service is needed to build the main window, so its owner can be set only
    // afterwards.
    dialogs.setOwner(MainF.get());
    // The handler holds a bare pointer to the main window; the destructor clears it before that
    // window goes.
    if (app_)
        app_->setExceptionHandler(
            [main = MainF.get()](const QString& cls, const QString& what) { main->AppException(cls, what); });
    MainF->show();
    CancelF = std::make_unique<TCancelF>();
    ModulAuswF = std::make_unique<TModulAuswF>(m, settings);
    ShowMesF = std::make_unique<TShowMesF>(m);
    // Closing a message brings this window back to view.
    ShowMesF->setMainWindow(MainF.get());
    EingabeF = std::make_unique<TEingabeF>();
    dialogs.setInputDialog(EingabeF.get());
    MsgListF = std::make_unique<TMsgListF>(m);
    // The run commands' captions follow the central type chosen in the hardware window.
    HdwInterfacesF = NewHardwareWindow(m, settings, *Peers, *InterfacePrograms,
                                       [main = MainF.get()] { main->SetWizardCaption(); });
    ModulAuswF->setImportRequests(ImportRequests.get());
    ModulAuswF->setBidCosService(&InterfacePrograms->bidCos());
    // Needs the module window, the peer parts and the main window, so it comes after all of them;
    // the destructor removes it first.
    ModuleEditors = std::make_unique<ModuleEditorWiring>(m, settings, *ModulAuswF, Peers.get(),
                                                         Registration.get(), InterfacePrograms.get(), *MainF);
    SettingsServices services;
    services.files = &dialogs;
    services.chooseColor = [this](QColor& c) { return dialogs.chooseColor(c); };
    services.chooseFont = [this](QFont& f) { return dialogs.chooseFont(f); };
    services.chooseDirectory = [main = MainF.get()](const QString& start) {
        QFileDialog dialog(main, QString(), start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // An empty string tells the caller that nothing was chosen, whether by cancelling or by an
        // empty selection.
        return ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    // Without a primary screen the size keeps its default.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) services.screenSize = screen->size();
    // The hooks are still without their editor entries here. InstallEditorHooks fills them at the
    // end of the constructor, because many of them need this window as their owner.
    EinstellF = std::make_unique<TEinstellF>(m, settings, MainF->hooks(), services, MainF.get());
    QObject::connect(EinstellF.get(), &TEinstellF::moduleWindowRequested, MainF.get(), [this](QPoint place) {
        ModulAuswF->move(place);
        ModulAuswF->show();
    });
    // Objects added or changed in the module window appear in the settings window's list without
    // reopening it.
    QObject::connect(ModulAuswF.get(), &TModulAuswF::objectsChanged, EinstellF.get(), &TEinstellF::FillObjLb);
    QObject::connect(EinstellF.get(), &TEinstellF::presenceSimulationRequested, MainF.get(),
                     &TMainF::Anwesenheitssimulation1Click);
    // Plain pointers: the unique_ptr members keep the ownership, and the main window must not
    // delete what it gets here.
    ProgramWindows windows;
    windows.CancelF = CancelF.get();
    windows.ModulAuswF = ModulAuswF.get();
    windows.ShowMesF = ShowMesF.get();
    windows.EingabeF = EingabeF.get();
    windows.MsgListF = MsgListF.get();
    windows.HdwInterfacesF = HdwInterfacesF.get();
    windows.Peers = Peers.get();
    windows.Registration = Registration.get();
    windows.InterfacePrograms = InterfacePrograms.get();
    // Read from the finished hardware window, so that window has to exist by now.
    windows.CentralTypeCount = CentralTypeCount(*HdwInterfacesF);
    windows.EinstellF = EinstellF.get();
    MainF->setWindows(windows);
    InstallEditorHooks();
}

// Runs once the settings window exists, as its pointer is captured below as the owner of the
// editors. The callbacks read the model, the settings and the access mask when they are called, so
// later changes take effect without installing them again.
void QuintordeskProgram::InstallEditorHooks() {
    EditorHooks& hooks = MainF->hooks();
    // The view editor comes with a later version: its button says so meanwhile.
    hooks.openViewEditor = [this](int viewIndex) {
        // With three views the indexes 0 to 2 pass; -1, for no selection, and 3 open nothing.
        if (viewIndex < 0 || viewIndex >= model.ViewList.count()) return;
        LayoutHooks layout;
        QWidget* owner = EinstellF.get();
        layout.editObject = [this, owner](TPSObj& object, int code, int page, int pos, int visuIdx, int viewIdx) {
            TDefStart start;
            // Page has 8 bits and GPos 16, so a page must lie in 0 to 255 and a position in 0 to
            // 65535 to arrive unchanged.
            start.Code = code;
            start.Page = static_cast<std::uint8_t>(page);
            start.GPos = static_cast<std::uint16_t>(pos);
            RunObjDefF(model, owner, object.OwnP, start, visuIdx, viewIdx, MainF->accessMask());
        };
        // Passes false for offerDelete, so the view editor shows the references without offering
        // to delete the object.
        layout.showReferences = [this, owner](TPSObj& object) {
            RunRelObjF(model, owner, object.ObjNam, false, SettingsTexts::objectInUse());
        };
        // The list's font and colour: the program's choosers.
        layout.chooseColour = [this](TColor& colour) {
            // The chooser works on a converted copy. The caller's colour is written after
            // acceptance, so cancelling leaves it as it was.
            QColor chosen = StoredColorToQColor(colour);
            if (!dialogs.chooseColor(chosen)) return false;
            colour = QColorToStoredColor(chosen);
            return true;
        };
        layout.chooseFont = [this](TFontInfo& info) {
            // Same rule as for the colour: the stored font changes only when the chooser is
            // accepted.
            QFont chosen = FontOfInfo(info);
            if (!dialogs.chooseFont(chosen)) return false;
            TakeFont(chosen, info);
            return true;
        };
        // The view is handed over by its name, looked up from the index checked above.
        EditView(model, settings_, model.ViewList.text(viewIndex), owner, std::move(layout));
    };
    hooks.openMacroEditor = [this](const PPSObj& macro) {
        // A null macro is ignored, as the editor takes a reference.
        if (macro) TEditMakroF::editMacro(model, *macro, EinstellF.get());
    };
    hooks.openDialog = [this](const QString& name) { return OpenDialog(name); };
    // These twelve names match the branches of OpenDialog. A new dialog needs both an entry here
    // and a branch there, since an unknown name just returns false.
    hooks.dialogNames = {DialogNames::Print,     DialogNames::Security,        DialogNames::Users,
                         DialogNames::PresenceSimulation, DialogNames::ConnectionWizard, DialogNames::SunTimes,
                         DialogNames::Email,     DialogNames::Holidays,        DialogNames::SpecialObjects,
                         DialogNames::MacroTimes, DialogNames::ProjectPassword, DialogNames::TypeDefinitions};
    TMainF* main = MainF.get();
    QWidget* owner = EinstellF.get();
    hooks.newObject = [this, owner](QString& name) { return RunNewObjF(model, owner, name); };
    hooks.copyObject = [this, owner](const PPSObj& object) { return RunCopyObjF(model, owner, object); };
    // Opens by page and line with an empty message; the variant below takes a full start position
    // with the view indexes instead.
    hooks.openObjectEditor = [this, owner, main](const PPSObj& object, int page, int line) {
        RunObjDefF(model, owner, object, page, line, {}, main->accessMask());
    };
    hooks.openObjectEditorAt = [this, owner, main](const PPSObj& object, const TDefStart& start, int visuIdx,
                                                   int viewIdx) {
        RunObjDefF(model, owner, object, start, visuIdx, viewIdx, main->accessMask());
    };
    // The choosers of the object editor's visualisation page.
    SetVisuPageServices({[this](QString& name) {
                             PictureChooser chooser(dialogs, settings_.BitmapDir, MainF.get());
                             // Taken from the model at each opening, so the library folder of the
                             // project now loaded is used.
                             chooser.setFolder(model.EinstData.SysLibBMP);
                             chooser.setPicture(name);
                             if (ExecModal(chooser) != QDialog::Accepted) return false;
                             name = chooser.picture();
                             return true;
                         },
                         [this](TColor& colour) {
                             ColorChooser chooser(PlatformColourDialog(MainF.get()), MainF.get());
                             chooser.setColor(colour);
                             if (ExecModal(chooser) != QDialog::Accepted) return false;
                             colour = chooser.color();
                             return true;
                         },
                         PlatformFontDialog(MainF.get())});
    // The last argument runs when the user picks a reference and leads from there to the macro.
    hooks.showReferences = [this, owner, main](const QString& name, bool offerDelete) {
        return RunRelObjF(model, owner, name, offerDelete, SettingsTexts::objectInUse(),
                          [main](const PPSObj& macro, int line) {
                              // The list counts AnwList lines, the editor its memo's typed lines;
                              // a menu statement opens the macro page without a selection.
                              const int memoLine = macro ? objectmacro::memoLineOf(macro->AnwList, line - 1) : 0;
                              if (memoLine > 0) main->GoToObj(macro, 2, 1, memoLine);
                              else main->GoToObj(macro, 0, 2, 0);
                          });
    };
    // Compile, run and the client: WireRunController.
    MainF->refreshCommands();
}

// The name is looked up anew at each call, so a stale name from an earlier compile ends here
// quietly. An entry without an object or without its OwnP is skipped in the same way.
void QuintordeskProgram::GoToObj(const QString& object, int line, const QString& message) {
    const int index = model.ObjList.indexOf(object);
    if (index < 0) return;
    TPSObj* obj = model.ObjList.object(index);
    if (!obj || !obj->OwnP) return;
    // The editor opens above the settings window when that is visible, so it does not end up
    // behind it.
    QWidget* parent = EinstellF && EinstellF->isVisible() ? static_cast<QWidget*>(EinstellF.get()) : MainF.get();
    RunObjDefF(model, parent, obj->OwnP, 1, line, message, MainF->accessMask());
    // The edit may have changed what the list shows, so it is refilled once the editor returns,
    // whatever the outcome.
    if (EinstellF) EinstellF->FillObjLb();
}

// The order matters. The handler and the page services go while the windows they point to still
// exist, and ModuleEditors goes while InterfacePrograms is alive, because its destructor ends
// programs started there. EinstellF was built with MainF and is removed before it; the member
// order alone would destroy them the other way round. The prompts stay until both windows are
// gone, then the model lets go of dialogs.
QuintordeskProgram::~QuintordeskProgram() {
    if (app_) app_->setExceptionHandler({});
    ModuleEditors.reset();
    SetVisuPageServices({});
    EinstellF.reset();
    MainF.reset();
    model.setPrompts(nullptr);
}

// Compares the name with each known dialog and runs the match modally over the chosen parent. The
// result is the dialog's own, except for printing and the connection wizard, which return true
// however they end.
bool QuintordeskProgram::OpenDialog(const QString& name) {
    // The settings window's buttons open their dialogs above it, the menus above the main window.
    QWidget* parent = EinstellF && EinstellF->isVisible() ? static_cast<QWidget*>(EinstellF.get()) : MainF.get();
    if (name == DialogNames::Print) {
        TUsPrtDlgF::execute(model, dialogs, dialogs, parent);
        return true;
    }
    if (name == DialogNames::Security) {
        // The dialog works on a copy of the mask. It is written back whether or not the dialog was
        // accepted, and the rights are applied after that because they depend on the new mask.
        int accessMask = MainF->accessMask();
        const bool done = TPasswordF::execute(model, dialogs, accessMask, parent);
        MainF->setAccessMask(accessMask);
        MainF->SetAccessRights();
        return done;
    }
    if (name == DialogNames::Users) return TUserAdminF::execute(model, dialogs, parent);
    if (name == DialogNames::PresenceSimulation) return TAnwSimF::execute(model, dialogs, parent);
    if (name == DialogNames::ConnectionWizard) {
        // The callback lets the wizard open the hardware window through the main window's own
        // command.
        TConfigAssistF::execute(model, settings_, dialogs, [this] { MainF->MenHdwClick(); }, parent);
        return true;
    }
    if (name == DialogNames::SunTimes) {
        bool userGeoKo = false;
        const bool done = TAstro1F::execute(settings_, dialogs, userGeoKo, parent);
        // Coordinates entered by hand no longer belong to a named place, so the place name is
        // replaced, but not when the dialog was cancelled.
        if (done && userGeoKo) settings_.GeoPlace = QStringLiteral("Benutzerdefiniert");
        return done;
    }
    if (name == DialogNames::Email) return TEMailCfgF::execute(model, parent);
    // Gets the two day lists directly instead of the whole model.
    if (name == DialogNames::Holidays)
        return TfmPubHolis::execute(model.EinstData.Feiertage, model.EinstData.FreieTage, dialogs, parent);
    if (name == DialogNames::SpecialObjects) return TSpecialMacrosF::execute(model, parent);
    if (name == DialogNames::MacroTimes) return TMakroTimesF::execute(model, dialogs, parent);
    if (name == DialogNames::ProjectPassword) return TProjPasswF::execute(model, dialogs, parent);
    if (name == DialogNames::TypeDefinitions) return TTypDefF::execute(model, dialogs, settings_.BitmapDir, parent);
    return false;
}

} // namespace quintor

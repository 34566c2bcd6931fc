// The main window's menus and tool bar: their set-up, the commands whose windows
// other folders build, and which commands the state of the program enables.
#include "config/editor/MainF.h"

#include "config/model/ProjectModel.h"
#include "config/settings/EinstellF.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace quintor {

// Creates the actions and connects them. Those served by other folders go through lambdas that
// look into hooks_ at the click, not here, because the hooks are filled in after the window is
// built and may change later; an empty hook makes the click do nothing.
void TMainF::buildToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("Werkzeuge"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    // The hint serves as the action's text, tool tip and status line text at once.
    auto button = [this](const QString& hint, QStyle::StandardPixmap picture) {
        QAction* a = ToolBar1->addAction(style()->standardIcon(picture), hint);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    NewBtn = button(QStringLiteral("Neues Projekt erstellen"), QStyle::SP_FileIcon);
    OpenTBtn = button(QStringLiteral("Projekt öffnen"), QStyle::SP_DialogOpenButton);
    SaveBtn = button(QStringLiteral("Projekt speichern"), QStyle::SP_DialogSaveButton);
    ViewBtn = button(QStringLiteral("Visualisierungsfenster anzeigen"), QStyle::SP_DesktopIcon);
    WizardBt = button(
        QStringLiteral("Ausführungscode erstellen und zur Zentrale übertragen bzw. im PC-Modus starten"),
        QStyle::SP_MediaPlay);
    EndUlmoBt = button(QStringLiteral("Ausführung beenden"), QStyle::SP_MediaStop);
    // Hidden until showEngineActive swaps it with WizardBt.
    EndUlmoBt->setVisible(false);
    RunTBtn = button(QStringLiteral("Ausführungscode erstellen"), QStyle::SP_BrowserReload);
    MsgListBtn = button(QStringLiteral("Meldungen"), QStyle::SP_MessageBoxInformation);
    ModulAuswBtn = button(QStringLiteral("Modulauswahl"), QStyle::SP_FileDialogDetailedView);
    EinstellBtn = button(QStringLiteral("Programmierung und Einstellungen"), QStyle::SP_FileDialogContentsView);
    HdwTBtn = button(QStringLiteral("Hardware-Schnittstellen"), QStyle::SP_DriveNetIcon);
    Hdw2Btn = button(QStringLiteral("Weitere allgemeine Hardwareschnittstellen"), QStyle::SP_DriveNetIcon);
    Hdw2Btn->setVisible(false);
    HelpTBtn = button(QStringLiteral("Hilfe aufrufen"), QStyle::SP_DialogHelpButton);
    connect(NewBtn, &QAction::triggered, this, &TMainF::Neu1Click);
    connect(OpenTBtn, &QAction::triggered, this, &TMainF::ffnen1Click);
    connect(SaveBtn, &QAction::triggered, this, &TMainF::SaveCurFile);
    connect(MsgListBtn, &QAction::triggered, this, &TMainF::MessagesHMClick);
    connect(ModulAuswBtn, &QAction::triggered, this, &TMainF::ModulAuswBtnClick);
    connect(EinstellBtn, &QAction::triggered, this, &TMainF::Einstellungen1Click);
    connect(HdwTBtn, &QAction::triggered, this, &TMainF::MenHdwClick);
    connect(HelpTBtn, &QAction::triggered, this, [this] { openHelp(QStringLiteral("Allgemein")); });
    connect(ViewBtn, &QAction::triggered, this, [this] { if (hooks_.startVisualisation) hooks_.startVisualisation(); });
    connect(WizardBt, &QAction::triggered, this, [this] { if (hooks_.startExecution) hooks_.startExecution(); });
    connect(EndUlmoBt, &QAction::triggered, this, [this] { if (hooks_.stopExecution) hooks_.stopExecution(); });
    connect(RunTBtn, &QAction::triggered, this, [this] { if (hooks_.compileProject) hooks_.compileProject(0); });
    // Locks the bar as a whole without touching the state of the single actions; setToolBarEnabled
    // opens it.
    ToolBar1->setEnabled(false);
}

// Needs the tool bar's actions to exist. The project, execution and configuration menus start
// disabled and are opened by EnableMenus, while messages and help are usable at once.
void TMainF::buildMenus() {
    // Ties an entry to a window known only by its name. The name is copied into the lambda, and
    // the hook is looked up when the entry is chosen.
    auto dialog = [this](QAction* a, const QString& name) {
        connect(a, &QAction::triggered, this, [this, name] { if (hooks_.openDialog) hooks_.openDialog(name); });
        return a;
    };
    ProjectHM = menuBar()->addMenu(QStringLiteral("&Projekt"));
    Neu1 = ProjectHM->addAction(QStringLiteral("&Neu..."));
    ffnen1 = ProjectHM->addAction(QStringLiteral("Ö&ffnen..."));
    Speichern1 = ProjectHM->addAction(QStringLiteral("&Speichern"));
    Speichern1->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    Speichernunter1 = ProjectHM->addAction(QStringLiteral("Speichern &unter..."));
    QuickSaveMp = ProjectHM->addAction(QStringLiteral("Schne&llsicherung"));
    QuickSaveMp->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    DruckenMp = dialog(ProjectHM->addAction(QStringLiteral("&Drucken...")), DialogNames::Print);
    SicherheitMp = dialog(ProjectHM->addAction(QStringLiteral("S&icherheit...")), DialogNames::Security);
    // Visibility is separate from what route does: refreshCommands may enable this entry, yet it
    // stays out of sight.
    SicherheitMp->setVisible(false);
    UserMp = dialog(ProjectHM->addAction(QStringLiteral("&Benutzerverwaltung...")), DialogNames::Users);
    ProjectPasswMp = ProjectHM->addAction(QStringLiteral("&Projekt-Kennwort..."));
    EndAppMp = ProjectHM->addAction(QStringLiteral("B&eenden"));
    // Goes through close(), so closeEvent puts its questions and may refuse.
    connect(EndAppMp, &QAction::triggered, this, &QWidget::close);
    ImportMp = ProjectHM->addAction(QStringLiteral("Importieren..."));
    ImportMp->setVisible(false);
    connect(Neu1, &QAction::triggered, this, &TMainF::Neu1Click);
    connect(ffnen1, &QAction::triggered, this, &TMainF::ffnen1Click);
    connect(Speichern1, &QAction::triggered, this, &TMainF::SaveCurFile);
    connect(Speichernunter1, &QAction::triggered, this, &TMainF::Speichernunter1Click);
    connect(QuickSaveMp, &QAction::triggered, this, &TMainF::QuickSaveMpClick);
    connect(ProjectPasswMp, &QAction::triggered, this, &TMainF::ProjectPasswMpClick);
    connect(ImportMp, &QAction::triggered, this, &TMainF::ImportMpClick);
    ProjectHM->setEnabled(false);

    ExecuteHM = menuBar()->addMenu(QStringLiteral("&Ausführung"));
    VisualisierungMp = ExecuteHM->addAction(QStringLiteral("&Visualisierung"));
    CompileMM = ExecuteHM->addAction(QStringLiteral("&Compilieren"));
    // Created without text; SetWizardCaption supplies the caption, at the latest when the window
    // is shown.
    WizardMp = ExecuteHM->addAction(QString());
    // The entry triggers the tool button's action instead of calling the hook itself, so the check
    // for an empty hook exists in one place.
    connect(VisualisierungMp, &QAction::triggered, ViewBtn, &QAction::trigger);
    connect(CompileMM, &QAction::triggered, RunTBtn, &QAction::trigger);
    // The entry does what its caption says: "Ausführung beenden" stops (and says so
    // when the engine has ended meanwhile), it never compiles.
    connect(WizardMp, &QAction::triggered, this, [this] {
        if (wizardStops_) {
            if (hooks_.stopExecution) hooks_.stopExecution();
        } else {
            WizardBt->trigger();
        }
    });
    ExecuteHM->setEnabled(false);

    MessagesHM = menuBar()->addMenu(QStringLiteral("&Meldungen"));
    connect(MessagesHM->menuAction(), &QAction::triggered, this, &TMainF::MessagesHMClick);
    connect(MessagesHM->addAction(QStringLiteral("Meldungen anzeigen")), &QAction::triggered, this,
            &TMainF::MessagesHMClick);

    ConfigHM = menuBar()->addMenu(QStringLiteral("&Konfigurieren"));
    ModulAuswMp = ConfigHM->addAction(QStringLiteral("&Modulauswahl..."));
    connect(ModulAuswMp, &QAction::triggered, this, &TMainF::ModulAuswBtnClick);
    EinstellungenMp = ConfigHM->addAction(QStringLiteral("&Einstellungen..."));
    connect(EinstellungenMp, &QAction::triggered, this, &TMainF::Einstellungen1Click);
    AnwSimMp = ConfigHM->addAction(QStringLiteral("&Anwesenheitssimulation..."));
    connect(AnwSimMp, &QAction::triggered, this, &TMainF::Anwesenheitssimulation1Click);
    MenHdw = ConfigHM->addAction(QStringLiteral("&Hardware..."));
    connect(MenHdw, &QAction::triggered, this, &TMainF::MenHdwClick);
    ConnectWizardMp = ConfigHM->addAction(QStringLiteral("&Zentralenverbindung einrichten..."));
    connect(ConnectWizardMp, &QAction::triggered, this, [this] {
        if (win_.HdwInterfacesF && win_.HdwInterfacesF->isVisible()) win_.HdwInterfacesF->close();
        if (hooks_.openDialog) hooks_.openDialog(DialogNames::ConnectionWizard);
    });
    ConfigHM->setEnabled(false);

    HelpHM = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    HelpFileMP = HelpHM->addAction(QStringLiteral("Hilfetexte"));
    connect(HelpFileMP, &QAction::triggered, this, [this] { openHelp(QStringLiteral("Allgemein")); });
    connect(HelpHM->addAction(QStringLiteral("&Info...")), &QAction::triggered, this, &TMainF::Info1Click);
    connect(HelpHM->addAction(QStringLiteral("Updatehinweise zu dieser Version...")), &QAction::triggered,
            this, &TMainF::mpUpdateHintsClick);
}

// Marks an action as available or puts it on pending_, the list that the other enabling methods
// consult before they switch an action on. An action is enabled here only when it leaves that
// list. One that was available before keeps its state, so a refresh doesn't undo a lock: DruckenMp
// disabled by SetAccessRights stays disabled, because removeAll returns 0.
void TMainF::route(QAction* action, bool available) {
    if (available) {
        if (pending_.removeAll(action) > 0) action->setEnabled(true);
        // The tool tip is the text without its shortcut marks: "&Drucken..." becomes "Drucken...".
        action->setToolTip(action->text().remove(u'&'));
    } else {
        // An action is listed once, however often the refresh runs.
        if (!pending_.contains(action)) pending_ << action;
        action->setEnabled(false);
        action->setToolTip(ComesLaterHint());
    }
}

// Can be called repeatedly. A tool button and the menu entry for the same command are routed by
// the same hook, so both become usable together. The settings window, once it is known, refreshes
// its own commands afterwards.
void TMainF::refreshCommands() {
    route(ViewBtn, bool(hooks_.startVisualisation));
    route(VisualisierungMp, bool(hooks_.startVisualisation));
    route(WizardBt, bool(hooks_.startExecution));
    route(WizardMp, bool(hooks_.startExecution));
    route(EndUlmoBt, bool(hooks_.stopExecution));
    route(RunTBtn, bool(hooks_.compileProject));
    route(CompileMM, bool(hooks_.compileProject));
    route(DruckenMp, hooks_.hasDialog(DialogNames::Print));
    route(SicherheitMp, hooks_.hasDialog(DialogNames::Security));
    route(UserMp, hooks_.hasDialog(DialogNames::Users));
    route(AnwSimMp, hooks_.hasDialog(DialogNames::PresenceSimulation));
    route(ConnectWizardMp, hooks_.hasDialog(DialogNames::ConnectionWizard));
    route(ProjectPasswMp, hooks_.hasDialog(DialogNames::ProjectPassword));
    if (win_.EinstellF) win_.EinstellF->refreshCommands();
}

// Shows either the start or the stop button, never both. The menu caption does not follow the
// argument: SetWizardCaption asks PCUlmoActive itself, so the peer service has to know the new
// state before this is called.
void TMainF::showEngineActive(bool active) {
    WizardBt->setVisible(!active);
    EndUlmoBt->setVisible(active);
    ActivePn->setVisible(active);
    SetWizardCaption();
}

void TMainF::setToolBarEnabled(bool enabled) {
    ToolBar1->setEnabled(enabled);
}

// Override cursors form a stack in Qt: a call with busy true pushes one and a call with false
// takes one off. The calls therefore have to come in pairs, or the wait cursor stays or one set by
// setRunCommandsEnabled is removed too early.
void TMainF::showTransferBusy(bool busy, const QString& status) {
    StatusPanel1->setText(status);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    WizardBt->setEnabled(!busy);
    WizardMp->setEnabled(!busy);
}

void TMainF::showStatus(const QString& text) {
    StatusPanel1->setText(text);
    StatusPanel1->setToolTip(text); // the whole line where the narrow window cuts it
}

void TMainF::setRunCommandsEnabled(bool enabled) {
    // A repeated call with the same value must not reach the cursor stack: two calls with false
    // push one wait cursor, and the single call with true removes it. As the flag starts as true,
    // a first call with true changes nothing. askEngineAtClose reads the flag too and does not ask
    // while a run command runs.
    if (enabled == runCommandsEnabled_) return;
    runCommandsEnabled_ = enabled;
    if (enabled)
        QApplication::restoreOverrideCursor();
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QAction* a : {WizardBt, WizardMp, EndUlmoBt, RunTBtn, CompileMM})
        if (!pending_.contains(a)) a->setEnabled(enabled);
}

// Switches the editing commands by RunMode, which is 1 while the configuration may be edited. It
// enables actions without looking at AccessMask, so SetAccessRights has to run after it for the
// locks on module selection, settings and hardware to hold.
void TMainF::EnableMenus() {
    const bool on = RunMode == 1;
    ConfigHM->setEnabled(on);
    ProjectHM->setEnabled(on);
    // A project whose password was refused can be neither saved nor compiled or run:
    // the commands with shortcuts and the execution menu go with the menus.
    for (QAction* a : {MenHdw, RunTBtn, ModulAuswBtn, EinstellBtn, Hdw2Btn, SaveBtn, HdwTBtn, Speichern1,
                       Speichernunter1, QuickSaveMp, ImportMp, WizardBt, CompileMM, WizardMp})
        if (!pending_.contains(a)) a->setEnabled(on);
    // Before the first start-up step is reached, the execution menu keeps the disabled state
    // buildMenus gave it.
    if (StartStep > 0) ExecuteHM->setEnabled(on);
    // An open settings window would still allow editing, so it goes as well.
    if (!on && win_.EinstellF) win_.EinstellF->hide();
}

// Applies AccessMask, in which a set bit takes a function away. Locking only disables, so the
// actions are enabled first; otherwise a bit cleared since the last call would leave its command
// locked. A mask of 0x41 locks module selection (1) and printing (0x40) and leaves settings and
// presence simulation usable; 0 locks nothing.
void TMainF::SetAccessRights() {
    for (QAction* a : {ModulAuswBtn, ModulAuswMp, EinstellBtn, Hdw2Btn, EinstellungenMp, DruckenMp, AnwSimMp})
        if (!pending_.contains(a)) a->setEnabled(true);
    auto lock = [this](std::initializer_list<QAction*> actions) {
        for (QAction* a : actions)
            a->setEnabled(false);
    };
    if (AccessMask & 1) lock({ModulAuswBtn, ModulAuswMp});
    if (AccessMask & 8) lock({EinstellBtn, EinstellungenMp, HdwTBtn, Hdw2Btn, MenHdw});
    if (AccessMask & 0x40) lock({DruckenMp});
    if (AccessMask & 0x80) lock({AnwSimMp});
}

// Keeps the entry's caption and its effect in step: wizardStops_ is true in exactly the case that
// shows "Ausführung beenden". The central mode goes first, so with DravxInCent set the entry
// offers the transfer even if an engine runs on this PC. Call it after a change of the mode or of
// the engine's state.
void TMainF::SetWizardCaption() {
    wizardStops_ = !model_.EinstData.DravxInCent && PCUlmoActive();
    if (model_.EinstData.DravxInCent)
        WizardMp->setText(QStringLiteral("C&ompilieren und übertragen"));
    else if (PCUlmoActive())
        WizardMp->setText(QStringLiteral("Ausführung &beenden"));
    else
        WizardMp->setText(QStringLiteral("C&ompilieren und starten"));
    // The tool button says what the command does in the present central mode.
    const QString hint = model_.EinstData.DravxInCent
                             ? QStringLiteral("Ausführungscode erstellen und zur Zentrale übertragen")
                             : QStringLiteral("Ausführungscode erstellen und auf diesem PC starten");
    // A command still pending keeps the hint that route gave it.
    if (!pending_.contains(WizardBt)) WizardBt->setToolTip(hint);
    // The text is set even while the command is pending: route later builds the tool tip from it,
    // so the button then shows the hint for the present mode.
    WizardBt->setText(hint);
    WizardBt->setStatusTip(hint);
}

} // namespace quintor

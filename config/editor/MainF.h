// The main window: a narrow bar with the tool bar, the project name and the
// status line, the menus of every command, the start-up step, the timed status
// line and autosave, and the checks when the program closes.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QMainWindow>
#include <QTimer>
#include <QPointer>

#include "config/editor/parts/ProjectFiles.h"
#include "config/model/UserPrompts.h"
#include "config/settings/EditorHooks.h"

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class TEingabeF;

namespace quintor {

class DialogService;
class ProjectModel;
struct ProgramSettings;
class TCancelF;
class TEngineProbe;
class TStartKeyWindow;
class TEinstellF;
class TInterfacePrograms;
class TPeerRegistration;
class TPeerService;
class TModulAuswF;
class TMsgListF;
class TShowMesF;

// The windows of the program block that live for the whole run.
struct ProgramWindows {
    TCancelF* CancelF = nullptr;
    TModulAuswF* ModulAuswF = nullptr;
    TShowMesF* ShowMesF = nullptr;
    TEingabeF* EingabeF = nullptr;
    TMsgListF* MsgListF = nullptr;
    QDialog* HdwInterfacesF = nullptr;
    // The peer floor's core and the parts the main window asks.
    TPeerService* Peers = nullptr;
    TPeerRegistration* Registration = nullptr;
    TInterfacePrograms* InterfacePrograms = nullptr;
    // The central types the hardware window offers.
    int CentralTypeCount = 0;
    TEinstellF* EinstellF = nullptr;
};

class TMainF : public QMainWindow {
    Q_OBJECT
public:
    TMainF(ProjectModel& model, ProgramSettings& settings, DialogService& dialogs);
    ~TMainF() override;

    // Called by the program block once every other window exists.
    void setWindows(const ProgramWindows& windows) { win_ = windows; }
    // The editors of other folders; call refreshCommands after changing an entry.
    EditorHooks& hooks() { return hooks_; }
    void refreshCommands();

    // The functions locked for the present user (the security dialog changes them).
    int accessMask() const { return AccessMask; }
    void setAccessMask(int mask) { AccessMask = mask; }
    // The run controller's state shown in the tool bar, menus and status line.
    void showEngineActive(bool active);
    void setToolBarEnabled(bool enabled);
    void showTransferBusy(bool busy, const QString& status);
    // A line for the status line (the run commands' progress and failures).
    void showStatus(const QString& text);
    // A run command runs (enabled false): the run commands are disabled and the
    // window shows the wait cursor until it ends.
    void setRunCommandsEnabled(bool enabled);
    // Closes the window as at the program's end, without the question about unsaved
    // changes (the program ends on a signal; the changes are in the automatic backup).
    void closeWithoutQuestion();
    // The visualisation client was started from here: it is closed with the program.
    void visualisationCalled() { LumaraWasCalledByMain = true; }

    // The start-up step reached (2: done).
    int startStep() const { return StartStep; }
    // 1 while the configuration is edited, 0 while a command runs.
    unsigned char runMode() const { return RunMode; }
    // A key was pressed in the start-up window that switches the hardware off.
    bool hwKeyPressed() const;
    QDateTime lastAutoSave() const { return projectFiles_.lastAutoSave(); }
    // True once the engine probe of the start-up step has answered.
    bool engineProbeDone() const;
    // True once the start-up step has ended (its key window closed, the rest done).
    bool startUpDone() const { return startUpDone_; }

    // The start-up step: settings, then the key window (a timer; the window keeps
    // painting and takes the key), then finishStart.
    void StartInit();
    void EnableMenus();
    void SetAccessRights();
    void SetWizardCaption();
    // The application's handler of an exception that reached the event loop.
    void AppException(const QString& senderClass, const QString& message);
    void WriteErrorLog(const QString& text);
    // The engine runs on this PC (kept by the hardware window).
    bool PCUlmoActive() const;

    void MenHdwClick();
    void Anwesenheitssimulation1Click();
    // Opens the object editor on an object at a page and line.
    void GoToObj(const PPSObj& obj, int code, int page, int line);

    // Project commands.
    void OpenProject();
    void SaveCurFile();
    void CheckProjectPassword();
    // Removes ProgramDir/_updatetemp with its contents, following no links;
    // true when it is gone afterwards.
    static bool RemoveUpdateTemp(const QString& programDir);
    // The name of the error log written at that time.
    static QString ErrorLogName(const QDateTime& when);


    // The question asked when the program closes with unsaved changes.
    static QString UnsavedQuestion();
    // The question asked when the program closes while the project's engine runs.
    static QString EngineAtCloseQuestion(const QString& project);
    // A run command has ended (the close waits for the stop the user chose).
    void runCommandFinished();
    static QString HelpFileName() { return QStringLiteral("QuintorKambrellZeph.chm"); }

signals:
    // The window closed for good: the program ends.
    void closed();
    // The engine probe of the start-up step answered (on the window's thread).
    void engineProbed(bool running);

private slots:
    // The window's timer: the start-up step, the automatic saves, the run state.
    void ATimerTimer();
    // Opens the module window below the main window.
    void ModulAuswBtnClick();
    void MessagesHMClick();
    void Info1Click();
    void mpUpdateHintsClick();
    void Einstellungen1Click();
    void Neu1Click();
    void ffnen1Click();
    void Speichernunter1Click();
    void QuickSaveMpClick();
    void ImportMpClick();
    void ProjectPasswMpClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormKeyPress();
    void FormClose();
    // The closing questions: unsaved changes (false: the close stops), and whether the
    // engine shown running goes on running (Yes, the default), is stopped (No) or the
    // close stops (Cancel).
    bool askToSave();
    MessageAnswer askEngineAtClose();
    void FormDestroy();
    void buildMenus();
    void buildToolBar();
    void detectEngine();
    void placeMainWindow();
    void placeBelow(QWidget* w);
    void openHelp(const QString& keyword);
    // A command whose window another folder builds: usable while available.
    void route(QAction* action, bool available);
    // The save prompt of new and open; false when the command stops.
    bool savePrompt();
    // Saves the project under its file name, or (never named) under a name the user
    // chooses; true when it was saved.
    bool saveProject();
    bool saveProjectAs();
    bool askProjectPassword();
    void engineProbeAnswered(int result, const QString& version);
    void projectLoaded();
    // The engine start of the autostart setting, once the engine probe has answered.
    void autostart();

    friend struct MainFTestAccess; // the tests' own start-up pacing, clock, run mode and timer tick

    // Controls (the tests reach them by object name).
    QToolBar* ToolBar1;
    QAction* NewBtn;
    QAction* OpenTBtn;
    QAction* SaveBtn;
    QAction* ViewBtn;
    QAction* WizardBt;
    QAction* EndUlmoBt;
    QAction* RunTBtn;
    QAction* MsgListBtn;
    QAction* ModulAuswBtn;
    QAction* EinstellBtn;
    QAction* HdwTBtn;
    QAction* Hdw2Btn;
    QAction* HelpTBtn;
    QLabel* ProjNamLb;
    QLabel* ActivePn;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QTimer* ATimer;
    QMenu* ProjectHM;
    QMenu* ExecuteHM;
    QMenu* MessagesHM;
    QMenu* ConfigHM;
    QMenu* HelpHM;
    QAction* WizardMp;
    QAction* HelpFileMP;
    QAction* MenHdw;
    QAction* ModulAuswMp;
    QAction* EinstellungenMp;
    QAction* DruckenMp;
    QAction* AnwSimMp;
    QAction* EndAppMp;
    QAction* Neu1;
    QAction* ffnen1;
    QAction* Speichern1;
    QAction* Speichernunter1;
    QAction* QuickSaveMp;
    QAction* SicherheitMp;
    QAction* UserMp;
    QAction* ProjectPasswMp;
    QAction* ImportMp;
    QAction* VisualisierungMp;
    QAction* CompileMM;
    QAction* ConnectWizardMp;

    bool LumaraWasCalledByMain = false;
    int AccessMask = 0;

    int StartStep = 0;
    unsigned char RunMode = 1;
    bool TabKeyDown = false;
    bool DebugLogOpen = false;
    QString CurModuleName;
    bool startUpDone_ = false;
    // The start-up step after the key window.
    void finishStart();

    ProjectModel& model_;
    ProgramSettings& settings_;
    DialogService& dialogs_;
    ProgramWindows win_;
    QList<QAction*> pending_; // commands whose windows are not part of the program yet
    bool runCommandsEnabled_ = true; // false while a run command runs
    bool wizardStops_ = false;       // the wizard entry's caption is "Ausführung beenden"
    // The parts below the widgets: the project file's lock, quick save and
    // automatic saves (parts/ProjectFiles.h); the engine probe (parts/EngineProbe.h).
    TProjectFiles projectFiles_;
    TEngineProbe* probe_;
    // The key window of the start-up step (parts/StartKeyWindow.h).
    TStartKeyWindow* keyWindow_;
    bool askUnsaved_ = true;         // false when the program ends on a signal
    EditorHooks hooks_;
    bool autostartPending_ = false;
    QFile debugLog_;
    bool destroyed_ = false;
    // Where the close sequence is: the unregistration runs between the closing
    // steps and the window's close.
    // None, then EndingEngine while the engine the user chose to stop ends,
    // EngineDecided, then (after the closing steps) EndingClient while the client
    // started here ends, ClientEnded, Unregistering at the gateways, Unregistered.
    enum class Closing { None, EndingEngine, EngineDecided, EndingClient, ClientEnded, Unregistering, Unregistered };
    // Ends the client started here; true while it is ending (the close goes on once
    // it has ended), false when none ran.
    bool endVisualisation();
    // The status line says what the close waits for; no command starts meanwhile.
    void showClosing(const QString& what);
    Closing closing_ = Closing::None;
    // How long each unregistration call may take when the program closes (ms),
    // the engine's own bound at its end, and how long the whole unregistration
    // may hold the close.
    int unregisterGraceMs_ = 1000;
    int closeLimitMs_ = 2200;
    // The close sequence's last step: the window closes.
    void closeAfterUnregistering();
};

} // namespace quintor

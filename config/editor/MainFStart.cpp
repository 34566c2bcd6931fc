// The main window's start-up step (settings, the key window that switches the
// hardware off, the engine probe, the last project, the autostart) and the
// window's timer with the automatic saves.
#include "config/editor/MainF.h"
#include "config/editor/parts/EngineProbe.h"
#include "config/editor/parts/StartKeyWindow.h"

#include "common/qt/Clock.h"
#include "config/editor/MsgListF.h"
#include "config/editor/UpdateHintsF.h"
#include "config/model/AutoBackupOffer.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectMode.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "config/modules/ModulAuswF.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerService.h"
#include "config/settings/EinstellF.h"
#include "controls/Beep.h"
#include "controls/ModalRun.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <filesystem>

namespace quintor {

namespace {

QString infoText() {
    return QStringLiteral("Hinweise beim ersten Programmstart") + u'\n' +
           QStringLiteral(
               "Die Verbindung zur Hardware richten Sie im Fenster \"Hardware\" ein (Menü \"Konfigurieren -> "
               "Hardware...\"): Zentralentyp, IP-Adresse der Zentrale und Gateways. Mit dem Menüpunkt "
               "\"Konfigurieren -> Zentralenverbindung einrichten\" nehmen Sie alle Einstellungen zur "
               "Verbindung mit Ihrer Zentrale (CCU) Schritt für Schritt vor.") +
           u'\n' +
           QStringLiteral(
               "Ohne Zentrale läuft das Projekt auf diesem PC: Zentralentyp \"PC\" im Fenster \"Hardware\". "
               "Der Befehl \"Compilieren und übertragen\" im Menü \"Ausführung\" bietet das an, solange "
               "keine Zentrale eingetragen ist.");
}

} // namespace

// Puts the model and the window into a defined state before any settings are read. Loading waits
// for the timer started at the end: its first tick leads to StartInit, which calls LoadSettings
// and may replace the defaults set here.
void TMainF::FormCreate() {
    TEinstData& e = model_.EinstData;
    e.ShowPassw = false;
    model_.AnwSimObj = PPSObj();
    RunMode = 1;
    model_.AutoSaveSlot = -1;
    e.DravxInCent = true;
    e.ProjPassw.clear();
    e.HeatProfs.clear();
    e.GridSize = 0;
    projectFiles_.setLastAutoSave(currentDateTime());
    model_.CodeCompiled = false;
    StartStep = 0;
    QApplication::setApplicationName(model_.ProductName);
    setWindowTitle(model_.ProductName);
    e.ComPort.clear();
    CurModuleName = QStringLiteral("Definitions");
    model_.ProjectFileName.clear();
    model_.ProjectChanged = false;
    model_.MailData = TMailData{};
    model_.MailData.ConnectMode = 0;
    for (int i = 1; i <= 3; ++i)
        e.PW[static_cast<size_t>(i)].clear();
    e.PWCode = {};
    model_.InitGlobalDefs();
    model_.InitDayList();
    RemoveUpdateTemp(settings_.ProgramDir);
    DebugLogOpen = false;
    // Logging is switched on by the file's presence in the working directory; the file is not
    // created here. Append keeps what earlier runs wrote.
    if (QFileInfo::exists(QStringLiteral("debugfile.log"))) {
        debugLog_.setFileName(QStringLiteral("debugfile.log"));
        DebugLogOpen = debugLog_.open(QIODevice::Append);
    }
    ATimer->start();
}

// Returns true when no folder is left, which includes the case that there was none. symlink_status
// looks at the entry itself, so a link is not mistaken for the folder it points to. A plain file
// or a link under that name gives false and stays.
bool TMainF::RemoveUpdateTemp(const QString& programDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::path(programDir.toStdString()) / "_updatetemp";
    const fs::file_status status = fs::symlink_status(dir, ec);
    if (ec || !fs::exists(status)) return true;
    // A link is left alone: what it points to is outside the program folder.
    if (!fs::is_directory(status)) return false;
    fs::remove_all(dir, ec); // removes links inside as links
    return !ec && !fs::exists(fs::symlink_status(dir, ec));
}

// StartStep drives the start. At 0 the timer ticks every 150 ms until win_.CancelF exists, then it
// stops and StartInit runs. finishStart restarts it, and the next tick moves step 1 to 2 and slows
// the timer to 30000 ms. From then on each tick, every 30 seconds, shows the newest system message
// and offers an automatic save.
void TMainF::ATimerTimer() {
    if (StartStep == 0) {
        ATimer->setInterval(150);
        if (win_.CancelF) {
            StartStep = 1;
            ATimer->stop();
            StartInit(); // finishStart follows when the key window closes
            return;
        }
    } else if (StartStep == 1) {
        StartStep = 2;
        ATimer->setInterval(30000);
        return;
    }
    if (!model_.SysMsgList.isEmpty())
        StatusPanel1->setText(model_.SysMsgList.text(model_.SysMsgList.count() - 1));
    projectFiles_.autoSave(currentDateTime(), RunMode == 1);
}

// First half of the start, up to opening the key window. Settings are loaded here so that
// finishStart can override them when a key was pressed. A project folder that cannot be made is
// reported, but the start goes on.
void TMainF::StartInit() {
    TEinstData& e = model_.EinstData;
    StatusPanel1->setText(QStringLiteral("Hardwareverbindung deaktivieren mit Tastendruck..."));
    e.HeatProfs.clear();
    HelpFileMP->setVisible(QFileInfo::exists(HelpFileName()));
    LoadSettings(model_, settings_);
    // The project folder is the user's own: made on the first start, owner-only.
    if (!EnsureOwnFolder(settings_.DataDir))
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden.").arg(settings_.DataDir));

    keyWindow_->open();
}

// Second half of the start, run once the key window is done. Later calls only close that window,
// because startUpDone_ is set at the end of the first full run.
void TMainF::finishStart() {
    keyWindow_->close();
    if (startUpDone_) return;
    TEinstData& e = model_.EinstData;
    const QString initialising = QStringLiteral("Initialisierung - Bitte warten...");
    StatusPanel1->setText(initialising);
    // Paints the text at once; a normal update would wait for the event loop while the steps below
    // keep it busy.
    StatusPanel1->repaint();
    // Must follow LoadSettings, which ran in StartInit, or the stored settings would undo the key
    // press.
    if (keyWindow_->pressed()) {
        e.HardwareDisabled = true;
        e.DravxInCent = false;
    }
    model_.EnabledSystems = QStringLiteral("HM;FHZ;");
    model_.SystemNames = QStringLiteral("für HM und FHZ");
    LoadStateInfoList(model_);
    LoadTypStrRec(model_);
    if (win_.ModulAuswF) win_.ModulAuswF->InitAll();

    if (win_.MsgListF) {
        QRect place = win_.MsgListF->geometry();
        // A negative stored value leaves that side of the window as it is. For example, -1 for the
        // top keeps the current position, while 0 moves the window to the upper edge. Moving comes
        // before resizing and keeps the size.
        if (e.InfoWinTop >= 0) place.moveTop(e.InfoWinTop);
        if (e.InfoWinLeft >= 0) place.moveLeft(e.InfoWinLeft);
        if (e.InfoWinWidth >= 0) place.setWidth(e.InfoWinWidth);
        if (e.InfoWinHeight >= 0) place.setHeight(e.InfoWinHeight);
        win_.MsgListF->setGeometry(place);
    }

    // Started before the questions below, so the answer may arrive while one of them is open.
    // autostart copes with either order.
    detectEngine();

    if (settings_.FirstRun) {
        model_.prompts().showMessage(MessageKind::Information, infoText());
        openHelp(QStringLiteral("Erste Schritte"));
    }
    if (!settings_.PrevRelease.isEmpty()) {
        TUpdateHintsF hints(this);
        if (hints.lineCount() > 3) ExecModal(hints);
    }
    placeMainWindow();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    LoadInstallationDefaults(model_, settings_.DataDir);
    if (win_.InterfacePrograms) win_.InterfacePrograms->takeComPort();

    model_.AnwSimObj = PPSObj();
    if (!model_.AnwSimList.isEmpty()) CreateAnwSimObj(model_);
    TProjectData& p = model_.ProjectData;
    // These fields are emptied before the project is loaded; done later, it would wipe what the
    // project file brought in.
    p.SabotageMacro.clear();
    p.LowBatMacro.clear();
    p.ComErrMacro.clear();
    p.GeneralErrMacro.clear();
    p.HistoryLevelObj.clear();
    p.SysLogSwitch.clear();

    bool fromBackup = false; // the automatic backup's content is not saved yet
    if (!model_.ProjectFileName.isEmpty() && e.AutoLoad && !keyWindow_->skipAutoLoad() && !projectFiles_.mayOpen(model_.ProjectFileName))
        model_.ProjectFileName.clear(); // another program has it open: this one starts without it
    // Tests the file name again because the refusal above empties it, which skips the whole load.
    if (!model_.ProjectFileName.isEmpty() && e.AutoLoad && !keyWindow_->skipAutoLoad()) {
        model_.ClearProject();
        if (win_.ModulAuswF) win_.ModulAuswF->clearModuleList();
        fromBackup = OpenProjectOrNewerBackup(model_, settings_, model_.ProjectFileName).fromBackup;
        model_.ProjectName = NameWithoutExt(QFileInfo(model_.ProjectFileName).fileName());
        ProjNamLb->setText(model_.ProjectName);
        if (win_.ModulAuswF) win_.ModulAuswF->FillFromModulList();
        projectFiles_.fileTaken();
        CheckProjectPassword();
    }
    // Comes after the password check, which may have unloaded the project again. It also covers a
    // start without automatic loading.
    if (model_.ObjList.isEmpty()) CreateClockObj(model_);

    if (!e.PW[0].isEmpty()) {
        AccessMask = e.PWCode[0];
        SetAccessRights();
    } else {
        AccessMask = 0;
    }
    p.AnzSA = false;
    p.AnzSU = false;
    if (win_.EinstellF) {
        win_.EinstellF->setAccessMask(AccessMask);
        win_.EinstellF->Init();
    }

    // What the engine probe said meanwhile (behind a question at start) stays.
    if (StatusPanel1->text() == initialising) StatusPanel1->clear();
    ToolBar1->setEnabled(true);
    ExecuteHM->setEnabled(true);
    EnableMenus();
    // Overrides the flag left by the steps above, so that the start itself does not make the
    // project look changed.
    model_.ProjectChanged = fromBackup;

    if (win_.InterfacePrograms) win_.InterfacePrograms->startForProject();
    startUpDone_ = true;
    // Set only now, so a probe answer that came earlier could not start anything in a
    // half-initialised program. The direct call below catches up on that case; if the probe is
    // still running, engineProbeAnswered makes the call later.
    autostartPending_ = true;
    autostart();
    ATimer->start();
}

// The probe's answer comes to engineProbeAnswered; a window that closes first
// gives the call up with its probe.
void TMainF::detectEngine() {
    // The result of an earlier probe is dropped first, so the caption does not show an engine that
    // may be gone by now.
    if (win_.Peers) win_.Peers->clearPcEngineActive();
    SetWizardCaption();
    probe_->start(win_.Peers);
}

bool TMainF::engineProbeDone() const {
    return probe_->done();
}

// Called from finishStart and from engineProbeAnswered; whichever comes second finds both
// conditions met and does the work.
void TMainF::autostart() {
    if (!autostartPending_ || !probe_->done()) return;
    // Cleared before the conditions are tested: this is the one attempt, and a project that does
    // not qualify now is not started by a later probe answer.
    autostartPending_ = false;
    const TEinstData& e = model_.EinstData;
    // Only a project loaded is started (none when another program has it open).
    const bool projectOpen = !model_.ProjectName.isEmpty() && model_.ProjectName != QLatin1String("...");
    if (!e.DravxInCent && e.Autostart && projectOpen && !PCUlmoActive() && RunMode == 1 && hooks_.startExecution)
        hooks_.startExecution();
}

void TMainF::engineProbeAnswered(int result, const QString& version) {
    // A set engineFound hook replaces the built-in handling below, so it has to take care of the
    // buttons and the peer service itself.
    if (result > 0 && hooks_.engineFound) {
        hooks_.engineFound(version);
    } else if (result > 0 && win_.Peers) {
        win_.Peers->setPcEngineActive(version, true);
        WizardBt->setVisible(false);
        EndUlmoBt->setVisible(true);
        ActivePn->show();
    }
    SetWizardCaption();
    emit engineProbed(result > 0);
    // Last, because autostart checks PCUlmoActive and should see the state after the answer was
    // dealt with.
    autostart();
}

// Moves the window back onto the primary screen and keeps the corrected position in EinstData. On
// a screen 1080 high, a frame 800 high stored at top 500 would end at 1300, so the top becomes
// 280. A frame 1200 high gives -120, which qMax raises to 0, so the upper edge stays reachable.
// Without a screen, 1024 by 768 is assumed.
void TMainF::placeMainWindow() {
    TEinstData& e = model_.EinstData;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect frame = frameGeometry();
    if (e.MainWinTop < 0) e.MainWinTop = 0;
    if (e.MainWinTop + frame.height() > area.height()) e.MainWinTop = qMax(0, area.height() - frame.height());
    if (e.MainWinLeft < 0) e.MainWinLeft = 0;
    if (e.MainWinLeft + frame.width() > area.width()) e.MainWinLeft = qMax(0, area.width() - frame.width());
    move(e.MainWinLeft, e.MainWinTop);
}

bool TMainF::hwKeyPressed() const {
    return keyWindow_->pressed();
}

void TMainF::FormKeyPress() {
    // A press in the key window closes it.
    const TStartKeyWindow::Press press = keyWindow_->press();
    if (press.first) Beep(BeepKind::Error);
    model_.EinstData.HardwareDisabled = true;
    // The timer runs again afterwards only when it ran before: inside the start-up
    // step it stays stopped.
    const bool running = ATimer->isActive();
    // The message box runs its own event loop, in which the timer would otherwise tick and could
    // begin an automatic save.
    ATimer->stop();
    model_.prompts().showMessage(MessageKind::Information, QStringLiteral("Hardwareverbindung deaktiviert."));
    if (running) ATimer->start();
    // Only the press that closed the key window continues the start, and only after the message
    // was confirmed. finishStart then restarts the timer itself.
    if (press.closedWindow) finishStart();
}

} // namespace quintor

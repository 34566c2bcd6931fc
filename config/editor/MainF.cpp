#include "config/editor/MainF.h"

#include "common/qt/Clock.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/QtCp1252.h"
#include "config/editor/DialogService.h"
#include "config/editor/MsgListF.h"
#include "config/editor/ShowMesF.h"
#include "config/editor/UpdateHintsF.h"
#include "config/peers/BidCosService.h"
#include "config/peers/PeerService.h"
#include "config/modules/ModulAuswF.h"
#include "config/model/DefaultsFile.h"
#include "config/model/ObjectOperations.h"
#include "config/model/PasswordHash.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/AutoBackupOffer.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "config/settings/EinstellF.h"
#include "controls/Beep.h"
#include "controls/InputText.h"
#include "controls/ModalRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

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

TMainF::TMainF(ProjectModel& model, ProgramSettings& settings, DialogService& dialogs)
    : model_(model), settings_(settings), dialogs_(dialogs) {
    buildToolBar();
    buildMenus();
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(4, 2, 4, 2);
    auto* namePanel = new QFrame(central);
    namePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProjNamLb = new QLabel(QStringLiteral("..."), namePanel);
    auto* nameLayout = new QHBoxLayout(namePanel);
    nameLayout->setContentsMargins(4, 1, 4, 1);
    nameLayout->addWidget(ProjNamLb);
    ActivePn = new QLabel(QStringLiteral("aktiv"), central);
    ActivePn->setAlignment(Qt::AlignCenter);
    ActivePn->setStyleSheet(QStringLiteral("background: lime;"));
    ActivePn->hide();
    row->addWidget(namePanel, 1);
    row->addWidget(ActivePn);
    setCentralWidget(central);
    StatusPanel0 = new QLabel(this);
    StatusPanel1 = new QLabel(this);
    StatusPanel0->setMinimumWidth(50);
    StatusPanel1->setMinimumWidth(50);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1, 1);
    ATimer = new QTimer(this);
    ATimer->setInterval(200);
    connect(ATimer, &QTimer::timeout, this, &TMainF::ATimerTimer);
    // The names the tests reach the controls by.
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    NewBtn->setObjectName(QStringLiteral("NewBtn"));
    OpenTBtn->setObjectName(QStringLiteral("OpenTBtn"));
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    ViewBtn->setObjectName(QStringLiteral("ViewBtn"));
    WizardBt->setObjectName(QStringLiteral("WizardBt"));
    EndUlmoBt->setObjectName(QStringLiteral("EndUlmoBt"));
    RunTBtn->setObjectName(QStringLiteral("RunTBtn"));
    MsgListBtn->setObjectName(QStringLiteral("MsgListBtn"));
    ModulAuswBtn->setObjectName(QStringLiteral("ModulAuswBtn"));
    EinstellBtn->setObjectName(QStringLiteral("EinstellBtn"));
    HdwTBtn->setObjectName(QStringLiteral("HdwTBtn"));
    Hdw2Btn->setObjectName(QStringLiteral("Hdw2Btn"));
    HelpTBtn->setObjectName(QStringLiteral("HelpTBtn"));
    ProjNamLb->setObjectName(QStringLiteral("ProjNamLb"));
    ActivePn->setObjectName(QStringLiteral("ActivePn"));
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    ATimer->setObjectName(QStringLiteral("ATimer"));
    ProjectHM->setObjectName(QStringLiteral("ProjectHM"));
    ExecuteHM->setObjectName(QStringLiteral("ExecuteHM"));
    MessagesHM->setObjectName(QStringLiteral("MessagesHM"));
    ConfigHM->setObjectName(QStringLiteral("ConfigHM"));
    HelpHM->setObjectName(QStringLiteral("HelpHM"));
    WizardMp->setObjectName(QStringLiteral("WizardMp"));
    HelpFileMP->setObjectName(QStringLiteral("HelpFileMP"));
    MenHdw->setObjectName(QStringLiteral("MenHdw"));
    ModulAuswMp->setObjectName(QStringLiteral("ModulAuswMp"));
    EinstellungenMp->setObjectName(QStringLiteral("EinstellungenMp"));
    DruckenMp->setObjectName(QStringLiteral("DruckenMp"));
    AnwSimMp->setObjectName(QStringLiteral("AnwSimMp"));
    EndAppMp->setObjectName(QStringLiteral("EndAppMp"));
    Neu1->setObjectName(QStringLiteral("Neu1"));
    ffnen1->setObjectName(QStringLiteral("ffnen1"));
    Speichern1->setObjectName(QStringLiteral("Speichern1"));
    Speichernunter1->setObjectName(QStringLiteral("Speichernunter1"));
    QuickSaveMp->setObjectName(QStringLiteral("QuickSaveMp"));
    SicherheitMp->setObjectName(QStringLiteral("SicherheitMp"));
    UserMp->setObjectName(QStringLiteral("UserMp"));
    ProjectPasswMp->setObjectName(QStringLiteral("ProjectPasswMp"));
    ImportMp->setObjectName(QStringLiteral("ImportMp"));
    VisualisierungMp->setObjectName(QStringLiteral("VisualisierungMp"));
    CompileMM->setObjectName(QStringLiteral("CompileMM"));
    ConnectWizardMp->setObjectName(QStringLiteral("ConnectWizardMp"));
    // A narrow bar wide enough for every menu and tool button.
    resize(qMax(560, sizeHint().width()), sizeHint().height());
    FormCreate();
    refreshCommands();
    qApp->installEventFilter(this);
}

TMainF::~TMainF() {
    qApp->removeEventFilter(this);
    if (probe_) {
        probe_->wait();
        delete probe_;
    }
    FormDestroy();
}

void TMainF::buildToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("Werkzeuge"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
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
    ToolBar1->setEnabled(false);
}

void TMainF::buildMenus() {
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
    SicherheitMp->setVisible(false);
    UserMp = dialog(ProjectHM->addAction(QStringLiteral("&Benutzerverwaltung...")), DialogNames::Users);
    ProjectPasswMp = ProjectHM->addAction(QStringLiteral("&Projekt-Kennwort..."));
    EndAppMp = ProjectHM->addAction(QStringLiteral("B&eenden"));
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
    WizardMp = ExecuteHM->addAction(QString());
    connect(VisualisierungMp, &QAction::triggered, ViewBtn, &QAction::trigger);
    connect(CompileMM, &QAction::triggered, RunTBtn, &QAction::trigger);
    connect(WizardMp, &QAction::triggered, this, [this] {
        if (PCUlmoActive() && !model_.EinstData.DravxInCent) EndUlmoBt->trigger();
        else WizardBt->trigger();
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

void TMainF::route(QAction* action, bool available) {
    if (available) {
        if (pending_.removeAll(action) > 0) action->setEnabled(true);
        action->setToolTip(action->text().remove(u'&'));
    } else {
        if (!pending_.contains(action)) pending_ << action;
        action->setEnabled(false);
        action->setToolTip(ComesLaterHint());
    }
}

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
    LastAutoSave = currentDateTime();
    SkipAutoLoad = false;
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
    if (QFileInfo::exists(QStringLiteral("debugfile.log"))) {
        debugLog_.setFileName(QStringLiteral("debugfile.log"));
        DebugLogOpen = debugLog_.open(QIODevice::Append);
    }
    ATimer->start();
}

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

void TMainF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    SetWizardCaption();
}

void TMainF::showEngineActive(bool active) {
    WizardBt->setVisible(!active);
    EndUlmoBt->setVisible(active);
    ActivePn->setVisible(active);
}

void TMainF::setToolBarEnabled(bool enabled) {
    ToolBar1->setEnabled(enabled);
}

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
}

void TMainF::setRunCommandsEnabled(bool enabled) {
    if (enabled == runCommandsEnabled_) return;
    runCommandsEnabled_ = enabled;
    if (enabled)
        QApplication::restoreOverrideCursor();
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QAction* a : {WizardBt, WizardMp, EndUlmoBt, RunTBtn, CompileMM})
        if (!pending_.contains(a)) a->setEnabled(enabled);
}

bool TMainF::PCUlmoActive() const {
    return win_.Peers && win_.Peers->pcUlmoActive();
}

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
    const TEinstData& e = model_.EinstData;
    const QDateTime now = currentDateTime();
    if (e.AutoSave && RunMode == 1 && LastAutoSave.secsTo(now) / 60 >= e.AutoSaveMinutes) {
        AutoSaveNumbered(model_, settings_);
        LastAutoSave = now;
    }
}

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

    HwKeyPressed = false;
    keyWindow_.setSingleShot(true);
    keyWindow_.callOnTimeout(this, &TMainF::finishStart, Qt::UniqueConnection);
    keyWindow_.start(std::max(0, KeyWindowRounds) * 10);
}

void TMainF::finishStart() {
    keyWindow_.stop();
    if (startUpDone_) return;
    TEinstData& e = model_.EinstData;
    StatusPanel1->setText(QStringLiteral("Initialisierung - Bitte warten..."));
    StatusPanel1->repaint();
    if (HwKeyPressed) {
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
        if (e.InfoWinTop >= 0) place.moveTop(e.InfoWinTop);
        if (e.InfoWinLeft >= 0) place.moveLeft(e.InfoWinLeft);
        if (e.InfoWinWidth >= 0) place.setWidth(e.InfoWinWidth);
        if (e.InfoWinHeight >= 0) place.setHeight(e.InfoWinHeight);
        win_.MsgListF->setGeometry(place);
    }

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
    if (!e.MultiProjMode) LoadDefaultsFile(model_, settings_.DataDir);
    if (win_.Peers) win_.Peers->SetFHZComPort();

    model_.AnwSimObj = PPSObj();
    if (!model_.AnwSimList.isEmpty()) CreateAnwSimObj(model_);
    TProjectData& p = model_.ProjectData;
    p.SabotageMacro.clear();
    p.LowBatMacro.clear();
    p.ComErrMacro.clear();
    p.GeneralErrMacro.clear();
    p.HistoryLevelObj.clear();
    p.SysLogSwitch.clear();

    bool fromBackup = false; // the automatic backup's content is not saved yet
    if (!model_.ProjectFileName.isEmpty() && e.AutoLoad && !SkipAutoLoad) {
        model_.ClearProject();
        if (win_.ModulAuswF) win_.ModulAuswF->clearModuleList();
        fromBackup = OpenProjectOrNewerBackup(model_, settings_, model_.ProjectFileName).fromBackup;
        model_.ProjectName = NameWithoutExt(QFileInfo(model_.ProjectFileName).fileName());
        ProjNamLb->setText(model_.ProjectName);
        if (win_.ModulAuswF) win_.ModulAuswF->FillFromModulList();
        CheckProjectPassword();
    }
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

    StatusPanel1->clear();
    ToolBar1->setEnabled(true);
    ExecuteHM->setEnabled(true);
    EnableMenus();
    model_.ProjectChanged = fromBackup;

    if (!e.DravxInCent && win_.Peers) {
        if (model_.FHZ2000Count > 0) win_.Peers->StartFHZ2000Service();
        if (model_.FHZ1xxxCount > 0) win_.Peers->StartFHZ1xxxService();
    }
    startUpDone_ = true;
    autostartPending_ = true;
    autostart();
    ATimer->start();
}

void TMainF::detectEngine() {
    const TEinstData& e = model_.EinstData;
    TPeerService* hdw = win_.Peers;
    if (hdw) hdw->clearPCUlmoActive();
    SetWizardCaption();
    if (!hdw || (e.DravxInCent && e.IPAdrOwn != e.IPDravx) || probe_) {
        EngineProbeDone = true;
        return;
    }
    // The version request waits for the engine's answer: it runs on a thread of its
    // own, so the window paints and takes commands meanwhile. The thread touches
    // only its copies of the address and the library's call, which is thread-safe.
    const QString address = e.IPDravx;
    const int port = e.PortDravx;
    probe_ = QThread::create([this, hdw, address, port] {
        char buffer[128] = {};
        const int result = hdw->ComDravix(buffer, 10, sizeof buffer, address, port);
        buffer[sizeof buffer - 1] = '\0';
        const QString version = fromCp1252(buffer);
        QMetaObject::invokeMethod(this, [this, result, version] { engineProbeAnswered(result, version); },
                                  Qt::QueuedConnection);
    });
    probe_->start();
}

void TMainF::autostart() {
    if (!autostartPending_ || !EngineProbeDone) return;
    autostartPending_ = false;
    const TEinstData& e = model_.EinstData;
    if (!e.DravxInCent && e.Autostart && !PCUlmoActive() && RunMode == 1 && hooks_.startExecution)
        hooks_.startExecution();
}

void TMainF::engineProbeAnswered(int result, const QString& version) {
    EngineProbeDone = true;
    if (result > 0 && win_.Peers) {
        win_.Peers->SetPCUlmoActive(version, true);
        WizardBt->setVisible(false);
        EndUlmoBt->setVisible(true);
        ActivePn->show();
    }
    SetWizardCaption();
    emit engineProbed(result > 0);
    autostart();
}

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

void TMainF::EnableMenus() {
    const bool on = RunMode == 1;
    ConfigHM->setEnabled(on);
    ProjectHM->setEnabled(on);
    // A project whose password was refused can be neither saved nor compiled or run:
    // the commands with shortcuts and the execution menu go with the menus.
    for (QAction* a : {MenHdw, RunTBtn, ModulAuswBtn, EinstellBtn, Hdw2Btn, SaveBtn, HdwTBtn, Speichern1,
                       Speichernunter1, QuickSaveMp, ImportMp, WizardBt, CompileMM, WizardMp})
        if (!pending_.contains(a)) a->setEnabled(on);
    if (StartStep > 0) ExecuteHM->setEnabled(on);
    if (!on && win_.EinstellF) win_.EinstellF->hide();
}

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

void TMainF::SetWizardCaption() {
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
    if (!pending_.contains(WizardBt)) WizardBt->setToolTip(hint);
    WizardBt->setText(hint);
    WizardBt->setStatusTip(hint);
}

bool TMainF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        TabKeyDown = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab;
        // One press reaches several objects on its way; the window takes it once.
        if (StartStep == 1 && watched == this) FormKeyPress();
    } else if (event->type() == QEvent::MouseButtonPress) {
        TabKeyDown = false;
    } else if (event->type() == QEvent::ToolTip && watched == statusBar()) {
        // The status bar's hint is the text of its first panel.
        statusBar()->setToolTip(StatusPanel0->text());
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainF::FormKeyPress() {
    if (!beeped_) {
        beeped_ = true;
        Beep(BeepKind::Error);
    }
    HwKeyPressed = true;
    model_.EinstData.HardwareDisabled = true;
    SkipAutoLoad = true;
    // The timer runs again afterwards only when it ran before: inside the start-up
    // step it stays stopped.
    const bool running = ATimer->isActive();
    ATimer->stop();
    // A press in the key window closes it.
    const bool inKeyWindow = keyWindow_.isActive();
    keyWindow_.stop();
    model_.prompts().showMessage(MessageKind::Information, QStringLiteral("Hardwareverbindung deaktiviert."));
    if (running) ATimer->start();
    if (inKeyWindow) finishStart();
}

QString TMainF::ErrorLogName(const QDateTime& when) {
    return QStringLiteral("MsgError_") + when.toString(QStringLiteral("dd.MM.yyyy HH_mm_ss")) +
           QStringLiteral(".log");
}

void TMainF::AppException(const QString& senderClass, const QString& message) {
    WriteErrorLog(QStringLiteral("Laufzeitfehler in Modul ") + CurModuleName +
                  QStringLiteral(" \r\n Klasse:") + senderClass + QStringLiteral("->\r\n") + message);
}

void TMainF::WriteErrorLog(const QString& text) {
    model_.prompts().showMessage(MessageKind::Error, text);
    const QDateTime now = currentDateTime();
    QFile log(settings_.DataDir + u'/' + ErrorLogName(now));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const TextList& list = model_.SysMsgList;
    std::string bytes;
    for (int i = qMax(0, list.count() - 5); i < list.count(); ++i)
        bytes += toCp1252(list.text(i)) + "\r\n";
    const FormatSettings& f = ProgFormatSettings();
    bytes +=
        toCp1252(now.toString(f.ShortDateFormat + u' ' + f.LongTimeFormat) + QStringLiteral(" >") + text) +
        "\r\n";
    log.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

QString TMainF::UnsavedQuestion() {
    return QStringLiteral("Die letzten Änderungen wurden noch nicht gespeichert.") + u'\n' +
           QStringLiteral("Soll jetzt gespeichert werden ?");
}

// The close sequence: the closing steps (the unsaved question, the settings),
// then the unregistration at the gateways, each call bounded as the engine bounds
// its own at its end and the whole within closeLimitMs_ (what is not answered by
// then is given up), then the window closes, also when a peer stays silent. The
// status line says what it waits for meanwhile, and no command starts.
void TMainF::closeEvent(QCloseEvent* event) {
    if (closing_ == Closing::Unregistering) {
        event->ignore();
        return;
    }
    if (closing_ == Closing::None) {
        if (!FormClose()) {
            event->ignore();
            return;
        }
        if (win_.Peers && win_.Peers->registered()) {
            closing_ = Closing::Unregistering;
            event->ignore();
            StatusPanel1->setText(
                QStringLiteral("Das Programm wird beendet: Abmeldung bei Zentrale und Gateways …"));
            menuBar()->setEnabled(false);
            ToolBar1->setEnabled(false);
            setCursor(Qt::WaitCursor);
            const auto finish = [self = QPointer<TMainF>(this)] {
                if (self) self->closeAfterUnregistering();
            };
            QTimer::singleShot(closeLimitMs_, this, finish);
            win_.Peers->DisconnectInterfacesWithin(unregisterGraceMs_, finish);
            return;
        }
    }
    closing_ = Closing::None;
    event->accept();
    emit closed();
}

void TMainF::closeAfterUnregistering() {
    if (closing_ != Closing::Unregistering) return;
    closing_ = Closing::Unregistered;
    unsetCursor();
    close();
}

void TMainF::closeWithoutQuestion() {
    askUnsaved_ = false;
    close();
}

bool TMainF::FormClose() {
    TEinstData& e = model_.EinstData;
    if (model_.ProjectChanged && askUnsaved_) {
        switch (model_.prompts().showMessage(MessageKind::Warning, UnsavedQuestion(),
                                             MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes: {
            bool saved = false;
            if (model_.ProjectName != QLatin1String("NEU"))
                saved = SaveProjectFile(model_, settings_, model_.ProjectFileName, SaveMode::Normal);
            if (!saved) saved = SaveProjectAs(model_, settings_, dialogs_);
            if (!saved) return false;
            break;
        }
        case MessageAnswer::No:
            break;
        default:
            return false;
        }
    }
    e.MainWinTop = y();
    e.MainWinLeft = x();
    if (win_.MsgListF) {
        const QRect place = win_.MsgListF->geometry();
        e.InfoWinTop = place.top();
        e.InfoWinLeft = place.left();
        e.InfoWinWidth = place.width();
        e.InfoWinHeight = place.height();
    }
    if (win_.HdwInterfacesF) e.CentTypeCount = win_.CentralTypeCount;
    SaveDefaultsFile(model_, settings_.DataDir);
    SaveSettings(model_, settings_);
    if (!PCUlmoActive() && ServiceGetState(QStringLiteral("BidCos-Service")) == 4 &&
        !ServiceStop(QStringLiteral("BidCos-Service")))
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Fehler beim Beenden des Bidcos-Services"));
    if (LumaraWasCalledByMain && hooks_.closeVisualisation) hooks_.closeVisualisation();
    if (!e.DravxInCent && !PCUlmoActive() && win_.Peers) win_.Peers->CloseStartedPrograms();
    if (DebugLogOpen) {
        debugLog_.close();
        DebugLogOpen = false;
    }
    return true;
}

void TMainF::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    model_.FreeProjectLists();
}

void TMainF::placeBelow(QWidget* w) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect main = frameGeometry();
    const int bevel = 2;
    const int d = area.height() - main.top() - main.height() - w->frameGeometry().height() - TaskbarHeight();
    if (d < 0) move(x(), qMax(0, y() + d));
    w->show();
    const QRect moved = frameGeometry();
    const int top = qMax(0, moved.top() + moved.height() + 2 * bevel + 5);
    if (area.width() - moved.left() - w->frameGeometry().width() < 0)
        move(qMax(0, x() + area.width() - moved.left() - w->frameGeometry().width()), y());
    w->move(qMax(0, frameGeometry().left() - 2 * bevel), top);
}

void TMainF::ModulAuswBtnClick() {
    if (win_.ModulAuswF) placeBelow(win_.ModulAuswF);
}

void TMainF::MessagesHMClick() {
    if (win_.MsgListF) win_.MsgListF->show();
}

void TMainF::MenHdwClick() {
    if (win_.HdwInterfacesF) win_.HdwInterfacesF->show();
}

void TMainF::Info1Click() {
    QDialog info(this);
    info.setWindowTitle(QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(&info);
    layout->addWidget(new QLabel(model_.ProductName, &info));
    layout->addWidget(new QLabel(model_.ProgramVersion, &info));
    layout->addWidget(new QLabel(QStringLiteral("Rel. 201204"), &info));
    layout->addWidget(new QLabel(model_.SystemNames, &info));
    auto* ok = new QPushButton(QStringLiteral("&OK"), &info);
    connect(ok, &QPushButton::clicked, &info, &QDialog::accept);
    layout->addWidget(ok);
    ExecModal(info);
}

void TMainF::mpUpdateHintsClick() {
    TUpdateHintsF hints(this);
    ExecModal(hints);
}

void TMainF::openHelp(const QString&) {
    const QString file = QFileInfo(HelpFileName()).absoluteFilePath();
    if (QFileInfo::exists(file)) QProcess::startDetached(QStringLiteral("xdg-open"), {file});
}

void TMainF::Einstellungen1Click() {
    if (!win_.EinstellF) return;
    win_.EinstellF->setAccessMask(AccessMask);
    placeBelow(win_.EinstellF);
    win_.EinstellF->raise();
}

void TMainF::Anwesenheitssimulation1Click() {
    if (!hooks_.hasDialog(DialogNames::PresenceSimulation)) return;
    hooks_.openDialog(DialogNames::PresenceSimulation);
    if (model_.AnwSimList.isEmpty()) return;
    const int index = model_.ObjList.indexOf(QStringLiteral("Anwesenheitssimulation"));
    if (index < 0) {
        CreateAnwSimObj(model_);
        if (win_.EinstellF) win_.EinstellF->FillObjLb();
    } else {
        model_.AnwSimObj = model_.ObjList.object(index)->OwnP;
    }
}

void TMainF::GoToObj(const PPSObj& obj, int code, int page, int line) {
    if (!obj || !hooks_.openObjectEditorAt) return;
    TDefStart start;
    start.Code = code;
    start.Page = static_cast<std::uint8_t>(page);
    start.GPos = static_cast<std::uint16_t>(line);
    start.Mode = u'C';
    // The callers ask for representation and view 0; a plain page (code 0) other
    // than the visualisation page asks for none, so the editor stays on that page.
    const int index = code == 0 && page != 4 ? -2 : 0;
    hooks_.openObjectEditorAt(obj, start, index, index);
}

bool TMainF::savePrompt() {
    if (!model_.ProjectChanged) return true;
    switch (model_.prompts().showMessage(MessageKind::Warning, UnsavedQuestion(), MessageButtons::YesNoCancel)) {
    case MessageAnswer::Yes:
        if (model_.ProjectName != QLatin1String("NEU") && !model_.ProjectFileName.isEmpty())
            SaveProjectFile(model_, settings_, model_.ProjectFileName, SaveMode::Normal);
        else if (!SaveProjectAs(model_, settings_, dialogs_))
            return false;
        return true;
    case MessageAnswer::Cancel:
        return false;
    default:
        return true;
    }
}

void TMainF::projectLoaded() {
    ProjNamLb->setText(model_.ProjectName);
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
    if (model_.ObjList.isEmpty()) CreateClockObj(model_);
    RunMode = 1;
    EnableMenus();
    ProjNamLb->setText(model_.ProjectName);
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
    if (OpenProjectDialog(model_, settings_, dialogs_)) {
        const QString file = model_.ProjectFileName;
        model_.ClearProject();
        model_.ProjectFileName = file;
        if (win_.ModulAuswF) win_.ModulAuswF->clearModuleList();
        const OpenedProject opened = OpenProjectOrNewerBackup(model_, settings_, model_.ProjectFileName);
        model_.ProjectName = NameWithoutExt(QFileInfo(model_.ProjectFileName).fileName());
        projectLoaded();
        model_.ProjectChanged = opened.fromBackup;
        model_.CodeCompiled = false;
    }
    CheckProjectPassword();
    EnableMenus();
}

void TMainF::SaveCurFile() {
    if (RunMode != 1) return;
    // A project never saved, or one unloaded after a refused password, is saved
    // under a name the user chooses.
    if (model_.ProjectName != QLatin1String("NEU") && model_.ProjectName != QLatin1String("...") &&
        !model_.ProjectFileName.isEmpty())
        SaveProjectFile(model_, settings_, model_.ProjectFileName, SaveMode::Normal);
    else
        SaveProjectAs(model_, settings_, dialogs_);
    ProjNamLb->setText(model_.ProjectName);
    SaveDefaultsFile(model_, settings_.DataDir);
    SaveSettings(model_, settings_);
}

void TMainF::Speichernunter1Click() {
    if (RunMode != 1) return;
    SaveProjectAs(model_, settings_, dialogs_);
    ProjNamLb->setText(model_.ProjectName);
    model_.CodeCompiled = false;
}

QString TMainF::QuickSaveName(const QString& dataDir, const QString& projectName, const QDateTime& when) {
    return dataDir + u'/' + projectName + u'_' + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".SPG");
}

void TMainF::QuickSaveMpClick() {
    if (RunMode != 1) return;
    if (model_.ProjectName == QLatin1String("NEU") || model_.ProjectName == QLatin1String("...")) {
        SaveProjectAs(model_, settings_, dialogs_);
        return;
    }
    const bool changed = model_.ProjectChanged;
    SaveProjectFile(model_, settings_, QuickSaveName(settings_.DataDir, model_.ProjectName, currentDateTime()),
                    SaveMode::Normal);
    model_.ProjectChanged = changed;
}

void TMainF::ImportMpClick() {
    const QString file = dialogs_.openFileName(settings_.DataDir, QStringLiteral("SPG"), OpenProjectFilters());
    if (file.isEmpty()) return;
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

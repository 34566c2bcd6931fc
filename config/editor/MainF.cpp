/*
 * Assembles the main window from its tool bar, menus, name panel and status line, and opens the
 * windows it works with. The constructor creates the controls; the other windows arrive later
 * through setWindows, so the handlers that open them test the pointer in win_ first. Module
 * selection and settings are shown through placeBelow, which shifts the main window when the
 * screen has too little room. An event filter on the whole application feeds the start-up key and
 * the status bar's hint, and an error is shown to the user before it is written to a log file.
 */
#include "config/editor/MainF.h"
#include "config/editor/parts/EngineProbe.h"
#include "config/editor/parts/StartKeyWindow.h"

#include "common/qt/Clock.h"
#include "common/qt/FormatSettings.h"
#include "common/qt/QtCp1252.h"
#include "config/editor/MsgListF.h"
#include "config/editor/UpdateHintsF.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/modules/ModulAuswF.h"
#include "config/peers/PeerService.h"
#include "config/settings/EinstellF.h"
#include "controls/InputText.h"
#include "controls/ModalRun.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace quintor {

// The model, settings and dialogs are kept as references and have to outlive the window: the
// destructor still frees the model's project lists through FormDestroy.
TMainF::TMainF(ProjectModel& model, ProgramSettings& settings, DialogService& dialogs)
    : model_(model), settings_(settings), dialogs_(dialogs), projectFiles_(model, settings),
      probe_(new TEngineProbe(model, this)), keyWindow_(new TStartKeyWindow(this)) {
    connect(probe_, &TEngineProbe::answered, this, &TMainF::engineProbeAnswered);
    connect(keyWindow_, &TStartKeyWindow::timedOut, this, &TMainF::finishStart);
    // The tool bar comes first because buildMenus connects menu entries to ViewBtn and RunTBtn,
    // whose pointers hold nothing usable before this call.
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
    // Installed last, because from here on eventFilter runs for events of the whole application
    // and reads StatusPanel0, which has to exist by then.
    qApp->installEventFilter(this);
}

// The filter is taken off before anything else is torn down, so no event reaches a half-destroyed
// window. FormDestroy guards itself with destroyed_ and frees the lists only once.
TMainF::~TMainF() {
    qApp->removeEventFilter(this);
    FormDestroy();
}

// The caption depends on PCUlmoActive, which needs the windows passed in after construction, so it
// is brought up to date at each show.
void TMainF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    SetWizardCaption();
}

// False as well while setWindows has not yet supplied Peers.
bool TMainF::PCUlmoActive() const {
    return win_.Peers && win_.Peers->pcEngineActive();
}

// Sees the events of all objects before they do and only takes notes: the result is the base
// class's, so a key or click still reaches its target. TabKeyDown holds whether the latest key
// press was Tab; a mouse press clears it. Shift+Tab arrives as Key_Backtab and therefore counts as
// not Tab. The tool tip text is set here in time, since the status bar handles the same event
// afterwards.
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

// Underscores stand in for the colons of the time, so 14:07:09 becomes "14_07_09". The name is
// exact to the second: two errors within one second share a file, and the later one replaces the
// earlier because the log is opened with Truncate.
QString TMainF::ErrorLogName(const QDateTime& when) {
    return QStringLiteral("MsgError_") + when.toString(QStringLiteral("dd.MM.yyyy HH_mm_ss")) +
           QStringLiteral(".log");
}

void TMainF::AppException(const QString& senderClass, const QString& message) {
    WriteErrorLog(QStringLiteral("Laufzeitfehler in Modul ") + CurModuleName +
                  QStringLiteral(" \r\n Klasse:") + senderClass + QStringLiteral("->\r\n") + message);
}

// Shows the text first, so the user has seen it even when the log can't be opened and the method
// returns without a file. The log holds the latest system messages for context and ends with the
// error itself, stamped with the same time as the file name.
void TMainF::WriteErrorLog(const QString& text) {
    model_.prompts().showMessage(MessageKind::Error, text);
    const QDateTime now = currentDateTime();
    QFile log(settings_.DataDir + u'/' + ErrorLogName(now));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const TextList& list = model_.SysMsgList;
    std::string bytes;
    // At most the last five messages: with 12 entries the loop runs from 7 to 11; with 3 entries
    // the start would be -2 and is raised to 0.
    for (int i = qMax(0, list.count() - 5); i < list.count(); ++i)
        bytes += toCp1252(list.text(i)) + "\r\n";
    const FormatSettings& f = ProgFormatSettings();
    bytes +=
        toCp1252(now.toString(f.ShortDateFormat + u' ' + f.LongTimeFormat) + QStringLiteral(" >") + text) +
        "\r\n";
    log.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Shows w directly under the main window and moves the main window up or left when w would not
// fit. The full screen geometry is used, which is why TaskbarHeight() is subtracted separately;
// without a screen 1024 x 768 is assumed.
void TMainF::placeBelow(QWidget* w) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect main = frameGeometry();
    const int bevel = 2;
    // The height left over below both windows. On a screen 768 high, with the main window at 600
    // and 100 high, w 300 high and a task bar of 40, d is -272, so the main window moves up to 328
    // and w is placed at 328 + 100 + 4 + 5 = 437.
    const int d = area.height() - main.top() - main.height() - w->frameGeometry().height() - TaskbarHeight();
    if (d < 0) move(x(), qMax(0, y() + d));
    w->show();
    const QRect moved = frameGeometry();
    const int top = qMax(0, moved.top() + moved.height() + 2 * bevel + 5);
    // The same for the width: on a screen 1024 wide, with the main window at 700 and w 500 wide,
    // 176 are missing and the main window moves left to 524. Its height stays, so top is still
    // right, but the left edge has to be read again below.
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

// The keyword is not used: the help file opens as a whole in the desktop's viewer. The viewer is
// started detached, so it stays open when this program ends. Without the file nothing happens.
void TMainF::openHelp(const QString&) {
    const QString file = QFileInfo(HelpFileName()).absoluteFilePath();
    if (QFileInfo::exists(file)) QProcess::startDetached(QStringLiteral("xdg-open"), {file});
}

void TMainF::Einstellungen1Click() {
    if (!win_.EinstellF) return;
    // Handed over at each opening, because setAccessMask of the main window only stores the number
    // and tells no other window.
    win_.EinstellF->setAccessMask(AccessMask);
    placeBelow(win_.EinstellF);
    win_.EinstellF->raise();
}

void TMainF::Anwesenheitssimulation1Click() {
    if (!hooks_.hasDialog(DialogNames::PresenceSimulation)) return;
    hooks_.openDialog(DialogNames::PresenceSimulation);
    if (model_.AnwSimList.isEmpty()) return;
    // With entries in AnwSimList the project needs the object of this name. It is created when
    // missing, and the settings window then fills its object list again; otherwise AnwSimObj is
    // pointed at the one already there, so no second one arises.
    const int index = model_.ObjList.indexOf(QStringLiteral("Anwesenheitssimulation"));
    if (index < 0) {
        CreateAnwSimObj(model_);
        if (win_.EinstellF) win_.EinstellF->FillObjLb();
    } else {
        model_.AnwSimObj = model_.ObjList.object(index)->OwnP;
    }
}

// Does nothing without an object or without the editor's hook. Page and line are narrowed to 8 and
// 16 bits, so they have to stay within 255 and 65535; page 258 would arrive as 2.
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

} // namespace quintor

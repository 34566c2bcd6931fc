/*
 * Builds and runs the client's main window. The constructor wires the engine session, connection
 * flows, live views and value outbox together, then makes the widgets, applies the stored settings
 * and binds the library last. After that the parts talk through signals: the flows report status
 * and sign-on, the tick drives the views, and a click in the list either connects to an engine or
 * opens a view, depending on connectMode_. Closing takes two passes, because the sign-off has to
 * finish before the window may go. The list's row numbers double as indexes into the views or the
 * connections, so both must keep the same order.
 */
#include "client/LumaraMainF.h"
#include "client/ViewHooks.h"
#include "common/qt/QtNumbers.h"

#include "client/CheckSignonF.h"
#include "client/LumaraShowF.h"
#include "client/StatusLabel.h"

#include "client/ClientMessages.h"
#include "client/model/ClientTimings.h"
#include "client/dialogs/ClientSpeech.h"
#include "client/dialogs/OptionsF.h"
#include "client/model/EngineReplies.h"
#include "common/qt/QtCp1252.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QApplication>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace lumara {

namespace {

const QString kListError = QStringLiteral(
    "Unerwarteter Fehler in der Liste dieser Ansicht, bitte kontrollieren Sie die Definition der Liste in "
    "dieser Ansicht");

} // namespace

// The order of the steps matters. wireParts() connects handlers that use widgets buildWindow()
// makes afterwards, so no part may signal in between. The settings come after the widgets because
// the lines below them switch menu items and labels, and bindLibrary() starts the tick and the
// supervision, which need all of it.
TLumaraMainF::TLumaraMainF(const QString& programDir, const QString& startArgument, QWidget* parent)
    : QMainWindow(parent), programDir_(programDir), startIP_(startArgument) {
    setObjectName(QStringLiteral("LumaraMainF"));
    setWindowTitle(QStringLiteral("Lumara"));
    wireParts();
    buildWindow();
    infoF_ = new TInfoF(this);
    installViewDialogs();
    settings_ = LoadSettings();
    // Without a stored place the window keeps the size buildWindow() gave it.
    if (settings_.MainPlace) setGeometry(*settings_.MainPlace);
    // The bitmap folder item is greyed in one case: the folder came from the configuration and
    // NoBitmapLock is off.
    settingsMp_->setEnabled(!settings_.BitmapDirFromConfig || settings_.Config.NoBitmapLock);
    connectionListMp_->setVisible(settings_.Config.ConListEnabled);
    connectionList_ = LoadConnectionList(ClientFilesFolder(settings_.Config));
    // The label needs both a filled list and the option switched on. A start argument keeps the
    // list itself from being shown, so the window then starts outside connect mode.
    if (!connectionList_.empty() && settings_.Config.ConListEnabled) {
        curConLb_->setVisible(true);
        if (startIP_.isEmpty()) showConnectionList();
    }
    bindLibrary();
}

TLumaraMainF::~TLumaraMainF() {
    // The flows and the session go while the window is whole: nothing they say
    // or ask reaches a window half destroyed. The session stops taking the
    // library's notices as it goes.
    delete flows_;
    // Cleared at once because showTitle() tests this pointer: while the session is being deleted
    // the title can still be worked out, as "not signed on".
    flows_ = nullptr;
    delete session_;
    session_ = nullptr;
    // The hooks name this window: no view window outliving it may call them.
    ViewHooks() = ClientViewHooks();
    SetSpeechOutput(nullptr);
}

// The outbox tells the engine's busy answer by the session's number.
static_assert(TValueOutbox::kBusy == EngineResult::Busy);

// Each part is made after those it is handed: the flows take the session, the outbox takes the
// objects of live_. The one backward reference is the keep-going test given to live_, which reads
// outbox_ and so must not be called before the end of this method. All four have the window as
// parent; the destructor deletes flows and session early, Qt deletes the other two.
void TLumaraMainF::wireParts() {
    // The target is passed as a function, not a value, so each call of it reads the address and
    // port the settings hold at that moment.
    session_ = new TEngineSession([this] { return engineTarget(); }, this);
    connect(session_, &TEngineSession::busyChanged, this, &TLumaraMainF::showWaiting);

    // The connection flows: sign-on, proof, alive check, reconnections and the
    // engine's end; the window shows what they say and answers what they ask.
    flows_ = new TConnectionFlows(*session_, *this, settings_.Config, this);
    connect(flows_, &TConnectionFlows::statusChanged, this, &TLumaraMainF::setStatus);
    connect(flows_, &TConnectionFlows::enginePeerShown, this, &TLumaraMainF::showEnginePeer);
    // The connect button and its menu item are locked for as long as a flow runs. The action
    // button is locked in connect mode alone, so that views can still be opened during a
    // reconnection; the end of a flow releases it in either mode.
    connect(flows_, &TConnectionFlows::flowRunning, this, [this](bool running) {
        connectBt_->setEnabled(!running);
        if (QAction* a = action(QStringLiteral("ConnectMp"))) a->setEnabled(!running);
        if (!running)
            actionBt_->setEnabled(true);
        else if (connectMode_)
            actionBt_->setEnabled(false);
    });
    // From here the list's rows mean views again, so the mode has to change with the sign-on. The
    // tooltip changes for a sign-on the user asked for and stays as it is for an automatic one.
    connect(flows_, &TConnectionFlows::signedOnShown, this, [this](bool byUser) {
        setConnectMode(false);
        if (byUser) connectBt_->setToolTip(QStringLiteral("Verbindung beenden"));
    });
    connect(flows_, &TConnectionFlows::changesWaiting, this, &TLumaraMainF::takePushedChanges);

    TValueOutbox::Sender sender;
    sender.start = [this](std::vector<OutboxValue> values, TValueOutbox::Done done) {
        // The outgoing list is built in the order of the values, since the results are matched
        // back by position.
        std::vector<TEngineSession::OutgoingValue> outgoing;
        for (const OutboxValue& value : values)
            outgoing.push_back({value.objIdxMain, value.text});
        return session_->sendValues(
            flows_->slot() + 11, std::move(outgoing), std::chrono::milliseconds(Timings().callDeadlineMs),
            [values, done](const std::vector<TEngineSession::OutgoingValue>& results, bool timedOut) {
                // The callback works on its own copy of the values, as the caller's vector is gone
                // by the time the answer arrives. If fewer results than values come back, say 2
                // for 3, the third keeps the result it had before the send.
                std::vector<OutboxValue> sent = values;
                for (std::size_t i = 0; i < sent.size() && i < results.size(); ++i)
                    sent[i].result = results[i].result;
                done(sent, timedOut);
            });
    };
    sender.running = [this] { return session_->running(TEngineSession::Lane::Value); };
    // a new sign-on, the wait for a new engine or a close: the values wait (the
    // flow's end or the tick sends them)
    TValueOutbox::Gate gate;
    gate.open = [this] { return flows_->valuesMayGo(); };
    gate.connected = [this] { return flows_->signedOn(); };
    // The live views: the view list, the objects, the windows open and kept,
    // the pushed changes and the tick that paints them. Besides the changed
    // objects, a value that waits in the outbox or is on its way and a flow that
    // runs keep the tick going.
    live_ = new TLiveViews(
        [this](int code, const QString& argument, std::function<void(int, const QString&)> done) {
            // The session's answer is cut down to its code and text, so the live views need not
            // know the session's types.
            return session_->fetchDefinitions(code, argument, std::chrono::milliseconds(Timings().callDeadlineMs),
                                              [done](const SessionAnswer& a) { done(a.result, a.text); });
        },
        [this] { return !outbox_->empty() || outbox_->sending() || flows_->running(); }, this);
    connect(live_, &TLiveViews::instruction, this, [this](const QString& payload) { execInstruction(payload); });
    connect(live_, &TLiveViews::listError, this, [this] { ShowErrorMessage(this, kListError); });
    connect(&live_->tick(), &TChangeTick::ticked, this, &TLumaraMainF::updateVisuTimerTimer);

    // live_ must exist by now, as the outbox works on its objects. sender and gate are moved from
    // and must not be used below this line.
    outbox_ = new TValueOutbox(live_->objects(), std::move(sender), std::move(gate), this);
    // a refusal is the flows' to answer: a new sign-on, or the views closed
    connect(outbox_, &TValueOutbox::refused, flows_, &TConnectionFlows::valueRefused);

}

// Object names are part of the behaviour here: action() finds menu items by them, and the
// flowRunning handler looks up "ConnectMp" that way. A renamed item is no longer found, and
// nothing reports it.
void TLumaraMainF::buildWindow() {
    // The minimum set on the next line wins over this width: 274 becomes 275.
    resize(274, 180);
    setMinimumSize(275, 180);
    auto* toolBar = addToolBar(QStringLiteral("ToolBar"));
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    connectBt_ =
        toolBar->addAction(style()->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("Verbinden"));
    connectBt_->setObjectName(QStringLiteral("ConnectBt"));
    connect(connectBt_, &QAction::triggered, this, &TLumaraMainF::connectClicked);
    QAction* configBt = toolBar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                           QStringLiteral("Verbindungseinstellungen"));
    configBt->setObjectName(QStringLiteral("ConfigtBt"));
    connect(configBt, &QAction::triggered, this, &TLumaraMainF::connectionDialogClicked);
    QAction* helpBt =
        toolBar->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Hilfe"));
    helpBt->setObjectName(QStringLiteral("HelpBt"));
    connect(helpBt, &QAction::triggered, this, &TLumaraMainF::helpClicked);

    QMenu* actionMenu = menuBar()->addMenu(QStringLiteral("&Aktion"));
    QAction* update = actionMenu->addAction(QStringLiteral("&Update..."), this, &TLumaraMainF::updateClicked);
    update->setObjectName(QStringLiteral("UpdateMp"));
    // Goes through QWidget::close and therefore closeEvent(), so leaving by the menu signs off
    // just like the window's close button.
    QAction* close = actionMenu->addAction(QStringLiteral("&Beenden"), this, &QWidget::close);
    close->setObjectName(QStringLiteral("CloseMp"));
    QAction* connectMp = menuBar()->addAction(QStringLiteral("&Verbindung"));
    connectMp->setObjectName(QStringLiteral("ConnectMp"));
    connect(connectMp, &QAction::triggered, this, &TLumaraMainF::connectClicked);
    QMenu* config = menuBar()->addMenu(QStringLiteral("&Konfiguration"));
    // Adds one item to the configuration menu and hands the action back, so that the two items the
    // constructor hides or greys can be kept in members.
    auto item = [config, this](const char* text, const char* name, void (TLumaraMainF::*slot)()) {
        QAction* a = config->addAction(QString::fromUtf8(text), this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    item("&Verbindung...", "ConnectionMP", &TLumaraMainF::connectionDialogClicked);
    connectionListMp_ = item("Verbindungs&liste...", "ConnectionlistMp", &TLumaraMainF::connectionListClicked);
    item("&Optionen...", "OptionMP", &TLumaraMainF::optionsClicked);
    settingsMp_ = item("&Bitmaps...", "SettingsMP", &TLumaraMainF::bitmapFolderClicked);
    item("&Sprachausgabe...", "DefTextToSpeech", &TLumaraMainF::speechDefinitionClicked);
    QAction* info =
        config->addAction(QStringLiteral("Programminfo..."), this, &TLumaraMainF::programInfoClicked);
    info->setObjectName(QStringLiteral("PgmInfoMp"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    helpFileMp_ = help->addAction(QStringLiteral("&Hilfetexte"), this, &TLumaraMainF::helpClicked);
    helpFileMp_->setObjectName(QStringLiteral("HelpFileMP"));
    // Decided once, while the window is built. The toolbar's help button stays visible regardless,
    // which is why helpClicked() looks for the file again.
    helpFileMp_->setVisible(QFileInfo::exists(programDir_ + QStringLiteral("/Lumara.chm")));
    QAction* about = help->addAction(QStringLiteral("&Info..."));
    about->setObjectName(QStringLiteral("OnfoMP"));
    connect(about, &QAction::triggered, this, &TLumaraMainF::aboutClicked);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    // "..." marks that no connection was picked. finishClose() compares against this exact text,
    // so both places must change together.
    curConLb_ = new QLabel(QStringLiteral("..."), central);
    curConLb_->setObjectName(QStringLiteral("CurConLb"));
    curConLb_->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    curConLb_->setVisible(false);
    viewBox_ = new QListWidget(central);
    viewBox_->setObjectName(QStringLiteral("ViewBox"));
    // The clicked item is not passed on; actionClicked() works from the list's current row, which
    // the double click has just set.
    connect(viewBox_, &QListWidget::itemDoubleClicked, this, [this] { actionClicked(); });
    actionBt_ = new QPushButton(QStringLiteral("&Anzeigen"), central);
    actionBt_->setObjectName(QStringLiteral("ActionBt"));
    connect(actionBt_, &QPushButton::clicked, this, &TLumaraMainF::actionClicked);
    // the engine's address, and whether it could be reached, beside the command
    enginePanel_ = new QLabel(central);
    enginePanel_->setObjectName(QStringLiteral("EnginePanel"));
    enginePanel_->setWordWrap(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(enginePanel_, 1);
    bottom->addWidget(actionBt_, 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addWidget(curConLb_);
    layout->addWidget(viewBox_, 1);
    layout->addLayout(bottom);
    setCentralWidget(central);

    statusLabel_ = new TStatusLabel(this);
    statusLabel_->setObjectName(QStringLiteral("StatusPanel"));
    statusBar()->addWidget(statusLabel_, 1);

    // Installed on the application rather than the window, so that input in view windows and
    // dialogs wakes the tick too. From here on eventFilter() runs for every event in the program's
    // main thread and has to stay cheap.
    qApp->installEventFilter(this);
}

void TLumaraMainF::bindLibrary() {
    // On failure neither the tick nor the supervision is started.
    if (!session_->bind(programDir_, Timings().callConnectMs, Timings().callReplyMs)) {
        ShowErrorMessage(this, session_->bindError());
        // This runs inside the constructor, so the close is queued and happens once the event loop
        // turns and the object is complete.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    live_->tick().start();
    flows_->superviseConnection();
}

// Show events come again whenever the window is hidden and shown, hence the flag that lets
// startUp() be queued once. The zero timer lets this event finish before the start-up work begins.
void TLumaraMainF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (startUpScheduled_) return;
    startUpScheduled_ = true;
    QTimer::singleShot(0, this, &TLumaraMainF::startUp);
}

// Runs twice for one close. The first pass refuses the event and starts the sign-off;
// finishClose() then sets closeDone_ and calls close() again, and that second pass is accepted.
void TLumaraMainF::closeEvent(QCloseEvent* event) {
    if (closeDone_) {
        event->accept();
        return;
    }
    // The window closes once the engine has the sign-off (or its short deadline
    // passed); until then it shows that it signs off.
    event->ignore();
    // Further clicks on the close button during the sign-off end here, so it is not started twice.
    if (closing_) return;
    closing_ = true;
    stopUpdateTick();
    flows_->beginClose();
    if (signOnDialog_) signOnDialog_->reject();
    // a sign-on on its way is waited for as long as a sign-off
    if (flows_->slotHeld() || flows_->signOnOnItsWay()) setStatus(QStringLiteral("Abmeldung von Zentrale"));
    // Must come before closeAllViews(), which deletes the windows whose geometry is read here and
    // empties the view list.
    saveViewAndConFiles();
    // Also stores the all-objects window's place in the settings, so it has to run before
    // finishClose() writes them.
    closeAllViews();
    flows_->finishClose([this] { finishClose(); });
}

// Last step of the close, called by the flows when the sign-off is over. The guard makes a second
// call harmless.
void TLumaraMainF::finishClose() {
    if (closeDone_) return;
    session_->close();
    // If an address was set aside during this run, it goes back into the configuration before
    // saving, so the one used in its place does not end up in the settings file.
    if (hasSavedCentralAddress_) settings_.Config.IPAdrCent = savedCentralAddress_;
    const bool listShown = curConLb_->text() != QStringLiteral("...");
    SaveSettings(settings_, programDir_, geometry(), listShown ? curConLb_->text() : QString(),
                 static_cast<int>(connectionList_.size()));
    // Set before close(), because closeEvent() tests it; otherwise the event would be refused
    // again and the window would stay open.
    closeDone_ = true;
    close();
    emit closed();
}

// Watches without taking anything: each event is passed on to the base class, whatever its type.
bool TLumaraMainF::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        // input may leave a value to send, now or from a dialog's timer
        live_->tick().inputSeen();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

QString TLumaraMainF::statusText() const {
    return statusLabel_->text();
}

// Gives what the list shows at the moment: view texts, or connection names while the connection
// list is up.
QStringList TLumaraMainF::listedTexts() const {
    QStringList texts;
    for (int i = 0; i < viewBox_->count(); ++i)
        texts << viewBox_->item(i)->text();
    return texts;
}

QString TLumaraMainF::currentUser() const {
    return flows_->currentUser();
}

// Searches all descendants and returns null when no action has that name, so callers have to test
// the result.
QAction* TLumaraMainF::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

void TLumaraMainF::setStatus(const QString& text) {
    // Painted at once with repaint() instead of waiting for the event loop, so the text is visible
    // even if the caller goes on with work that blocks. The title follows because it shows the
    // signed-on state.
    statusLabel_->setStatus(text);
    statusLabel_->repaint();
    showTitle();
    emit statusChanged(text);
}

QString TLumaraMainF::enginePeerText() const {
    // an address given with ":port" is called at that port, as the library does
    const QString host = engineHost();
    // With port 2110 configured, "server1" becomes "Zentrale server1:2110", while "server1:2111"
    // is shown unchanged and the configured port is left out.
    return QStringLiteral("Zentrale ") + (host.contains(u':') ? host : host + u':' + QString::number(enginePort()));
}

void TLumaraMainF::showEnginePeer(bool unreachable) {
    // "nicht erreichbar" only when nobody answered there; the local default
    // taken for want of an address says so
    QString text = enginePeerText();
    if (unreachable) text += QStringLiteral(" nicht erreichbar");
    if (settings_.Config.IPAdrCent.trimmed().isEmpty()) text += QStringLiteral(" (keine Adresse eingestellt)");
    enginePanel_->setText(text);
}

// The test for null covers the destructor, where the flows are already gone.
void TLumaraMainF::showTitle() {
    setWindowTitle(ClientTitle(engineSeen_, engineProject_.expected(), flows_ && flows_->signedOn()));
}

void TLumaraMainF::expectEngineFile(const QString& file) {
    engineProject_.expect(file);
    showTitle();
}

// The flag decides how actionClicked() reads a row, as a connection or as a view, so it must
// change together with the list's content.
void TLumaraMainF::setConnectMode(bool on) {
    connectMode_ = on;
    actionBt_->setText(on ? QStringLiteral("&Verbinden") : QStringLiteral("&Anzeigen"));
}

// One row per view in the order of live_->views(): actionClicked() hands the row straight to
// openView() as the view's index. Sorting or filtering the list would open the wrong view.
void TLumaraMainF::showViewList() {
    viewBox_->clear();
    for (const TViewInfo& view : live_->views())
        viewBox_->addItem(ViewListText(view));
}

// Rows follow connectionList_ one to one, and the mode is switched along with them so that a click
// indexes the right vector.
void TLumaraMainF::showConnectionList() {
    viewBox_->clear();
    for (const TConnectionEntry& entry : connectionList_)
        viewBox_->addItem(entry.Name);
    setConnectMode(true);
}

void TLumaraMainF::actionClicked() {
    const int row = viewBox_->currentRow();
    // The row is -1 when the list is empty or nothing is selected.
    if (row < 0) return;
    if (connectMode_) {
        if (row >= static_cast<int>(connectionList_.size())) return;
        const TConnectionEntry& entry = connectionList_[static_cast<std::size_t>(row)];
        // An entry without an object counts as an empty address, which engineHost() turns into the
        // engine on this computer.
        const QString url = entry.Object ? entry.Object->URL : QString();
        const int colon = static_cast<int>(url.indexOf(u':'));
        // Split at the first colon: "server1:2111" gives address "server1" and port 2111; a part
        // behind the colon that does not parse gives 2110. Without a colon the port in the
        // settings is left as it is.
        if (colon >= 0) {
            settings_.Config.IPPortCent = ParseIntText(url.mid(colon + 1)).value_or(2110);
            settings_.Config.IPAdrCent = url.left(colon);
        } else {
            settings_.Config.IPAdrCent = url;
        }
        // Replaces the "..." marker, so finishClose() will save this name as the connection last
        // used.
        curConLb_->setText(entry.Name);
        // The emptied list also disarms the action: with no current row, a click returns early
        // until the views are listed.
        viewBox_->clear();
        flows_->userConnect();
        // Changes the caption alone; connectMode_ is cleared by the signedOnShown handler.
        actionBt_->setText(QStringLiteral("&Anzeigen"));
        return;
    }
    openView(row);
}


// Opens views by their list text. ":Pumpen " is cut to "Pumpen" (one leading colon, at most 512
// characters after it, blanks trimmed) and compared with each trimmed row. If several rows carry
// the same text, each of them is opened; without a match nothing happens, and texts shorter than
// two characters are ignored.
void TLumaraMainF::execPgmVisuInstruction(const QString& text) {
    if (text.size() < 2) return;
    const QString name = (text.startsWith(u':') ? text.mid(1, 512) : text).trimmed();
    for (int i = 0; i < viewBox_->count(); ++i)
        if (viewBox_->item(i)->text().trimmed() == name) openView(i);
}

// Takes the view side down from the outside in: the tick, the windows, the outbox and the running
// fetch, and last the objects those were working with. Clearing the objects earlier would leave
// open windows showing things that no longer exist.
void TLumaraMainF::closeAllViews() {
    stopUpdateTick();
    for (QPointer<TLumaraShowF>& window : viewWindows_) {
        // The pointers are QPointers and turn null when a window has already been freed, so each
        // use tests them first.
        if (window && window->isAutoView()) {
            // the all-objects window's place is kept with the settings
            const QRect place = window->geometry();
            settings_.Config.AutoTop = place.top();
            settings_.Config.AutoLeft = place.left();
            settings_.Config.AutoWidth = place.width();
            settings_.Config.AutoHeight = place.height();
        }
        // Deleting such a window here would destroy it while its dialog's call is still on the
        // stack and about to return into it.
        if (window && window->inModal()) {
            // an input dialog of the window still runs: it stores nothing any more,
            // and the window frees itself when the dialog has returned
            window->abandon();
            window->hide();
        } else {
            delete window.data();
        }
    }
    // An abandoned window drops out of the bookkeeping here too; from now on it alone sees to its
    // own end.
    viewWindows_.clear();
    outbox_->clear();
    session_->cancel(TEngineSession::Lane::View);
    viewBox_->clear();
    live_->clear(); // the objects go with the views
}

// Needs the view list and the windows still in place, so callers have to save before they close
// the views.
void TLumaraMainF::saveViewAndConFiles() {
    const QString folder = ClientFilesFolder(settings_.Config);
    std::vector<ViewPlace> places;
    // The view windows come with their own window; until then the stored places
    // of the views that were opened are kept.
    for (std::size_t i = 0; i < live_->views().size(); ++i) {
        if (!live_->windowOpen(static_cast<int>(i))) continue;
        const TViewInfo& v = live_->views()[i];
        const QWidget* window = viewWindow(static_cast<int>(i));
        // An open window gives its present geometry; a view marked open without a window falls
        // back to the place held in its definition.
        places.push_back({v.Name, window ? window->geometry() : QRect(v.Left, v.Top, v.Width, v.Height)});
    }
    // If no view was opened there is nothing to store and the places file is not touched. Its name
    // depends on whether a connection list exists and on the program's name.
    if (!places.empty())
        SaveViewPlaces(folder + u'/' + ViewPlacesFileName(!connectionList_.empty(), flows_->programName()),
                       places);
    if (!connectionList_.empty() && settings_.Config.ConListEnabled)
        SaveConnectionList(folder, connectionList_);
}

// Starts the first executable candidate, the ".exe" name before the plain one, and shows the error
// when neither is there. The updater runs detached with the program folder as its working
// directory, so it lives on if the client is closed.
void TLumaraMainF::updateClicked() {
    const QString updater = QStringLiteral("QuintorUniUpdate.exe");
    const QString path = programDir_ + u'/' + updater;
    // the updater is looked up by its name without ".exe" as well
    for (const QString& candidate : {path, programDir_ + QStringLiteral("/QuintorUniUpdate")}) {
        if (QFileInfo(candidate).isExecutable()) {
            QProcess::startDetached(candidate,
                                    {QStringLiteral("/updates/UpdateLumara.php"),
                                     QStringLiteral("https://updates.zelvaro.example/"),
                                     QStringLiteral("Lumara")},
                                    programDir_);
            return;
        }
    }
    ShowErrorMessage(this,
                     QStringLiteral("Das Aktualisierungsprogramm QuintorUniUpdate wurde im Programmordner %1 "
                                    "nicht gefunden.")
                         .arg(programDir_));
}

void TLumaraMainF::programInfoClicked() {
    // Both texts go into one arg() call, which fills the places in a single pass: a "%2" inside
    // the program's name would not be replaced by the date.
    ShowInfoMessage(this, QStringLiteral("Name des aktuellen Programms: %1 vom %2.")
                              .arg(flows_->programName(), flows_->programDate()));
}

void TLumaraMainF::helpClicked() {
    const QString help = programDir_ + QStringLiteral("/Lumara.chm");
    // Does nothing when the file is missing; otherwise the desktop's own handler for the file type
    // opens it, detached from the client.
    if (QFileInfo::exists(help)) QProcess::startDetached(QStringLiteral("xdg-open"), {help});
}

// The result can still contain ":port", which enginePeerText() allows for. The local default is
// given out here without being written to the settings, so an unset address stays unset when they
// are saved.
QString TLumaraMainF::engineHost() const {
    // no address given nor configured (a fresh installation): the engine on this computer
    return settings_.Config.IPAdrCent.isEmpty() ? QStringLiteral("127.0.0.1") : settings_.Config.IPAdrCent;
}

int TLumaraMainF::enginePort() const {
    return settings_.Config.IPPortCent;
}

} // namespace lumara

// The window's side of the connection flows (session/ConnectionFlows.h): the
// start's choice of engine, the user's connect, the tick's passes, and what the
// flows ask of the window (TConnectionHost): messages, the view list, the views
// kept over a loss and the person's name and password.

#include "client/ClientMessages.h"
#include "client/LumaraMainF.h"
#include "client/LumaraShowF.h"
#include "client/model/ClientTimings.h"
#include "client/model/EngineReplies.h"
#include "common/qt/QtNumbers.h"
#include "controls/ModalRun.h"

#include <QAction>
#include <QApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace lumara {

void TLumaraMainF::startUp() {
    TConfig& c = settings_.Config;
    if (!connectionList_.empty() && c.ConListEnabled && c.AutoConnect &&
        !settings_.LastConnection.isEmpty()) {
        for (const TConnectionEntry& entry : connectionList_)
            if (entry.Name == settings_.LastConnection && entry.Object) {
                startIP_ = entry.Object->URL;
                curConLb_->setText(entry.Name);
            }
    }
    if (c.AutoConnect && !c.ConListEnabled && startIP_.isEmpty()) startIP_ = c.IPAdrCent;
    const bool signOnNow =
        (c.AutoConnect && (connectionList_.empty() || !c.ConListEnabled)) || !startIP_.isEmpty();
    if (!signOnNow || !session_->bound() || closing_) {
        flows_->startSkipped();
        return;
    }
    if (!startIP_.isEmpty()) {
        savedCentralAddress_ = c.IPAdrCent;
        hasSavedCentralAddress_ = true;
        c.IPAdrCent = startIP_;
    }
    flows_->start();
}

void TLumaraMainF::showWaiting(bool waiting) {
    waitingCalls_ += waiting ? 1 : -1;
    if (waitingCalls_ > 0)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TLumaraMainF::connectClicked() {
    if (flows_->running() || closing_) return;
    if (flows_->signedOn()) {
        flows_->userDisconnect();
        if (!connectionList_.empty() && settings_.Config.ConListEnabled) {
            showConnectionList();
            return;
        }
    }
    flows_->userConnect();
}

void TLumaraMainF::updateVisuTimerTimer() {
    if (closing_) return;
    if (flows_->waiting()) {
        flows_->waitTick();
        return;
    }
    startViews();
    if (!outbox_->empty()) outbox_->sendWaiting(); // busy again, or after a new sign-on
    if (flows_->waiting()) return;
    // the objects changed since the last tick, each painted once; no other is looked at
    showChangedObjects();
    live_->tick().passed();
}

void TLumaraMainF::wakeUpdateTick() {
    live_->tick().wake(); // a stopped tick (a close) stays stopped
}

void TLumaraMainF::stopUpdateTick() {
    live_->tick().stop();
}

void TLumaraMainF::tickStart() {
    live_->tick().start();
}

void TLumaraMainF::tickLive() {
    live_->tick().setInterval(Timings().updateIntervalMs);
}

void TLumaraMainF::tickWaiting() {
    live_->tick().start(Timings().waitingIntervalMs);
}

void TLumaraMainF::showError(const QString& text) {
    ShowErrorMessage(this, text);
}

void TLumaraMainF::showWarning(const QString& text) {
    ShowWarningMessage(this, text);
}

void TLumaraMainF::beep() {
    QApplication::beep();
}

bool TLumaraMainF::viewListRead(const QString& text, const TUsers* user, bool hasUsers) {
    ViewListResult list = ParseViewList(text, user, hasUsers, settings_.Config.ShowAllObjects);
    if (!list.ok) return false;
    if (list.missingCount) ShowWarningMessage(this, QStringLiteral("Update der Dravix erforderlich"));
    QString placesError;
    LoadViewPlaces(ClientFilesFolder(settings_.Config) + u'/' +
                       ViewPlacesFileName(settings_.ConnectionCounter > 0, flows_->programName()),
                   list.views, &placesError);
    if (!placesError.isEmpty()) ShowErrorMessage(this, placesError);
    live_->setViews(std::move(list.views)); // the places kept over a loss win
    showViewList();
    return true;
}

void TLumaraMainF::loadAllObjects(std::function<void(bool)> done) {
    live_->load(-99, std::move(done));
}

void TLumaraMainF::rememberViews() {
    live_->rememberOpen([this](int index) -> std::optional<QRect> {
        if (const TLumaraShowF* window = viewWindow(index)) return window->geometry();
        return std::nullopt;
    });
}

void TLumaraMainF::reopenViews() {
    // A view leaves the list once its window is open (openView): a loss while its
    // definitions load keeps it remembered.
    for (const int index : live_->toReopen())
        if (index < static_cast<int>(live_->views().size())) openView(index);
}

void TLumaraMainF::lookUpEngine(const QString& host, std::function<void(const QString&)> found) {
    QHostAddress address;
    if (address.setAddress(host)) return found(address.toString());
    QHostInfo::lookupHost(host, this, [found](const QHostInfo& info) {
        QStringList peers;
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) peers << a.toString();
        found(peers.join(u';'));
    });
}

void TLumaraMainF::disconnected() {
    live_->forgetPlaces();
    saveViewAndConFiles();
    closeAllViews();
    curConLb_->setText(QStringLiteral("..."));
    connectBt_->setToolTip(QStringLiteral("Verbinden"));
}

void TLumaraMainF::connectFailed() {
    if (!connectionList_.empty() && settings_.Config.ConListEnabled) showConnectionList();
}

QString TLumaraMainF::otherProjectThere(const QString& host, int port) {
    const EngineProjectSeen seen = engineProject_.look(host, port);
    setWindowTitle(ClientTitle(seen));
    return seen.other ? OtherProjectText(seen, enginePanel_->text(), engineProject_.expected()) : QString();
}

TConnectionHost::UserGiven TLumaraMainF::askUser(UserChecker check) {
    TCheckSignonF dialog([check](const QString& name, const QString& password,
                                 TCheckSignonF::Answer answer) { check(name, password, std::move(answer)); },
                         this);
    signOnDialog_ = &dialog;
    const int answer = ExecModal(dialog);
    signOnDialog_ = nullptr;
    UserGiven given;
    given.accepted = answer == QDialog::Accepted;
    given.cancelled = answer != QDialog::Accepted;
    given.name = dialog.userName();
    given.rights = dialog.rights();
    return given;
}

void TLumaraMainF::noUserAfterConnect() {
    if (connectionList_.size() < 2) QTimer::singleShot(0, this, &QWidget::close);
}

} // namespace lumara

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
    tick_->passed();
}

void TLumaraMainF::wakeUpdateTick() {
    tick_->wake(); // a stopped tick (a close) stays stopped
}

void TLumaraMainF::stopUpdateTick() {
    tick_->stop();
}

void TLumaraMainF::tickStart() {
    tick_->start();
}

void TLumaraMainF::tickLive() {
    tick_->setInterval(Timings().updateIntervalMs);
}

void TLumaraMainF::tickWaiting() {
    tick_->start(Timings().waitingIntervalMs);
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
    viewInfoList_ = std::move(list.views);
    QString placesError;
    LoadViewPlaces(ClientFilesFolder(settings_.Config) + u'/' +
                       ViewPlacesFileName(settings_.ConnectionCounter > 0, flows_->programName()),
                   viewInfoList_, &placesError);
    if (!placesError.isEmpty()) ShowErrorMessage(this, placesError);
    for (TViewInfo& view : viewInfoList_) {
        const auto kept = keptPlaces_.find(view.Name);
        if (kept == keptPlaces_.end()) continue;
        view.Left = kept->second.left();
        view.Top = kept->second.top();
        view.Width = kept->second.width();
        view.Height = kept->second.height();
    }
    showViewList();
    return true;
}

void TLumaraMainF::loadAllObjects(std::function<void(bool)> done) {
    LoadView(-99, std::move(done));
}

void TLumaraMainF::rememberViews() {
    // Views of an earlier loss not reopened yet stay remembered: a second loss
    // before the reopen finds them closed.
    QStringList views = viewsWasActive_.split(u';', Qt::SkipEmptyParts);
    for (std::size_t i = 0; i < viewWindowOpen_.size(); ++i)
        if (viewWindowOpen_[i] && !views.contains(QString::number(i))) views << QString::number(i);
    viewsWasActive_ = views.join(u';');
    // Their places too: they reopen where they were, not where the engine's list
    // puts a view that was never moved.
    for (std::size_t i = 0; i < viewInfoList_.size() && i < viewWindowOpen_.size(); ++i)
        if (const TLumaraShowF* window = viewWindow(static_cast<int>(i)))
            keptPlaces_[viewInfoList_[i].Name] = window->geometry();
}

void TLumaraMainF::reopenViews() {
    // A view leaves the list once its window is open (openView): a loss while its
    // definitions load keeps it remembered.
    for (const QString& position : viewsWasActive_.split(u';', Qt::SkipEmptyParts)) {
        const int index = ParseIntText(position).value_or(0);
        if (index < static_cast<int>(viewInfoList_.size())) openView(index);
    }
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
    keptPlaces_.clear();
    saveViewAndConFiles();
    closeAllViews();
    curConLb_->setText(QStringLiteral("..."));
    connectBt_->setToolTip(QStringLiteral("Verbinden"));
}

void TLumaraMainF::connectFailed() {
    if (!connectionList_.empty() && settings_.Config.ConListEnabled) showConnectionList();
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

// Sign-on, view list and the supervision of the connection.

#include "client/CheckSignonF.h"
#include "client/ClientMessages.h"
#include "client/ClientTimings.h"
#include "client/LumaraMainF.h"
#include "client/model/EngineReplies.h"
#include "client/model/UserProof.h"
#include "common/qt/QtNumbers.h"
#include "controls/ModalRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace {

const QString kTooMany = QStringLiteral(
    "Es sind zuviele Visualisierungs-Geräte aktiv, eine neue Visualisierung kann nicht geöffnet werden.");

// Stops a timer for the time of one tick and starts it again afterwards.
class TimerHold {
public:
    explicit TimerHold(QTimer* timer) : timer_(timer), wasActive_(timer->isActive()) { timer_->stop(); }
    ~TimerHold() {
        if (wasActive_ && !released_) timer_->start();
    }
    void release() { released_ = true; }

private:
    QTimer* timer_;
    bool wasActive_;
    bool released_ = false;
};

} // namespace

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
    if (!signOnNow || !library_.loaded()) {
        firstShow_ = false;
        return;
    }
    if (!startIP_.isEmpty()) {
        savedCentralAddress_ = c.IPAdrCent;
        hasSavedCentralAddress_ = true;
        c.IPAdrCent = startIP_;
    }
    startCallbackServer();
    Pause(Timings().serverStartPauseMs);
    tooManyShown_ = false;
    if (signOn()) {
        activeConnection_ = true;
        setConnectMode(false);
        setStatus(QStringLiteral("Verbunden"));
        acceptPushesFromEngine(true);
        loadViewListRetrying(Timings().listRetryLimitMs, 0);
    } else if (!activeConnection_) {
        setStatus(QStringLiteral("Keine Verbindung"));
    }
    firstShow_ = false;
}

bool TLumaraMainF::startCallbackServer() {
    if (serverRunning_) return true;
    const std::string own = settings_.Config.IPAdrOwn.toStdString();
    serverRunning_ = library_.StartXMLServerOn(own.c_str(), settings_.Config.IPPortOwn) == 1;
    return serverRunning_;
}

void TLumaraMainF::acceptPushesFromEngine(bool accept) {
    if (!library_.loaded()) return;
    if (!accept) {
        library_.SetAcceptedPeers("");
        return;
    }
    QString host = engineHost();
    if (const int colon = static_cast<int>(host.lastIndexOf(u':')); colon >= 0) host.truncate(colon);
    if (host.startsWith(QStringLiteral("http://"))) host = host.mid(7);
    QStringList peers;
    QHostAddress address;
    if (address.setAddress(host)) {
        peers << address.toString();
    } else {
        for (const QHostAddress& a : QHostInfo::fromName(host).addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) peers << a.toString();
    }
    library_.SetAcceptedPeers(peers.join(u';').toStdString().c_str());
}

void TLumaraMainF::connectClicked() {
    if (activeConnection_) {
        disconnectEngine();
        if (!connectionList_.empty() && settings_.Config.ConListEnabled) {
            showConnectionList();
            curUsrIdx_ = -1;
            return;
        }
    }
    connectEngine();
}

void TLumaraMainF::connectEngine() {
    if (!activeConnection_) {
        startCallbackServer();
        Pause(Timings().serverStartPauseMs);
        tooManyShown_ = false; // asked for by the user: say it again
        if (!signOn()) {
            setStatus(QStringLiteral("Fehler - keine Verbindung"));
            if (!connectionList_.empty() && settings_.Config.ConListEnabled) showConnectionList();
            return;
        }
    }
    activeConnection_ = true;
    setConnectMode(false);
    setStatus(QStringLiteral("Verbunden"));
    connectBt_->setToolTip(QStringLiteral("Verbindung beenden"));
    acceptPushesFromEngine(true);
    loadViewListRetrying(Timings().listRetryLimitMs, 0);
}

void TLumaraMainF::disconnectEngine() {
    if (!activeConnection_) return;
    activeConnection_ = false;
    setStatus(QStringLiteral("Keine Verbindung"));
    signOff(64);
    userTable_.clear();
    closeViewsAndSignOff();
    curConLb_->setText(QStringLiteral("..."));
    connectBt_->setToolTip(QStringLiteral("Verbinden"));
}

void TLumaraMainF::signOff(int bufferSize) {
    acceptPushesFromEngine(false);
    if (visuTabIdxInUlmo_.isEmpty()) return;
    QString text =
        QString::number(myViewHandle_ >= 0 ? myViewHandle_ : ParseIntText(visuTabIdxInUlmo_).value_or(0));
    const int result = command(1002, text, bufferSize);
    myViewHandle_ = -1;
    if (result == SKERVIL_REFUSED && bufferSize == 64)
        ShowErrorMessage(this, QStringLiteral("Abmeldung an Zentrale ist fehlgeschlagen"));
}

bool TLumaraMainF::signOn() {
    myViewHandle_ = -1;
    QString text = settings_.Config.IPAdrOwn + u';' + QString::number(settings_.Config.IPPortOwn);
    const int result = command(1001, text, 32000);
    if (result != 1) return false;
    const SignOnReply reply = ParseSignOnReply(text);
    if (reply.noFreeSlot) {
        if (!tooManyShown_) ShowErrorMessage(this, kTooMany);
        tooManyShown_ = true;
        return false;
    }
    visuTabIdxInUlmo_ = reply.slotText;
    pgmName_ = reply.PgmName;
    pgmDate_ = reply.PgmDate;
    if (reply.slot < 0) return false;
    if (reply.slot > 6) {
        // A slot the client cannot use stays refused, and is given back first.
        myViewHandle_ = reply.slot;
        signOff(32);
        visuTabIdxInUlmo_.clear();
        if (!tooManyShown_) ShowErrorMessage(this, kTooMany);
        tooManyShown_ = true;
        return false;
    }
    tooManyShown_ = false;
    myViewHandle_ = reply.slot;
    challenge_ = reply.challenge;
    if (!reply.users.empty()) {
        // a user already signed on keeps the rights the engine confirmed
        const QString signedOnUser = currentUser();
        QString rights;
        if (curUsrIdx_ >= 0) rights = userTable_[static_cast<std::size_t>(curUsrIdx_)].Views;
        userTable_ = reply.users;
        curUsrIdx_ = -1;
        for (std::size_t i = 0; i < userTable_.size(); ++i)
            if (!signedOnUser.isEmpty() && userTable_[i].Name == signedOnUser) {
                curUsrIdx_ = static_cast<int>(i);
                userTable_[i].Views = rights;
            }
        if (curUsrIdx_ < 0 && !waitingForNewDravix_) return userStep(reply.users, reply.challenge);
    } else {
        userTable_.clear();
        curUsrIdx_ = -1;
    }
    updateVisuTimer_->start();
    return true;
}

bool TLumaraMainF::userStep(const std::vector<TUsers>& users, const QString& challenge) {
    updateVisuTimer_->stop();
    bool firstTry = true;
    QString currentChallenge = challenge;
    TCheckSignonF dialog(
        [&](const QString& name, const QString& password) -> std::optional<QString> {
            if (!firstTry) {
                // each try needs a new challenge: sign on again (the slot stays the same)
                QString again =
                    settings_.Config.IPAdrOwn + u';' + QString::number(settings_.Config.IPPortOwn);
                if (command(1001, again, 32000) != 1) return std::nullopt;
                currentChallenge = ParseSignOnReply(again).challenge;
            }
            firstTry = false;
            QString request = UserCheckRequest(myViewHandle_, name, password, currentChallenge);
            const int result = command(1003, request, 32000);
            if (result != 1 || request == QStringLiteral("*F") || request.startsWith(u'*'))
                return std::nullopt;
            return request;
        },
        this);
    const int answer = ExecModal(dialog);
    if (answer == QDialog::Accepted && !dialog.userName().isEmpty()) {
        for (std::size_t i = 0; i < users.size(); ++i)
            if (users[i].Name == dialog.userName()) curUsrIdx_ = static_cast<int>(i);
        if (curUsrIdx_ >= 0) userTable_[static_cast<std::size_t>(curUsrIdx_)].Views = u'&' + dialog.rights();
    } else if (answer != QDialog::Accepted) {
        userTable_.clear();
        curUsrIdx_ = -1;
    }
    updateVisuTimer_->start();
    if (curUsrIdx_ >= 0) return true;
    // no user: give the slot back
    activeConnection_ = true;
    disconnectEngine();
    if (!firstShow_ && connectionList_.size() < 2) QTimer::singleShot(0, this, &QWidget::close);
    return false;
}

bool TLumaraMainF::loadViewList() {
    QString text;
    command(1000, text, 512000);
    const TUsers* user = curUsrIdx_ >= 0 ? &userTable_[static_cast<std::size_t>(curUsrIdx_)] : nullptr;
    ViewListResult list = ParseViewList(text, user, !userTable_.empty(), settings_.Config.ShowAllObjects);
    if (!list.ok) return false;
    if (list.missingCount) ShowWarningMessage(this, QStringLiteral("Update der Dravix erforderlich"));
    viewInfoList_ = std::move(list.views);
    QString placesError;
    LoadViewPlaces(ClientFilesFolder(settings_.Config) + u'/' +
                       ViewPlacesFileName(settings_.ConnectionCounter > 0, pgmName_),
                   viewInfoList_, &placesError);
    if (!placesError.isEmpty()) ShowErrorMessage(this, placesError);
    showViewList();
    return true;
}

bool TLumaraMainF::loadViewListRetrying(int limitMs, int pauseMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        Pause(pauseMs);
        if (loadViewList()) return true;
        if (clock.elapsed() > limitMs) return false;
        if (pauseMs <= 0) Pause(50);
    }
}

bool TLumaraMainF::loadAllObjects() {
    return LoadView(-99);
}

void TLumaraMainF::updateVisuTimerTimer() {
    if (inTick_) return;
    inTick_ = true;
    TimerHold hold(updateVisuTimer_);
    if (waitingForNewDravix_) {
        waitForNewEngineTick();
    } else {
        startViews();
        if (changesWaiting_ && library_.loaded()) {
            changesWaiting_ = false;
            wmDllEvent();
        }
        if (!waitingForNewDravix_) showChangedObjects();
    }
    inTick_ = false;
}

void TLumaraMainF::testAliveTimerTimer() {
    if (!activeConnection_ || inTick_) return;
    inTick_ = true;
    TimerHold hold(testAliveTimer_);
    const QDateTime now = QDateTime::currentDateTime();
    if (lastConnectionCheck_.msecsTo(now) > Timings().aliveCheckAfterMs &&
        settings_.Config.CheckAliveConnection) {
        // an empty own address is filled in by the library, as at the sign-on
        QString text = visuTabIdxInUlmo_ + u';' + settings_.Config.IPAdrOwn;
        const int result = command(1300, text, 32);
        lastConnectionCheck_ = QDateTime::currentDateTime();
        if (result != 1) {
            lostConnection();
            inTick_ = false;
            return;
        }
    }
    if (lastTimeLifeTime_.isValid() && lastTimeLifeTime_.msecsTo(now) > Timings().gapMs) {
        reconnectAfterGap();
    }
    lastTimeLifeTime_ = QDateTime::currentDateTime();
    inTick_ = false;
}

void TLumaraMainF::lostConnection() {
    viewsWasActive_.clear();
    for (std::size_t i = 0; i < viewWindowOpen_.size(); ++i)
        if (viewWindowOpen_[i]) viewsWasActive_ += QString::number(i) + u';';
    closeAllViews();
    activeConnection_ = false;
    acceptPushesFromEngine(false);
    lastTimeLifeTime_ = QDateTime();
    setStatus(QStringLiteral("Keine Verbindung"));
    QApplication::beep();
    waitingForNewDravix_ = true;
    allLoaded_ = false;
    Pause(Timings().lostPauseMs);
    updateVisuTimer_->setInterval(Timings().waitingIntervalMs);
    updateVisuTimer_->start();
}

void TLumaraMainF::reconnectAfterGap() {
    viewsWasActive_.clear();
    for (std::size_t i = 0; i < viewWindowOpen_.size(); ++i)
        if (viewWindowOpen_[i]) viewsWasActive_ += QString::number(i) + u';';
    closeAllViews();
    signOff(32);
    setStatus(QStringLiteral("Verbindung zu Zentrale wird aufgebaut"));
    allLoaded_ = false;
    Pause(Timings().gapSignOffPauseMs);
    QElapsedTimer clock;
    clock.start();
    bool ok = signOn();
    while (!ok && clock.elapsed() < Timings().gapRetryLimitMs) {
        Pause(Timings().gapRetryPauseMs);
        ok = signOn();
    }
    if (!ok) {
        setStatus(QStringLiteral("Fehler - keine Verbindung"));
    } else {
        acceptPushesFromEngine(true);
        if (loadViewList()) {
            setStatus(QStringLiteral("Verbunden"));
            reopenRememberedViews();
        } else {
            setStatus(QStringLiteral("Anfrage wegen Zeitüberschreitung beendet"));
        }
    }
    updateVisuTimer_->start();
}

void TLumaraMainF::waitForNewEngineTick() {
    if (!signOn()) return;
    waitingForNewDravix_ = false;
    setStatus(QStringLiteral("Anfrage aktiv - bitte warten"));
    updateVisuTimer_->setInterval(Timings().updateIntervalMs);
    activeConnection_ = true;
    acceptPushesFromEngine(true);
    QElapsedTimer clock;
    clock.start();
    bool listed = false;
    while (!listed) {
        Pause(Timings().waitingListPauseMs);
        listed = loadViewList();
        if (!listed && clock.elapsed() >= Timings().waitingListLimitMs) break;
    }
    if (!listed) {
        setStatus(QStringLiteral("Anfrage wegen Zeitüberschreitung beendet"));
        return;
    }
    Pause(Timings().waitingObjectsFirstPauseMs);
    clock.restart();
    bool loaded = false;
    while (!loaded) {
        Pause(Timings().waitingObjectsPauseMs);
        loaded = loadAllObjects();
        if (!loaded && clock.elapsed() >= Timings().waitingObjectsLimitMs) break;
    }
    if (!loaded) {
        setStatus(QStringLiteral("Anfrage wegen Zeitüberschreitung beendet"));
        return;
    }
    allLoaded_ = true;
    setStatus(QStringLiteral("Verbunden"));
    reopenRememberedViews();
}

void TLumaraMainF::reopenRememberedViews() {
    for (const QString& position : viewsWasActive_.split(u';', Qt::SkipEmptyParts)) {
        const int index = ParseIntText(position).value_or(0);
        if (index >= static_cast<int>(viewInfoList_.size())) break;
        openView(index);
    }
}

// Sign-on, view list and the supervision of the connection. Every engine call runs
// on the connection lane (a worker); a flow goes on in the answer's callback, and
// its pauses are timers, so the window stays painted and takes input meanwhile.

#include "client/ClientMessages.h"
#include "client/ClientTimings.h"
#include "client/EngineProject.h"
#include "client/LumaraMainF.h"
#include "client/LumaraShowF.h"
#include "client/model/EngineReplies.h"
#include "common/qt/QtNumbers.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace lumara {

namespace {

const QString kConnecting = QStringLiteral("Verbindung zu Zentrale wird aufgebaut");
const QString kTimedOut = QStringLiteral("Anfrage wegen Zeitüberschreitung beendet");

} // namespace

std::chrono::milliseconds TLumaraMainF::callDeadline() const {
    return std::chrono::milliseconds(Timings().callDeadlineMs);
}

void TLumaraMainF::beginFlow(Flow flow) {
    endFlow();
    flow_ = flow;
    ++flowId_;
    connectBt_->setEnabled(false);
    if (QAction* a = action(QStringLiteral("ConnectMp"))) a->setEnabled(false);
    if (connectMode_) actionBt_->setEnabled(false);
}

void TLumaraMainF::endFlow() {
    if (flow_ == Flow::None) return;
    flow_ = Flow::None;
    ++flowId_;
    // A window that closes keeps a sign-on on its way: the engine may have granted
    // the slot already, and the answer is needed to give it back.
    if (!(closing_ && signOnOnItsWay_)) dropSignOn();
    connectBt_->setEnabled(true);
    if (QAction* a = action(QStringLiteral("ConnectMp"))) a->setEnabled(true);
    actionBt_->setEnabled(true);
}

void TLumaraMainF::after(int ms, std::function<void()> step) {
    const quint64 id = flowId_;
    QTimer::singleShot(std::max(ms, 0), this, [this, id, step = std::move(step)] {
        if (flowCurrent(id)) step();
    });
}

void TLumaraMainF::showWaiting(bool waiting) {
    waitingCalls_ += waiting ? 1 : -1;
    if (waitingCalls_ > 0)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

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
        firstShow_ = false;
        return;
    }
    if (!startIP_.isEmpty()) {
        savedCentralAddress_ = c.IPAdrCent;
        hasSavedCentralAddress_ = true;
        c.IPAdrCent = startIP_;
    }
    startCallbackServer();
    tooManyShown_ = false;
    refusedAddressShown_ = false;
    beginFlow(Flow::Start);
    setStatus(kConnecting);
    after(Timings().serverStartPauseMs, [this] { signOn(); });
}

bool TLumaraMainF::startCallbackServer() {
    return session_->startCallbackServer(settings_.Config.IPAdrOwn, settings_.Config.IPPortOwn);
}

void TLumaraMainF::acceptPushesFromEngine(bool accept) {
    if (!session_->bound()) return;
    ++peerLookup_; // a name still being looked up is not taken any more
    if (!accept) {
        session_->acceptPushesFrom(QString());
        return;
    }
    QString host = engineHost();
    if (const int colon = static_cast<int>(host.lastIndexOf(u':')); colon >= 0) host.truncate(colon);
    if (host.startsWith(QStringLiteral("http://"))) host = host.mid(7);
    QHostAddress address;
    if (address.setAddress(host)) {
        session_->acceptPushesFrom(address.toString());
        return;
    }
    // a name is looked up without waiting; until it is known no push is taken
    session_->acceptPushesFrom(QString());
    const quint64 lookup = peerLookup_;
    QHostInfo::lookupHost(host, this, [this, lookup](const QHostInfo& info) {
        if (lookup != peerLookup_ || closing_) return;
        QStringList peers;
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) peers << a.toString();
        session_->acceptPushesFrom(peers.join(u';'));
    });
}

void TLumaraMainF::connectClicked() {
    if (flow_ != Flow::None || closing_) return;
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
    if (closing_) return;
    if (activeConnection_) {
        setConnectMode(false);
        setStatus(QStringLiteral("Verbunden"));
        connectBt_->setToolTip(QStringLiteral("Verbindung beenden"));
        acceptPushesFromEngine(true);
        beginFlow(Flow::Connect);
        listViews(Timings().listRetryLimitMs, 0, [this](bool) { endFlow(); });
        return;
    }
    startCallbackServer();
    tooManyShown_ = false; // asked for by the user: say it again
    refusedAddressShown_ = false;
    waitingForNewDravix_ = false;
    firstEnginePending_ = false;
    tick_->setInterval(Timings().updateIntervalMs);
    beginFlow(Flow::Connect);
    setStatus(kConnecting);
    after(Timings().serverStartPauseMs, [this] { signOn(); });
}

void TLumaraMainF::disconnectEngine() {
    if (!activeConnection_) return;
    endFlow();
    activeConnection_ = false;
    setStatus(QStringLiteral("Keine Verbindung"));
    signOff(64);
    userTable_.clear();
    proofKey_.clear();
    keptPlaces_.clear();
    closeViewsAndSignOff();
    curConLb_->setText(QStringLiteral("..."));
    connectBt_->setToolTip(QStringLiteral("Verbinden"));
}

void TLumaraMainF::signOff(int bufferSize, std::function<void()> done) {
    acceptPushesFromEngine(false);
    if (visuTabIdxInUlmo_.isEmpty() && myViewHandle_ < 0) {
        if (done) done();
        return;
    }
    const QString text =
        QString::number(myViewHandle_ >= 0 ? myViewHandle_ : ParseIntText(visuTabIdxInUlmo_).value_or(0));
    myViewHandle_ = -1;
    const auto deadline = closing_ ? std::chrono::milliseconds(Timings().closeSignOffMs) : callDeadline();
    const bool started = session_->command(
        TEngineSession::Lane::SignOff, 1002, text, bufferSize, deadline,
        [this, bufferSize, done](const EngineAnswer& answer) {
            // said to a user who disconnects, not at the program's end (nobody may be there)
            if (answer.result == EngineResult::Refused && bufferSize == 64 && !closing_)
                ShowErrorMessage(this, QStringLiteral("Abmeldung an Zentrale ist fehlgeschlagen"));
            if (done) done();
        });
    if (!started && done) done();
}

void TLumaraMainF::signOn() {
    // a sign-off still on its way goes first, so it never meets the new slot
    if (session_->running(TEngineSession::Lane::SignOff)) {
        after(50, [this] { signOn(); });
        return;
    }
    myViewHandle_ = -1;
    engineNotThere_ = false;
    showEnginePeer(engineUnreachable_); // the address may have changed since
    // Another project's engine where this client's is expected is not signed on
    // to: it is looked for again, as an engine not there yet.
    const EngineProjectSeen seen = engineProject_.look(engineHost(), enginePort());
    setWindowTitle(ClientTitle(seen));
    if (seen.other) {
        engineNotThere_ = true;
        const QString text = OtherProjectText(seen, enginePanel_->text(), engineProject_.expected());
        after(0, [this, text] {
            signOnFailed();
            setStatus(text);
        });
        return;
    }
    if (!requestSlot([this](const EngineAnswer& a) { signOnAnswered(a); }))
        after(0, [this] { signOnFailed(); });
}

bool TLumaraMainF::requestSlot(std::function<void(const EngineAnswer&)> answered) {
    const QString text = settings_.Config.IPAdrOwn + u';' + QString::number(settings_.Config.IPPortOwn);
    const quint64 id = flowId_;
    const bool started = session_->command(TEngineSession::Lane::Connection, 1001, text, 32000, callDeadline(),
                                                  [this, id, answered](const EngineAnswer& a) {
                                                      signOnOnItsWay_ = false;
                                                      if (closing_)
                                                          signOnAnsweredWhileClosing(a);
                                                      else if (flowCurrent(id))
                                                          answered(a);
                                                  });
    signOnOnItsWay_ = started;
    return started;
}

void TLumaraMainF::dropSignOn() {
    session_->cancel(TEngineSession::Lane::Connection);
    signOnOnItsWay_ = false;
}

void TLumaraMainF::signOnAnsweredWhileClosing(const EngineAnswer& answer) {
    const SignOnReply reply = answer.result == 1 ? ParseSignOnReply(answer.text) : SignOnReply{};
    if (reply.slot < 0) {
        finishClose();
        return;
    }
    myViewHandle_ = reply.slot;
    signOff(64, [this] { finishClose(); });
}

void TLumaraMainF::signOnAnswered(const EngineAnswer& answer) {
    // no answer at all: nobody there at the address
    showEnginePeer(answer.result == EngineResult::Failed);
    // nobody there yet, or an engine that does not execute yet ("*E"): a start
    // that found no engine looks again
    engineNotThere_ = answer.result == EngineResult::Failed || (answer.result == EngineResult::Refused && answer.text == QStringLiteral("*E"));
    if (answer.result != 1) {
        if (answer.result == EngineResult::Refused && answer.text == QStringLiteral("*A"))
            signOnRefusedForAddress();
        else
            signOnFailed();
        return;
    }
    const SignOnReply reply = ParseSignOnReply(answer.text);
    if (reply.noFreeSlot) {
        if (!tooManyShown_) ShowErrorMessage(this, TooManyClientsText());
        tooManyShown_ = true;
        signOnFailed();
        return;
    }
    visuTabIdxInUlmo_ = reply.slotText;
    pgmName_ = reply.PgmName;
    pgmDate_ = reply.PgmDate;
    if (reply.slot < 0) {
        signOnFailed();
        return;
    }
    if (reply.slot > 6) {
        // A slot the client cannot use stays refused, and is given back first.
        myViewHandle_ = reply.slot;
        const quint64 id = flowId_;
        signOff(32, [this, id] {
            if (!flowCurrent(id)) return;
            visuTabIdxInUlmo_.clear();
            if (!tooManyShown_) ShowErrorMessage(this, TooManyClientsText());
            tooManyShown_ = true;
            signOnFailed();
        });
        return;
    }
    tooManyShown_ = false;
    refusedAddressShown_ = false;
    myViewHandle_ = reply.slot;
    if (!reply.users.empty()) {
        // Every sign-on proves a user anew: after a restart the project's users and
        // their rights may have changed, and the engine grants a new slot nothing
        // before the proof. The password is never kept.
        const QString signedOnUser = proofKey_.empty() ? currentUser() : proofKey_.name();
        userTable_ = reply.users;
        curUsrIdx_ = -1;
        const bool stillThere = std::any_of(userTable_.begin(), userTable_.end(),
                                            [&](const TUsers& u) { return u.Name == signedOnUser; });
        if (!signedOnUser.isEmpty() && !stillThere) {
            proofKey_.clear();
            userRemoved(signedOnUser);
            return;
        }
        proveUser(reply.challenge);
        return;
    }
    proofKey_.clear();
    userTable_.clear();
    curUsrIdx_ = -1;
    signOnSucceeded();
}

void TLumaraMainF::signOnRefusedForAddress() {
    // "*A": the own address named is not the one the engine sees this computer
    // come from. The address towards the engine is looked up on the lane.
    const quint64 id = flowId_;
    const QString own = settings_.Config.IPAdrOwn;
    auto said = [this, id, own](const QString& seen) {
        if (!flowCurrent(id)) return;
        if (!refusedAddressShown_) ShowErrorMessage(this, OwnAddressRefusedText(own, seen));
        refusedAddressShown_ = true;
        signOnFailed();
    };
    if (refusedAddressShown_) return said({});
    const bool started = session_->localAddressTowards(callDeadline(), [said](const EngineAnswer& a) { said(a.text); });
    if (!started) said({});
}

void TLumaraMainF::userRemoved(const QString& name) {
    // The user is no longer in the project: nothing is shown, the slot goes back,
    // and the client stops looking for the engine until the user connects again.
    userTable_.clear();
    curUsrIdx_ = -1;
    waitingForNewDravix_ = false;
    firstEnginePending_ = false;
    endFlow();
    activeConnection_ = true;
    disconnectEngine();
    ShowErrorMessage(this,
                     QStringLiteral("Der Benutzer %1 ist im Projekt der Zentrale nicht mehr eingetragen. "
                                    "Bitte melden Sie sich mit einem anderen Benutzer an.")
                         .arg(name));
}

void TLumaraMainF::signOnSucceeded() {
    tick_->start();
    switch (flow_) {
    case Flow::Start:
    case Flow::Connect:
        waitingForNewDravix_ = false;
        firstEnginePending_ = false;
        tick_->setInterval(Timings().updateIntervalMs);
        activeConnection_ = true;
        setConnectMode(false);
        setStatus(QStringLiteral("Verbunden"));
        if (flow_ == Flow::Connect) connectBt_->setToolTip(QStringLiteral("Verbindung beenden"));
        acceptPushesFromEngine(true);
        listViews(Timings().listRetryLimitMs, 0, [this](bool) {
            firstShow_ = false;
            endFlow();
        });
        return;
    case Flow::NewEngine:
        waitingForNewDravix_ = false;
        firstEnginePending_ = false;
        setStatus(QStringLiteral("Anfrage aktiv - bitte warten"));
        tick_->setInterval(Timings().updateIntervalMs);
        activeConnection_ = true;
        acceptPushesFromEngine(true);
        listViews(Timings().waitingListLimitMs, Timings().waitingListPauseMs, [this](bool listed) {
            if (!listed) {
                setStatus(kTimedOut);
                endFlow();
                return;
            }
            after(Timings().waitingObjectsFirstPauseMs, [this] {
                loadAllObjectsRetrying(Timings().waitingObjectsLimitMs, Timings().waitingObjectsPauseMs,
                                       [this](bool loaded) {
                                           endFlow();
                                           if (!loaded) {
                                               setStatus(kTimedOut);
                                               return;
                                           }
                                           allLoaded_ = true;
                                           setStatus(QStringLiteral("Verbunden"));
                                           reopenRememberedViews();
                                       });
            });
        });
        return;
    case Flow::Gap:
    case Flow::SlotLost:
        activeConnection_ = true;
        acceptPushesFromEngine(true);
        listViews(0, -1, [this](bool listed) {
            endFlow();
            if (!listed) {
                setStatus(kTimedOut);
                return;
            }
            setStatus(QStringLiteral("Verbunden"));
            reopenRememberedViews();
        });
        return;
    case Flow::Resend:
        activeConnection_ = true;
        acceptPushesFromEngine(true);
        setStatus(QStringLiteral("Verbunden"));
        endFlow();
        return;
    case Flow::None:
        return;
    }
}

void TLumaraMainF::signOnFailed() {
    switch (flow_) {
    case Flow::Start:
        if (!activeConnection_) setStatus(QStringLiteral("Keine Verbindung"));
        firstShow_ = false;
        endFlow();
        // Nobody answered (or no execution yet): the engine may start later, and the
        // client looks for it as after a loss. An engine that answered and refused
        // (no slot free, the own address) is not asked again by itself.
        if (!activeConnection_ && engineNotThere_)
            lookForFirstEngine();
        else
            stopLookingForFirstEngine();
        return;
    case Flow::Connect:
        setStatus(QStringLiteral("Fehler - keine Verbindung"));
        endFlow();
        if (!connectionList_.empty() && settings_.Config.ConListEnabled) showConnectionList();
        return;
    case Flow::NewEngine:
        endFlow(); // the next tick tries again
        return;
    case Flow::Gap:
        if (gapClock_.isValid() && gapClock_.elapsed() < Timings().gapRetryLimitMs) {
            after(Timings().gapRetryPauseMs, [this] { signOn(); });
            return;
        }
        setStatus(QStringLiteral("Fehler - keine Verbindung"));
        tick_->start();
        endFlow();
        return;
    case Flow::SlotLost:
        lookForNewEngine(); // tries again every tick, the views remembered
        return;
    case Flow::Resend:
        activeConnection_ = false;
        lastTimeLifeTime_ = QDateTime();
        setStatus(QStringLiteral("Fehler - keine Verbindung"));
        closeAllViews();
        endFlow();
        return;
    case Flow::None:
        return;
    }
}

void TLumaraMainF::listViews(int limitMs, int pauseMs, std::function<void(bool)> done) {
    // tries the list until it reads or limitMs have passed (pauseMs before each
    // try; below 0: one try only)
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, clock, limitMs, pauseMs, done, weak = std::weak_ptr<std::function<void()>>(attempt)] {
        const quint64 id = flowId_;
        const bool started = session_->command(
            TEngineSession::Lane::Connection, 1000, QString(), 512000, callDeadline(),
            [this, id, clock, limitMs, pauseMs, done, weak](const EngineAnswer& answer) {
                if (!flowCurrent(id)) return;
                if (readViewList(answer.text)) {
                    done(true);
                    return;
                }
                const auto again = weak.lock();
                if (pauseMs < 0 || !again || clock->elapsed() > limitMs) {
                    done(false);
                    return;
                }
                after(pauseMs > 0 ? pauseMs : 50, *again);
            });
        if (!started) done(false);
    };
    listAttempt_ = attempt; // kept while the flow runs
    after(pauseMs > 0 ? pauseMs : 0, *attempt);
}

bool TLumaraMainF::readViewList(const QString& text) {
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

void TLumaraMainF::loadAllObjectsRetrying(int limitMs, int pauseMs, std::function<void(bool)> done) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, clock, limitMs, pauseMs, done, weak = std::weak_ptr<std::function<void()>>(attempt)] {
        const quint64 id = flowId_;
        LoadView(-99, [this, id, clock, limitMs, pauseMs, done, weak](bool loaded) {
            if (!flowCurrent(id)) return;
            const auto again = weak.lock();
            if (loaded || !again || clock->elapsed() >= limitMs) {
                done(loaded);
                return;
            }
            after(pauseMs, *again);
        });
    };
    listAttempt_ = attempt;
    after(pauseMs, *attempt);
}

void TLumaraMainF::updateVisuTimerTimer() {
    if (closing_) return;
    if (waitingForNewDravix_) {
        newEngineTick();
        return;
    }
    startViews();
    if (!outbox_->empty()) outbox_->sendWaiting(); // busy again, or after a new sign-on
    if (waitingForNewDravix_) return;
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

void TLumaraMainF::testAliveTimerTimer() {
    if (!activeConnection_ || flow_ != Flow::None || closing_) return;
    const QDateTime now = QDateTime::currentDateTime();
    if (lastConnectionCheck_.msecsTo(now) > Timings().aliveCheckAfterMs &&
        settings_.Config.CheckAliveConnection && !session_->running(TEngineSession::Lane::Connection)) {
        // The answer comes as the session's signals (wireParts). A check that
        // could not start (the library not bound) is tried again at the next tick.
        if (session_->checkAlive(visuTabIdxInUlmo_, settings_.Config.IPAdrOwn, settings_.Config.IPPortOwn,
                                 callDeadline()))
            lastConnectionCheck_ = now;
    }
    if (lastTimeLifeTime_.isValid() && lastTimeLifeTime_.msecsTo(now) > Timings().gapMs) reconnectAfterGap();
    lastTimeLifeTime_ = QDateTime::currentDateTime();
}

void TLumaraMainF::rememberOpenViews() {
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

void TLumaraMainF::lostConnection() {
    showEnginePeer(true);
    endFlow();
    rememberOpenViews();
    closeAllViews();
    lookForNewEngine();
}

void TLumaraMainF::lookForNewEngine() {
    endFlow();
    activeConnection_ = false;
    acceptPushesFromEngine(false);
    lastTimeLifeTime_ = QDateTime();
    setStatus(QStringLiteral("Keine Verbindung"));
    QApplication::beep();
    waitingForNewDravix_ = true;
    allLoaded_ = false;
    stopUpdateTick();
    tick_->setInterval(Timings().waitingIntervalMs);
    QTimer::singleShot(Timings().lostPauseMs, this, [this] {
        if (!closing_ && waitingForNewDravix_) tick_->start();
    });
}

void TLumaraMainF::signOnAfterLostSlot() {
    // The slot went to another caller: the client signs on again at once (with a
    // user's kept key, without asking), and its views come back read anew. The
    // old number is never signed off: it may be another client's now.
    rememberOpenViews();
    closeAllViews();
    beginFlow(Flow::SlotLost);
    activeConnection_ = false;
    acceptPushesFromEngine(false);
    allLoaded_ = false;
    myViewHandle_ = -1;
    visuTabIdxInUlmo_.clear();
    setStatus(kConnecting);
    signOn();
}

void TLumaraMainF::reconnectAfterGap() {
    rememberOpenViews();
    closeAllViews();
    beginFlow(Flow::Gap);
    gapClock_.invalidate();
    setStatus(kConnecting);
    allLoaded_ = false;
    const quint64 id = flowId_;
    signOff(32, [this, id] {
        if (!flowCurrent(id)) return;
        after(Timings().gapSignOffPauseMs, [this] {
            gapClock_.start();
            signOn();
        });
    });
}

void TLumaraMainF::newEngineTick() {
    if (flow_ != Flow::None) return; // a try runs
    // Pushes are refused from the loss until the sign-on; what reached the library
    // before belongs to the execution before it and was dropped when taken
    // (takePushedChanges), so its end of execution is not taken for the next one's.
    // A client that never signed on since its start signs on as at its start.
    beginFlow(firstEnginePending_ ? Flow::Start : Flow::NewEngine);
    signOn();
}

void TLumaraMainF::lookForFirstEngine() {
    // Tried again at every tick of the wait, paced as for a new engine after a loss.
    const bool waiting = waitingForNewDravix_;
    firstEnginePending_ = true;
    waitingForNewDravix_ = true;
    allLoaded_ = false;
    if (waiting) return; // the wait's tick runs
    stopUpdateTick();
    tick_->setInterval(Timings().waitingIntervalMs);
    QTimer::singleShot(Timings().lostPauseMs, this, [this] {
        if (!closing_ && waitingForNewDravix_) tick_->start();
    });
}

void TLumaraMainF::stopLookingForFirstEngine() {
    if (!firstEnginePending_) return;
    firstEnginePending_ = false;
    waitingForNewDravix_ = false;
    tick_->setInterval(Timings().updateIntervalMs);
}

void TLumaraMainF::reopenRememberedViews() {
    // A view leaves the list once its window is open (openView): a loss while its
    // definitions load keeps it remembered.
    for (const QString& position : viewsWasActive_.split(u';', Qt::SkipEmptyParts)) {
        const int index = ParseIntText(position).value_or(0);
        if (index < static_cast<int>(viewInfoList_.size())) openView(index);
    }
}

} // namespace lumara

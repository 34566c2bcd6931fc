// Sign-on, view list and the supervision of the connection. Every engine call runs
// on the connection lane (a worker); a flow goes on in the answer's callback, and
// its pauses are timers, so the window stays painted and takes input meanwhile.

#include "client/session/ConnectionFlows.h"

#include "client/model/ClientTimings.h"
#include "client/model/EngineReplies.h"
#include "common/qt/QtNumbers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace lumara {

namespace {

const QString kConnecting = QStringLiteral("Verbindung zu Zentrale wird aufgebaut");
const QString kTimedOut = QStringLiteral("Anfrage wegen Zeitüberschreitung beendet");

} // namespace

TConnectionFlows::TConnectionFlows(TEngineSession& session, TConnectionHost& host, const TConfig& config,
                                   QObject* parent)
    : QObject(parent), session_(session), host_(host), config_(config), aliveTimer_(new QTimer(this)) {
    lastConnectionCheck_ = QDateTime::currentDateTime();
    aliveTimer_->setObjectName(QStringLiteral("TestAliveTimer"));
    aliveTimer_->setInterval(Timings().aliveTimerMs);
    QObject::connect(aliveTimer_, &QTimer::timeout, this, &TConnectionFlows::checkAlive);
    // the only place changes are taken: the library gives no further notice
    // while some wait, so all of them are taken at once
    QObject::connect(&session_, &TEngineSession::changesWaiting, this, &TConnectionFlows::takeChangesWaiting);
    // what follows the end belongs to no execution: the session drops it
    QObject::connect(&session_, &TEngineSession::engineEnded, this, [this] {
        host_.saveViewFiles();
        lostConnection(false); // the engine said so: it was reached
    });
    // the alive check's answers, taken while signed on with no flow running
    QObject::connect(&session_, &TEngineSession::aliveChecked, this,
                     [this] { lastConnectionCheck_ = QDateTime::currentDateTime(); });
    auto supervised = [this] { return activeConnection_ && flow_ == Flow::None && !closing_; };
    QObject::connect(&session_, &TEngineSession::slotLost, this, [this, supervised] {
        if (supervised()) signOnAfterLostSlot();
    });
    QObject::connect(&session_, &TEngineSession::lost, this, [this, supervised] {
        if (supervised()) lostConnection();
    });
}

TConnectionFlows::~TConnectionFlows() = default;

std::chrono::milliseconds TConnectionFlows::callDeadline() const {
    return std::chrono::milliseconds(Timings().callDeadlineMs);
}

QString TConnectionFlows::currentUser() const {
    return curUsrIdx_ >= 0 && curUsrIdx_ < static_cast<int>(userTable_.size())
               ? userTable_[static_cast<std::size_t>(curUsrIdx_)].Name
               : QString();
}

void TConnectionFlows::showEnginePeer(bool unreachable) {
    engineUnreachable_ = unreachable;
    emit enginePeerShown(unreachable);
}

void TConnectionFlows::beginFlow(Flow flow) {
    endFlow();
    flow_ = flow;
    ++flowId_;
    emit flowRunning(true);
}

void TConnectionFlows::endFlow() {
    if (flow_ == Flow::None) return;
    flow_ = Flow::None;
    ++flowId_;
    // A window that closes keeps a sign-on on its way: the engine may have granted
    // the slot already, and the answer is needed to give it back.
    if (!(closing_ && signOnOnItsWay_)) dropSignOn();
    emit flowRunning(false);
}

void TConnectionFlows::after(int ms, std::function<void()> step) {
    const quint64 id = flowId_;
    QTimer::singleShot(std::max(ms, 0), this, [this, id, step = std::move(step)] {
        if (flowCurrent(id)) step();
    });
}

void TConnectionFlows::start() {
    if (!session_.bound() || closing_) {
        firstShow_ = false;
        return;
    }
    startCallbackServer();
    tooManyShown_ = false;
    refusedAddressShown_ = false;
    beginFlow(Flow::Start);
    setStatus(kConnecting);
    after(Timings().serverStartPauseMs, [this] { signOn(); });
}

void TConnectionFlows::acceptPushesFromEngine(bool accept) {
    if (!session_.bound()) return;
    if (!accept) {
        ++peerLookup_; // a name still being looked up is not taken any more
        pushesFrom_.clear();
        session_.acceptPushesFrom(QString());
        return;
    }
    QString host = session_.target().host;
    if (const int colon = static_cast<int>(host.lastIndexOf(u':')); colon >= 0) host.truncate(colon);
    if (host.startsWith(QStringLiteral("http://"))) host = host.mid(7);
    if (host == pushesFrom_) return; // taken already (or on its way): no gap in which a push is refused
    ++peerLookup_;
    pushesFrom_ = host;
    // a name is looked up without waiting; until it is known no push is taken
    session_.acceptPushesFrom(QString());
    const quint64 lookup = peerLookup_;
    host_.lookUpEngine(host, [this, lookup](const QString& addresses) {
        if (lookup != peerLookup_ || closing_) return;
        session_.acceptPushesFrom(addresses);
    });
}

void TConnectionFlows::userConnect() {
    if (closing_) return;
    if (activeConnection_) {
        emit signedOnShown(true);
        showConnected();
        acceptPushesFromEngine(true);
        beginFlow(Flow::Connect);
        listViews(Timings().listRetryLimitMs, 0, [this](bool) { endFlow(); });
        return;
    }
    pushTrouble_ = PushTrouble::None; // asked for by the user: looked at anew
    lossesWithoutPush_ = 0;
    startCallbackServer();
    tooManyShown_ = false; // asked for by the user: say it again
    refusedAddressShown_ = false;
    waitingForNewEngine_ = false;
    firstEnginePending_ = false;
    host_.tickLive();
    beginFlow(Flow::Connect);
    setStatus(kConnecting);
    after(Timings().serverStartPauseMs, [this] { signOn(); });
}

void TConnectionFlows::startCallbackServer() {
    // The own address and port as set now: a server on others is moved there.
    const bool running = session_.startCallbackServer(config_.IPAdrOwn, config_.IPPortOwn);
    if (!running)
        pushTrouble_ = PushTrouble::NoServer;
    else if (pushTrouble_ == PushTrouble::NoServer)
        pushTrouble_ = PushTrouble::None;
}

void TConnectionFlows::showConnected() {
    // what keeps the values from arriving is what the status says, where they go
    const QString own = config_.IPAdrOwn.trimmed();
    const QString where =
        (own.isEmpty() ? QStringLiteral("Port %1") : own + QStringLiteral(":%1")).arg(config_.IPPortOwn);
    switch (pushTrouble_) {
    case PushTrouble::None:
        setStatus(QStringLiteral("Verbunden"));
        return;
    case PushTrouble::NoServer:
        setStatus(QStringLiteral("Verbunden, kein Empfang auf %1").arg(where));
        return;
    case PushTrouble::Refused:
        setStatus(QStringLiteral("Werte abgewiesen auf %1").arg(where));
        return;
    case PushTrouble::Lost:
        setStatus(QStringLiteral("Werte kommen nicht an auf %1").arg(where));
        return;
    }
}

void TConnectionFlows::userDisconnect() {
    if (!activeConnection_) return;
    endFlow();
    activeConnection_ = false;
    pushTrouble_ = PushTrouble::None;
    lossesWithoutPush_ = 0;
    setStatus(QStringLiteral("Keine Verbindung"));
    signOff(64);
    userTable_.clear();
    curUsrIdx_ = -1;
    proofKey_.clear();
    host_.disconnected();
}

void TConnectionFlows::leaveEngine() {
    if (closing_) return;
    endFlow();
    waitingForNewEngine_ = false;
    firstEnginePending_ = false;
    lastTimeLifeTime_ = QDateTime();
    const bool held = slotHeld();
    activeConnection_ = false;
    if (held)
        signOff(32); // on the sign-off lane, to the engine it names now; said to nobody
    else
        acceptPushesFromEngine(false);
    slotText_.clear();
    userTable_.clear();
    curUsrIdx_ = -1;
    proofKey_.clear();
    pushTrouble_ = PushTrouble::None;
    lossesWithoutPush_ = 0;
    engineUnreachable_ = false; // nothing known of the next one yet
    setStatus(QStringLiteral("Keine Verbindung"));
    host_.disconnected();
}

void TConnectionFlows::signOff(int bufferSize, std::function<void()> done) {
    acceptPushesFromEngine(false);
    if (slotText_.isEmpty() && slot_ < 0) {
        if (done) done();
        return;
    }
    const QString text = QString::number(slot_ >= 0 ? slot_ : ParseIntText(slotText_).value_or(0));
    slot_ = -1;
    const auto deadline = closing_ ? std::chrono::milliseconds(Timings().closeSignOffMs) : callDeadline();
    const bool started =
        session_.command(TEngineSession::Lane::SignOff, 1002, text, bufferSize, deadline,
                         [this, bufferSize, done](const SessionAnswer& answer) {
                             // said to a user who disconnects, not at the program's end (nobody may be there)
                             if (answer.result == EngineResult::Refused && bufferSize == 64 && !closing_)
                                 host_.showError(QStringLiteral("Abmeldung an Zentrale ist fehlgeschlagen"));
                             if (done) done();
                         });
    if (!started && done) done();
}

void TConnectionFlows::signOn() {
    // a sign-off still on its way goes first, so it never meets the new slot
    if (session_.running(TEngineSession::Lane::SignOff)) {
        after(50, [this] { signOn(); });
        return;
    }
    slot_ = -1;
    engineNotThere_ = false;
    showEnginePeer(engineUnreachable_); // the address may have changed since
    // Another project's engine where this client's is expected is not signed on
    // to: it is looked for again, as an engine not there yet.
    const SessionTarget target = session_.target();
    const QString other = host_.otherProjectThere(target.host, target.port);
    if (!other.isEmpty()) {
        showEnginePeer(false); // an engine listens there: it is not "nicht erreichbar"
        engineNotThere_ = true;
        after(0, [this, other] {
            signOnFailed();
            setStatus(other);
        });
        return;
    }
    if (!requestSlot([this](const SessionAnswer& a) { signOnAnswered(a); }))
        after(0, [this] { signOnFailed(); });
}

bool TConnectionFlows::requestSlot(std::function<void(const SessionAnswer&)> answered) {
    // The engine pushes to a slot as soon as it grants it (with users: from the
    // proof on), before its answer has come through here: a push refused then
    // would leave the slot dormant. So the engine's pushes are taken from the
    // request on; the engine pushes only to slots it granted. The callback
    // server listens where the sign-on says (the own address may have changed).
    startCallbackServer();
    acceptPushesFromEngine(true);
    const QString text = config_.IPAdrOwn + u';' + QString::number(config_.IPPortOwn);
    const quint64 id = flowId_;
    const bool started = session_.command(TEngineSession::Lane::Connection, 1001, text, 32000, callDeadline(),
                                          [this, id, answered](const SessionAnswer& a) {
                                              signOnOnItsWay_ = false;
                                              if (closing_)
                                                  signOnAnsweredWhileClosing(a);
                                              else if (flowCurrent(id))
                                                  answered(a);
                                          });
    signOnOnItsWay_ = started;
    return started;
}

void TConnectionFlows::dropSignOn() {
    session_.cancel(TEngineSession::Lane::Connection);
    signOnOnItsWay_ = false;
}

void TConnectionFlows::signOnAnsweredWhileClosing(const SessionAnswer& answer) {
    const SignOnReply reply = answer.result == 1 ? ParseSignOnReply(answer.text) : SignOnReply{};
    if (reply.slot < 0) {
        closed();
        return;
    }
    slot_ = reply.slot;
    signOff(64, [this] { closed(); });
}

void TConnectionFlows::signOnAnswered(const SessionAnswer& answer) {
    // no answer at all: nobody there at the address
    showEnginePeer(answer.result == EngineResult::Failed);
    // nobody there yet, or an engine that does not execute yet ("*E"): a start
    // that found no engine looks again
    engineNotThere_ = answer.result == EngineResult::Failed ||
                      (answer.result == EngineResult::Refused && answer.text == QStringLiteral("*E"));
    if (answer.result != 1) {
        if (answer.result == EngineResult::Refused && answer.text == QStringLiteral("*A"))
            signOnRefusedForAddress();
        else
            signOnFailed();
        return;
    }
    const SignOnReply reply = ParseSignOnReply(answer.text);
    if (reply.noFreeSlot) {
        if (!tooManyShown_) host_.showError(TooManyClientsText());
        tooManyShown_ = true;
        signOnFailed();
        return;
    }
    slotText_ = reply.slotText;
    pgmName_ = reply.PgmName;
    pgmDate_ = reply.PgmDate;
    if (reply.slot < 0) {
        signOnFailed();
        return;
    }
    if (reply.slot > 6) {
        // A slot the client cannot use stays refused, and is given back first.
        slot_ = reply.slot;
        const quint64 id = flowId_;
        signOff(32, [this, id] {
            if (!flowCurrent(id)) return;
            slotText_.clear();
            if (!tooManyShown_) host_.showError(TooManyClientsText());
            tooManyShown_ = true;
            signOnFailed();
        });
        return;
    }
    tooManyShown_ = false;
    refusedAddressShown_ = false;
    slot_ = reply.slot;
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

void TConnectionFlows::signOnRefusedForAddress() {
    // "*A": the own address named is not the one the engine sees this computer
    // come from. The address towards the engine is looked up on the lane.
    const quint64 id = flowId_;
    const QString own = config_.IPAdrOwn;
    auto said = [this, id, own](const QString& seen) {
        if (!flowCurrent(id)) return;
        if (!refusedAddressShown_) host_.showError(OwnAddressRefusedText(own, seen));
        refusedAddressShown_ = true;
        signOnFailed();
    };
    if (refusedAddressShown_) return said({});
    const bool started =
        session_.localAddressTowards(callDeadline(), [said](const SessionAnswer& a) { said(a.text); });
    if (!started) said({});
}

void TConnectionFlows::userRemoved(const QString& name) {
    // The user is no longer in the project: nothing is shown, the slot goes back,
    // and the client stops looking for the engine until the user connects again.
    userTable_.clear();
    curUsrIdx_ = -1;
    waitingForNewEngine_ = false;
    firstEnginePending_ = false;
    endFlow();
    activeConnection_ = true;
    userDisconnect();
    host_.showError(QStringLiteral("Der Benutzer %1 ist im Projekt der Zentrale nicht mehr eingetragen. "
                                   "Bitte melden Sie sich mit einem anderen Benutzer an.")
                        .arg(name));
}

void TConnectionFlows::signOnSucceeded() {
    refusedAtSignOn_ = session_.refusedCalls();
    host_.tickStart();
    switch (flow_) {
    case Flow::Start:
    case Flow::Connect:
        waitingForNewEngine_ = false;
        firstEnginePending_ = false;
        host_.tickLive();
        activeConnection_ = true;
        emit signedOnShown(flow_ == Flow::Connect);
        showConnected();
        acceptPushesFromEngine(true);
        listViews(Timings().listRetryLimitMs, 0, [this](bool) {
            firstShow_ = false;
            endFlow();
        });
        return;
    case Flow::NewEngine:
        waitingForNewEngine_ = false;
        firstEnginePending_ = false;
        setStatus(QStringLiteral("Anfrage aktiv - bitte warten"));
        host_.tickLive();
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
                                           showConnected();
                                           host_.reopenViews();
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
            showConnected();
            host_.reopenViews();
        });
        return;
    case Flow::Resend:
        activeConnection_ = true;
        acceptPushesFromEngine(true);
        showConnected();
        endFlow();
        return;
    case Flow::None:
        return;
    }
}

void TConnectionFlows::signOnFailed() {
    if (!activeConnection_) acceptPushesFromEngine(false);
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
        host_.connectFailed();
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
        host_.tickStart();
        endFlow();
        return;
    case Flow::SlotLost:
        lookForNewEngine(); // tries again every tick, the views remembered
        return;
    case Flow::Resend:
        activeConnection_ = false;
        lastTimeLifeTime_ = QDateTime();
        setStatus(QStringLiteral("Fehler - keine Verbindung"));
        host_.closeViews();
        endFlow();
        return;
    case Flow::None:
        return;
    }
}

void TConnectionFlows::listViews(int limitMs, int pauseMs, std::function<void(bool)> done) {
    // tries the list until it reads or limitMs have passed (pauseMs before each
    // try; below 0: one try only)
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, clock, limitMs, pauseMs, done, weak = std::weak_ptr<std::function<void()>>(attempt)] {
        const quint64 id = flowId_;
        const bool started =
            session_.command(TEngineSession::Lane::Connection, 1000, QString(), 512000, callDeadline(),
                             [this, id, clock, limitMs, pauseMs, done, weak](const SessionAnswer& answer) {
                                 if (!flowCurrent(id)) return;
                                 const TUsers* user = curUsrIdx_ >= 0
                                                          ? &userTable_[static_cast<std::size_t>(curUsrIdx_)]
                                                          : nullptr;
                                 if (host_.viewListRead(answer.text, user, !userTable_.empty())) {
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

void TConnectionFlows::loadAllObjectsRetrying(int limitMs, int pauseMs, std::function<void(bool)> done) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, clock, limitMs, pauseMs, done, weak = std::weak_ptr<std::function<void()>>(attempt)] {
        const quint64 id = flowId_;
        host_.loadAllObjects([this, id, clock, limitMs, pauseMs, done, weak](bool loaded) {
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

void TConnectionFlows::superviseConnection() {
    aliveTimer_->start();
}

void TConnectionFlows::takeChangesWaiting() {
    // A closing window leaves them; while the client waits for a new engine they
    // belong to the execution before the loss (its end among them) and are dropped.
    if (closing_) return;
    if (waitingForNewEngine_) {
        session_.dropChanges();
        return;
    }
    // the engine's pushes arrive (again)
    lossesWithoutPush_ = 0;
    if (pushTrouble_ == PushTrouble::Refused || pushTrouble_ == PushTrouble::Lost) {
        pushTrouble_ = PushTrouble::None;
        if (activeConnection_ && flow_ == Flow::None) showConnected();
    }
    emit changesWaiting();
}

void TConnectionFlows::valueRefused(int result) {
    host_.tickStop();
    if (result == 0) {
        host_.showWarning(
            QStringLiteral("Verbindung zu Drav-Ix ist nicht aktiv, Verbindungsaufbau wird durchgeführt"));
        beginFlow(Flow::Resend);
        signOn();
        return;
    }
    host_.showWarning(QStringLiteral("Verbindungsfehler! Eventuell ist die Drav-Ix nicht aktiv"));
    showEnginePeer(true);
    activeConnection_ = false;
    lastTimeLifeTime_ = QDateTime();
    setStatus(QStringLiteral("Fehler - keine Verbindung"));
    host_.closeViews();
}

void TConnectionFlows::beginClose() {
    closing_ = true;
    aliveTimer_->stop();
    endFlow();
    session_.cancel(TEngineSession::Lane::Value);
}

void TConnectionFlows::finishClose(std::function<void()> finished) {
    const bool held = slotHeld();
    activeConnection_ = false;
    if (held) {
        signOff(64, std::move(finished));
    } else if (signOnOnItsWay_) {
        // The sign-on's answer gives its slot back and closes; it is waited for
        // as long as a sign-off.
        closeFinished_ = std::move(finished);
        QTimer::singleShot(Timings().closeSignOffMs, this, [this] {
            if (!signOnOnItsWay_) return;
            dropSignOn();
            closed();
        });
    } else {
        finished();
    }
}

void TConnectionFlows::closed() {
    if (auto finished = std::exchange(closeFinished_, {})) finished();
}

void TConnectionFlows::checkAlive() {
    if (!activeConnection_ || flow_ != Flow::None || closing_) return;
    const QDateTime now = QDateTime::currentDateTime();
    if (lastConnectionCheck_.msecsTo(now) > Timings().aliveCheckAfterMs && config_.CheckAliveConnection &&
        !session_.running(TEngineSession::Lane::Connection)) {
        // The answer comes as the session's signals (wireParts). A check that
        // could not start (the library not bound) is tried again at the next tick.
        if (session_.checkAlive(slotText_, config_.IPAdrOwn, config_.IPPortOwn, callDeadline()))
            lastConnectionCheck_ = now;
    }
    if (lastTimeLifeTime_.isValid() && lastTimeLifeTime_.msecsTo(now) > Timings().gapMs) reconnectAfterGap();
    lastTimeLifeTime_ = QDateTime::currentDateTime();
}

void TConnectionFlows::lostConnection(bool unreachable) {
    showEnginePeer(unreachable);
    endFlow();
    host_.rememberViews();
    host_.closeViews();
    lookForNewEngine();
}

void TConnectionFlows::lookForNewEngine() {
    endFlow();
    activeConnection_ = false;
    acceptPushesFromEngine(false);
    lastTimeLifeTime_ = QDateTime();
    setStatus(QStringLiteral("Keine Verbindung"));
    host_.beep();
    waitingForNewEngine_ = true;
    waitAfterPause();
}

void TConnectionFlows::signOnAfterLostSlot() {
    // The slot went to another caller: the client signs on again at once (with a
    // user's kept key, without asking), and its views come back read anew. The
    // old number is never signed off: it may be another client's now.
    // The engine gives a slot up when its push there failed: refused by the
    // callback server (the library counts the refusals), or a second loss with no
    // push taken since. That is said, not left to the new sign-on's reads.
    const bool refused = session_.refusedCalls() > refusedAtSignOn_;
    if (refused)
        pushTrouble_ = PushTrouble::Refused;
    else if (++lossesWithoutPush_ >= 2 && pushTrouble_ == PushTrouble::None)
        pushTrouble_ = PushTrouble::Lost;
    host_.rememberViews();
    host_.closeViews();
    beginFlow(Flow::SlotLost);
    activeConnection_ = false;
    acceptPushesFromEngine(false);
    slot_ = -1;
    slotText_.clear();
    setStatus(kConnecting);
    signOn();
}

void TConnectionFlows::reconnectAfterGap() {
    host_.rememberViews();
    host_.closeViews();
    beginFlow(Flow::Gap);
    gapClock_.invalidate();
    setStatus(kConnecting);
    const quint64 id = flowId_;
    signOff(32, [this, id] {
        if (!flowCurrent(id)) return;
        after(Timings().gapSignOffPauseMs, [this] {
            gapClock_.start();
            signOn();
        });
    });
}

void TConnectionFlows::waitTick() {
    if (flow_ != Flow::None || closing_) return; // a try runs
    // Pushes are refused from the loss until the sign-on; what reached the library
    // before belongs to the execution before it and was dropped when taken
    // (takeChangesWaiting), so its end of execution is not taken for the next one's.
    // A client that never signed on since its start signs on as at its start.
    beginFlow(firstEnginePending_ ? Flow::Start : Flow::NewEngine);
    signOn();
}

void TConnectionFlows::lookForFirstEngine() {
    // Tried again at every tick of the wait, paced as for a new engine after a loss.
    const bool waiting = waitingForNewEngine_;
    firstEnginePending_ = true;
    waitingForNewEngine_ = true;
    if (waiting) return; // the wait's tick runs
    waitAfterPause();
}

void TConnectionFlows::waitAfterPause() {
    host_.tickStop();
    QTimer::singleShot(Timings().lostPauseMs, this, [this] {
        if (!closing_ && waitingForNewEngine_) host_.tickWaiting();
    });
}

void TConnectionFlows::stopLookingForFirstEngine() {
    if (!firstEnginePending_) return;
    firstEnginePending_ = false;
    waitingForNewEngine_ = false;
    host_.tickLive();
}

} // namespace lumara

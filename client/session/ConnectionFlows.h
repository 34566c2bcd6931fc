// The client's connection flows over the engine session: the sign-on with its
// user proof, the view list after it, the alive check, the reconnections (a lost
// engine, a lost slot, a silent gap, a refused value) with their pauses, the
// engine's end and the sign-off. A flow is one sign-on with what follows it; its
// calls run on the session's connection lane and its pauses are timers, so
// nothing waits. What the user sees comes out as signals; what the flows need of
// the views and of the person they ask through TConnectionHost, which the window
// implements. QtCore only.
#pragma once

#include "client/model/ClientSettings.h"
#include "client/model/ClientTypes.h"
#include "client/model/UserProof.h"
#include "client/session/EngineSession.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace lumara {

// What the flows ask of the window above them: the views, the live views' tick,
// the person's name and password and the messages. Each call comes on the
// flows' thread and returns at once, but askUser, which returns when the person
// has answered.
class TConnectionHost {
public:
    virtual ~TConnectionHost() = default;

    virtual void showError(const QString& text) = 0;
    virtual void showWarning(const QString& text) = 0;
    // The engine is gone: the window says so with a sound.
    virtual void beep() = 0;

    // Reads the engine's view list (1000) for the signed-on user (null: none;
    // hasUsers: the project has users); false when it does not read.
    virtual bool viewListRead(const QString& text, const TUsers* user, bool hasUsers) = 0;
    // Loads the definitions of all objects; done says whether they were read.
    virtual void loadAllObjects(std::function<void(bool)> done) = 0;
    // Closes every view window and forgets the objects.
    virtual void closeViews() = 0;
    // The view windows open now (and their places) are kept for reopenViews.
    virtual void rememberViews() = 0;
    virtual void reopenViews() = 0;
    // The addresses the engine's pushes come from, for a name or address text
    // (';' between, IPv4; empty: none): the engine's own and, for an engine on
    // this computer, the one it sends from towards the own address; found may
    // follow later, or at once for an address.
    virtual void lookUpEngine(const QString& host, std::function<void(const QString& addresses)> found) = 0;
    // The engine has ended: the views' places and the connection list are saved.
    virtual void saveViewFiles() = 0;
    // The user disconnected: the views close (their files saved), their kept
    // places are forgotten.
    virtual void disconnected() = 0;
    // The user's connect failed (the window may offer its connection list).
    virtual void connectFailed() = 0;
    // Looked at before each sign-on: empty when the engine at host:port may be
    // signed on to, else the status saying that it runs another project than the
    // one the client was started for.
    virtual QString otherProjectThere(const QString& host, int port) = 0;

    // The live views' tick: started (at the interval it has), set to the live
    // interval, stopped, or started at the wait's interval (waitTick follows each
    // pass while the flows wait).
    virtual void tickStart() = 0;
    virtual void tickLive() = 0;
    virtual void tickStop() = 0;
    virtual void tickWaiting() = 0;

    // Asks the person for name and password; check has the engine check them
    // and answers the dialog. True when a checked user was given (name and
    // rights set), false when the person gave up (cancelled: the dialog's Cancel).
    struct UserGiven {
        bool accepted = false;
        bool cancelled = false;
        QString name;
        QString rights;
    };
    using UserChecker = std::function<void(const QString& name, const QString& password,
                                           std::function<void(const UserCheck&)> answer)>;
    virtual UserGiven askUser(UserChecker check) = 0;
    // The person gave no user after a connect the user asked for (not the
    // start's): the window may close.
    virtual void noUserAfterConnect() = 0;
};

class TConnectionFlows : public QObject {
    Q_OBJECT
public:
    // config: the client's settings (own address and port, the alive check),
    // read at each use; the session and host outlive the flows.
    TConnectionFlows(TEngineSession& session, TConnectionHost& host, const TConfig& config,
                     QObject* parent = nullptr);
    ~TConnectionFlows() override;

    // The start's sign-on (after the callback server has started).
    void start();
    // The start signs on to nobody (no address, no automatic connect).
    void startSkipped() { firstShow_ = false; }
    // The user's "Verbindung": signs on, or lists the views again when signed on.
    void userConnect();
    // The user ends the connection: the slot goes back and the views close.
    void userDisconnect();
    // The client is to sign on to another engine (a later start handed one over):
    // whatever runs or waits stops, a slot held goes back to the engine signed on
    // to (the sign-off is on its way before the address changes) and the views
    // close; start() then signs on to the new one.
    void leaveEngine();
    // The alive check's timer runs (from the library's binding on).
    void superviseConnection();
    // The value outbox was refused (0: not for this slot, below 0: no connection).
    void valueRefused(int result);
    // A pass of the live views' tick while the flows wait for an engine.
    void waitTick();
    // Stops every flow and timer; the user's values stop going. slotHeld: a
    // slot is held now (the window says it signs off).
    void beginClose();
    bool slotHeld() const { return activeConnection_ || slot_ >= 0; }
    bool signOnOnItsWay() const { return signOnOnItsWay_; }
    // Gives the slot back (or waits, as long as a sign-off, for a sign-on on its
    // way to give its slot back); finished follows once.
    void finishClose(std::function<void()> finished);

    // What the window and tests read.
    bool signedOn() const { return activeConnection_; }
    bool running() const { return flow_ != Flow::None; }
    bool waiting() const { return waitingForNewEngine_; }
    bool closing() const { return closing_; }
    // The user's values may go now (no resend flow runs, no wait, no close).
    bool valuesMayGo() const { return flow_ != Flow::Resend && !waitingForNewEngine_ && !closing_; }
    int slot() const { return slot_; }
    QString programName() const { return pgmName_; }
    QString programDate() const { return pgmDate_; }
    QString currentUser() const;
    bool hasUsers() const { return !userTable_.empty(); }

    // Proofs the engine did not check ("*R") are tried again, with a fresh
    // sign-on, this many times in a row.
    static constexpr int kNotCheckedTries = 4;

signals:
    // The status bar's connection text.
    void statusChanged(const QString& text);
    // Beside the status: whether the last call to the engine found nobody there.
    void enginePeerShown(bool unreachable);
    // A flow began (true) or ended: the connect commands wait meanwhile.
    void flowRunning(bool running);
    // Signed on and the views listed follow (byUser: the user's connect).
    void signedOnShown(bool byUser);
    // The engine pushed changes while signed on (the session's takeChanges reads
    // them); what came while waiting for an engine was dropped.
    void changesWaiting();

private:
    enum class Flow { None, Start, Connect, NewEngine, Gap, Resend, SlotLost };
    using Ms = std::chrono::milliseconds;

    void beginFlow(Flow flow);
    void endFlow();
    // Runs step after ms unless the flow ended or another began meanwhile.
    void after(int ms, std::function<void()> step);
    bool flowCurrent(quint64 id) const { return id == flowId_ && flow_ != Flow::None; }
    Ms callDeadline() const;
    void setStatus(const QString& text) { emit statusChanged(text); }
    // "Verbunden", with what is known to keep the engine's values from arriving.
    void showConnected();
    // Starts the callback server on the own address and port, or moves it there.
    void startCallbackServer();
    void showEnginePeer(bool unreachable);

    void signOn();
    // Asks the engine for a slot (1001); answered runs unless the flow ended. A close
    // meanwhile gives the granted slot back. False when the call could not start.
    bool requestSlot(std::function<void(const SessionAnswer&)> answered);
    void signOnAnswered(const SessionAnswer& answer);
    void signOnRefusedForAddress();
    void signOnAnsweredWhileClosing(const SessionAnswer& answer);
    void dropSignOn(); // gives up the running call of the connection lane
    void signOnSucceeded();
    void signOnFailed();
    // Users (UserSignOn.cpp): the kept key proves again without asking;
    // otherwise the slot goes back while the person types, and each try signs on
    // for a fresh challenge and proves at a person's pace.
    void proveUser(const QString& challenge);
    void giveBackSlotAndAskUser();
    void giveBackSlot();
    void askUser();
    void checkUser(const QString& name, const QString& password, std::function<void(const UserCheck&)> answer,
                   int notCheckedLeft = kNotCheckedTries, std::shared_ptr<TProofKey> derived = {});
    void sendProof(const QString& request, const QElapsedTimer& challengeAge,
                   std::function<void(const SessionAnswer&)> done);
    void adoptUser(const QString& name, const QString& rights);
    void userRemoved(const QString& name);
    void listViews(int limitMs, int pauseMs, std::function<void(bool)> done);
    void loadAllObjectsRetrying(int limitMs, int pauseMs, std::function<void(bool)> done);
    void signOff(int bufferSize, std::function<void()> done = {});
    // Pushes are taken from the engine's host from the sign-on request on, until
    // the sign-off or a failed sign-on.
    void acceptPushesFromEngine(bool accept);
    void takeChangesWaiting();
    void checkAlive();
    // unreachable: nobody answered (not the engine's own word of its end).
    void lostConnection(bool unreachable = true);
    void lookForNewEngine();
    void signOnAfterLostSlot();
    void reconnectAfterGap();
    // The first sign-on found no engine: the wait's tick signs on as at the start.
    void lookForFirstEngine();
    // An engine answered and refused: the wait ends.
    void stopLookingForFirstEngine();
    // The tick stops, and runs at the wait's interval after a pause.
    void waitAfterPause();
    // The close's sign-off is done (or was not needed).
    void closed();

    TEngineSession& session_;
    TConnectionHost& host_;
    const TConfig& config_;
    QTimer* aliveTimer_;
    Flow flow_ = Flow::None;
    quint64 flowId_ = 0;
    bool closing_ = false;
    bool signOnOnItsWay_ = false; // the sign-on call runs on the connection lane
    quint64 peerLookup_ = 0;
    QString pushesFrom_; // the engine host whose pushes are taken (or being looked up)
    QElapsedTimer gapClock_;
    std::shared_ptr<std::function<void()>> listAttempt_;
    std::vector<TUsers> userTable_;
    int curUsrIdx_ = -1;
    TProofKey proofKey_;                    // the signed-on user's derived key (memory only)
    int notCheckedLeft_ = kNotCheckedTries; // of the sign-on without asking (proveUser)
    // The engine holds this name's proofs back until then (its told wait): a try
    // before is answered here, so impatience never looks like guessing to it.
    QString heldBackName_;
    std::chrono::steady_clock::time_point heldBackUntil_;
    bool firstShow_ = true;                 // until the start's flow has ended
    bool activeConnection_ = false;
    bool waitingForNewEngine_ = false;
    bool firstEnginePending_ = false; // waiting for the engine the start did not find
    bool tooManyShown_ = false;
    bool refusedAddressShown_ = false;
    bool engineUnreachable_ = false;
    bool engineNotThere_ = false; // the last sign-on found no engine, or one not executing yet
    // What keeps the engine's values from arriving (empty: nothing known): the
    // callback server not running, pushes refused, slots lost with none taken.
    enum class PushTrouble { None, NoServer, Refused, Lost };
    PushTrouble pushTrouble_ = PushTrouble::None;
    int refusedAtSignOn_ = 0;   // the library's refused callers at the last sign-on
    int lossesWithoutPush_ = 0; // slots lost since the last push taken
    int slot_ = -1;
    QString slotText_; // the slot as the engine named it
    QString pgmName_, pgmDate_;
    QDateTime lastTimeLifeTime_;
    QDateTime lastConnectionCheck_;
    std::function<void()> closeFinished_;
};

} // namespace lumara

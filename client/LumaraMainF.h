// The client's main window "Lumara": binds the communication library, signs on to
// the engine, lists its views (or the saved connections), supervises the connection
// and keeps the client's settings and files.
#pragma once

#include "client/CheckSignonF.h"
#include "client/EngineProject.h"
#include "client/model/ClientSettings.h"
#include "client/model/ClientTypes.h"
#include "client/model/UserProof.h"
#include "client/model/ValueTexts.h"
#include "client/live/ChangeTick.h"
#include "client/live/ValueOutbox.h"
#include "client/session/EngineSession.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace lumara {

class TLumaraShowF;
struct PushedChange;
class TClientSpeech;
class TShowMesF;
class TInfoF;

class TLumaraMainF : public QMainWindow {
    Q_OBJECT
public:
    // programDir: the folder of the program and of libSkervil.so; startArgument: the
    // engine address given on the command line ("host" or "host:port"), or empty.
    TLumaraMainF(const QString& programDir, const QString& startArgument, QWidget* parent = nullptr);
    ~TLumaraMainF() override;

    // The engine file of the project the client was started for (the configuration
    // program's --engine-file): another project's engine there is not signed on to.
    void expectEngineFile(const QString& file) { engineProject_.expect(file); }

    // False when the library could not be bound (the message was shown; the window closes).
    bool libraryBound() const { return session_->bound(); }

    // What tests and the other windows read.
    bool signedOn() const { return activeConnection_; }
    // True once a close has signed off and the window is closed for good.
    bool closeFinished() const { return closeDone_; }
    // True while a sign-on, view list or reconnection runs.
    bool connecting() const { return flow_ != Flow::None; }
    bool waitingForNewEngine() const { return waitingForNewDravix_; }
    int clientSlot() const { return myViewHandle_; }
    QString statusText() const;
    QStringList listedTexts() const;
    const std::vector<TViewInfo>& views() const { return viewInfoList_; }
    QString programName() const { return pgmName_; }
    QString programDate() const { return pgmDate_; }
    QString currentUser() const;
    QAction* action(const QString& objectName) const;
    // The view windows: the open window of the view at that list position (null: none).
    TLumaraShowF* viewWindow(int index) const;
    const PSObjList& objects() const { return psObjList_; }
    // Fetches (on a worker) and reads the definitions of the view at that list
    // position (-99: all objects); done follows with false when nothing could be
    // fetched or read. A load that runs already is not started again (done false).
    void LoadView(int viewBoxIndex, std::function<void(bool)> done = {});
    // The speech of "SA=" (made on first use; null when speech is switched off).
    TClientSpeech* speech();
    // The message window ("Meldung"), made on first use and shown non-modally.
    TShowMesF* messageWindow();
    // The about box, made at start and shown non-modally.
    TInfoF* infoBox() const { return infoF_; }
    // A value the user stored in an object (NewValue set) goes to the value lane at
    // once, or right after the send that runs; every open view shows it at the next tick.
    void postValue(TPSObj& obj);
    // Where the engine is, for the view windows' dialogs (their calls run on lanes
    // of their own).
    EngineTarget engineTarget() const { return {engineHost(), enginePort()}; }
    std::shared_ptr<SkervilLibrary> sharedLibrary() const { return session_->sharedLibrary(); }

public slots:
    void openView(int index);
    void execPgmVisuInstruction(const QString& text);

signals:
    // A view window is asked for (its list position); the view windows attach here.
    void viewOpenRequested(int index);
    // The status bar's connection text changed.
    void statusChanged(const QString& text);
    // The close has signed off and the window closed (the program may end).
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The 40 ms update tick: starts the views, sends what waits in the outbox and
    // paints the objects changed since the last tick (showChangedObjects).
    void updateVisuTimerTimer();
    // The update tick rests after a second with nothing to do; a changed object,
    // the user's input and an opened view wake it. An explicit stop is kept.
    void wakeUpdateTick();
    void stopUpdateTick();
    void testAliveTimerTimer();
    void updateClicked();
    void programInfoClicked();
    void helpClicked();
    // The configuration menu's dialogs (LumaraDialogs.cpp).
    void connectionDialogClicked();
    void connectionListClicked();
    void optionsClicked();
    void bitmapFolderClicked();
    void speechDefinitionClicked();
    void aboutClicked();

private:
    void buildWindow();
    // Makes the parts below the widgets and wires them to the window: the one
    // place they meet.
    void wireParts();
    void bindLibrary();
    // Fills the view windows' hooks with the client's dialogs and speech.
    void installViewDialogs();
    // Gives a new view window its dialogs' lane and throttle.
    void attachViewDialogs(TLumaraShowF& window);
    void startUp();

    // Sign-on, view list and supervision (LumaraConnection.cpp). A flow is one
    // sign-on with what follows it; its calls run on the connection lane, its
    // pauses are timers, and a new flow or a close ends the one before.
    enum class Flow { None, Start, Connect, NewEngine, Gap, Resend, SlotLost };
    void beginFlow(Flow flow);
    void endFlow();
    // Runs step after ms unless the flow ended or another began meanwhile.
    void after(int ms, std::function<void()> step);
    bool flowCurrent(quint64 id) const { return id == flowId_ && flow_ != Flow::None; }
    void signOn();
    // Asks the engine for a slot (1001); answered runs unless the flow ended. A close
    // meanwhile gives the granted slot back. False when the call could not start.
    bool requestSlot(std::function<void(const EngineAnswer&)> answered);
    void signOnAnswered(const EngineAnswer& answer);
    void signOnRefusedForAddress();
    void signOnAnsweredWhileClosing(const EngineAnswer& answer);
    void dropSignOn(); // gives up the running call of the connection lane
    void signOnSucceeded();
    void signOnFailed();
    // Users (LumaraSignOnUser.cpp): the kept key proves again without asking;
    // otherwise the slot goes back while the person types, and each try signs on
    // for a fresh challenge and proves at a person's pace.
    void proveUser(const QString& challenge);
    void giveBackSlotAndAskUser();
    void giveBackSlot();
    void askUser();
    void checkUser(const QString& name, const QString& password, TCheckSignonF::Answer answer,
                   int notCheckedLeft = kNotCheckedTries, std::shared_ptr<TProofKey> derived = {});
    // Sends the proof once the challenge is a person's pace old; done gets the
    // engine's answer.
    void sendProof(const QString& request, const QElapsedTimer& challengeAge,
                   std::function<void(const EngineAnswer&)> done);
    void adoptUser(const QString& name, const QString& rights);
    bool readViewList(const QString& text);
    void userRemoved(const QString& name);
    void listViews(int limitMs, int pauseMs, std::function<void(bool)> done);
    void loadAllObjectsRetrying(int limitMs, int pauseMs, std::function<void(bool)> done);
    void connectEngine();
    void disconnectEngine();
    void signOff(int bufferSize, std::function<void()> done = {});
    bool startCallbackServer();
    void acceptPushesFromEngine(bool accept);
    void lostConnection();
    void lookForNewEngine();
    void signOnAfterLostSlot();
    void reconnectAfterGap();
    void newEngineTick();
    // The first sign-on found no engine: the wait's tick signs on as at the start.
    void lookForFirstEngine();
    // An engine answered and refused: the wait ends.
    void stopLookingForFirstEngine();
    void reopenRememberedViews();
    void rememberOpenViews();
    void showWaiting(bool waiting);
    void finishClose();
    std::chrono::milliseconds callDeadline() const;

    // Views and files.
    void showViewList();
    void showConnectionList();
    void closeAllViews();
    void closeViewsAndSignOff(std::function<void()> done = {});
    void saveViewAndConFiles();
    void setStatus(const QString& text);
    // Beside the status: the engine's address and port, and whether the last call
    // to it found nobody there.
    void showEnginePeer(bool unreachable);
    void setConnectMode(bool on);

    // Views live (PushedChanges.cpp): the engine's changes are taken in one place,
    // when the library's change notice arrives, and each is stored in its object by
    // applyChange (the engine's end is the session's signal engineEnded). markChanged
    // puts an object (its state mark too) on the list the next tick paints, once
    // however often it changed; pushes and the user's values alike.
    void takePushedChanges();
    void applyChange(const PushedChange& change);
    void markChanged(TPSObj& obj, bool stateMark = false);
    void showChangedObjects();
    void engineEnded();
    bool execInstruction(const QString& payload);
    void playWaveFile(const QString& file);
    void startProgram(const QString& text);
    // The value outbox refused a value (0: not for this slot, below 0: no connection).
    void valueRefused(int result);
    void startViews();
    void createViewWindow(int index);
    QString objectDefinitionsArgument(int index) const;

    bool readDefinitions(int viewBoxIndex, const QString& text, const QString& argument, int code);
    QString engineHost() const;
    int enginePort() const;

    QString programDir_;
    QString startIP_;
    QString savedCentralAddress_;
    bool hasSavedCentralAddress_ = false;
    // The engine session: the library, its lanes (connection: sign-on, lists,
    // alive check; view: definitions; value: the user's values; sign-off, which
    // may overlap a flow) and the callback server.
    TEngineSession* session_ = nullptr;
    Flow flow_ = Flow::None;
    quint64 flowId_ = 0;
    bool closing_ = false;
    bool signOnOnItsWay_ = false; // the sign-on call runs on the connection lane
    bool closeDone_ = false;
    int waitingCalls_ = 0;
    quint64 peerLookup_ = 0;
    bool pendingListRead_ = false; // the view read names objects not yet loaded
    QElapsedTimer gapClock_;
    std::shared_ptr<std::function<void()>> listAttempt_;
    QPointer<TCheckSignonF> signOnDialog_;
    ClientSettings settings_;
    std::vector<TConnectionEntry> connectionList_;
    std::vector<TViewInfo> viewInfoList_;
    PSObjList psObjList_;
    std::vector<TUsers> userTable_;
    int curUsrIdx_ = -1;
    TProofKey proofKey_; // the signed-on user's derived key (memory only)
    // Proofs the engine did not check ("*R") are tried again at once, with a
    // fresh sign-on, this many times in a row.
    static constexpr int kNotCheckedTries = 4;
    int notCheckedLeft_ = kNotCheckedTries; // of the sign-on without asking (proveUser)

    bool firstShow_ = true; // until the start-up of the first show has run
    bool startUpScheduled_ = false;
    bool firstRun_ = true;
    bool connectMode_ = false;
    bool activeConnection_ = false;
    bool waitingForNewDravix_ = false;
    bool firstEnginePending_ = false; // waiting for the engine the start did not find
    bool allLoaded_ = false;
    bool tooManyShown_ = false;
    bool refusedAddressShown_ = false;
    int myViewHandle_ = -1;
    QString visuTabIdxInUlmo_;
    QString pgmName_, pgmDate_;
    QString viewsWasActive_;
    std::map<QString, QRect> keptPlaces_; // of the views open at a loss, by name, until a disconnect
    QDateTime lastTimeLifeTime_;
    QDateTime lastConnectionCheck_;

    QLabel* curConLb_ = nullptr;
    QListWidget* viewBox_ = nullptr;
    QPushButton* actionBt_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* enginePanel_ = nullptr;
    TEngineProject engineProject_; // the project the client was started for
    bool engineUnreachable_ = false;
    bool engineNotThere_ = false; // the last sign-on found no engine, or one not executing yet
    QAction* connectBt_ = nullptr;
    QAction* connectionListMp_ = nullptr;
    QAction* settingsMp_ = nullptr;
    QAction* helpFileMp_ = nullptr;
    QTimer* testAliveTimer_ = nullptr;
    std::vector<bool> viewWindowOpen_;
    std::vector<QPointer<TLumaraShowF>> viewWindows_;
    TValueOutbox* outbox_ = nullptr; // the user's values on their way to the engine
    TChangeTick* tick_ = nullptr;    // the changed objects and the update tick ("UpdateVisuTimer")
    std::unique_ptr<TClientSpeech> speech_;
    QPointer<TShowMesF> showMesF_;
    TInfoF* infoF_ = nullptr;

private slots:
    void connectClicked(); // "&Verbindung" and the tool button
    void actionClicked();  // "&Anzeigen" / "&Verbinden" and a double click in the list
};

} // namespace lumara

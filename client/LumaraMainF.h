// The client's main window "Lumara": its widgets, menus and status, the client's
// settings and files, and the one place that wires the parts below it: the
// engine session with its connection flows (session/), the value outbox and the
// live views' tick (live/). The window shows what the flows say and answers
// what they ask (TConnectionHost).
#pragma once

#include "client/CheckSignonF.h"
#include "client/EngineProject.h"
#include "client/SingleInstance.h"
#include "client/model/ClientSettings.h"
#include "client/model/ClientTypes.h"
#include "client/model/ValueTexts.h"
#include "client/live/ChangeTick.h"
#include "client/live/LiveViews.h"
#include "client/live/ValueOutbox.h"
#include "client/session/ConnectionFlows.h"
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
class TStatusLabel;
struct PushedChange;
class TClientSpeech;
class TShowMesF;
class TInfoF;

class TLumaraMainF : public QMainWindow, private TConnectionHost {
    Q_OBJECT
public:
    // programDir: the folder of the program and of libSkervil.so; startArgument: the
    // engine address given on the command line ("host" or "host:port"), or empty.
    TLumaraMainF(const QString& programDir, const QString& startArgument, QWidget* parent = nullptr);
    ~TLumaraMainF() override;

    // The engine file of the project the client was started for (the configuration
    // program's --engine-file): another project's engine there is not signed on to.
    void expectEngineFile(const QString& file);
    QString expectedEngineFile() const { return engineProject_.expected(); }

    // Follows an engine address and engine file (either may be empty: not named):
    // named ones that differ from the client's (or again) are followed: the
    // client signs off, closes the views and signs on at the address given for the
    // engine file given, looking for that engine until it answers. True when it
    // follows; false when they are the client's already (or it closes).
    bool followEngine(const QString& address, const QString& engineFile, bool again = false);
    // Serves the later starts' requests (SingleInstance): the window comes to the
    // front and decides (takeLaterStart).
    void serveLaterStarts(SingleInstance& instance);
    // A later start's request: its own engine raises (a client not signed on signs
    // on again); another engine is followed when the client is not signed on, or
    // when it answers and runs the project asked for (the request's engine file,
    // else the client's) and that is the project shown, or when the user agrees to
    // a question naming both ("Nein" first); else
    // the client keeps its engine and its status says what was asked and why
    // ("Abgelehnt: Wechsel zu 127.0.0.1:2111, dort läuft „B“ statt „A“"). The engine
    // is compared by what the address reaches (EngineAddress.h), and a client not
    // signed on keeps its project: an address alone for another project's engine
    // (or for nobody) is refused.
    void takeLaterStart(const SingleInstance::Request& request, SingleInstance::Reply reply);

    // False when the library could not be bound (the message was shown; the window closes).
    bool libraryBound() const { return session_->bound(); }

    // What tests and the other windows read.
    bool signedOn() const { return flows_->signedOn(); }
    // True once a close has signed off and the window is closed for good.
    bool closeFinished() const { return closeDone_; }
    // True while a sign-on, view list or reconnection runs.
    bool connecting() const { return flows_->running(); }
    bool waitingForNewEngine() const { return flows_->waiting(); }
    int clientSlot() const { return flows_->slot(); }
    QString statusText() const;
    QStringList listedTexts() const;
    const std::vector<TViewInfo>& views() const { return live_->views(); }
    QString programName() const { return flows_->programName(); }
    QString programDate() const { return flows_->programDate(); }
    QString currentUser() const;
    QAction* action(const QString& objectName) const;
    // The view windows: the open window of the view at that list position (null: none).
    TLumaraShowF* viewWindow(int index) const;
    const PSObjList& objects() const { return live_->objects(); }
    // Fetches (on a worker) and reads the definitions of the view at that list
    // position (-99: all objects); done follows with false when nothing could be
    // fetched or read. A load that runs already is not started again (done false).
    void LoadView(int viewBoxIndex, std::function<void(bool)> done = {}) { live_->load(viewBoxIndex, std::move(done)); }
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
    SessionTarget engineTarget() const { return {engineHost(), enginePort()}; }
    // The engine session (its side lanes serve the view windows' dialogs).
    TEngineSession* session() const { return session_; }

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
    void showWaiting(bool waiting);
    void finishClose();
    // What the connection flows ask of the window (TConnectionHost).
    void showError(const QString& text) override;
    void showWarning(const QString& text) override;
    void beep() override;
    bool viewListRead(const QString& text, const TUsers* user, bool hasUsers) override;
    void loadAllObjects(std::function<void(bool)> done) override;
    void closeViews() override { closeAllViews(); }
    void rememberViews() override;
    void reopenViews() override;
    void saveViewFiles() override { saveViewAndConFiles(); }
    void lookUpEngine(const QString& host, std::function<void(const QString&)> found) override;
    void disconnected() override;
    void connectFailed() override;
    QString otherProjectThere(const QString& host, int port) override;
    void tickStart() override;
    void tickLive() override;
    void tickStop() override { stopUpdateTick(); }
    void tickWaiting() override;
    UserGiven askUser(UserChecker check) override;
    void noUserAfterConnect() override;

    // Views and files.
    void showViewList();
    void showConnectionList();
    void closeAllViews();
    void saveViewAndConFiles();
    void setStatus(const QString& text);
    // Beside the status: the engine's address and port, and whether the last call
    // to it found nobody there.
    void showEnginePeer(bool unreachable);
    // "Zentrale 127.0.0.1:2110": where the calls go.
    QString enginePeerText() const;
    // The title from the engine last looked at and the connection's state.
    void showTitle();
    void setConnectMode(bool on);

    // Views live (PushedChanges.cpp): the engine's changes are taken in one place,
    // when the flows say they wait, and the live views store each in its object and
    // mark it for the next tick's paint (the engine's end is the flows' to answer).
    void takePushedChanges();
    void showChangedObjects();
    bool execInstruction(const QString& payload);
    void playWaveFile(const QString& file);
    void startProgram(const QString& text);
    void startViews();
    void createViewWindow(int index);

    QString engineHost() const;
    int enginePort() const;
    // Whether the address reaches the engine the client serves (EngineAddress.h).
    bool servesAddress(const QString& address) const;
    // The engine file of the client's project: the one it was started for, else that
    // of the engine it last went to (empty: not known).
    QString ownEngineFile() const;

    QString programDir_;
    QString startIP_;
    QString savedCentralAddress_;
    bool hasSavedCentralAddress_ = false;
    // The engine session: the library, its lanes (connection: sign-on, lists,
    // alive check; view: definitions; value: the user's values; sign-off, which
    // may overlap a flow) and the callback server; the flows over it.
    TEngineSession* session_ = nullptr;
    TConnectionFlows* flows_ = nullptr;
    bool closing_ = false;
    bool closeDone_ = false;
    int waitingCalls_ = 0;
    QPointer<TCheckSignonF> signOnDialog_;
    ClientSettings settings_;
    std::vector<TConnectionEntry> connectionList_;
    bool startUpScheduled_ = false;
    bool connectMode_ = false;

    QLabel* curConLb_ = nullptr;
    QListWidget* viewBox_ = nullptr;
    QPushButton* actionBt_ = nullptr;
    TStatusLabel* statusLabel_ = nullptr;
    QLabel* enginePanel_ = nullptr;
    TEngineProject engineProject_; // the project the client was started for
    EngineProjectSeen engineSeen_;  // the engine looked at before the last sign-on
    QString lastEngineFile_;        // the engine file of the engine last looked at and not refused
    QAction* connectBt_ = nullptr;
    QAction* connectionListMp_ = nullptr;
    QAction* settingsMp_ = nullptr;
    QAction* helpFileMp_ = nullptr;
    std::vector<QPointer<TLumaraShowF>> viewWindows_;
    TValueOutbox* outbox_ = nullptr; // the user's values on their way to the engine
    TLiveViews* live_ = nullptr;     // the views' bookkeeping, the changes and the tick ("UpdateVisuTimer")
    std::unique_ptr<TClientSpeech> speech_;
    QPointer<TShowMesF> showMesF_;
    TInfoF* infoF_ = nullptr;

private slots:
    void connectClicked(); // "&Verbindung" and the tool button
    void actionClicked();  // "&Anzeigen" / "&Verbinden" and a double click in the list
};

} // namespace lumara

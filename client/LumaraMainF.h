// The client's main window "Lumara": binds the communication library, signs on to
// the engine, lists its views (or the saved connections), supervises the connection
// and keeps the client's settings and files.
#pragma once

#include "client/model/ClientSettings.h"
#include "client/model/ClientTypes.h"
#include "client/model/ValueTexts.h"
#include "comm/Skervil.h"
#include "comm/qt/SkervilNotices.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QAction;
class TLumaraShowF;
class TClientSpeech;
class TShowMesF;
class TInfoF;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class TLumaraMainF : public QMainWindow {
    Q_OBJECT
public:
    // programDir: the folder of the program and of libSkervil.so; startArgument: the
    // engine address given on the command line ("host" or "host:port"), or empty.
    TLumaraMainF(const QString& programDir, const QString& startArgument, QWidget* parent = nullptr);
    ~TLumaraMainF() override;

    // False when the library could not be bound (the message was shown; the window closes).
    bool libraryBound() const { return library_.loaded(); }

    // What tests and the other windows read.
    bool signedOn() const { return activeConnection_; }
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
    // Fetches and reads the definitions of the view at that list position (-99: all
    // objects); false when nothing could be fetched or read.
    bool LoadView(int viewBoxIndex);
    // The speech of "SA=" (made on first use; null when speech is switched off).
    TClientSpeech* speech();
    // The message window ("Meldung"), made on first use and shown non-modally.
    TShowMesF* messageWindow();
    // The about box, made at start and shown non-modally.
    TInfoF* infoBox() const { return infoF_; }
    // Applies one change list as the library hands it over (items separated by the
    // character 7); an item whose index is no number is skipped.
    void applyChangeList(const QString& list);
    // One engine command (ComDravix) for the view windows' dialogs: text in and out.
    int engineCommand(int code, QString& text, int size) { return command(code, text, size); }

public slots:
    void connectClicked(); // "&Verbindung" and the tool button
    void actionClicked();  // "&Anzeigen" / "&Verbinden" and a double click in the list
    void openView(int index);
    void execPgmVisuInstruction(const QString& text);

signals:
    // A view window is asked for (its list position); the view windows attach here.
    void viewOpenRequested(int index);
    // The status bar's connection text changed.
    void statusChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void updateVisuTimerTimer();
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
    void bindLibrary();
    // Fills the view windows' hooks with the client's dialogs and speech.
    void installViewDialogs();
    void startUp();

    // Sign-on, view list and supervision.
    bool signOn();
    bool userStep(const std::vector<TUsers>& users, const QString& challenge);
    bool loadViewList();
    bool loadViewListRetrying(int limitMs, int pauseMs);
    bool loadAllObjects();
    void connectEngine();
    void disconnectEngine();
    void signOff(int bufferSize);
    bool startCallbackServer();
    void acceptPushesFromEngine(bool accept);
    void lostConnection();
    void reconnectAfterGap();
    void waitForNewEngineTick();
    void reopenRememberedViews();

    // Views and files.
    void showViewList();
    void showConnectionList();
    void closeAllViews();
    void closeViewsAndSignOff();
    void saveViewAndConFiles();
    void setStatus(const QString& text);
    void setConnectMode(bool on);

    // Views live: pushed changes, the update timer's sending, instructions.
    void wmDllEvent();
    void engineEnded();
    bool execInstruction(const QString& payload);
    void playWaveFile(const QString& file);
    void startProgram(const QString& text);
    void showChangedObjects();
    bool sendNewValue(TPSObj& obj);
    void startViews();
    void createViewWindow(int index);
    QString objectDefinitionsArgument(int index) const;

    // One engine command through the library; text in and out.
    int command(int code, QString& text, int size);
    QString engineHost() const;
    int enginePort() const;

    QString programDir_;
    QString startIP_;
    QString savedCentralAddress_;
    bool hasSavedCentralAddress_ = false;
    SkervilLibrary library_;
    SkervilNotices notices_{this};
    ClientSettings settings_;
    std::vector<TConnectionEntry> connectionList_;
    std::vector<TViewInfo> viewInfoList_;
    PSObjList psObjList_;
    std::vector<TUsers> userTable_;
    int curUsrIdx_ = -1;
    QString challenge_;

    bool firstShow_ = true; // until the start-up of the first show has run
    bool startUpScheduled_ = false;
    bool firstRun_ = true;
    bool connectMode_ = false;
    bool activeConnection_ = false;
    bool serverRunning_ = false;
    bool waitingForNewDravix_ = false;
    bool allLoaded_ = false;
    bool inTick_ = false;
    bool tooManyShown_ = false;
    bool changesWaiting_ = false;
    int myViewHandle_ = -1;
    QString visuTabIdxInUlmo_;
    QString pgmName_, pgmDate_;
    QString viewsWasActive_;
    QDateTime lastTimeLifeTime_;
    QDateTime lastConnectionCheck_;

    QLabel* curConLb_ = nullptr;
    QListWidget* viewBox_ = nullptr;
    QPushButton* actionBt_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QAction* connectBt_ = nullptr;
    QAction* connectionListMp_ = nullptr;
    QAction* settingsMp_ = nullptr;
    QAction* helpFileMp_ = nullptr;
    QTimer* updateVisuTimer_ = nullptr;
    QTimer* testAliveTimer_ = nullptr;
    std::vector<bool> viewWindowOpen_;
    std::vector<QPointer<TLumaraShowF>> viewWindows_;
    std::map<int, int> busyTries_; // sends the engine's busy queue refused, per object
    std::unique_ptr<TClientSpeech> speech_;
    QPointer<TShowMesF> showMesF_;
    TInfoF* infoF_ = nullptr;
};

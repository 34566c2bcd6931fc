// The hardware window "Hardware   -   Zentrale und Gateways": where the engine runs
// and how the PC reaches the hardware (central type and paths, gateways, FHZ
// interfaces, the BidCoS service, the PC's own address). It owns the communication
// library, registers the PC's callback address at centrals, gateways and interface
// programs, collects the device events (DllEventText), runs the connection tests
// and the Hue registration, and answers the module import's script and parameter
// requests. Fixed peer ports pass through QUINTORDESK_PEER_PORTS (HdwPeerPorts.h).
#pragma once

#include "comm/Skervil.h"
#include "comm/qt/SkervilNotices.h"
#include "config/peers/DeviceEvents.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class TChildProgram;
class TPeerCall;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QWidget;

namespace quintor {

class ProjectModel;
struct HueAnswer;
struct ProgramSettings;
class THdwInterface;

class THdwInterfacesF : public QDialog {
    Q_OBJECT
public:
    THdwInterfacesF(ProjectModel& model, ProgramSettings& settings, QWidget* parent = nullptr);
    ~THdwInterfacesF() override;
    // Escape: closes as the close button does (the closing steps run).
    void reject() override;

    // The library and its entries; unset when it could not be opened.
    SkervilLibrary& library() { return Library; }
    const SkervilLibrary& library() const { return Library; }
    // Sends command code to the engine at address:port; SKERVIL_FAILED while the
    // library is not open.
    int ComDravix(char* buffer, int code, int size, const QString& address, int port);

    // --- Window (main window's calls) ----------------------------------------------
    void SetPCUlmoActive(const QString& version, bool mode);
    // The engine runs on this PC.
    bool pcUlmoActive() const { return PCUlmoActive; }
    // Forgets it, the panels unchanged, before the engine is asked again.
    void clearPCUlmoActive() { PCUlmoActive = false; }
    // Pages by their captions: "Zentrale", "BidCos", "FHZ", "Gateways", "eigene IP".
    void showPage(const QString& caption);
    QStringList visiblePages() const;
    // Hands the central settings to the engine control program "DravixWin" of the
    // program folder and starts it (an error when it is not there).
    void StartDravixWin();
    // The PC's own IPv4 addresses (loopback left out).
    static QStringList LocalAddresses();
    // The number of central types offered.
    int centralTypeCount() const;

    // --- Registration and device events ---------------------------------------------
    // Each runs its peer calls aside and hands its result to done on this thread
    // (at once when nothing is to be asked; within the peer deadline otherwise).
    void ConnectToPCBidCos(int port, std::function<void(bool)> done);
    void ConnectToInterf(int index, int port, bool errorMessage, std::function<void(bool)> done);
    void DisConnectFromInterf(int index, int port, std::function<void(bool)> done);
    // 0 connected, 1 no callback server, 2 refused, 3 no such gateway.
    void BuildConnectionToInterface(const QString& name, std::function<void(int)> done);
    void BuildConnectionToCommonInterface(const QString& interfaceId, int port,
                                          std::function<void(int)> done);
    void DisConnectFromCommonInterface(int port, std::function<void(bool)> done);
    void BuildConnectionToEnoInterface(const QString& name, int mode, std::function<void(int)> done);
    void InterfaceReportValueUsage(const QString& address, const QString& valueId, const QString& name,
                                   int busNo, std::function<void(bool)> done);
    // The library's ReportValueUsage at ip on the peer port of port; negative when
    // refused or unreachable, SKERVIL_FAILED while the library is not open.
    void ReportValueUsage(const QString& address, const QString& valueId, int count, const QString& ip,
                          int port, std::function<void(int)> done);
    void DisconnectInterfaces(std::function<void()> done);
    void btEnoConfigClick();

    // How long a peer call may take before it counts as failed (ms).
    int peerDeadlineMs() const { return PeerDeadlineMs; }
    // The collected device events, each record followed by ';'.
    const QString& dllEventText() const { return DllEventText; }
    void clearDllEventText() { DllEventText.clear(); }

    // --- FHZ interfaces and the BidCoS service --------------------------------------
    void SetFHZComPort();
    // True when the program runs afterwards (also when it already ran).
    bool StartFHZ2000Service();
    void StartFHZ1xxxService();
    // Ends the interface programs this window started: ENDPGM, SIGTERM (bounded),
    // then SIGKILL. Programs it did not start stay.
    void CloseStartedPrograms();
    // The interface program runs (our own child).
    bool fhz2000Running() const;
    bool fhz1xxxRunning() const;
    // Pause after starting an interface program (ms).
    int programStartPauseMs() const { return ProgramStartPauseMs; }

    // --- Connection tests and the module import's requests ---------------------------
    void TestCentConnectBtClick();
    void TestConnectBtClick();
    void PHGetUserkeyClick();
    // The central's device names over its script interface (empty on failure, with
    // the message), a channel's value type and parameter set through the library.
    void RequestCCUDevicesPost(const QString& address, std::function<void(QString)> done);
    void GetDeviceValueIDType(const QString& address, const QString& ip, int port,
                              std::function<void(QString)> done);
    void GetParamSet(const QString& address, const QString& ip, const QString& key, int port,
                     std::function<void(QString)> done);
    // A peer call of the window (a connection test, an interface program's count or
    // end request) is under way: the wait cursor and "Bitte warten ..." show.
    bool waitingForPeer() const;

signals:
    // Device events as they arrive from the communication library, in order.
    void deviceEvents(const QList<quintor::EventRecord>& records);
    // The central type was changed in the window (EinstData.DravxInCent and
    // CentTypeName hold the new one).
    void centralTypeChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct HdwInterfacesFTestAccess; // the tests' pacing and state

    SkervilLibrary Library;
    // A reference to the loaded library that each peer call holds while it runs.
    std::shared_ptr<void> libraryHold_;
    bool PCUlmoActive = false;
    QComboBox* CentTypeCB;
    // Registered at the PC's BidCoS service or the central on 2001.
    bool PCBidCosRegistered = false;
    QString DllEventText;
    // The pause before each registration call (ms).
    int RegisterPauseMs = 500;
    bool FHZ2000PgmStartedHere = false;
    bool FHZ1xxxPgmStartedHere = false;
    bool FHZ1xxxPgmStartedByRun = false;
    int ProgramStartPauseMs = 1000;
    // How long the window waits for a peer call's answer before it counts as failed
    // (the library's own connect and reply times fit within it).
    int PeerDeadlineMs = 20000;

    // Window (HdwInterfacesF.cpp)
    void buildCentralPage(QWidget* page);
    void buildOwnIPPage(QWidget* page);
    void loadLibrary();
    void CentTypeCBChange();
    void applyCentralTypePaths(const QString& type);
    void centIPEditingFinished();
    void DisableHardwareCBClick();
    void HostIPsItemChanged();
    void NewIPAdrBtClick();
    bool StoreCentralSettings();
    void OKBtClick();
    void FormClose();
    void storeThermostatValues();
    // Where a peer at peerAddress calls us back, "host:port": one rule for every
    // registration. A peer on this machine's loopback (127.x.x.x) gets 127.0.0.1 (it
    // calls from loopback, which the callback server accepts, while the own network
    // address may be neither reachable nor accepted from there); any other peer the
    // chosen own address. The port is the one the callback server listens on.
    QString ownAddressFor(const QString& peerAddress) const;
    QString interfaceProgramsAddress() const;

    // Gateways (HdwGateways.cpp)
    void buildGatewayPage(QWidget* page);
    void fillInterfLB();
    void NewBtClick();
    void EditBtClick();
    void DeleteBtClick();
    void EditOkBtClick();
    void EditCancelBtClick();
    void InterfTypCBChange();
    void InterfLBClick();
    void showApiPanel();
    void btOKAPIClick();
    // The Hue key into the entry being edited, or kept for the new one until its OK.
    void storeHueKey(const QString& key);
    THdwInterface* selectedGateway() const;

    // Registration (HdwRegistration.cpp)
    void registerAt(const QString& interfaceId, const QString& address, int port,
                    std::function<void(int)> done);
    // A library call of the registration or the import (background); its result,
    // SKERVIL_FAILED past the deadline.
    void libraryCall(std::function<int()> call, std::function<void(int)> done);
    bool startServer();
    void WMDllEvent(long lparam);

    // FHZ and BidCoS (HdwFhz.cpp)
    void buildFhzPage(QWidget* page);
    void buildBidCosPage(QWidget* page);
    void fillFHZInterfLB();
    void ShowFHZ2000State();
    void ShowFHZ1xxxState();
    void ShowBidCosServiceState();
    void NewFHZBtClick();
    void EditFHZBtClick();
    void DeleteFHZBtClick();
    void InputFHZOKBtClick();
    void InputFHZCancelBtClick();
    void FHZTypeChange();
    void AddrEdExit();
    void StopProgram(TChildProgram* program, int port, const QString& name, bool& startedHere);
    void TestFHZ2000ConnectiBtClick();
    void StartBidCosBtClick();
    void StopBidCosBtClick();
    void ReassignFHZInterfaces();
    // Asks the FHZ1xxx program for the entry's FHT code into FHTCodeSE.
    void askFhtCode(const QString& address);
    // StartFHZ1xxxService; ready follows when one started elsewhere answered.
    void startFhz1xxx(std::function<void()> ready);
    // Whether a program answers "ALIVE" on port (one started elsewhere counts).
    void askAlive(int port, std::function<void(bool)> done);
    QString engineTargetShown() const;
    QString programPath(const QString& name) const;
    bool startProgram(TChildProgram* program, const QString& name, const QStringList& arguments);

    // Peer calls (HdwPeerCalls.cpp): call runs on a worker; done follows on this
    // thread with its result, or with nothing when the deadline passed. command
    // (may be null) is disabled meanwhile; the window shows that it waits.
    using TCallDone = std::function<void(std::optional<int>)>;
    // A background call (a state query) does not show the waiting.
    void callAside(QWidget* command, std::function<int()> call, TCallDone done, bool background = false);
    // The same for a call with another result.
    void callAsideValue(QWidget* command, std::function<QVariant()> call,
                        std::function<void(std::optional<QVariant>)> done, bool background = false);
    // Gives up the running calls (their done never follows), the background ones
    // too when asked, and ends the waiting.
    void cancelCalls(bool background);
    void showWaiting();
    struct RunningCall {
        TPeerCall* call;
        QPointer<QWidget> command;
        bool background;
    };
    QList<RunningCall> calls_;

    // Connection tests (HdwConnectionTests.cpp)
    void TestHueBridge(int index);
    void TestLightifyGateway(int index);
    // The Hue bridge's answer to "Anmelden": its key into the entry, or why not.
    void hueKeyArrived(const HueAnswer& answer);

    ProjectModel& model_;
    ProgramSettings& settings_;
    SkervilNotices notices_{this};
    // The interface programs this window starts (on 12000 and 12001).
    TChildProgram* fhz2000_;
    TChildProgram* fhz1xxx_;
    // The last look found a program started elsewhere answering on its port.
    bool fhz2000Outside_ = false;
    bool fhz1xxxOutside_ = false;

    int EditMode = 0;
    QString NewEntryHueKey;
    bool NewFHZMode = false;
    bool ExecOnPCWarned = false;
    bool HdwDisabledWarned = false;
    int MemFHTCode = 0;
    QString MemIP;
    bool settingUp_ = false;
    bool inCloseEvent_ = false;

    // Controls
    QStackedWidget* pages_;
    QList<QPushButton*> pageButtons_;
    QWidget* CentPg;
    QWidget* BidCosPg;
    QWidget* FHZPg;
    QWidget* InterfacePg;
    QWidget* OwnIPPg;
    QLineEdit* CentIPEd;
    QLineEdit* CentPortEd;
    QLineEdit* IPDravxEd;
    QLabel* IPDravxLb;
    QLabel* PortCentLb;
    QWidget* pnFile;
    QLineEdit* edPathHistory;
    QLineEdit* edPathWritefile;
    QWidget* CentPn;
    QPushButton* TestCentConnectBt;
    QPushButton* CtlDravixBt;
    QGroupBox* OrvdPn;
    QLineEdit* OrvdMaxTempEd;
    QLineEdit* OrvdMinTempEd;
    QLineEdit* OrvdManTempDurationEd;
    QWidget* PCPn;
    QLabel* PCUlmoVersionLb;
    QLabel* PCDravixActivePn;
    QCheckBox* DisableHardwareCB;

    QLabel* BicCosServicePn;
    QPushButton* StartBidCosBt;
    QPushButton* StopBidCosBt;
    QPushButton* BidCosCfgBt;
    QCheckBox* DeactivateBidCosCB;

    QListWidget* FHZInterfLB;
    QPushButton* NewFHZBt;
    QPushButton* EditFHZBt;
    QPushButton* DeleteFHZBt;
    QPushButton* TestFHZ2000ConnectiBt;
    QWidget* FHZIFPn;
    QLabel* FHZ2000ServicePn;
    QPushButton* StartFHZ2000Bt;
    QPushButton* StopFHZ2000Bt;
    QLabel* FHZ1xxxServicePn;
    QPushButton* StartFHZ1xxxBt;
    QPushButton* StopFHZ1xxxBt;
    QGroupBox* InputFHZPn;
    QLineEdit* NameFHZIFEd;
    QLabel* AddrKindLb;
    QLineEdit* AddrEd;
    QList<QRadioButton*> FHZInterfaceTypeRG;
    QWidget* FHZ1xxxPn;
    QSpinBox* FHTCodeSE;
    QTimer* CheckFHZ2000Timer;

    QListWidget* InterfLB;
    QPushButton* NewBt;
    QPushButton* EditBt;
    QPushButton* DeleteBt;
    QPushButton* TestConnectBt;
    QPushButton* btEnoConfig;
    QGroupBox* EditPn;
    QLineEdit* InterfNameEd;
    QLineEdit* InterfDescrEd;
    QLineEdit* InterfIPAdrEd;
    QComboBox* InterfTypCB;
    QWidget* pnGatewayCCU;
    QLineEdit* InterfPortEd;
    QWidget* pnGatewayPH;
    QLabel* lbHueHints;
    QPushButton* PHGetUserkey;
    QWidget* pnAPI;
    QLineEdit* edAPIKey;

    QListWidget* HostIPs;
    QLabel* IPAddrPCLb;
    QLabel* IPPortOwnLb;
    QLineEdit* IPPortOwnEd;
    QWidget* NewIPPn;
    QLineEdit* NewIPAdrEd;
    QWidget* Panel1;
    QPushButton* OKBt;
    QLabel* WaitLb;
};

// The BidCoS service stand-in: the program named in the settings (INITALL values
// BIDCOSPGM, a name in the program folder or an absolute path, and BIDCOSARGS, its
// arguments separated by blanks), started, watched and ended by this program.
// State 4 while it runs (or is to start once the one stopped before has
// ended), 1 when stopped, -1 when none is named. A stopped one counts as
// stopped at once: a start may follow without waiting.
int ServiceGetState(const QString& name);
bool ServiceStart(const QString& name);
bool ServiceStop(const QString& name);

} // namespace quintor

// The hardware window "Hardware   -   Zentrale und Gateways": where the engine runs
// and how the PC reaches the hardware (central type and paths, gateways, FHZ
// interfaces, the BidCoS service, the PC's own address). A view over the peer
// floor's core (config/peers/PeerService.h) and interface programs
// (InterfacePrograms.h): it shows and edits the settings, runs the connection
// tests and the Hue registration, shows the states of the interface programs and
// the BidCoS service, and shows the core's messages.
#pragma once

#include "config/peers/PeerService.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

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
class TInterfacePrograms;

class THdwInterfacesF : public QDialog {
    Q_OBJECT
public:
    THdwInterfacesF(ProjectModel& model, ProgramSettings& settings, TPeerService& peers,
                    TInterfacePrograms& programs, QWidget* parent = nullptr);
    ~THdwInterfacesF() override;
    // Escape: closes as the close button does (the closing steps run).
    void reject() override;

    // Pages by their captions: "Zentrale", "BidCos", "FHZ", "Gateways", "eigene IP".
    void showPage(const QString& caption);
    QStringList visiblePages() const;
    // Hands the central settings to the engine control program "DravixWin" of the
    // program folder and starts it (an error when it is not there).
    void StartDravixWin();
    // The number of central types offered.
    int centralTypeCount() const;
    // A peer call of the window (a connection test, an interface program's count or
    // end request) is under way: the wait cursor and "Bitte warten ..." show.
    bool waitingForPeer() const;

signals:
    // The central type was changed in the window (EinstData.DravxInCent and
    // CentTypeName hold the new one).
    void centralTypeChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Central and own address (HdwInterfacesF.cpp)
    void CentTypeCBChange();
    void centIPEditingFinished();
    void DisableHardwareCBClick();
    void HostIPsItemChanged();
    void NewIPAdrBtClick();
    void OKBtClick();
    // Gateways (HdwGateways.cpp)
    void NewBtClick();
    void EditBtClick();
    void DeleteBtClick();
    void EditOkBtClick();
    void EditCancelBtClick();
    void InterfTypCBChange();
    void InterfLBClick();
    void btOKAPIClick();
    void btEnoConfigClick();
    // FHZ and BidCoS (HdwFhz.cpp)
    void NewFHZBtClick();
    void EditFHZBtClick();
    void DeleteFHZBtClick();
    void InputFHZOKBtClick();
    void InputFHZCancelBtClick();
    void FHZTypeChange();
    void AddrEdExit();
    void TestFHZ2000ConnectiBtClick();
    void StartFHZ2000BtClick();
    void StartFHZ1xxxBtClick();
    void StartBidCosBtClick();
    void StopBidCosBtClick();
    void ShowFHZ2000State();
    void ShowFHZ1xxxState();
    void ShowBidCosServiceState();
    // Connection tests (HdwConnectionTests.cpp)
    void TestCentConnectBtClick();
    void TestConnectBtClick();
    void PHGetUserkeyClick();

private:
    // Window (HdwInterfacesF.cpp)
    void buildCentralPage(QWidget* page);
    void buildOwnIPPage(QWidget* page);
    void showPCUlmoActive(const QString& version, bool active);
    void applyCentralTypePaths(const QString& type);
    bool StoreCentralSettings();
    void FormClose();
    void storeThermostatValues();

    // Gateways (HdwGateways.cpp)
    void buildGatewayPage(QWidget* page);
    void fillInterfLB();
    void showApiPanel();
    // The Hue key into the entry being edited, or kept for the new one until its OK.
    void storeHueKey(const QString& key);
    THdwInterface* selectedGateway() const;

    // FHZ and BidCoS (HdwFhz.cpp)
    void buildFhzPage(QWidget* page);
    void buildBidCosPage(QWidget* page);
    void fillFHZInterfLB();
    void ReassignFHZInterfaces();
    // Asks the FHZ1xxx program for the entry's FHT code into FHTCodeSE.
    void askFhtCode(const QString& address);
    // The engine's address and port as the central page shows them, for the
    // interface programs' argument.
    QString engineTargetShown() const;

    // Peer calls (HdwPeerCalls.cpp), on the core: call runs on a worker; done
    // follows on this thread with its result, or with nothing when the deadline
    // passed. command (may be null) is disabled meanwhile; the window shows that
    // it waits (what, when given, else "Bitte warten ...") with "Abbruch", which
    // gives the waiting calls up. A window that goes gives up its calls (their
    // done never follows). A background call (a state query) does not show the
    // waiting.
    template <class Call>
    void callAside(QWidget* command, Call call,
                   std::function<void(std::optional<std::invoke_result_t<Call&>>)> done,
                   bool background = false, const QString& what = {}) {
        auto id = std::make_shared<quint64>(0);
        *id = peers_.callAside(
            std::move(call),
            [this, id, done = std::move(done)](auto value) {
                callEnded(*id);
                done(std::move(value));
            },
            0, this);
        callStarted(*id, command, background, what);
    }
    void callStarted(quint64 id, QWidget* command, bool background, const QString& what);
    void callEnded(quint64 id);
    // Gives up the running calls (their done never follows), the background ones
    // too when asked, and ends the waiting.
    void cancelCalls(bool background);
    void showWaiting();
    struct RunningCall {
        quint64 id;
        QPointer<QWidget> command;
        bool background;
        QString what;
    };
    QList<RunningCall> calls_;

    // Connection tests (HdwConnectionTests.cpp)
    void TestHueBridge(int index);
    void TestLightifyGateway(int index);
    // The Hue bridge's answer to "Anmelden": its key into the entry, or why not.
    void hueKeyArrived(const HueAnswer& answer);

    ProjectModel& model_;
    ProgramSettings& settings_;
    TPeerService& peers_;
    TInterfacePrograms& programs_;
    QComboBox* CentTypeCB;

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
    QPushButton* WaitCancelBt;
};

} // namespace quintor

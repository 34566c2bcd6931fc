// The hardware window "Hardware   -   Zentrale und Gateways": where the engine runs
// and how the PC reaches the hardware (central type and paths, gateways, FHZ
// interfaces, the BidCoS service, the PC's own address). It holds the widgets
// and the central and own-address pages; the FHZ interfaces with the programs'
// states and the BidCoS service (parts/FhzPart.h), the gateways with the
// connection tests and the Hue registration (parts/GatewayPart.h) and the peer
// calls with their waiting (parts/HdwCalls.h) are parts below it, wired in
// wireParts. It shows the core's and the parts' messages.
#pragma once

#include "config/hardware/parts/HdwCalls.h"

#include <QDialog>
#include <QList>
#include <QPointer>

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
class QWidget;

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class THdwFhzPart;
class THdwGatewayPart;
class TInterfacePrograms;
class TPeerService;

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
    void EditOkBtClick();
    void EditCancelBtClick();
    void InterfTypCBChange();
    // FHZ and BidCoS (HdwFhz.cpp)
    void NewFHZBtClick();
    void EditFHZBtClick();
    void DeleteFHZBtClick();
    void InputFHZOKBtClick();
    void InputFHZCancelBtClick();
    void FHZTypeChange();
    void AddrEdExit();
    // Until the programs' answers come: their states asked, neither button usable.
    void ShowFhzLooking();
    void ShowFHZ2000State(bool runs, int interfaces);
    void ShowFHZ1xxxState(bool runs);
    void ShowBidCosServiceState(bool running);

private:
    // Window (HdwInterfacesF.cpp)
    void buildCentralPage(QWidget* page);
    void buildOwnIPPage(QWidget* page);
    // The parts' signals and the window's answers to them, in one place.
    void wireParts();
    void showPCUlmoActive(const QString& version, bool active);
    void applyCentralTypePaths(const QString& type);
    bool StoreCentralSettings();
    void FormClose();
    void storeThermostatValues();
    // The waiting for a peer call, with its "Abbruch".
    void showWaiting();
    // The button a peer call keeps busy.
    QPushButton* commandButton(THdwCommand command) const;
    // The engine's address and port as the central page shows them, for the
    // interface programs' argument.
    QString engineTargetShown() const;

    // Gateways (HdwGateways.cpp)
    void buildGatewayPage(QWidget* page);
    void fillInterfLB();
    void showApiPanel();

    // FHZ and BidCoS (HdwFhz.cpp)
    void buildFhzPage(QWidget* page);
    void buildBidCosPage(QWidget* page);
    void fillFHZInterfLB();
    int checkedFhzType() const;

    ProjectModel& model_;
    ProgramSettings& settings_;
    TPeerService& peers_;
    TInterfacePrograms& programs_;
    // The parts below the widgets (children of the window).
    THdwCalls* calls_;
    THdwFhzPart* fhz_;
    THdwGatewayPart* gateways_;
    QComboBox* CentTypeCB;

    bool ExecOnPCWarned = false;
    bool HdwDisabledWarned = false;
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

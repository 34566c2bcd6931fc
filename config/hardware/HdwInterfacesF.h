// The hardware window: it opens the communication library from the program
// folder and keeps its entries, shows the engine's state on this PC and the
// PC's addresses, and starts the FHZ interface programs.
#pragma once

#include "comm/Skervil.h"

#include <QDialog>
#include <QProcess>

#include <memory>

class ProjectModel;
struct ProgramSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

class THdwInterfacesF : public QDialog {
    Q_OBJECT
public:
    THdwInterfacesF(ProjectModel& model, ProgramSettings& settings, QWidget* parent = nullptr);
    ~THdwInterfacesF() override;

    // The library and its entries; unset when it could not be opened.
    SkervilLibrary Library;
    // Sends command code to the engine at address:port; SKERVIL_FAILED while the
    // library is not open.
    int ComDravix(char* buffer, int code, int size, const QString& address, int port);

    void SetFHZComPort();
    void SetPCUlmoActive(const QString& version, bool mode);
    void DisconnectInterfaces();
    bool StartFHZ2000Service();
    void StartFHZ1xxxService();
    // Asks the interface programs this window started to end (SIGTERM), waits a
    // bounded time and kills what is left. Programs it did not start stay.
    void CloseStartedPrograms();

    // The engine runs on this PC.
    bool PCUlmoActive = false;
    // This program is registered at the radio service of this PC.
    bool BidCosRegistered = false;

    QComboBox* CentTypeCB;
    QLabel* DravxStatePn;
    QLabel* VersionLb;
    QCheckBox* DisableHardwareCB;
    QListWidget* LocalAddrLB;
    QLabel* FHZ2000StatePn;
    QLabel* FHZ1000StatePn;

    // The PC's own IPv4 addresses (loopback left out).
    static QStringList LocalAddresses();
    // The pause after each unregistration (ms); tests shorten it.
    int UnregisterPauseMs = 500;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadLibrary();
    // Starts ProgramDir/name with the arguments once; true when it runs.
    bool startProgram(std::unique_ptr<QProcess>& process, const QString& name, const QStringList& arguments);
    void refreshServicePanels();
    void unregisterAt(const QString& address, int port);

    ProjectModel& model_;
    ProgramSettings& settings_;
    std::unique_ptr<QProcess> fhz2000_;
    std::unique_ptr<QProcess> fhz1xxx_;

    friend class TModulAuswF;
};

// The radio service of this PC stands in for the platform's service manager:
// there is none here, so its state is unknown (-1) and start and stop fail.
int ServiceGetState(const QString& name);
bool ServiceStart(const QString& name);
bool ServiceStop(const QString& name);

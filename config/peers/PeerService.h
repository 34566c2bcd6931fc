// The configuration program's peers: the communication library and its callback
// server, the registration of the PC's callback address at centrals, gateways and
// interface programs, the module import's requests, the FHZ interface programs,
// the engine's command call and the device events as they arrive. One lives as
// long as the program, below every window: it never shows anything; what a person
// must read comes as the signal message, results come to the done of each call.
// Every peer call runs on a worker (TPeerCall), bounded by peerDeadlineMs; every
// pause is a timer.
#pragma once

#include "comm/Skervil.h"
#include "comm/qt/SkervilNotices.h"
#include "config/model/UserPrompts.h"
#include "config/peers/DeviceEvents.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class TChildProgram;
class TPeerCall;

namespace quintor {

class ProjectModel;
struct ProgramSettings;

class TPeerService : public QObject {
    Q_OBJECT
public:
    // Opens the communication library of the program folder (libraryError says
    // why not).
    TPeerService(ProjectModel& model, ProgramSettings& settings, QObject* parent = nullptr);
    // Gives up the running calls, begins the interface programs' stop sequence
    // and stops the callback server.
    ~TPeerService() override;

    // The library and its entries; unset when it could not be opened.
    SkervilLibrary& library() { return Library; }
    const SkervilLibrary& library() const { return Library; }
    // Why the library is not open; empty when it is.
    const QString& libraryError() const { return libraryError_; }
    // Sends command code to the engine at address:port; SKERVIL_FAILED while the
    // library is not open. It blocks: the caller runs it on a worker.
    int ComDravix(char* buffer, int code, int size, const QString& address, int port);
    // The PC's own IPv4 addresses (loopback left out).
    static QStringList LocalAddresses();
    // Where a peer at peerAddress calls us back, "host:port": one rule for every
    // registration. A peer on this machine's loopback (127.x.x.x) gets 127.0.0.1 (it
    // calls from loopback, which the callback server accepts, while the own network
    // address may be neither reachable nor accepted from there); any other peer the
    // chosen own address. The port is the one the callback server listens on.
    QString ownAddressFor(const QString& peerAddress) const;
    // Starts the callback server on the own port (true when it runs).
    bool startServer();

    // --- The engine on this PC ------------------------------------------------------
    void SetPCUlmoActive(const QString& version, bool mode);
    bool pcUlmoActive() const { return PCUlmoActive; }
    // Forgets it, without pcUlmoActiveChanged, before the engine is asked again.
    void clearPCUlmoActive() { PCUlmoActive = false; }

    // --- Registration ---------------------------------------------------------------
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
    // 0 done, 1 no callback server, 2 refused, 3 no such gateway, 4 not EnOcean.
    void BuildConnectionToEnoInterface(const QString& name, int mode, std::function<void(int)> done);
    void InterfaceReportValueUsage(const QString& address, const QString& valueId, const QString& name,
                                   int busNo, std::function<void(bool)> done);
    // The library's ReportValueUsage at ip on the peer port of port; negative when
    // refused or unreachable, SKERVIL_FAILED while the library is not open.
    void ReportValueUsage(const QString& address, const QString& valueId, int count, const QString& ip,
                          int port, std::function<void(int)> done);
    // Registered at a gateway or, on this PC, at the BidCoS service: DisconnectInterfaces has to ask.
    bool registered() const;
    // Unregisters at every gateway it registered at, then at the PC's BidCoS
    // service; a gateway that does not answer on one port is not asked on its
    // others.
    void DisconnectInterfaces(std::function<void()> done);
    // DisconnectInterfaces with each unregistration call given up after graceMs
    // (the engine bounds its own so at its end): a silent peer holds done for at
    // most the pauses and graceMs per call.
    void DisconnectInterfacesWithin(int graceMs, std::function<void()> done);

    // --- The module import's requests -----------------------------------------------
    // The central's device names over its script interface (nothing when they
    // could not be read: the caller tells the person, NamesNotReadText), a
    // channel's value type and parameter set through the library.
    void RequestCCUDevicesPost(const QString& address, std::function<void(std::optional<QString>)> done);
    static QString NamesNotReadText();
    // The device list of address:port through the library with a buffer of size
    // bytes: done gets the library's result (0 complete, above 0 the size needed,
    // below 0 failed) and the text; -1 and "ERROR: keine Antwort" when the
    // deadline (three peer deadlines: a long list takes a while) passed. The
    // result is an id for cancelCall.
    quint64 RequestDeviceList(const QString& address, int port, int size, std::function<void(int, QString)> done);
    void GetDeviceValueIDType(const QString& address, const QString& ip, int port,
                              std::function<void(QString)> done);
    void GetParamSet(const QString& address, const QString& ip, const QString& key, int port,
                     std::function<void(QString)> done);

    // --- Peer calls -------------------------------------------------------------------
    // call runs on a worker; done follows on this thread with its result, or with
    // nothing when the deadline (0: the peer deadline) passed. The result is an id
    // for cancelCall.
    using TValueDone = std::function<void(std::optional<QVariant>)>;
    quint64 callAside(std::function<QVariant()> call, TValueDone done, int deadlineMs = 0);
    // The same for a library call with a whole-number result.
    quint64 callAsideInt(std::function<int()> call, std::function<void(std::optional<int>)> done,
                         int deadlineMs = 0);
    // Gives up the call: its done never follows.
    void cancelCall(quint64 id);
    // How long a peer call may take before it counts as failed (ms).
    int peerDeadlineMs() const { return PeerDeadlineMs; }
    // The FHZ interface programs' address: the central's, or this PC's in PC mode.
    QString interfaceProgramsAddress() const;

    // --- FHZ interface programs -------------------------------------------------------
    // The engine's address and port for the programs' argument ("host:port"); the
    // hardware window shows what it will be (unset: the stored settings).
    void setEngineTarget(std::function<QString()> target) { engineTarget_ = std::move(target); }
    QString engineTarget() const;
    void SetFHZComPort();
    // True when the program runs afterwards or is on its way (also when one started
    // elsewhere answers); false when it cannot be started (message follows for a
    // start that fails later).
    bool StartFHZ2000Service();
    void StartFHZ1xxxService();
    // StartFHZ1xxxService; ready follows once it listens or when one started
    // elsewhere answers (never when it does not come within the peer deadline).
    void whenFhz1xxxReady(std::function<void()> ready);
    // "ENDPGM" to the program on the standard port (12000 or 12001), ours or one
    // started elsewhere; ours then gets SIGTERM and SIGKILL from its stop sequence.
    void StopFHZProgram(int standardPort);
    // Ends the interface programs this service started: SIGTERM, then SIGKILL.
    // Programs it did not start stay.
    void CloseStartedPrograms();
    // The interface program runs (our own child).
    bool fhz2000Running() const;
    bool fhz1xxxRunning() const;
    // Whether the program on the standard port runs (ours, or one started
    // elsewhere that answers "ALIVE"); the answer also tells fhzOutside.
    void lookAtFhzProgram(int standardPort, std::function<void(bool)> done);
    // The last look found one started elsewhere answering on the port.
    bool fhzOutside(int standardPort) const {
        return standardPort == 12000 ? fhz2000Outside_ : fhz1xxxOutside_;
    }
    // Pause after starting an interface program (ms).
    int programStartPauseMs() const { return ProgramStartPauseMs; }

signals:
    // Device events as they arrive from the communication library, in order.
    void deviceEvents(const QList<quintor::EventRecord>& records);
    // A text for the person (an error of a registration, a program that could not
    // start); the hardware window shows it.
    void message(quintor::MessageKind kind, const QString& text);
    // SetPCUlmoActive was called.
    void pcUlmoActiveChanged(const QString& version, bool active);
    // An interface program was started, answered or ended: its state may differ.
    void programsChanged();
    // The FHZ2000 program was just started here.
    void fhz2000Started();

protected:
    void customEvent(QEvent* event) override;

private:
    friend struct PeerServiceTestAccess; // the tests' pacing and state

    void loadLibrary();
    // deadlineMs 0: the peer deadline.
    void registerAt(const QString& interfaceId, const QString& address, int port,
                    std::function<void(int)> done, int deadlineMs = 0);
    void unregisterGateway(int index, int port, int deadlineMs, std::function<void(int)> done);
    void unregisterAll(int deadlineMs, std::function<void()> done);
    // A library call of the registration or the import; its result, SKERVIL_FAILED
    // past the deadline.
    void libraryCall(std::function<int()> call, std::function<void(int)> done, int deadlineMs = 0);
    void takeEvents(long lparam);
    void askAlive(int port, std::function<void(bool)> done);
    QString programPath(const QString& name) const;
    bool startProgram(TChildProgram* program, const QString& name, const QStringList& arguments);
    void startFhz1xxx(std::function<void()> ready);

    ProjectModel& model_;
    ProgramSettings& settings_;
    SkervilLibrary Library;
    QString libraryError_;
    // A reference to the loaded library that each peer call holds while it runs.
    std::shared_ptr<void> libraryHold_;
    SkervilNotices notices_{this};
    bool PCUlmoActive = false;
    // Registered at the PC's BidCoS service or the central on 2001.
    bool PCBidCosRegistered = false;
    // The pause before each registration call (ms).
    int RegisterPauseMs = 500;
    int ProgramStartPauseMs = 1000;
    // How long a peer call may take before it counts as failed (the library's own
    // connect and reply times fit within it).
    int PeerDeadlineMs = 20000;

    struct RunningCall {
        quint64 id;
        TPeerCall* call;
    };
    QList<RunningCall> calls_;
    quint64 nextCallId_ = 1;

    std::function<QString()> engineTarget_;
    // The interface programs this service starts (on 12000 and 12001).
    TChildProgram* fhz2000_;
    TChildProgram* fhz1xxx_;
    bool FHZ2000PgmStartedHere = false;
    bool FHZ1xxxPgmStartedHere = false;
    bool fhz2000Outside_ = false;
    bool fhz1xxxOutside_ = false;
};

} // namespace quintor

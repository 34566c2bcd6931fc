// The core of the configuration program's peers: the communication library and
// its callback server, the engine's command call, the PC engine's state, the raw
// peer calls and the device events as they arrive. The registration
// (PeerRegistration.h), the module import's requests (PeerImportRequests.h) and
// the interface programs (InterfacePrograms.h) are parts of their own over it.
// One lives as long as the program, below every window: it never shows anything;
// what a person must read comes as the signal message (the parts send theirs
// through it too), results come to the done of each call. Every peer call runs
// on a worker (TPeerCall), bounded by peerDeadlineMs; every pause is a timer.
#pragma once

#include "comm/Skervil.h"
#include "comm/qt/SkervilNotices.h"
#include "config/model/UserPrompts.h"
#include "config/peers/DeviceEvents.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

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
    // Gives up the running calls and stops the callback server.
    ~TPeerService() override;

    // The library is open.
    bool libraryLoaded() const { return library_.loaded(); }
    // Why the library is not open; empty when it is.
    const QString& libraryError() const { return libraryError_; }
    // Sends command code to the engine at address:port; SKERVIL_FAILED while the
    // library is not open. It blocks: the caller runs it on a worker.
    int sendEngineCommand(char* buffer, int code, int size, const QString& address, int port);
    // The PC's own IPv4 addresses (loopback left out).
    static QStringList localAddresses();
    // Where a peer at peerAddress calls us back, "host:port": one rule for every
    // registration. A peer on this machine's loopback (127.x.x.x) gets 127.0.0.1 (it
    // calls from loopback, which the callback server accepts, while the own network
    // address may be neither reachable nor accepted from there); any other peer the
    // chosen own address. The port is the one the callback server listens on.
    QString ownAddressFor(const QString& peerAddress) const;
    // Where the interface programs (FHZ 12000/12001, EnOcean 14000) are reached: in
    // the central when the engine runs there, else (PC mode) on this PC's loopback.
    QString interfaceProgramsAddress() const;
    // Starts the callback server on the own port (true when it runs); the device
    // events are taken from then on.
    [[nodiscard]] bool startServer();
    // Why the callback server does not run, for the user: "Fehler beim Starten des
    // Verbindungsservers auf Port <port>: <cause>" (the port taken, not allowed, not
    // valid, or the library's server refusing on a free port).
    QString serverFailure() const;
    // Takes the library's device events from now on, the server started or not.
    void listenForDeviceEvents();

    // The engine on this PC answered (or no longer does); pcEngineActiveChanged follows.
    void setPcEngineActive(const QString& version, bool active);
    bool pcEngineActive() const { return pcEngineActive_; }
    // Forgets it, without pcEngineActiveChanged, before the engine is asked again.
    void clearPcEngineActive() { pcEngineActive_ = false; }

    // call runs on a worker; done follows on this thread with its result, or with
    // nothing when the deadline (0: the peer deadline) passed. When context is
    // given, done never follows once it has gone. The result is an id for
    // cancelCall.
    template <class Call>
    quint64 callAside(Call call, std::function<void(std::optional<std::invoke_result_t<Call&>>)> done,
                      int deadlineMs = 0, QObject* context = nullptr) {
        using R = std::invoke_result_t<Call&>;
        // Written by the worker before its end is posted; read here only after it.
        auto result = std::make_shared<std::optional<R>>();
        return startCall([call = std::move(call), result]() mutable { result->emplace(call()); },
                         [result, done = std::move(done)](bool answered) {
                             done(answered ? std::move(*result) : std::nullopt);
                         },
                         deadlineMs, context);
    }
    // Gives up the call: its done never follows.
    void cancelCall(quint64 id);
    // How long a peer call may take before it counts as failed (ms).
    int peerDeadlineMs() const { return peerDeadlineMs_; }

signals:
    // Device events as they arrive from the communication library, in order.
    void deviceEvents(const QList<quintor::EventRecord>& records);
    // A text for the person (an error of a registration, a program that could not
    // start); the hardware window shows it.
    void message(quintor::MessageKind kind, const QString& text);
    // setPcEngineActive was called.
    void pcEngineActiveChanged(const QString& version, bool active);

protected:
    void customEvent(QEvent* event) override;

private:
    friend struct PeerServiceTestAccess; // the tests' pacing and state
    // The floor's own files reach the library; the windows take its calls from LibraryCalls.h.
    friend class TPeerRegistration;
    friend class TPeerImportRequests;
    friend class TInterfacePrograms;
    friend struct LibraryEntries; // LibraryCalls.cpp

    // The library and its entries; unset when it could not be opened.
    SkervilLibrary& library() { return library_; }

    void loadLibrary();
    // The call on a worker holding the library; finished(true) once it returned,
    // finished(false) past the deadline.
    quint64 startCall(std::function<void()> call, std::function<void(bool)> finished, int deadlineMs,
                      QObject* context);
    void takeEvents(long lparam);

    ProjectModel& model_;
    ProgramSettings& settings_;
    SkervilLibrary library_;
    QString libraryError_;
    // A reference to the loaded library that each peer call holds while it runs.
    std::shared_ptr<void> libraryHold_;
    SkervilNotices notices_{this};
    bool pcEngineActive_ = false;
    // How long a peer call may take before it counts as failed (the library's own
    // connect and reply times fit within it).
    int peerDeadlineMs_ = 20000;

    struct RunningCall {
        quint64 id;
        TPeerCall* call;
    };
    QList<RunningCall> calls_;
    quint64 nextCallId_ = 1;
};

} // namespace quintor

// The FHZ interface programs Ambrel2 (port 12000) and Ambrel1 (port 12001): our
// own children, or one started elsewhere that answers on its port.

#include "config/peers/PeerService.h"

#include "common/qt/ChildProgram.h"
#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/peers/PeerPorts.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace quintor {

namespace {

const QString kStartError = QStringLiteral("Fehler beim Starten der FHZ-Interface-Software");

} // namespace

// Tells only of our own child; one started elsewhere shows in fhz2000Outside_.
bool TPeerService::fhz2000Running() const {
    return fhz2000_->running();
}

bool TPeerService::fhz1xxxRunning() const {
    return fhz1xxx_->running();
}

// Without a library command done is called at once with false. Otherwise it gets the answer of the
// call made aside, where no result or one below 1 counts as not alive.
void TPeerService::askAlive(int port, std::function<void(bool)> done) {
    const auto command = Library.Command;
    if (!command) {
        done(false);
        return;
    }
    const int target = PeerPort(port);
    callAsideInt([command, target] { return command("ALIVE", "127.0.0.1", target); },
                 [done = std::move(done)](std::optional<int> n) { done(n && *n >= 1); });
}

// A running child of ours settles the question without asking the port. Any standardPort other
// than 12000 means the FHZ1xxx program.
void TPeerService::lookAtFhzProgram(int standardPort, std::function<void(bool)> done) {
    TChildProgram* program = standardPort == 12000 ? fhz2000_ : fhz1xxx_;
    if (program->running()) {
        done(true);
        return;
    }
    // The child is looked at again because it may have been started while the question was out;
    // the answer on the port is then its own and not that of one elsewhere.
    askAlive(standardPort, [this, standardPort, program, done = std::move(done)](bool alive) {
        (standardPort == 12000 ? fhz2000Outside_ : fhz1xxxOutside_) = alive && !program->running();
        done(alive || program->running());
    });
}

// The stored engine address (or the own one) and port, unless the hardware window
// names what it shows.
QString TPeerService::engineTarget() const {
    if (engineTarget_) return engineTarget_();
    const TEinstData& e = model_.EinstData;
    QString address = e.IPDravx.trimmed();
    if (address.isEmpty()) address = e.IPAdrOwn.trimmed();
    return address + u':' + QString::number(e.PortDravx);
}

QString TPeerService::programPath(const QString& name) const {
    return settings_.ProgramDir + u'/' + name;
}

bool TPeerService::startProgram(TChildProgram* program, const QString& name, const QStringList& arguments) {
    const QString path = programPath(name);
    if (!QFileInfo(path).isExecutable()) return false;
    program->process().setWorkingDirectory(settings_.ProgramDir);
    // Goes through the same PeerPort mapping as askAlive, so the port watched is the one asked. It
    // is set before the start because whenFhz1xxxReady waits for the listening signal.
    program->setListenPort(PeerPort(program == fhz2000_ ? 12000 : 12001));
    return program->start(path, arguments); // each one argument, never a shell line
}

// One answering on its port is looked for first (asked aside), then ours started.
bool TPeerService::StartFHZ2000Service() {
    const TEinstData& e = model_.EinstData;
    if (e.DravxInCent) return false;
    if (fhz2000Running() || fhz2000Outside_) {
        emit programsChanged();
        return true;
    }
    // Checked before asking, so the caller learns of a missing program from the return value,
    // without a message.
    if (!QFileInfo(programPath(QStringLiteral("Ambrel2"))).isExecutable()) return false;
    // Fixed before the question goes out; a change of the settings while it is pending does not
    // reach this start.
    const QStringList arguments{engineTarget()};
    askAlive(12000, [this, arguments](bool alive) {
        fhz2000Outside_ = alive;
        // Another call may have started our child while this one waited for the answer, so it is
        // checked again.
        if (!alive && !fhz2000Running()) {
            if (!startProgram(fhz2000_, QStringLiteral("Ambrel2"), arguments)) {
                emit message(MessageKind::Error, kStartError);
                return;
            }
            FHZ2000PgmStartedHere = true;
            emit fhz2000Started();
        }
        emit programsChanged();
    });
    // True means that the start is under way, not that it succeeded: a failed one is reported by
    // the error message from the callback.
    return true;
}

void TPeerService::StartFHZ1xxxService() {
    startFhz1xxx({});
}

// ready is called here only when a program elsewhere answers. For a child started here the caller
// must wait for its listening signal, as whenFhz1xxxReady does.
void TPeerService::startFhz1xxx(std::function<void()> ready) {
    if (fhz1xxxRunning() || fhz1xxxOutside_) {
        emit programsChanged();
        return;
    }
    if (!QFileInfo(programPath(QStringLiteral("Ambrel1"))).isExecutable()) {
        emit message(MessageKind::Error, kStartError);
        emit programsChanged();
        return;
    }
    // The order counts: the COM port first, then the engine's address and port; Ambrel2 gets the
    // latter alone.
    const QStringList arguments{model_.EinstData.ComPort, engineTarget()};
    askAlive(12001, [this, arguments, ready](bool alive) {
        fhz1xxxOutside_ = alive;
        if (alive && ready) ready();
        if (!alive && !fhz1xxxRunning()) {
            if (!startProgram(fhz1xxx_, QStringLiteral("Ambrel1"), arguments)) {
                emit message(MessageKind::Error, kStartError);
                return;
            }
            FHZ1xxxPgmStartedHere = true;
        }
        emit programsChanged();
    });
}

// Started first when neither ours nor one elsewhere is there; ready once it listens.
void TPeerService::whenFhz1xxxReady(std::function<void()> ready) {
    if (model_.EinstData.DravxInCent || FHZ1xxxPgmStartedHere || fhz1xxxOutside_) {
        ready();
        return;
    }
    // Holds the connections and the deadline timer of this one wait. Whichever outcome comes first
    // deletes it, and the others go with it.
    auto* once = new QObject(this);
    const QPointer<QObject> pending = once;
    startFhz1xxx([pending, ready] {
        // The answer can come after the deadline or the program's end has dropped the wait; ready
        // must not be called then.
        if (!pending) return;
        pending->deleteLater();
        ready();
    });
    connect(fhz1xxx_, &TChildProgram::listening, once, [once, ready] {
        once->deleteLater();
        ready();
    });
    // An end of the program or the deadline gives up silently: ready is not called.
    connect(fhz1xxx_, &TChildProgram::stopped, once, [once] { once->deleteLater(); });
    QTimer::singleShot(std::chrono::milliseconds(PeerDeadlineMs), once, [once] { once->deleteLater(); });
}

// "ENDPGM" goes first (to ours or one started elsewhere); our own child then gets
// SIGTERM and SIGKILL from its stop sequence.
void TPeerService::StopFHZProgram(int standardPort) {
    const bool first = standardPort == 12000;
    TChildProgram* program = first ? fhz2000_ : fhz1xxx_;
    const QString name = first ? QStringLiteral("FHZ2000") : QStringLiteral("FHZ1xxx");
    (first ? FHZ2000PgmStartedHere : FHZ1xxxPgmStartedHere) = false;
    (first ? fhz2000Outside_ : fhz1xxxOutside_) = false;
    const std::string engine = toCp1252(model_.EinstData.IPDravx);
    const int target = PeerPort(standardPort);
    const auto command = Library.Command;
    // Used in two ways: called directly when our child does not run, else handed to the child as
    // its stop request. It holds copies of the address, port and command because it may run later.
    const auto sendEnd = [this, program, command, engine, target, name] {
        const auto reportFailure = [this, program, name] {
            // Silent when the hardware is disabled or our child is no longer running, so a failed
            // request to one started elsewhere gives no message.
            if (!model_.EinstData.HardwareDisabled && program->running())
                emit message(MessageKind::Error,
                             QStringLiteral("Error sending END to %1-Interface").arg(name));
        };
        if (!command) {
            reportFailure();
            return;
        }
        // The lambda owns its copy of engine, which keeps the c_str() buffer valid during the
        // call.
        callAsideInt([command, engine, target] { return command("ENDPGM", engine.c_str(), target); },
                     [this, program, reportFailure](std::optional<int> sent) {
                         if (!sent || *sent < 1) reportFailure();
                         // One started elsewhere: look again once its port has closed.
                         if (!program->running())
                             QTimer::singleShot(500, this, &TPeerService::programsChanged);
                     });
    };
    if (!program->running()) {
        sendEnd();
        return;
    }
    // Set before stop(), whose sequence begins with this request.
    program->setStopRequest(sendEnd);
    program->stop();
}

// Ours get SIGTERM, then SIGKILL after 2 s (their stop sequence without the
// request); programsChanged follows their end.
void TPeerService::CloseStartedPrograms() {
    // Read before the stops, since it decides at the end who reports: the end of a running child
    // does, and with none running the signal must be emitted here.
    const bool running = fhz2000Running() || fhz1xxxRunning();
    for (TChildProgram* program : {fhz2000_, fhz1xxx_}) {
        // StopFHZProgram may have left its ENDPGM request on the child; it is cleared so that the
        // stop goes straight to the signals.
        program->setStopRequest({});
        program->stop();
    }
    FHZ2000PgmStartedHere = false;
    FHZ1xxxPgmStartedHere = false;
    if (!running) emit programsChanged();
}

// The first FHZ1000 entry decides, even without an address: with the addresses "" and "COM3" in
// that order, ComPort keeps its old value. startFhz1xxx passes ComPort on, so a change counts from
// the next start.
void TPeerService::SetFHZComPort() {
    for (int i = 0; i < model_.FHZInterfList.count(); ++i) {
        const THdwInterface* fhz = model_.FHZInterfList.object(i);
        if (fhz && fhz->IType == ITypeFHZ1000) {
            if (!fhz->HdwAddr.isEmpty()) model_.EinstData.ComPort = fhz->HdwAddr;
            return;
        }
    }
}

} // namespace quintor

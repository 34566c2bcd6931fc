// TRunController::StartExecution and StopExecution: the engine on this PC as our child.
#include "common/qt/EngineAddress.h"
#include "common/qt/PortHolder.h"
#include "config/run/RunController.h"
#include "config/run/RunFiles.h"

#include "common/qt/PeerCall.h"
#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"

#include <QFileInfo>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quintor {

namespace {

constexpr int kReplySize = 128;

QString noAddress() { return QStringLiteral("IP-Adresse der Zentrale fehlt"); }
QString startFailed() { return QStringLiteral("Fehler beim Starten der Dravix"); }

// The engine's exit value after a quit request.
constexpr int kEngineQuitRequested = 1;
// The engine's own exit values for a port it cannot listen on.
constexpr int kEnginePortTaken = 3;
constexpr int kEngineCannotListen = 4;

// "SIGTERM" for 15: the name a user looks up (kill -l), else its number.
QString signalName(int signal) {
    static const std::pair<int, const char*> kNames[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGABRT, "SIGABRT"},
        {SIGKILL, "SIGKILL"}, {SIGSEGV, "SIGSEGV"}, {SIGTERM, "SIGTERM"}, {SIGUSR1, "SIGUSR1"},
        {SIGUSR2, "SIGUSR2"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"}};
    for (const auto& [number, name] : kNames)
        if (number == signal) return QString::fromLatin1(name);
    return QStringLiteral("Signal %1").arg(signal);
}

// An exit status that names a signal: the engine's own orderly end on one (128 +
// its number), or the signal that killed it.
bool endedBySignal(int exitStatus) { return exitStatus > 128 && exitStatus < 254; }

// How our engine ended, for the status line: its cause where the exit status names one.
QString endedHow(int exitStatus, int port) {
    if (endedBySignal(exitStatus))
        return QStringLiteral("durch ein Signal (%1) beendet").arg(signalName(exitStatus - 128));
    QString cause;
    switch (exitStatus) {
    // its quit request (a signal ends it with 128 + the signal), which this window
    // did not send (its own stop is not reported here): the stop command of
    // another window
    case kEngineQuitRequested:
        return QStringLiteral("von einem anderen Quintordesk beendet");
    case 2: cause = QStringLiteral("Aufruf nicht verstanden"); break;
    case kEnginePortTaken: cause = QStringLiteral("Port %1 ist belegt").arg(port); break;
    case kEngineCannotListen: cause = QStringLiteral("Port %1 nicht empfangsbereit").arg(port); break;
    case 5: cause = QStringLiteral("keine Engine-Datei"); break;
    case 254: cause = QStringLiteral("Engine-Datei nicht geladen"); break;
    default: return QStringLiteral("Exit-Status %1").arg(exitStatus);
    }
    return cause + QStringLiteral(", Exit-Status %1").arg(exitStatus);
}

// The port is held by holder (its description, "ein anderes Programm" when unknown).
QString portTaken(int port, const QString& holder) {
    return QStringLiteral("Port %1 ist belegt: dort empfängt schon %2. Die Dravix wurde beendet.").arg(port).arg(holder);
}

// Why our engine ended before it answered, from its exit status (connectionHolds:
// a connection, not a listener, still holds the port).
QString endedBecause(int exitStatus, int port, const QString& holder, bool connectionHolds) {
    if (exitStatus == kEnginePortTaken) return portTaken(port, holder);
    if (exitStatus == kEngineCannotListen && connectionHolds)
        return QStringLiteral("Die Dravix kann auf Port %1 nicht empfangen: eine Verbindung hält ihn noch (eine "
                              "eben beendete höchstens eine Minute lang). Die Dravix wurde beendet.")
            .arg(port);
    if (exitStatus == kEngineCannotListen)
        return QStringLiteral("Die Dravix kann auf Port %1 nicht empfangen und wurde beendet.").arg(port);
    return endedHow(exitStatus, port);
}

// The same in a few words, for the status line.
QString endedBecauseShort(int exitStatus, int port, bool connectionHolds) {
    if (exitStatus == kEnginePortTaken) return QStringLiteral("Port %1 ist belegt").arg(port);
    if (exitStatus == kEngineCannotListen && connectionHolds)
        return QStringLiteral("Port %1 hält noch eine Verbindung").arg(port);
    if (exitStatus == kEngineCannotListen) return QStringLiteral("Port %1 nicht empfangsbereit").arg(port);
    return endedHow(exitStatus, port);
}

// Our engine runs and listens on ports, none of them the one asked: its engine file
// names another.
QString otherPortText(const QList<int>& ports, int asked) {
    QStringList names;
    for (const int port : ports)
        names << QString::number(port);
    return QStringLiteral("Die Dravix läuft, empfängt aber auf Port %1, nicht auf Port %2 (ihre Engine-Datei "
                          "nennt Port %1).")
        .arg(names.join(QStringLiteral(", ")))
        .arg(asked);
}

// Whether nothing listens at host:port: a connect there is refused. A name that does
// not resolve, a connect that takes longer than a second or one that is taken do not
// say so. Runs on the engine call's worker.
bool NothingListens(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return false;
    bool refused = false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
        if (::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
            refused = false;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            if (::poll(&p, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0)
                refused = error == ECONNREFUSED;
        } else {
            refused = errno == ECONNREFUSED;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return refused;
}

// A description of what else holds port, for the start's failure.
QString HolderNow(int port) { return FindPortHolder(port).description(); }

} // namespace

bool TRunController::EngineAnswered(int result, const char* reply) {
    if (result <= 0) return false;
    return std::strncmp(reply, "*A", 2) != 0 && std::strncmp(reply, "*E", 2) != 0;
}

void TRunController::engineCommand(int code, EngineDone done) {
    lastCallFoundNothing_ = false;
    if (!hooks_.comDravix || engineCall_->running()) return done(false, QString());
    const TEinstData& e = model_.EinstData;
    // The call gets copies: it may outlive this controller when the engine is silent.
    auto call = [com = hooks_.comDravix, code, address = e.IPDravx, port = e.PortDravx]() -> QVariant {
        char buffer[kReplySize] = {};
        const int result = com(buffer, code, kReplySize, address, port);
        buffer[kReplySize - 1] = '\0';
        // A call that failed: whether anything listens there at all.
        const bool nothingThere = result <= 0 && NothingListens(toCp1252(address.trimmed()), port);
        // An answer from this machine (EngineAddress.h): which process holds the port.
        QVariantList holder;
        if (EngineAnswered(result, buffer) && IsThisComputer(address)) {
            const PortHolder found = FindPortHolder(port);
            holder = {found.tablesRead, found.listening, qint64(found.pid), found.program, found.engineFile};
        }
        return QVariantList{EngineAnswered(result, buffer), fromCp1252(buffer), nothingThere, holder};
    };
    engineDone_ = std::move(done);
    // Not running (asked above), so it starts; should it not, the command failed.
    if (!engineCall_->start(call, std::chrono::milliseconds(std::max(1, Pauses.engineCallLimit))))
        if (EngineDone pending = std::exchange(engineDone_, nullptr)) pending(false, QString());
}

void TRunController::startExecution(std::uint8_t withHdwOption, Done done) {
    TEinstData& e = model_.EinstData;
    if (PCUlmoActive()) return done(false);
    if (e.IPDravx.trimmed().size() <= 6) {
        warning(noAddress());
        return done(false);
    }
    const bool pcMode = !e.DravxInCent;
    if (withHdwOption == 1 && pcMode && !e.HardwareDisabled && !e.DeactivateBidCos &&
        model_.EnabledSystems.contains(QLatin1String("HM;")) && hooks_.serviceRunning &&
        hooks_.serviceStart && !hooks_.serviceRunning(QStringLiteral("BidCos-Service")) &&
        !hooks_.serviceStart(QStringLiteral("BidCos-Service")) &&
        !model_.EnabledSystems.contains(QLatin1String("FHZ;")))
        warning(QStringLiteral("Fehler beim Starten des Bidcos-Services"));

    // An engine of ours still open (another project's) is ended first (SIGTERM, then SIGKILL).
    if (engine_.running())
        emit statusText(QStringLiteral("Die Dravix des Projekts „%1“ wird beendet …")
                            .arg(ownEngineHolder().engineProject()));
    engine_.stop(this, nullptr, std::chrono::milliseconds(0), std::chrono::milliseconds(Pauses.stopLimit),
                 [this, withHdwOption, done] { startEngine(withHdwOption, done); });
}

void TRunController::startEngine(std::uint8_t withHdwOption, Done done) {
    TEinstData& e = model_.EinstData;
    if (e.DelObjTTPC) DeletePCModeTT(model_, settings_, QStringLiteral("ObjTT.TCF"));
    if (e.DelMacTTPC) DeletePCModeTT(model_, settings_, QStringLiteral("MacTT.TCF"));
    if (e.DelPSiTTPC) DeletePCModeTT(model_, settings_, QStringLiteral("PSiTT.TCF"));

    const RunFiles files = ProjectRunFiles(model_, settings_);
    QStringList arguments{files.pcEngine()};
    ownEngineFile_ = files.pcEngine();
    if (e.HardwareDisabled && withHdwOption == 1) arguments << QStringLiteral("NOHDW");
    QString why;
    if (!startProgram(engine_, QStringLiteral("Dravix"), arguments, files.dir, &why)) {
        error(startFailed() + u'\n' + why);
        return done(false);
    }
    emit statusText(QStringLiteral("Die Dravix wird gestartet …"));

    if (!e.HardwareDisabled) {
        bool fhzOk = true;
        if (model_.FHZ2000Count > 0 && hooks_.startFHZ2000) fhzOk = hooks_.startFHZ2000() && fhzOk;
        if (model_.FHZ1xxxCount > 0) {
            if (hooks_.startFHZ1xxx) fhzOk = hooks_.startFHZ1xxx() && fhzOk;
            FHZ1xxxStarted = true;
        }
        if (!fhzOk) error(QStringLiteral("Fehler beim Starten der FHZ-Interface-Software"));
    }

    // The engine answers once it has loaded the engine file and opened its port.
    engineAnswerDeadline_.setRemainingTime(Pauses.engineAnswerLimit);
    awaitingEngine_ = true;
    awaitEngine([this, done](bool ok) {
        awaitingEngine_ = false;
        done(ok);
    });
}

void TRunController::awaitEngine(Done done) {
    if (!engine_.running()) return engineFailed(done);
    engineCommand(10, [this, done](bool answered, const QString& version) {
        // An answer while our engine has ended came from another program on its port,
        // and so did one while another process listens there.
        const bool ours = engine_.running();
        if (answered && ours && lastHolder_.heldByOtherThan(engine_.pid())) {
            otherHolder_ = lastHolder_.description();
            return engineFailed(done);
        }
        if (answered && ours) {
            version_ = version;
            setPcEngineActive(version, true);
            emit statusText(QStringLiteral("Die Dravix läuft"));
            return done(true);
        }
        // Listening, but not on the port asked (an engine file compiled for another):
        // said at once, and the engine that works is left running.
        if (ours) {
            const QList<int> ports = engineListens();
            if (!ports.isEmpty() && !ports.contains(model_.EinstData.PortDravx))
                return engineOnOtherPort(ports, done);
        }
        if (ours && !engineAnswerDeadline_.hasExpired()) {
            QTimer::singleShot(Pauses.engineAnswerRetry, this, [this, done] { awaitEngine(done); });
            return;
        }
        engineFailed(done);
    });
}

void TRunController::engineFailed(Done done) {
    QString reason = startFailed();
    QString status = reason;
    const int port = model_.EinstData.PortDravx;
    const QString other = std::exchange(otherHolder_, QString());
    if (!other.isEmpty()) {
        // Another program answered on the port: ours cannot have it.
        reason += u'\n' + portTaken(port, other);
        status += QStringLiteral(": ") + endedBecauseShort(kEnginePortTaken, port, false);
    } else if (!engine_.running() && engine_.exitStatus() >= 0) {
        const int exitStatus = engine_.exitStatus();
        const bool connectionHolds = exitStatus == kEngineCannotListen && EndedConnectionHolds(port);
        reason += u'\n' + endedBecause(exitStatus, port, exitStatus == kEnginePortTaken ? HolderNow(port) : QString(),
                                       connectionHolds);
        status += QStringLiteral(": ") + endedBecauseShort(exitStatus, port, connectionHolds);
    } else if (engine_.running()) {
        // never ended for not answering on a port it does not listen on
        const QList<int> ports = engineListens();
        if (!ports.isEmpty() && !ports.contains(port)) return engineOnOtherPort(ports, done);
        const QString why = QStringLiteral("Die Dravix antwortet nicht unter %1:%2 und wird beendet.")
                                .arg(model_.EinstData.IPDravx.trimmed())
                                .arg(model_.EinstData.PortDravx);
        reason += u'\n' + why;
        status += QStringLiteral(": ") + why;
    }
    emit statusText(status);
    error(reason);
    // An engine the window does not show as running is not left behind.
    engine_.stop(this, nullptr, std::chrono::milliseconds(0), std::chrono::milliseconds(Pauses.stopLimit),
                 [done] { done(false); });
}

QList<int> TRunController::engineListens() {
    // a listener this program holds too was handed down to the child, not opened by it
    QList<int> ports = ListeningPorts(engine_.pid());
    for (const int ours : ListeningPorts(::getpid()))
        ports.removeAll(ours);
    return ports;
}

void TRunController::engineOnOtherPort(const QList<int>& ports, Done done) {
    const QString said = otherPortText(ports, model_.EinstData.PortDravx);
    setPcEngineActive(QString(), true);
    emit statusText(said);
    warning(said);
    done(true);
}

void TRunController::engineEnded(int exitStatus) {
    if (awaitingEngine_) {
        // Ended while the start waits for its answer: reported at once, as the call
        // would go to whatever else holds its port, which may never answer.
        if (!engineCall_->running()) return; // between two requests: the next sees it
        engineCall_->cancel();
        if (EngineDone pending = std::exchange(engineDone_, nullptr)) pending(false, QString());
        return;
    }
    if (stoppingEngine_ || !ownEngineActive_ || !PCUlmoActive()) return;
    setPcEngineActive(QString(), false);
    const int port = model_.EinstData.PortDravx;
    emit statusText(exitStatus == kEngineQuitRequested || endedBySignal(exitStatus)
                        ? QStringLiteral("Die Dravix wurde %1").arg(endedHow(exitStatus, port))
                        : QStringLiteral("Die Dravix wurde beendet (%1)").arg(endedHow(exitStatus, port)));
    finishCommand();
}

bool TRunController::projectOpen() const {
    return !model_.ProjectName.isEmpty() && model_.ProjectName != QLatin1String("...") &&
           !model_.ProjectFileName.trimmed().isEmpty();
}

PortHolder TRunController::ownEngineHolder() {
    PortHolder own;
    own.tablesRead = true;
    own.listening = true;
    own.pid = engine_.pid();
    own.program = QStringLiteral("Dravix");
    own.engineFile = ownEngineFile_;
    return own;
}

TRunController::Whose TRunController::whose(const PortHolder& holder) {
    // Not known: no tables, another user's process, a program without an engine file named.
    if (!holder.tablesRead || !holder.listening || holder.pid <= 0 || holder.engineFile.isEmpty())
        return Whose::Unknown;
    if (projectOpen() && holder.runsEngineFile(ProjectRunFiles(model_, settings_).pcEngine()))
        return Whose::ThisProject;
    return Whose::Other;
}

QString TRunController::otherEngineText(const PortHolder& holder) const {
    QString text = QStringLiteral("Auf Port %1 läuft %2").arg(model_.EinstData.PortDravx).arg(holder.description());
    if (projectOpen()) text += QStringLiteral(", nicht dieses Projekt");
    return text;
}

QString TRunController::StopOtherQuestion(const QString& engineText) {
    return engineText + u'.' + u'\n' + QStringLiteral("Nicht von diesem Quintordesk gestartet.") + u'\n' +
           QStringLiteral("Trotzdem beenden?");
}

bool TRunController::runsThisProject(const PortHolder& holder, QString* why) {
    // Not known: taken as the project's, as it answered; the stop asks.
    if (whose(holder) != Whose::Other) return true;
    if (why) *why = otherEngineText(holder);
    return false;
}

void TRunController::engineFound(const QString& version) {
    if (engine_.running()) return; // our own engine is the one shown
    version_ = version;
    const PortHolder holder = FindPortHolder(model_.EinstData.PortDravx);
    QString why;
    if (!runsThisProject(holder, &why)) {
        emit statusText(why);
        if (PCUlmoActive()) setPcEngineActive(QString(), false);
        finishCommand();
        return;
    }
    found_ = holder;
    setPcEngineActive(version, true);
    if (holder.tablesRead && (holder.pid > 0 || holder.listening)) foundWatch_.start();
    finishCommand();
}

void TRunController::projectOpened() {
    // A start or stop that runs decides what is shown.
    if (awaitingEngine_ || stoppingEngine_) return;
    const bool ours = engine_.running();
    const PortHolder holder = ours ? ownEngineHolder() : FindPortHolder(model_.EinstData.PortDravx);
    if (!holder.tablesRead) return; // nothing to look at: as shown
    if (!holder.listening) {
        if (PCUlmoActive()) foundEngineGone();
        return;
    }
    switch (whose(holder)) {
    case Whose::Unknown:
        return; // as shown
    case Whose::ThisProject:
        if (PCUlmoActive()) return;
        if (!ours) found_ = holder;
        setPcEngineActive(version_, true);
        if (!ours) foundWatch_.start();
        emit statusText(QStringLiteral("Auf Port %1 läuft die Dravix dieses Projekts (Prozess %2)")
                            .arg(model_.EinstData.PortDravx)
                            .arg(holder.pid));
        break;
    case Whose::Other:
        foundWatch_.stop();
        if (PCUlmoActive()) setPcEngineActive(QString(), false);
        emit statusText(otherEngineText(holder));
        break;
    }
    finishCommand();
}

void TRunController::foundEngineGone() {
    foundWatch_.stop();
    if (ownEngineActive_ || stoppingEngine_ || !PCUlmoActive()) return;
    setPcEngineActive(QString(), false);
    emit statusText(found_.pid > 0 ? QStringLiteral("Die Dravix (Prozess %1) läuft nicht mehr").arg(found_.pid)
                                   : QStringLiteral("Die Dravix läuft nicht mehr"));
    finishCommand();
}

void TRunController::stopExecution(Done done) {
    const TEinstData& e = model_.EinstData;
    if (e.IPDravx.trimmed().size() <= 6) {
        warning(noAddress());
        return done(false);
    }
    // Our engine has ended already: nothing is left to stop.
    if (ownEngineActive_ && !engine_.running()) {
        setPcEngineActive(QString(), false);
        emit statusText(QStringLiteral("Die Dravix ist bereits beendet"));
        return done(true);
    }
    // Another engine than ours on the port is ended only when it runs this project,
    // or after the question naming what it runs.
    if (!ownEngineActive_) {
        const PortHolder holder = FindPortHolder(e.PortDravx);
        if (holder.tablesRead && holder.listening && whose(holder) != Whose::ThisProject &&
            model_.prompts().showMessage(MessageKind::Warning, StopOtherQuestion(otherEngineText(holder)),
                                         MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes) {
            emit statusText(QStringLiteral("Die Dravix wurde nicht beendet: %1").arg(otherEngineText(holder)));
            return done(false);
        }
    }
    stoppingEngine_ = true;
    auto over = [this, done](bool ok) {
        stoppingEngine_ = false;
        done(ok);
    };
    engineCommand(300, [this, over](bool answered, const QString&) {
        auto report = [this, over](bool stopped) {
            emit statusText(stopped ? QStringLiteral("Die Dravix wurde beendet")
                                    : QStringLiteral("Fehler beim Beenden der Dravix"));
            if (stopped)
                setPcEngineActive(QString(), false);
            else
                error(QStringLiteral("Fehler beim Beenden der Dravix"));
            over(stopped);
        };
        // An engine found running that is gone: nothing listens at its port any more.
        if (!answered && !ownEngineActive_ && lastCallFoundNothing_) {
            setPcEngineActive(QString(), false);
            emit statusText(QStringLiteral("Die Dravix läuft nicht mehr"));
            return over(true);
        }
        // Our own engine has had its stop request: it gets time to end by itself, then
        // SIGTERM, then SIGKILL; it counts as stopped once it has ended.
        if (!ownEngineActive_ || !engine_.running()) return report(answered || ownEngineActive_);
        engine_.stop(this, [] {}, std::chrono::milliseconds(Pauses.afterStopRequest),
                     std::chrono::milliseconds(Pauses.stopLimit),
                     [this, answered, report] { report(answered || !engine_.running()); });
    });
}

} // namespace quintor

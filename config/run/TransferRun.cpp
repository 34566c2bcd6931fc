// TRunController::TransferToCentral, StartTransfer and StartVisualisation.
#include "config/run/RunController.h"
#include "config/run/RunFiles.h"

#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"

#include "common/qt/ChildProgram.h"
#include "common/qt/PeerCall.h"

#include "common/qt/ClientInstance.h"
#include "common/qt/PortHolder.h"

#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>

namespace quintor {

bool TRunController::startProgram(OwnProgram& program, const QString& name, const QStringList& arguments,
                                  const QString& folder, QString* why) {
    const QString path = settings_.ProgramDir + u'/' + name;
    if (!QFileInfo(path).isExecutable()) {
        if (why) *why = QStringLiteral("Datei %1 nicht gefunden").arg(path);
        return false;
    }
    return program.start(path, arguments, folder, why);
}

void TRunController::transfer(Done done) {
    compile(2, [this, done](bool ok) {
        if (!ok) return done(false);
        if (hooks_.showPgmMessage)
            hooks_.showPgmMessage(QStringLiteral("Ausführungscode erfolgreich erstellt"), 2, 20, true);
        // An engine control program of ours still open is ended first.
        controlProgram_.stop(this, nullptr, std::chrono::milliseconds(0),
                             std::chrono::milliseconds(Pauses.stopLimit), [this, done] { handOver(done); });
    });
}

void TRunController::handOver(Done done) {
    // The engine file the compile left: the project's name with ".QVE" for its own extension.
    const RunFiles files = ProjectRunFiles(model_, settings_);
    const QString argument = QStringLiteral("&;") + files.dir + u';' + files.name + QStringLiteral(".QVE");
    QString why;
    if (!startProgram(controlProgram_, QStringLiteral("DravixWin"), {argument}, settings_.ProgramDir, &why)) {
        error(QStringLiteral("Das Programm zur Übertragung an die Zentrale fehlt oder startet nicht.") + u'\n' +
              why);
        return done(false);
    }
    controlProgram_.watchEnd(this);
    done(true);
}


namespace {

bool sameFile(const QString& a, const QString& b) {
    PortHolder holder;
    holder.engineFile = a;
    return holder.runsEngineFile(b);
}

// "des Projekts „Haus“ (Prozess 4711)", from the client's engine file.
QString clientNamed(const QString& engineFile, pid_t pid) {
    const QString project = QFileInfo(engineFile).completeBaseName();
    const QString process = QStringLiteral("(Prozess %1)").arg(pid);
    return project.isEmpty() ? process : QStringLiteral("des Projekts „%1“ %2").arg(project, process);
}

} // namespace

void TRunController::StartVisualisation() {
    emit visualisationCalled();
    if (replacingClient_) return; // the client of another project is being ended
    // The engine on this PC at its own port: a changed port reaches the client. It is
    // told the project's engine file, so that it signs on to no other project's
    // engine there.
    const QString projectEngine = projectOpen() ? ProjectRunFiles(model_, settings_).pcEngine() : QString();
    QStringList arguments;
    QString engineFile;
    if (!model_.EinstData.DravxInCent && PCUlmoActive() && !projectEngine.isEmpty()) {
        engineFile = projectEngine;
        arguments << QStringLiteral("localhost:%1").arg(model_.EinstData.PortDravx) << QStringLiteral("--engine-file")
                  << engineFile;
    }
    // The client running (ours, or another of this user on the same settings, which a
    // new start would only bring to the front) stays when it shows this project, or
    // has nothing better to be told; otherwise it is ended and a new one started.
    const bool ours = client_.running();
    PortHolder running;
    if (ours) {
        running.pid = client_.pid();
        running.engineFile = clientEngineFile_;
    } else {
        running = FindLocalSocketHolder(ClientInstanceSocket(QStringLiteral("Lumara")));
    }
    if (running.pid > 0) {
        const bool showsThis = !running.engineFile.isEmpty() && sameFile(running.engineFile, projectEngine);
        const bool stays = showsThis || (running.engineFile.isEmpty() && engineFile.isEmpty());
        if (stays) {
            emit statusText(
                QStringLiteral("Die Visualisierung %1 läuft bereits").arg(clientNamed(running.engineFile, running.pid)));
            if (ours) return;
            // Another's: the new start hands over to it, which comes to the front.
            startClient(arguments, engineFile);
            return;
        }
        const QString ended = QStringLiteral("Die Visualisierung %1 wurde beendet und für dieses Projekt neu gestartet")
                                  .arg(clientNamed(running.engineFile, running.pid));
        emit statusText(QStringLiteral("Die Visualisierung %1 wird beendet …").arg(clientNamed(running.engineFile, running.pid)));
        replacingClient_ = true;
        auto next = [this, arguments, engineFile, ended] {
            replacingClient_ = false;
            if (startClient(arguments, engineFile)) emit statusText(ended);
        };
        if (ours) {
            client_.stop(this, nullptr, std::chrono::milliseconds(0), std::chrono::milliseconds(Pauses.clientStopLimit),
                         next);
        } else {
            endForeignClient(running.pid, next);
        }
        return;
    }
    startClient(arguments, engineFile);
}

bool TRunController::startClient(const QStringList& arguments, const QString& engineFile) {
    QString why;
    if (!startProgram(client_, QStringLiteral("Lumara"), arguments, QString(), &why)) {
        error(QStringLiteral("Die Visualisierung konnte nicht gestartet werden.") + u'\n' + why);
        return false;
    }
    clientEngineFile_ = engineFile;
    client_.watchEnd(this);
    return true;
}

void TRunController::endForeignClient(pid_t pid, std::function<void()> ended) {
    // Not our child: SIGTERM (it signs off and closes as the user would), SIGKILL after
    // clientStopLimit; its end is seen when the process is gone.
    ::kill(pid, SIGTERM);
    auto* look = new QTimer(this);
    look->setInterval(50);
    QDeadlineTimer killAt(Pauses.clientStopLimit);
    QDeadlineTimer giveUp(Pauses.clientStopLimit + 2000);
    connect(look, &QTimer::timeout, this, [look, pid, killAt, giveUp, ended, killed = false]() mutable {
        const bool gone = ::kill(pid, 0) != 0 && errno == ESRCH;
        if (!gone && !killed && killAt.hasExpired()) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        if (!gone && !giveUp.hasExpired()) return;
        look->deleteLater();
        look->stop();
        ended();
    });
    look->start();
}

void TRunController::CloseVisualisation(std::function<void()> ended) {
    client_.stop(this, nullptr, std::chrono::milliseconds(0), std::chrono::milliseconds(Pauses.clientStopLimit),
                 std::move(ended));
}

void TRunController::EndPrograms(std::function<void()> done) {
    cancelPoll_.stop();
    compilerDone_ = nullptr;
    engineCall_->cancel();
    engineDone_ = nullptr;
    // The compiler, the engine, its stop request's call, the control program, the client.
    auto left = std::make_shared<int>(5);
    auto one = [left, done] {
        if (--*left == 0 && done) done();
    };
    if (compiler_->running()) {
        connect(compiler_, &TChildProgram::stopped, this, one, Qt::SingleShotConnection);
        compiler_->stop();
    } else {
        one();
    }
    // The request's call is waited for too (up to its deadline): the library it
    // runs in must not go away under it.
    auto sent = std::make_shared<bool>(false);
    auto request = [this, one, sent] {
        *sent = true;
        engineCommand(300, [one](bool, const QString&) { one(); });
    };
    engine_.stop(this, request, std::chrono::milliseconds(Pauses.afterStopRequest),
                 std::chrono::milliseconds(Pauses.stopLimit), [one, sent] {
                     if (!*sent) one();
                     one();
                 });
    controlProgram_.stop(this, nullptr, std::chrono::milliseconds(0), std::chrono::milliseconds(Pauses.stopLimit),
                         one);
    client_.stop(this, nullptr, std::chrono::milliseconds(0), std::chrono::milliseconds(Pauses.stopLimit), one);
}

} // namespace quintor

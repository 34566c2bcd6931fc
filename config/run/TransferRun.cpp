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

// A later client start's exit codes (the client's single-instance hand-over).
constexpr int kClientRaised = 0;  // the running client serves that engine already
constexpr int kClientFollows = 3; // it follows the engine handed over, or signs on to it again
constexpr int kClientRefused = 4; // it keeps its engine

// "des Projekts „Haus“ (Prozess 4711)", from the client's engine file.
QString clientNamed(const QString& engineFile, pid_t pid) {
    const QString project = QFileInfo(engineFile).completeBaseName();
    const QString process = QStringLiteral("(Prozess %1)").arg(pid);
    return project.isEmpty() ? process : QStringLiteral("des Projekts „%1“ %2").arg(project, process);
}

} // namespace

void TRunController::StartVisualisation() {
    emit visualisationCalled();
    if (laterClient_.running()) {
        // the running client decides (its user may be asked): one question at a time
        emit statusText(QStringLiteral("Die Visualisierung wird noch gefragt …"));
        return;
    }
    // The engine of the project running on this PC, at its own port: a changed port
    // reaches the client. It is told the project's engine file, so that it signs on
    // to no other project's engine there. Otherwise the client goes without
    // parameters: it uses its own stored connection, and one running is raised.
    const QString projectEngine = projectOpen() ? ProjectRunFiles(model_, settings_).pcEngine() : QString();
    QStringList arguments;
    QString engineFile;
    if (!model_.EinstData.DravxInCent && !projectEngine.isEmpty() && PCUlmoActive()) {
        engineFile = projectEngine;
        arguments << QStringLiteral("localhost:%1").arg(model_.EinstData.PortDravx) << QStringLiteral("--engine-file")
                  << engineFile;
    }
    // A client running (ours, or another of this user on the same settings) is handed
    // the engine by a later start: it decides (signs on again when it shows this
    // project and is not connected, follows when that can work, asks its user before
    // it leaves another project) and the later start's exit code says what it did.
    // It is never ended from here.
    const bool ours = client_.running();
    PortHolder running;
    if (ours) {
        running.pid = client_.pid();
        running.engineFile = clientEngineFile_;
    } else {
        running = FindLocalSocketHolder(ClientInstanceSocket(QStringLiteral("Lumara")));
    }
    if (running.pid <= 0) {
        startClient(arguments, engineFile);
        return;
    }
    const QString named = clientNamed(running.engineFile, running.pid);
    // once it serves this project's engine, it is named by this project
    const QString namedNow = engineFile.isEmpty() ? named : clientNamed(engineFile, running.pid);
    const bool showsThis = !running.engineFile.isEmpty() && sameFile(running.engineFile, projectEngine);
    QString why;
    if (!startProgram(laterClient_, QStringLiteral("Lumara"), arguments, QString(), &why)) {
        error(QStringLiteral("Die Visualisierung konnte nicht gestartet werden.") + u'\n' + why);
        return;
    }
    emit statusText(QStringLiteral("Die Visualisierung %1 wird gefragt …").arg(named));
    laterClient_.watchEnd(this, [this, named, namedNow, showsThis, ours, engineFile] {
        const int code = laterClient_.exitStatus();
        if (code == kClientRaised) {
            emit statusText(QStringLiteral("Die Visualisierung %1 läuft bereits").arg(namedNow));
        } else if (code == kClientFollows) {
            if (ours && client_.running()) clientEngineFile_ = engineFile;
            emit statusText(
                showsThis ? QStringLiteral("Die Visualisierung %1 meldet sich neu an").arg(named)
                          : QStringLiteral("Die Visualisierung %1 wechselt zu diesem Projekt").arg(named));
        } else if (code == kClientRefused) {
            emit statusText(
                QStringLiteral(
                    "Die Visualisierung %1 bleibt bei ihrer Zentrale (der Grund steht in ihrer Statuszeile)")
                    .arg(named));
        } else {
            emit statusText(QStringLiteral("Die Visualisierung %1 hat nicht geantwortet (Exit-Status %2)")
                                .arg(named)
                                .arg(code));
        }
    });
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

// TRunController::TransferToCentral, StartTransfer and StartVisualisation.
#include "config/run/RunController.h"
#include "config/run/RunFiles.h"

#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"

#include "common/qt/ChildProgram.h"
#include "common/qt/PeerCall.h"

#include <QFileInfo>

#include <chrono>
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


void TRunController::StartVisualisation() {
    emit visualisationCalled();
    // A client of ours still open stays the one.
    if (client_.running()) return;
    // The engine on this PC at its own port: a changed port reaches the client.
    QStringList arguments;
    // It is told the project's engine file, so that it signs on to no other
    // project's engine there.
    if (!model_.EinstData.DravxInCent && PCUlmoActive())
        arguments << QStringLiteral("localhost:%1").arg(model_.EinstData.PortDravx) << QStringLiteral("--engine-file")
                  << ProjectRunFiles(model_, settings_).pcEngine();
    QString why;
    if (!startProgram(client_, QStringLiteral("Lumara"), arguments, QString(), &why)) {
        error(QStringLiteral("Die Visualisierung konnte nicht gestartet werden.") + u'\n' + why);
        return;
    }
    client_.watchEnd(this);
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

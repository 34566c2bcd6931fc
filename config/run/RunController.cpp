/*
 * Drives the compile, start, stop and transfer commands as chains of continuations. An entry point
 * claims the single running_ flag, passes a completion lambda to its first step, and that lambda
 * frees the flag and signals the outcome. The constructor routes the events of the compiler, the
 * engine process and the engine call into handlers that carry such a chain on or update what is
 * shown. The wizard click picks its chain from the model's settings and refreshes the caption
 * before the command ends.
 */
#include "config/run/RunController.h"
#include "config/run/RunFiles.h"

#include "common/qt/ChildProgram.h"
#include "common/qt/PeerCall.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectMode.h"
#include "config/model/ProjectModel.h"

#include <QProcess>

#include <cerrno>
#include <csignal>

#include <chrono>
#include <utility>

namespace quintor {

TRunController::TRunController(ProjectModel& model, ProgramSettings& settings, RunHooks hooks, QObject* parent)
    : QObject(parent), model_(model), settings_(settings), hooks_(std::move(hooks)),
      compiler_(new TChildProgram(this)), engineCall_(new TPeerCall(this)) {
    cancelPoll_.setInterval(100);
    // The cancel hook only answers when asked, so it is polled, and a cancel takes effect within
    // about 100 ms. The flag is set before stop, so it already stands when the compiler's end
    // reaches compilerEnded.
    connect(&cancelPoll_, &QTimer::timeout, this, [this] {
        if (hooks_.waitCancelled && hooks_.waitCancelled() && compiler_->running()) {
            compilerCancelled_ = true;
            cancelPoll_.stop();
            compiler_->stop();
        }
    });
    // The compiler's output is not read (runCompiler sends it to the null device); a
    // cancelled run gets SIGTERM at once, SIGKILL soon after.
    compiler_->process().setProcessChannelMode(QProcess::SeparateChannels);
    compiler_->setStopTimes(std::chrono::milliseconds(0), std::chrono::milliseconds(2000));
    connect(compiler_, &TChildProgram::stopped, this, [this] { compilerEnded(false); });
    connect(compiler_, &TChildProgram::startFailed, this, [this] { compilerEnded(true); });
    connect(&engine_, &OwnProgram::ended, this, &TRunController::engineEnded);
    foundWatch_.setInterval(1000);
    // Signal 0 delivers nothing and only probes the process. A failure with EPERM means that it
    // exists under another user, so ESRCH alone counts as gone.
    connect(&foundWatch_, &QTimer::timeout, this, [this] {
        // Its process is gone (kill answers ESRCH), or, where the process is not known,
        // nothing listens on the port any more.
        const bool gone = found_.pid > 0 ? (::kill(found_.pid, 0) != 0 && errno == ESRCH)
                                         : !FindPortHolder(model_.EinstData.PortDravx).listening;
        if (gone) foundEngineGone();
    });
    // The worker's list holds the answered flag, the reply text, the flag for nothing found and
    // the port holder as a list of five. value() yields an empty QVariant past the end, so a short
    // or missing list reads as not answered with an empty reply.
    connect(engineCall_, &TPeerCall::finished, this, [this](const TPeerCallResult& result) {
        const QVariantList answer = result.Value.toList();
        const bool answered = !result.TimedOut && answer.size() >= 3 && answer[0].toBool();
        lastCallFoundNothing_ = !result.TimedOut && answer.value(2).toBool();
        const QVariantList holder = answer.value(3).toList();
        // Cleared first, so a call without holder data does not leave the previous call's holder
        // standing.
        lastHolder_ = PortHolder();
        if (holder.size() == 5) {
            lastHolder_.tablesRead = holder[0].toBool();
            lastHolder_.listening = holder[1].toBool();
            lastHolder_.pid = pid_t(holder[2].toLongLong());
            lastHolder_.program = holder[3].toString();
            lastHolder_.engineFile = holder[4].toString();
        }
        // The callback is taken out before it runs, because it may issue the next engine call and
        // store a new one; clearing the member afterwards would wipe that.
        EngineDone done = std::exchange(engineDone_, nullptr);
        if (done) done(answered, answer.value(1).toString());
    });
}

// The engine, the control program and the client keep running when the program closes.
TRunController::~TRunController() = default;

bool TRunController::PCUlmoActive() const {
    return hooks_.pcEngineActive ? hooks_.pcEngineActive() : active_;
}

// The once-a-second watch is only for an engine found running. It stops when no engine is active
// or when the active one is our child, whose end arrives through the ended signal.
void TRunController::setPcEngineActive(const QString& version, bool active) {
    active_ = active;
    ownEngineActive_ = active && engine_.running();
    if (!active || ownEngineActive_) foundWatch_.stop();
    if (hooks_.setPcEngineActive) hooks_.setPcEngineActive(version, active);
    emit engineActiveChanged(active);
}

QString TRunController::RunHereQuestion() {
    return QStringLiteral("Keine Zentrale eingetragen. Das Projekt auf diesem PC ausführen?");
}

QString TRunController::WizardCaption() const {
    if (model_.EinstData.DravxInCent) return QStringLiteral("C&ompilieren und übertragen");
    if (PCUlmoActive()) return QStringLiteral("Ausführung &beenden");
    return QStringLiteral("C&ompilieren und starten");
}

void TRunController::error(const QString& text) { model_.prompts().showMessage(MessageKind::Error, text); }

void TRunController::warning(const QString& text) { model_.prompts().showMessage(MessageKind::Warning, text); }

bool TRunController::begin() {
    if (running_) return false;
    running_ = true;
    emit commandsEnabled(false);
    return true;
}

// The flag falls before the signals go out, so a slot called directly by them can already begin
// the next command.
void TRunController::end(bool ok) {
    running_ = false;
    emit commandsEnabled(true);
    emit commandFinished(ok);
}

bool TRunController::CompileProject(int mode) {
    if (!begin()) return false;
    compile(mode, [this](bool ok) { end(ok); });
    return true;
}

bool TRunController::StartExecution(std::uint8_t withHdwOption) {
    if (!begin()) return false;
    startExecution(withHdwOption, [this](bool ok) { end(ok); });
    return true;
}

bool TRunController::StopExecution() {
    if (!begin()) return false;
    stopExecution([this](bool ok) { end(ok); });
    return true;
}

bool TRunController::TransferToCentral() {
    if (!begin()) return false;
    transfer([this](bool ok) { end(ok); });
    return true;
}

bool TRunController::StartTransfer() {
    if (!begin()) return false;
    transferShown([this](bool ok) { end(ok); });
    return true;
}

void TRunController::transferShown(Done done) {
    emit transferBusy(true, QStringLiteral("Bitte warten"));
    transfer([this, done](bool ok) {
        auto over = [this, ok, done] {
            emit transferBusy(false, QString());
            done(ok);
        };
        // Only a successful transfer keeps the busy display up for the pause; a failure ends it at
        // once. The timer is bound to this object, so nothing fires once the controller is gone.
        if (ok && Pauses.afterTransfer > 0)
            QTimer::singleShot(Pauses.afterTransfer, this, over);
        else
            over();
    });
}

void TRunController::finishCommand() { emit wizardCaptionChanged(WizardCaption()); }

bool TRunController::offerRunHere() {
    TEinstData& e = model_.EinstData;
    if (model_.prompts().showMessage(MessageKind::Confirmation, RunHereQuestion(), MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return false;
    // The central type "PC" as the hardware window keeps it, with the engine on this PC
    // reached over the loopback address (it listens on every interface).
    e.CentTypeName = QStringLiteral("PC");
    // With this flag off TransfersToCentral gives false, so the click that asked the question goes
    // on to compile or start here.
    e.DravxInCent = false;
    e.IPDravx = QStringLiteral("127.0.0.1");
    if (e.PortDravx <= 0) e.PortDravx = 2110;
    GeneralSettingChanged(model_);
    SaveSettings(model_, settings_);
    SaveConnectionSettings(model_);
    emit centralTypeChanged();
    return true;
}

void TRunController::WizardBtClick() {
    if (running_) return;
    // No engine address yet (a new user's first run): the project may run here.
    if (!PCUlmoActive() && model_.EinstData.IPDravx.trimmed().size() <= 6 && !offerRunHere()) {
        warning(QStringLiteral("IP-Adresse der Zentrale fehlt"));
        finishCommand();
        // Emitted directly instead of through end, since begin has not run yet and the commands
        // were never disabled.
        emit commandFinished(false);
        return;
    }
    begin();
    auto over = [this](bool ok) {
        finishCommand();
        end(ok);
    };
    // The order decides: a transfer goes first even while an engine is active here, then a running
    // engine is stopped, and only then is a compile or a start considered.
    if (TransfersToCentral(model_)) {
        transferShown(over);
    } else if (PCUlmoActive()) {
        stopExecution(over);
    } else if (model_.ProjectChanged || !model_.CodeCompiled ||
               CompiledSettingsText(model_, settings_) != model_.CompiledSettings) {
        // a setting the engine file carries (its port, say) changed since the compile
        compile(1, [this, over](bool ok) {
            if (!ok) return over(false);
            model_.CodeCompiled = true;
            // Central mode still gets here when the central's address equals this PC's own; option
            // 0 then leaves out the switch for a disabled hardware connection.
            startExecution(model_.EinstData.DravxInCent ? 0 : 1, over);
        });
    } else {
        model_.CodeCompiled = true;
        startExecution(model_.EinstData.DravxInCent ? 0 : 1, over);
    }
}

void TRunController::RunTBtnClick() {
    if (running_) return;
    emit toolBarEnabled(false);
    begin();
    // Compiles only and starts nothing; the tool bar comes back whether or not the compile
    // succeeded.
    compile(1, [this](bool ok) {
        finishCommand();
        emit toolBarEnabled(true);
        end(ok);
    });
}

void TRunController::EndUlmoBtClick() {
    if (running_) return;
    begin();
    stopExecution([this](bool ok) {
        finishCommand();
        end(ok);
    });
}

void TRunController::Visualisierung1Click() { StartVisualisation(); }

} // namespace quintor

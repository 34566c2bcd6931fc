#include "config/run/RunController.h"
#include "config/run/RunFiles.h"

#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"

TRunController::TRunController(ProjectModel& model, ProgramSettings& settings, RunHooks hooks, QObject* parent)
    : QObject(parent), model_(model), settings_(settings), hooks_(std::move(hooks)) {}

// The engine, the control program and the client keep running when the program closes.
TRunController::~TRunController() = default;

bool TRunController::PCUlmoActive() const { return hooks_.pcUlmoActive ? hooks_.pcUlmoActive() : active_; }

void TRunController::setPCUlmoActive(const QString& version, bool active) {
    active_ = active;
    if (hooks_.setPCUlmoActive) hooks_.setPCUlmoActive(version, active);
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

namespace {

// Marks a command as running while it lives: the waits run the event loop, and clicks
// that arrive meanwhile are dropped, not run inside the command.
class Running {
public:
    explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
    ~Running() { flag_ = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& flag_;
};

} // namespace

bool TRunController::CompileProject(int mode) {
    if (busy_) return false;
    Running running(busy_);
    return compile(mode);
}

void TRunController::StartExecution(std::uint8_t withHdwOption) {
    if (busy_) return;
    Running running(busy_);
    startExecution(withHdwOption);
}

void TRunController::StopExecution() {
    if (busy_) return;
    Running running(busy_);
    stopExecution();
}

bool TRunController::TransferToCentral() {
    if (busy_) return false;
    Running running(busy_);
    return transfer();
}

void TRunController::StartTransfer() {
    if (busy_) return;
    Running running(busy_);
    emit transferBusy(true, QStringLiteral("Bitte warten"));
    if (transfer()) PauseWithEvents(Pauses.afterTransfer);
    emit transferBusy(false, QString());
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
    e.DravxInCent = false;
    e.IPDravx = QStringLiteral("127.0.0.1");
    if (e.PortDravx <= 0) e.PortDravx = 2110;
    if (e.MultiProjMode) model_.ProjectChanged = true; // the project file carries the central type
    SaveSettings(model_, settings_);
    SaveConnectionSettings(model_);
    emit centralTypeChanged();
    return true;
}

void TRunController::WizardBtClick() {
    if (busy_) return;
    // No engine address yet (a new user's first run): the project may run here.
    if (!PCUlmoActive() && model_.EinstData.IPDravx.trimmed().size() <= 6 && !offerRunHere()) {
        warning(QStringLiteral("IP-Adresse der Zentrale fehlt"));
        finishCommand();
        return;
    }
    if (TransfersToCentral(model_)) {
        StartTransfer();
    } else {
        Running running(busy_);
        if (PCUlmoActive()) {
            stopExecution();
        } else if (!(model_.ProjectChanged || !model_.CodeCompiled) || compile(1)) {
            model_.CodeCompiled = true;
            startExecution(model_.EinstData.DravxInCent ? 0 : 1);
        }
    }
    finishCommand();
}

void TRunController::RunTBtnClick() {
    if (busy_) return;
    emit toolBarEnabled(false);
    CompileProject(1);
    finishCommand();
    emit toolBarEnabled(true);
}

void TRunController::EndUlmoBtClick() {
    if (busy_) return;
    StopExecution();
    finishCommand();
}

void TRunController::Visualisierung1Click() { StartVisualisation(); }

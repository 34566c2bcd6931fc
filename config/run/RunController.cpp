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

QString TRunController::WizardCaption() const {
    if (model_.EinstData.DravxInCent) return QStringLiteral("C&ompilieren und übertragen");
    if (PCUlmoActive()) return QStringLiteral("Ausführung &beenden");
    return QStringLiteral("C&ompilieren und starten");
}

void TRunController::error(const QString& text) { model_.prompts().showMessage(MessageKind::Error, text); }

void TRunController::warning(const QString& text) { model_.prompts().showMessage(MessageKind::Warning, text); }

void TRunController::finishCommand() {
    busy_ = false;
    emit wizardCaptionChanged(WizardCaption());
}

void TRunController::WizardBtClick() {
    // Clicks that arrive while a command runs are dropped, not queued.
    if (busy_) return;
    const TEinstData& e = model_.EinstData;
    if (TransfersToCentral(model_)) {
        StartTransfer();
    } else if (PCUlmoActive()) {
        busy_ = true;
        StopExecution();
    } else {
        if (model_.ProjectChanged || !model_.CodeCompiled) {
            if (!CompileProject(1)) {
                finishCommand();
                return;
            }
            model_.CodeCompiled = true;
        }
        busy_ = true;
        StartExecution(e.DravxInCent ? 0 : 1);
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
    busy_ = true;
    StopExecution();
    finishCommand();
}

void TRunController::Visualisierung1Click() { StartVisualisation(); }

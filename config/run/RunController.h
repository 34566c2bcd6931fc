// Compile, run and transfer: the wizard and run commands of the main window. The
// controller writes the work file, runs the project compiler as our child with a
// cancellable wait, moves the engine file and the listing beside the project file and
// shows the listing (jumping into the object editor at the first faulty macro line);
// it starts the engine on this PC as our child and stops it, hands the engine file to
// the central unit's engine control program and starts the visualisation client.
//
// Everything runs on the window thread; the waits run the event loop, so the windows
// keep painting. A command that runs ignores further commands until it ends.
#pragma once

#include "config/run/OwnProgram.h"
#include "config/run/RunHooks.h"

#include <QObject>
#include <QString>

#include <cstdint>

class ProjectModel;
struct ProgramSettings;

// The pauses of the commands (ms); tests shorten them (RunControllerTestAccess).
struct RunPauses {
    int afterStopRequest = 1500;  // before the engine's end is checked
    int stopLimit = 5000;         // SIGTERM, then this long until SIGKILL
    int engineAnswerLimit = 10000; // the version request is repeated this long after a start
    int engineAnswerRetry = 200;
    int afterTransferCompile = 2000;
    int afterTransfer = 5000;
};

class TRunController : public QObject {
    Q_OBJECT
public:
    TRunController(ProjectModel& model, ProgramSettings& settings, RunHooks hooks, QObject* parent = nullptr);
    ~TRunController() override;

    // mode 1: compile for this PC or on its own; 2: compile for a transfer. True when
    // the listing reports success and the engine file is in place.
    bool CompileProject(int mode);
    // withHdwOption 1: a switched-off hardware connection adds "NOHDW".
    void StartExecution(std::uint8_t withHdwOption);
    void StopExecution();
    bool TransferToCentral();
    void StartTransfer();
    void StartVisualisation();
    // Asks the client this program started to close (at the program's end).
    void CloseVisualisation();

    // The question of the run command when no engine address is set.
    static QString RunHereQuestion();
    // "C&ompilieren und übertragen", "Ausführung &beenden" or "C&ompilieren und starten".
    QString WizardCaption() const;
    bool PCUlmoActive() const;
    // Tells the controller that an engine answered at program start.
    void setPCUlmoActive(const QString& version, bool active);
    // A command is running.
    bool busy() const { return busy_; }

    // The engine this program started (none when it was found running).
    OwnProgram& engine() { return engine_; }
    // The client this program started.
    OwnProgram& client() { return client_; }

    // An engine command was answered: a result above 0 and no refusal ("*A", "*E").
    static bool EngineAnswered(int result, const char* reply);

public slots:
    void WizardBtClick();
    void RunTBtnClick();
    void EndUlmoBtClick();
    void Visualisierung1Click();

signals:
    // The engine runs on this PC (WizardBt hidden, EndUlmoBt and ActivePn shown) or not.
    void engineActiveChanged(bool active);
    // The wizard menu entry's caption (after every command).
    void wizardCaptionChanged(const QString& caption);
    // The tool bar is disabled while the compile command runs.
    void toolBarEnabled(bool enabled);
    // A transfer runs: hourglass, WizardBt and WizardMp disabled, status panel 1 text.
    void transferBusy(bool busy, const QString& statusText);
    // The visualisation client was started or found (LumaraWasCalledByMain).
    void visualisationCalled();
    // The run command switched the central type (to "PC").
    void centralTypeChanged();

private:
    friend struct RunControllerTestAccess;

    // The commands without the guard against a command already running.
    bool compile(int mode);
    // Asks to run the project here; Yes: central type "PC", stored. True on Yes.
    bool offerRunHere();
    void startExecution(std::uint8_t withHdwOption);
    void stopExecution();
    bool transfer();
    bool readListing(const QString& listing, bool engineInPlace, int mode);
    bool runCompiler(const QString& program, const QStringList& arguments, const QString& folder);
    int engineCommand(int code, QString* reply);
    void error(const QString& text);
    void warning(const QString& text);
    void finishCommand();
    bool startProgram(OwnProgram& program, const QString& name, const QStringList& arguments,
                      const QString& folder, QString* why);

    ProjectModel& model_;
    ProgramSettings& settings_;
    RunHooks hooks_;
    OwnProgram engine_;
    OwnProgram controlProgram_;
    OwnProgram client_;
    bool active_ = false;
    bool busy_ = false;
    RunPauses Pauses;
    bool LumaraWasCalledByMain = false;
    bool FHZ1xxxStarted = false;
};

// Compile, run and transfer: the wizard and run commands of the main window. The
// controller writes the work file, runs the project compiler as our child with a
// cancellable wait, moves the engine file and the listing beside the project file and
// shows the listing (jumping into the object editor at the first faulty macro line);
// it starts the engine on this PC as our child and stops it, hands the engine file to
// the central unit's engine control program and starts the visualisation client.
//
// Everything runs on the window thread and nothing waits there: the compiler is a
// TChildProgram, the engine calls go through a TPeerCall with a deadline, pauses are
// timers. A command returns at once and ends with commandFinished; while it runs the
// run commands are disabled (commandsEnabled), and the controller starts no other.
#pragma once

#include "config/run/OwnProgram.h"
#include "common/qt/PortHolder.h"
#include "config/run/RunHooks.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class TChildProgram;
class TPeerCall;

namespace quintor {


class ProjectModel;
struct RunFiles;
struct ProgramSettings;

// The pauses of the commands (ms); tests shorten them (RunControllerTestAccess).
struct RunPauses {
    int afterStopRequest = 1500;  // before the engine's end is checked
    int stopLimit = 5000;         // SIGTERM, then this long until SIGKILL
    int clientStopLimit = 2500;   // the client: SIGTERM (it signs off in a second), then SIGKILL
    int engineAnswerLimit = 10000; // the version request is repeated this long after a start
    int engineAnswerRetry = 200;
    int engineCallLimit = 12000;   // one engine call (the library's connect and answer times)
    int afterTransferCompile = 2000;
    int afterTransfer = 5000;
};

class TRunController : public QObject {
    Q_OBJECT
public:
    TRunController(ProjectModel& model, ProgramSettings& settings, RunHooks hooks, QObject* parent = nullptr);
    ~TRunController() override;

    // The commands below return at once (false, and nothing starts, while another
    // runs) and end with commandFinished(ok).
    // mode 1: compile for this PC or on its own; 2: compile for a transfer. ok when
    // the listing reports success and the engine file is in place.
    bool CompileProject(int mode);
    // withHdwOption 1: a switched-off hardware connection adds "NOHDW".
    bool StartExecution(std::uint8_t withHdwOption);
    bool StopExecution();
    // ok when the control program was started.
    bool TransferToCentral();
    bool StartTransfer();
    // Starts the client on the project's engine (its address and engine file when it
    // runs here); in PC mode, a project whose engine does not run gets none (the
    // status line says why). A client running (ours, or another of this user's on the
    // same settings) is handed the engine by a later start and decides: it signs on
    // again when it shows this project and is not connected, follows, or asks its
    // user before it leaves another project. The status line says what happened.
    void StartVisualisation();
    // Ends the client this program started (at the program's end): SIGTERM, then
    // SIGKILL after clientStopLimit; ended follows once it has ended (at once when
    // none runs). A client found running elsewhere is not ours to end.
    void CloseVisualisation(std::function<void()> ended = {});
    // The program ends on a signal: a running command is given up, the compiler is
    // stopped, and the engine, control program and client this controller started
    // are ended with their stop sequence (the engine's own stop request first);
    // done follows once all of them have ended.
    void EndPrograms(std::function<void()> done);

    // The question of the run command when no engine address is set.
    static QString RunHereQuestion();
    // The stop command's question for an engine on the port that this program did not
    // start and that does not run the open project (engineText names it).
    static QString StopOtherQuestion(const QString& engineText);
    // The compile's refusal when no project is open.
    static QString NoProjectText();
    // "C&ompilieren und übertragen", "Ausführung &beenden" or "C&ompilieren und starten".
    QString WizardCaption() const;
    bool PCUlmoActive() const;
    // Tells the controller that an engine answered at program start.
    void setPcEngineActive(const QString& version, bool active);
    // An engine answered at program start (version): shown running unless it runs
    // another project's engine file than the one open (as far as this machine shows it);
    // then the status line names it as another project's. One shown running is
    // watched: when it ends, it is shown as ended.
    void engineFound(const QString& version);
    // Another project was opened (or a new one made): the engine on the port is
    // looked at again; shown running only when it runs the project open, otherwise the
    // status line names the project it runs.
    void projectOpened();
    // A command is running (its commands are disabled meanwhile).
    bool busy() const { return running_; }

    // The engine this program started (none when it was found running).
    OwnProgram& engine() { return engine_; }
    // The client this program started.
    OwnProgram& client() { return client_; }

    // An engine command was answered: a result above 0 and no refusal ("*A", "*E").
    static bool EngineAnswered(int result, const char* reply);

public slots:
    // The main window's commands; each ends with commandFinished as well.
    void WizardBtClick();
    void RunTBtnClick();
    void EndUlmoBtClick();
    void Visualisierung1Click();

signals:
    // A command began (false) or ended (true): the run commands are disabled while
    // one runs, and the window shows that it waits.
    void commandsEnabled(bool enabled);
    // The command that ran has ended.
    void commandFinished(bool ok);
    // The engine runs on this PC (WizardBt hidden, EndUlmoBt and ActivePn shown) or not.
    void engineActiveChanged(bool active);
    // The wizard menu entry's caption (after every command).
    void wizardCaptionChanged(const QString& caption);
    // The tool bar is disabled while the compile command runs.
    void toolBarEnabled(bool enabled);
    // A transfer runs: hourglass, WizardBt and WizardMp disabled, status panel 1 text.
    void transferBusy(bool busy, const QString& statusText);
    // What a command does or why it failed, for the status line.
    void statusText(const QString& text);
    // The visualisation client was started or found.
    void visualisationCalled();
    // The run command switched the central type (to "PC").
    void centralTypeChanged();

private:
    friend struct RunControllerTestAccess; // the pauses, shortened by the tests
    using Done = std::function<void(bool ok)>;
    using EngineDone = std::function<void(bool answered, const QString& reply)>;

    // A command begins (false while one runs) and ends.
    bool begin();
    void end(bool ok);
    // The steps of the commands; each calls done once when it is over.
    void compile(int mode, Done done);
    // After the compiler's run: the engine file and the listing.
    void compiled(int mode, const RunFiles& files, Done done);
    // Asks to run the project here; Yes: central type "PC", stored. True on Yes.
    bool offerRunHere();
    void startExecution(std::uint8_t withHdwOption, Done done);
    void startEngine(std::uint8_t withHdwOption, Done done);
    void awaitEngine(Done done);
    // The start failed: the reason (with why our engine ended, when it did); an engine
    // of ours still running is ended, so none is left that the window does not show.
    void engineFailed(Done done);
    // Our engine runs but listens only on other ports than the one set: it is shown
    // running (it works; the stop ends it), and the ports are said.
    void engineOnOtherPort(const QList<int>& ports, Done done);
    // The ports our engine listens on that it opened itself (none known: empty).
    QList<int> engineListens();
    // Our engine has ended: a start that waits for it fails at once, a running one is
    // shown as ended and the start command offered again.
    void engineEnded(int exitStatus);
    // A project is open (named, with its file name): an engine can run it.
    bool projectOpen() const;
    // Whose engine holds the port: this project's (its engine file), another's (or one
    // with no project open), or not known (no tables, another user's process, a
    // program without an engine file named).
    enum class Whose { ThisProject, Other, Unknown };
    Whose whose(const PortHolder& holder);
    // Our own engine as the port's holder.
    PortHolder ownEngineHolder();
    // "Auf Port 2110 läuft die Dravix des Projekts „demo“ (Prozess 4711), nicht dieses Projekt".
    QString otherEngineText(const PortHolder& holder) const;
    // Whether holder runs this project (unknown counts as yes); why names it if not.
    bool runsThisProject(const PortHolder& holder, QString* why);
    // The found engine shown running has ended.
    void foundEngineGone();
    void stopExecution(Done done);
    void transfer(Done done);
    // Starts the control program with the engine file.
    void handOver(Done done);
    // Starts the client with arguments (engineFile: the one named in them).
    bool startClient(const QStringList& arguments, const QString& engineFile);
    // The transfer with its busy display and the pause after it.
    void transferShown(Done done);
    void wizard();
    void readListing(const QString& listing, bool engineInPlace, int mode, Done done);
    void runCompiler(const QString& program, const QStringList& arguments, const QString& folder, Done done);
    void compilerEnded(bool startFailed);
    // Engine command code through the library on a worker; done gets whether it was
    // answered (no answer within engineCallLimit: not answered) and the reply.
    void engineCommand(int code, EngineDone done);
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
    OwnProgram laterClient_; // a later client start handing the running client this project's engine
    TChildProgram* compiler_;
    TPeerCall* engineCall_;
    QTimer cancelPoll_;
    Done compilerDone_;
    QString compilerPath_;
    bool compilerCancelled_ = false;
    EngineDone engineDone_;
    QDeadlineTimer engineAnswerDeadline_; // a start's last version request
    bool awaitingEngine_ = false;         // a start waits for the engine's answer
    bool stoppingEngine_ = false;         // the stop command runs
    bool ownEngineActive_ = false;        // the engine shown running is the one we started
    bool lastCallFoundNothing_ = false;   // the last engine call failed: nothing listens there
    PortHolder lastHolder_;               // who held the port at the last answered call
    QString otherHolder_;                 // the start found another program answering on its port
    QTimer foundWatch_;                   // looks whether the found engine still runs
    PortHolder found_;                    // the engine found running (not ours)
    QString ownEngineFile_;               // the engine file our engine was started on
    QString version_;                     // the version the engine shown last gave
    QString clientEngineFile_;            // the engine file our client was started with
    bool active_ = false;
    bool running_ = false;
    RunPauses Pauses;
    bool FHZ1xxxStarted = false;
};

} // namespace quintor

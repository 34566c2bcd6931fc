// The interface programs: the one owner of every child program of the
// configuration program. The FHZ interface programs Ambrel2 (FHZ2000, port
// 12000) and Ambrel1 (FHZ1xxx, port 12001) in normal mode, their configuration-
// mode runs for address learning (configMode, ConfigModePrograms.h) and the
// BidCoS service stand-in (bidCos, BidCosService.h). A part of the peer floor
// over its core (PeerService.h), made by the program block; what a person must
// read goes out as the core's message.
#pragma once

#include "config/peers/FhzProgram.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TChildProgram;

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class TBidCosService;
class TConfigModeRuns;
class TPeerService;

class TInterfacePrograms : public QObject {
    Q_OBJECT
public:
    TInterfacePrograms(TPeerService& core, ProjectModel& model, ProgramSettings& settings,
                       QObject* parent = nullptr);
    // Begins the normal-mode programs' stop sequence and ends the configuration-
    // mode runs and the BidCoS service; what still runs is killed with its
    // TChildProgram.
    ~TInterfacePrograms() override;

    // The engine's address and port for the programs' argument ("host:port"); the
    // hardware window shows what it will be (unset: the stored settings).
    void setEngineTarget(std::function<QString()> target) { engineTarget_ = std::move(target); }
    QString engineTarget() const;
    // The COM port of the project's FHZ1000 entry, for Ambrel1's argument.
    void takeComPort();
    // True when the program runs afterwards or is on its way (also when one
    // started elsewhere answers); false when nothing was started (central mode
    // for FHZ2000, or the program is not installed): the caller tells the person.
    // A start that fails later comes as message.
    [[nodiscard]] bool start(TFhzProgram which);
    // Why start(which) started nothing, for the person: "Fehler beim Starten der
    // FHZ-Interface-Software: " and the reason (the program missing names it).
    QString startError(TFhzProgram which) const;
    // start for each kind the project's FHZ interfaces need, in PC mode; one that
    // cannot be started is told as message.
    void startForProject();
    // Starts Ambrel1; ready follows once it listens or when one started elsewhere
    // answers (never when it does not come within the peer deadline).
    void whenFhz1xxxReady(std::function<void()> ready);
    // "ENDPGM" to the program on its port, ours or one started elsewhere; ours
    // then gets SIGTERM and SIGKILL from its stop sequence.
    void stop(TFhzProgram which);
    // Ends the programs started here: SIGTERM, then SIGKILL. Programs it did not
    // start stay.
    void closeStartedPrograms();
    // The program runs as our own child.
    bool running(TFhzProgram which) const;
    // Whether the program runs (ours, or one started elsewhere that answers
    // "ALIVE"); the answer also tells runsElsewhere.
    void lookAt(TFhzProgram which, std::function<void(bool)> done);
    // The last look found one started elsewhere answering on its port.
    bool runsElsewhere(TFhzProgram which) const;
    // The configuration-mode runs and the BidCoS service, owned here.
    TConfigModeRuns& configMode() { return *configMode_; }
    TBidCosService& bidCos() { return *bidCos_; }

signals:
    // An interface program was started, answered or ended: its state may differ.
    void programsChanged();
    // The FHZ2000 program was just started here.
    void fhz2000Started();

private:
    friend struct PeerServiceTestAccess; // the tests' pacing and state

    struct Program {
        TChildProgram* child;
        bool startedHere = false;
        bool elsewhere = false;
    };
    Program& of(TFhzProgram which) { return which == TFhzProgram::Fhz2000 ? fhz2000_ : fhz1xxx_; }
    const Program& of(TFhzProgram which) const { return which == TFhzProgram::Fhz2000 ? fhz2000_ : fhz1xxx_; }
    void askAlive(int port, std::function<void(bool)> done);
    QString programPath(const QString& name) const;
    bool startChild(TFhzProgram which, const QStringList& arguments);
    // start; ready (when set) follows once one started elsewhere answers.
    bool startProgram(TFhzProgram which, std::function<void()> ready);
    void say(const QString& text);

    TPeerService& core_;
    ProjectModel& model_;
    ProgramSettings& settings_;
    // Pause after starting a configuration-mode run (ms).
    int programStartPauseMs_ = 1000;
    std::function<QString()> engineTarget_;
    Program fhz2000_;
    Program fhz1xxx_;
    std::unique_ptr<TConfigModeRuns> configMode_;
    std::unique_ptr<TBidCosService> bidCos_;
};

} // namespace quintor

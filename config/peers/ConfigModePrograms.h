// The FHZ interface programs in configuration mode ("CFG" argument), which
// address learning starts: one of each kind for the whole program, kept beyond
// the editor that started them, owned by the interface programs
// (InterfacePrograms.h) and ended with them.
#pragma once

#include "config/peers/FhzProgram.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class TChildProgram;

namespace quintor {

struct ProgramSettings;

class TConfigModeRuns : public QObject {
    Q_OBJECT
public:
    // The programs are in the settings' program folder; startPauseMs follows each
    // start; normalRuns tells whether the owner's normal-mode program runs.
    TConfigModeRuns(const ProgramSettings& settings, std::function<int()> startPauseMs,
                    std::function<bool(TFhzProgram)> normalRuns);
    // Begins the stop sequence of both (SIGTERM, then SIGKILL after 3 s); what
    // still runs is killed with its TChildProgram.
    ~TConfigModeRuns() override;

    // Ends our run of which when it was started with other arguments; then, when
    // wanted, starts it with arguments unless it runs here in configuration mode
    // or in normal mode. then follows once it listens (after
    // the start pause), failed to start, ended, or the listen deadline passed;
    // with whether a run was started.
    void prepare(TFhzProgram which, bool wanted, const QStringList& arguments,
                 std::function<void(bool)> then);
    bool running(TFhzProgram which) const;
    // Begins the stop sequence of both.
    void endAll();
    // One of them still runs or is being stopped (tests wait for the end).
    bool anyRunning();

private:
    QPointer<TChildProgram>& slotOf(TFhzProgram which);
    const QPointer<TChildProgram>& slotOf(TFhzProgram which) const;
    void end(TFhzProgram which, std::function<void()> then);
    void start(TFhzProgram which, const QStringList& arguments, std::function<void()> then);

    const ProgramSettings& settings_;
    std::function<int()> startPauseMs_;
    std::function<bool(TFhzProgram)> normalRuns_;
    QPointer<TChildProgram> fhz2000_;
    QPointer<TChildProgram> fhz1xxx_;
    // Programs being stopped stay here until they have ended.
    QList<QPointer<TChildProgram>> all_;
};

} // namespace quintor

// The FHZ interface programs in configuration mode ("CFG" argument), which
// address learning starts: one of each kind for the whole program, kept beyond
// the editor that started them and ended with the program.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quintor {

enum class TConfigModeProgram { Fhz2000, Fhz1xxx }; // "Ambrel2" on 12000, "Ambrel1" on 12001

bool ConfigModeProgramRunning(TConfigModeProgram which);
// The arguments it was started with (empty when it does not run).
QStringList ConfigModeProgramArguments(TConfigModeProgram which);
// Begins its stop sequence; then follows once it has ended (at once when it does not run).
void EndConfigModeProgram(TConfigModeProgram which, std::function<void()> then);
// Starts it from folder with its arguments (never a shell); then follows once it
// listens on its port (after the start pause), failed to start, ended, or the
// listen deadline passed; at once when folder holds no such program.
void StartConfigModeProgram(TConfigModeProgram which, const QString& folder, const QStringList& arguments,
                            int startPauseMs, std::function<void()> then);

// Begins the stop sequence of both (SIGTERM, then SIGKILL after 3 s); whatever
// still runs when the application object goes is killed then.
void EndConfigModePrograms();
// One of them still runs or is being stopped (tests wait for the end).
bool ConfigModeProgramsRunning();

} // namespace quintor

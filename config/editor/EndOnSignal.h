// Quintordesk ends on SIGTERM and SIGINT (a session ending, kill, Ctrl-C) without
// a question: an unsaved project goes to its automatic backup, the programs the
// run controller started are ended with their stop sequence, then the main window
// closes as at the program's end. A second signal ends the program at once.
#pragma once

class QObject;

namespace quintor {

class QuintordeskProgram;
class ProjectModel;
struct ProgramSettings;
class TRunController;

// Installs the handling (one per process) for the life of parent.
void EndOnSignals(QuintordeskProgram& program, ProgramSettings& settings, TRunController& run, QObject* parent);

// Writes a changed project to its automatic backup: the project file's name with
// ".SPA" ("NEU.SPA" in the data folder for a project without a file). No window
// asks or reports; a failure goes to the standard error. True when written.
bool KeepUnsavedProject(ProjectModel& model, const ProgramSettings& settings);

} // namespace quintor

// Reading a project file into the model: header and version checks, line
// unscrambling, checksum, the sections, and binding objects to channels.
#pragma once

#include "config/model/ProjectModel.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace quintor {

struct ProgramSettings;

enum class ProjectSection {
    None, Config, Init, Module, Device, UsrBMPDefs, AnwSimStr, MakroTimeTable, Debug, ObjGroups,
    Object, Plan, Visu, Hdw, MultiProject, GlobalProject,
    Mail // "@CDATB" to "@CDATE": the project's mail account, taken in multi-project mode
};

// One unscrambled line as the reader handled it: the section and the current
// object after the line (an "@Object=" line already shows its new object).
struct ProjectLine {
    int number; // 1-based line number in the file
    const QString& text;
    ProjectSection section;
    TPSObj* object; // nullptr outside object records
};
using ProjectLineObserver = std::function<void(const ProjectLine&)>;

enum class LoadKind {
    Open,  // into a cleared project; a parse error clears it again
    Import // into the current project: names that exist are skipped, nothing is cleared
};

struct LoadOptions {
    LoadKind kind = LoadKind::Open;
    // Sees every line from line 2 on; changes nothing the reader does.
    ProjectLineObserver observer;
};

// NotAProject: empty, or neither the edition word nor any section (noise, lines
// scrambled with another key); Unreadable: the file exists but cannot be read.
enum class LoadResult {
    Loaded, ChecksumError, NotFound, WrongVersion, NewerRefused, ParseError, NoName, NotAProject, Unreadable
};

LoadResult LoadProjectFile(ProjectModel& m, ProgramSettings& s, const QString& fileName,
                           const LoadOptions& options = {});
// The same on the file's bytes; fileName is what ProjectFileName becomes.
LoadResult LoadProjectData(ProjectModel& m, ProgramSettings& s, const QByteArray& data, const QString& fileName,
                           const LoadOptions& options = {});

} // namespace quintor

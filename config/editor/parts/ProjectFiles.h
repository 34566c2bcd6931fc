// The main window's project file state: the lock beside the project open here
// (and the question when another program holds it), the quick-save file's name
// and the automatic saves. Below the widgets: the window's commands call it and
// keep the file dialogs.
#pragma once

#include "config/model/ProjectLock.h"

#include <QDateTime>
#include <QString>

namespace quintor {

class ProjectModel;
struct ProgramSettings;

// The quick-save file of the project at that time.
QString QuickSaveName(const QString& dataDir, const QString& projectName, const QDateTime& when);

class TProjectFiles {
public:
    TProjectFiles(ProjectModel& model, ProgramSettings& settings);

    // Whether the project file may be opened here: true unless another running
    // program has it open and the user does not want it opened a second time.
    bool mayOpen(const QString& projectFile);
    // The lock follows the project file now open (none for a new project).
    void followLock();
    void releaseLock();
    // The project file the lock is held for (empty: none).
    QString lockedFile() const;

    // Saves the project named under the quick-save name of now, the project still
    // counting as changed when it was; false (nothing saved) for a project without
    // a name yet, which the window saves under a name the user chooses.
    bool quickSave(const QDateTime& now);

    // The automatic save: a numbered backup once the minutes set have passed since
    // the last one, while the configuration is edited; true when one was made.
    bool autoSave(const QDateTime& now, bool editing);
    QDateTime lastAutoSave() const { return lastAutoSave_; }
    void setLastAutoSave(const QDateTime& when) { lastAutoSave_ = when; }

private:
    ProjectModel& model_;
    ProgramSettings& settings_;
    ProjectLock lock_;
    QDateTime lastAutoSave_;
};

} // namespace quintor

// The main window's project file state: the lock beside the project open here
// (and the question when another program holds it), the project file as this
// program last read or wrote it (a save asks before it writes over a file another
// program changed since), the quick-save file's name and the automatic saves.
// Below the widgets: the window's commands call it and keep the file dialogs.
#pragma once

#include "config/model/ProjectLock.h"

#include <QDateTime>
#include <QString>

#include <sys/types.h>

namespace quintor {

class ProjectModel;
struct ProgramSettings;

// The quick-save file of the project at that time.
QString QuickSaveName(const QString& dataDir, const QString& projectName, const QDateTime& when);

// A file as it lies on disk: which file (inode), its size and when it was written.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const QString& file);

class TProjectFiles {
public:
    TProjectFiles(ProjectModel& model, ProgramSettings& settings);

    // Whether the project file may be opened here: true unless another running
    // program has it open and the user does not want it opened a second time.
    bool mayOpen(const QString& projectFile);
    // The project file now open was read or written here: the lock is taken beside
    // it (the one held before goes) and its state on disk is noted.
    void fileTaken();
    // A new project, not saved yet: no lock and no file of its own.
    void newProject();
    void releaseLock();
    // The project file the lock is held for (empty: none).
    QString lockedFile() const;
    // The project file as a path: a name without a folder lies in the data folder.
    QString projectPath() const;

    // Saves the project under its own file name; when that file was changed (or made)
    // by another program since it was read or written here, only after the question
    // (whose default is "Nein"). Saved, the file is taken. False: not saved.
    bool save();
    // The question of save for a file changed by another program.
    static QString changedElsewhereQuestion(const QString& file);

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
    QString ownFile_;  // the project file read or written here (absolute); empty: none
    FileStamp ownStamp_; // as it was then
    QDateTime lastAutoSave_;
};

} // namespace quintor

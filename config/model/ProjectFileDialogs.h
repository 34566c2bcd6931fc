// Choosing project files through the window layer's file dialogs, and the
// numbered autosave beside the project file.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

struct ProgramSettings;

// One filter of a file dialog: its name and its patterns ("*.SPB", "*SPC").
struct FileFilter {
    QString name;
    QStringList patterns;
};

// The file dialogs, implemented by the window program (tests answer them).
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen file, or an empty text when cancelled.
    virtual QString openFileName(const QString& dir, const QString& defaultSuffix,
                                 const QList<FileFilter>& filters) = 0;
    virtual QString saveFileName(const QString& dir, const QString& defaultSuffix, const QList<FileFilter>& filters,
                                 const QString& proposed) = 0;
};

// True when a file name matches a filter pattern; letter case is ignored, so
// lower-case names ("haus.spg") are offered too.
bool MatchesFilter(const FileFilter& filter, const QString& fileName);

// The filters of the open dialog: project, backups, automatic backups.
QList<FileFilter> OpenProjectFilters();

// Asks for a name and saves there (mode 0); the save's result.
bool SaveProjectAs(ProjectModel& m, const ProgramSettings& s, FileDialogService& dialogs);
// Lets the user choose a project file; true when one was chosen.
bool OpenProjectDialog(ProjectModel& m, const ProgramSettings& s, FileDialogService& dialogs);

// The file of autosave slot n: the project file without its extension + "_#n.SPG".
QString AutoSaveFileName(const QString& projectFileName, int slot);
// Writes a changed project into the next numbered slot; ProjectChanged stays set.
void AutoSaveNumbered(ProjectModel& m, const ProgramSettings& s);

} // namespace quintor

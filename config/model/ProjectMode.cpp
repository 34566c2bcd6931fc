/*
 * Answers what the project mode means for the installation's defaults file, its mail account and
 * the changed mark. The answers all rest on one flag in EinstData, read through
 * ProjectCarriesSettings.
 */
#include "config/model/ProjectMode.h"

#include "config/model/DefaultsFile.h"

namespace quintor {

bool ProjectCarriesSettings(const ProjectModel& m) { return m.EinstData.ProjectModeFlag; }

void SetProjectModeFlag(ProjectModel& m, bool on) { m.EinstData.ProjectModeFlag = on; }

void LoadInstallationDefaults(ProjectModel& m, const QString& dataDir) {
    if (!ProjectCarriesSettings(m)) LoadDefaultsFile(m, dataDir);
}

bool SaveInstallationDefaults(ProjectModel& m, const QString& dataDir) {
    // The right side runs only outside the mode; in it the result is true without a write.
    return ProjectCarriesSettings(m) || SaveDefaultsFile(m, dataDir);
}

const TMailData* InstallationAccount(const ProjectModel& m) {
    return ProjectCarriesSettings(m) ? nullptr : &m.MailData;
}

bool ProjectAccountReplacesProgramOne(const ProjectModel& m, bool import) {
    return ProjectCarriesSettings(m) && !import;
}

void GeneralSettingChanged(ProjectModel& m) {
    if (ProjectCarriesSettings(m)) m.ProjectChanged = true;
}

} // namespace quintor

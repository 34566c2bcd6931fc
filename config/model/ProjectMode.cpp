#include "config/model/ProjectMode.h"

namespace quintor {

bool ProjectCarriesSettings(const ProjectModel& m) { return m.EinstData.ProjectModeFlag; }

bool InstallationKeepsSettings(const ProjectModel& m) { return !m.EinstData.ProjectModeFlag; }

void SetProjectModeFlag(ProjectModel& m, bool on) { m.EinstData.ProjectModeFlag = on; }

} // namespace quintor

#include "config/model/ProjectModeFiles.h"

#include "config/model/ProjectMode.h"

namespace quintor {

void BeginReadingProjectFile(ProjectModel& m, bool import) {
    // The file's interfaces replace the program's ones instead of adding to them.
    if (ProjectCarriesSettings(m) && !import) ClearInterfaceLists(m);
}

bool ReadCarriedSetting(ProjectModel& m, ProgramSettings& s, const QString& line, const QString& sourceDir) {
    return !ProjectCarriesSettings(m) || ReadMultiProjectSetting(m, s, line, sourceDir);
}

void ReadCarriedDefaults(ProjectModel& m, DefaultsSection& section, const QString& line) {
    // In the mode the lists were emptied before; without it the entries are added
    // to the installation's (ReadDefaultsLine adds no second entry of a name).
    ReadGlobalProjectData(m, section, line);
}

MultiProjectLines CarriedSettingsLines(const ProjectModel& m, const ProgramSettings& s) {
    return ProjectCarriesSettings(m) ? WriteMultiProjectData(m, s) : MultiProjectLines();
}

} // namespace quintor

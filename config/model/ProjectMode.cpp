#include "config/model/ProjectMode.h"

#include "config/model/DefaultsFile.h"
#include "config/model/MultiProjectBlock.h"
#include "config/model/ProgramSettings.h"
#include "config/model/SharedHelpers.h"

#include <QFileInfo>

namespace quintor {

bool ProjectCarriesSettings(const ProjectModel& m) { return m.EinstData.ProjectModeFlag; }

bool InstallationKeepsSettings(const ProjectModel& m) { return !m.EinstData.ProjectModeFlag; }

void SetProjectModeFlag(ProjectModel& m, bool on) { m.EinstData.ProjectModeFlag = on; }

void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on, const TMailData& installationAccount) {
    TEinstData& e = m.EinstData;
    if (e.ProjectModeFlag == on) return;
    if (on) {
        SaveDefaultsFile(m, s.DataDir);
        SaveMailSettings(installationAccount);
        e.ProjectModeFlag = true;
        return;
    }
    e.ProjectModeFlag = false;
    if (QFileInfo::exists(DefaultsFilePath(m, s.DataDir))) {
        ClearInterfaceLists(m);
        LoadDefaultsFile(m, s.DataDir);
        CountFHZInterfaces(m);
    }
    LoadStoredMailSettings(m.MailData);
}

void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on) {
    const TMailData now = m.MailData;
    SwitchProjectMode(m, s, on, now);
}

} // namespace quintor

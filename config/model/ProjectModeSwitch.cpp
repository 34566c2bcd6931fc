/*
 * Moves the general settings between the model and the installation's stores when the mode
 * changes. Switching on saves the defaults and the mail account before the flag is set; switching
 * off clears the flag and reads both back.
 */
#include "config/model/ProjectModeSwitch.h"

#include "config/model/DefaultsFile.h"
#include "config/model/MultiProjectBlock.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectMode.h"
#include "config/model/SharedHelpers.h"

#include <QFileInfo>

namespace quintor {

void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on, const TMailData& installationAccount) {
    if (ProjectCarriesSettings(m) == on) return;
    if (on) {
        SaveDefaultsFile(m, s.DataDir);
        SaveMailSettings(installationAccount);
        SetProjectModeFlag(m, true);
        return;
    }
    SetProjectModeFlag(m, false);
    // Without a defaults file there is nothing to refill the lists from, so they are not cleared.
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

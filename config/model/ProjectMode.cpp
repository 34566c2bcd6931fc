#include "config/model/ProjectMode.h"

#include "config/model/DefaultsFile.h"
#include "config/model/MultiProjectBlock.h"
#include "config/model/ProgramSettings.h"
#include "config/model/SharedHelpers.h"

#include <QFileInfo>

namespace quintor {

void SwitchProjectMode(ProjectModel& m, const ProgramSettings& s, bool on) {
    TEinstData& e = m.EinstData;
    if (e.MultiProjMode == on) return;
    if (on) {
        SaveDefaultsFile(m, s.DataDir);
        SaveMailSettings(m.MailData);
        e.MultiProjMode = true;
        return;
    }
    e.MultiProjMode = false;
    if (QFileInfo::exists(DefaultsFilePath(m, s.DataDir))) {
        ClearInterfaceLists(m);
        LoadDefaultsFile(m, s.DataDir);
        CountFHZInterfaces(m);
    }
    LoadStoredMailSettings(m.MailData);
}

} // namespace quintor

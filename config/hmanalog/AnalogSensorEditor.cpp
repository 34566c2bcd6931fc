/*
 * Decides by number whether the analog sensor editor applies and runs it modally on a module.
 */
#include "config/hmanalog/AnalogSensorEditor.h"

#include "config/hmanalog/TAnalogSensorF.h"
#include "controls/ModalRun.h"

namespace quintor {

bool IsAnalogSensorEditor(int editPgm) {
    return (editPgm >= 6601 && editPgm <= 6650) || editPgm == 6660;
}

int OpenAnalogSensorEditor(DevEditServices& services, const PPSModul& module, int minChannel, int maxChannel,
                           int mode, std::uint32_t modId, QWidget* owner) {
    // Without a module no window is made; 1 is above 0, like an Init result that shows nothing.
    if (!module) return 1;
    TAnalogSensorF editor(services, owner);
    const int result = editor.Init({module, minChannel, maxChannel, std::uint8_t(mode), modId});
    if (result <= 0) ExecModal(editor);
    return result;
}

} // namespace quintor

/*
 * Maps an editor number to the dialog class that edits such a module and hands back the dialog
 * already initialised. The number tests serve both the yes/no query and the factory, so the two
 * agree on which numbers are handled. A new editor has to be added to both.
 */
#include "config/devedit/DevEditors.h"

#include "config/devedit/ASensorFHZF.h"
#include "config/devedit/BinAktorFS20F.h"
#include "config/devedit/BinSensorFS20F.h"
#include "config/modulelogic/EditorDispatch.h"

namespace quintor {

bool IsFS20ActuatorEditor(int editPgm) {
    return IsFhzActorEditor(editPgm);
}

bool IsFS20SensorEditor(int editPgm) {
    return editPgm == 2401;
}

bool IsFHZSensorEditor(int editPgm) {
    return editPgm == 2701 || editPgm == 2702 || editPgm == 2750;
}

bool HandlesEditPgm(int editPgm) {
    return IsFS20ActuatorEditor(editPgm) || IsFS20SensorEditor(editPgm) || IsFHZSensorEditor(editPgm);
}

namespace {
// Editor needs a constructor taking services and parent, and an Init accepting the braced request.
// Init runs before the return, so the caller gets a filled dialog.
template <class Editor>
std::unique_ptr<QDialog> prepare(DevEditServices& services, TPSModul& module, QWidget* parent, int minChannel,
                                 int maxChannel) {
    auto editor = std::make_unique<Editor>(services, parent);
    editor->Init({module.ModulP, minChannel, maxChannel, 0, module.ModID});
    return editor;
}
} // namespace

// The caller owns the result and must expect nullptr: 2401 gives the key sensor editor, while 2402
// is no sensor number here.
std::unique_ptr<QDialog> CreateDeviceEditor(DevEditServices& services, TPSModul& module, int editPgm, QWidget* parent,
                                            int minChannel, int maxChannel) {
    if (IsFS20ActuatorEditor(editPgm))
        return prepare<TBinAktorFS20F>(services, module, parent, minChannel, maxChannel);
    if (IsFS20SensorEditor(editPgm))
        return prepare<TBinSensorFS20F>(services, module, parent, minChannel, maxChannel);
    if (IsFHZSensorEditor(editPgm))
        return prepare<TASensorFHZF>(services, module, parent, minChannel, maxChannel);
    return nullptr;
}

} // namespace quintor

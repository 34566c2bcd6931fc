/*
 * Maps an editor number to a dialog class and hands back the dialog ready to show. Creation and
 * showing are separate, so a caller can take the dialog without running it. Ownership stays in a
 * unique_ptr throughout, which frees the dialog when the modal run ends.
 */
#include "config/compositeedit/CompositeEditors.h"

#include "config/compositeedit/TBinSensorAktorF.h"
#include "config/compositeedit/TCombiModulF.h"
#include "config/compositeedit/TIOModulF.h"
#include "config/compositeedit/TMotionDetF.h"
#include "config/compositeedit/TMultiIOModulF.h"
#include "config/compositeedit/TSirenContrF.h"
#include "config/compositeedit/TWeatherModul1F.h"
#include "controls/ModalRun.h"

namespace quintor {

std::unique_ptr<TCompositeShell> CreateCompositeEditor(ProjectModel& model, const QString& programDir, int editPgm,
                                                       const PPSModul& module, ChannelEditorHook hook,
                                                       QWidget* parent) {
    std::unique_ptr<TCompositeShell> shell;
    // The hook is moved in every branch, but just one branch runs, so it is handed over once. The
    // two input/output editors also take programDir.
    switch (editPgm) {
    case 6884:
    case 6999: shell = std::make_unique<TCombiModulF>(model, std::move(hook), parent); break;
    case 6651: shell = std::make_unique<TWeatherModul1F>(model, std::move(hook), parent); break;
    case 6510:
    case 6511:
    case 6512: shell = std::make_unique<TMotionDetF>(model, std::move(hook), parent); break;
    case 6595: shell = std::make_unique<TSirenContrF>(model, std::move(hook), parent); break;
    case 6301: shell = std::make_unique<TBinSensorAktorF>(model, std::move(hook), parent); break;
    case 6801:
    case 6805: shell = std::make_unique<TIOModulF>(model, programDir, std::move(hook), parent); break;
    case 6995: shell = std::make_unique<TMultiIOModulF>(model, programDir, std::move(hook), parent); break;
    default: return nullptr;
    }
    // Init is virtual and needs the finished object; called from the base constructor it would not
    // reach the derived class.
    shell->Init(module);
    return shell;
}

bool OpenCompositeEditor(ProjectModel& model, const QString& programDir, int editPgm, const PPSModul& module,
                         ChannelEditorHook hook, QWidget* parent) {
    auto shell = CreateCompositeEditor(model, programDir, editPgm, module, std::move(hook), parent);
    if (!shell) return false;
    ExecModal(*shell);
    return true;
}

} // namespace quintor

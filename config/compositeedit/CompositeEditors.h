// The composite module editors by the module's editor number: 6884 and 6999
// TCombiModulF, 6651 TWeatherModul1F, 6510-6512 TMotionDetF, 6595 TSirenContrF,
// 6301 TBinSensorAktorF, 6801 and 6805 TIOModulF, 6995 TMultiIOModulF.
#pragma once

#include "config/compositeedit/CompositeShell.h"

#include <memory>

namespace quintor {

// The shell for editPgm, initialised with the module; nullptr for another number.
std::unique_ptr<TCompositeShell> CreateCompositeEditor(ProjectModel& model, const QString& programDir, int editPgm,
                                                       const PPSModul& module, ChannelEditorHook hook,
                                                       QWidget* parent = nullptr);
// Creates the shell, shows it modally and frees it; false when editPgm has none.
bool OpenCompositeEditor(ProjectModel& model, const QString& programDir, int editPgm, const PPSModul& module,
                         ChannelEditorHook hook, QWidget* parent = nullptr);

} // namespace quintor

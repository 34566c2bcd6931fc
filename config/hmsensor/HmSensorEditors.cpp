/*
 * Recognises the editor number handled here and builds a TBinSensorF that has already been
 * initialised, returned as a plain QDialog owned by the caller.
 */
#include "config/hmsensor/HmSensorEditors.h"

#include "config/hmsensor/TBinSensorF.h"

namespace quintor {

bool IsHmSensorEditor(int editPgm) {
    return editPgm == 6401;
}

std::unique_ptr<QDialog> CreateHmSensorEditor(DevEditServices& services, TPSModul& module, QWidget* parent,
                                              int minChannel, int maxChannel, int mode) {
    auto editor = std::make_unique<TBinSensorF>(services, parent);
    // mode is narrowed to eight bits, so it must lie between 0 and 255.
    editor->Init({module.ModulP, minChannel, maxChannel, std::uint8_t(mode), module.ModID});
    return editor;
}

} // namespace quintor

/*
 * Tests an editor number against the inclusive range and builds the editor on the heap for its
 * caller. A null module still yields an editor, just without Init.
 */
#include "config/hmactor/ActorEditors.h"

namespace quintor {

bool IsHmActorEditor(int editPgm) {
    return editPgm >= 6001 && editPgm <= 6201;
}

std::unique_ptr<TBinAktorF> CreateBinAktorF(DevEditServices& services, const PPSModul& module, QWidget* parent,
                                            int minChannel, int maxChannel, int mode) {
    auto editor = std::make_unique<TBinAktorF>(services, parent);
    if (module) editor->Init({module, minChannel, maxChannel, std::uint8_t(mode), module->ModID});
    return editor;
}

} // namespace quintor

/*
 * Keeps the one hook in a function-local static, constructed before its first use.
 */
#include "controls/ModalRun.h"

#include <QDialog>

namespace {
ModalHook& hook() {
    static ModalHook h;
    return h;
}
} // namespace

int ExecModal(QDialog& dialog) {
    if (hook()) return hook()(dialog);
    return dialog.exec();
}

void SetModalHook(ModalHook h) {
    hook() = std::move(h);
}

/*
 * Passes a beep with its kind to the hook, or sounds the same application beep for both kinds.
 */
#include "controls/Beep.h"

#include <QApplication>

namespace {
std::function<void(BeepKind)>& hook() {
    static std::function<void(BeepKind)> h;
    return h;
}
} // namespace

void Beep(BeepKind kind) {
    if (hook())
        hook()(kind);
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void(BeepKind)> h) {
    hook() = std::move(h);
}

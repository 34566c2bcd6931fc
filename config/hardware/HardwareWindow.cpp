/*
 * Makes the hardware window and answers questions about it, so that callers deal with a plain
 * QDialog and need not know its class.
 */
#include "config/hardware/HardwareWindow.h"

#include "config/hardware/HdwInterfacesF.h"

namespace quintor {

std::unique_ptr<QDialog> NewHardwareWindow(ProjectModel& model, ProgramSettings& settings,
                                           TPeerService& peers, TInterfacePrograms& programs,
                                           std::function<void()> centralTypeChanged) {
    auto window = std::make_unique<THdwInterfacesF>(model, settings, peers, programs);
    // The window is sender and context, so the connection and the stored callback end with it.
    QObject::connect(window.get(), &THdwInterfacesF::centralTypeChanged, window.get(),
                     [changed = std::move(centralTypeChanged)] {
                         if (changed) changed();
                     });
    return window;
}

int CentralTypeCount(const QDialog& hardwareWindow) {
    const auto* window = qobject_cast<const THdwInterfacesF*>(&hardwareWindow);
    // The cast gives null for any other dialog, which counts as 0 types.
    return window ? window->centralTypeCount() : 0;
}

} // namespace quintor

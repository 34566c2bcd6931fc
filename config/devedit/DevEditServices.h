// What the device editors need from the rest of the program: the model, the
// peer floor (the core's library and device events, the registration, the
// interface programs), the object editor and
// the macro dialogs. The integrator fills the hooks; an empty hook does nothing
// (the macro hooks fall back to the macro editor's own dialogs).
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class TInterfacePrograms;
class TPeerRegistration;
class TPeerService;
class TPSObj;

struct DevEditServices {
    DevEditServices(ProjectModel& m, ProgramSettings& s) : model(m), settings(s) {}

    ProjectModel& model;
    ProgramSettings& settings;
    // The peer floor's core and parts; without them nothing is sent, nothing is
    // learned and no interface program or BidCoS service is started.
    TPeerService* peers = nullptr;
    TPeerRegistration* registration = nullptr;
    TInterfacePrograms* programs = nullptr;
    // The rights of the signed-on project-password level (0: nothing restricted).
    int accessRightsMask = 0;
    // The gateway warning of the device editors has been shown: it comes once a
    // program run, from whichever editor's gateway field is entered first.
    bool gatewayWarningShown = false;

    // The object editor on a start page: sCode 1 with page 1 ("Makro"), sCode 0
    // with page 4 ("Visualisierung"); returns when it is closed.
    std::function<void(TPSObj& obj, int sCode, int sPage)> goToObj;
    // goToObj on obj's page "Makro" (beforeOpening runs first) or "Visualisierung";
    // false when there is no obj or no hook, and nothing runs then.
    bool openMacroPage(TPSObj* obj, const std::function<void()>& beforeOpening = {}) const;
    bool openVisuPage(TPSObj* obj) const;
    // The macro editor on the value-range block from..to of obj (mode 3); true on
    // OK, with the bounds as the editor left them.
    std::function<bool(TPSObj& obj, QString& from, QString& to, QWidget* parent)> editRange;
    // Removes the value-range block from..to of obj's macro.
    std::function<void(TPSObj& obj, const QString& from, const QString& to)> deleteRange;
    // "Makro auswählen" for objName: the chosen macro on OK (empty when none), no
    // value on Cancel.
    std::function<std::optional<QString>(const QString& objName, QWidget* parent)> chooseMacro;

    // Pauses of the address button (ms): after a send, and before the button is usable.
    int sendPauseMs = 1500;
    int sendSettleMs = 100;
    // Pause after a wait for a device event ends (ms).
    int learnEndPauseMs = 250;
};

// The macro-editor defaults of editRange, deleteRange and chooseMacro.
void FillDefaultMacroHooks(DevEditServices& services);

} // namespace quintor

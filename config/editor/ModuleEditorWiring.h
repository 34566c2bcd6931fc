// The module window's seams filled from the folders that build them: the
// device-type files and the lamp import behind its import and manual add, and
// the device editors behind "&Bearbeiten".
#pragma once

#include <memory>

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class TInterfacePrograms;
class TPeerRegistration;
class TPeerService;
class TMainF;
class TModulAuswF;

class ModuleEditorWiring {
public:
    ModuleEditorWiring(ProjectModel& model, ProgramSettings& settings, TModulAuswF& modules,
                       TPeerService* peers, TPeerRegistration* registration, TInterfacePrograms* programs,
                       TMainF& main);
    // Ends the interface programs that address learning started.
    ~ModuleEditorWiring();
    ModuleEditorWiring(const ModuleEditorWiring&) = delete;
    ModuleEditorWiring& operator=(const ModuleEditorWiring&) = delete;

    struct State;

private:
    // Shared with the registered editor factories, which hold it weakly: a
    // factory outliving this wiring opens nothing.
    std::shared_ptr<State> state_;
    TInterfacePrograms* programs_;
};

} // namespace quintor

// "Adresse ä&ndern" of the device editors: after a device exchange the module gets
// a new address. The channel addresses follow by each editor's own rule.
#pragma once

namespace quintor {

class ProjectModel;
class TPSModul;

// The warning, then the new address (at most 32 characters) into the module's AdrS
// and SerNo; false when the user stops at either question.
bool AskNewModuleAddress(ProjectModel& m, TPSModul& module);

} // namespace quintor

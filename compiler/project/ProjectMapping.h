#pragma once
// The project as the engine file carries it, from the model the reader built and the lines
// only the compiler reads. Warnings go to the listing; nothing here refuses a project.

#include "common/EngineFileBuilder.h"
#include "compiler/Listing.h"
#include "compiler/project/WorkFileLines.h"

namespace quintor {
class ProjectModel;
} // namespace quintor

namespace projectcompiler {

enginefile::Project mapProject(const quintor::ProjectModel& model, const WorkFileLines& lines, compiler::Listing& listing);

// The built-in value keys the engine's value-key statement looks up.
std::vector<enginefile::ValueKey> builtInValueKeys();

} // namespace projectcompiler

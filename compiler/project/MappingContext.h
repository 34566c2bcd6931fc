#pragma once
// What the parts of the mapping share while they fill one engine-file project.

#include "common/EngineFileBuilder.h"
#include "compiler/Listing.h"
#include "compiler/project/WorkFileLines.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace quintor {
class ProjectModel;
class TPSObj;
} // namespace quintor

namespace projectcompiler {

struct MappingContext {
    const quintor::ProjectModel& model;
    const WorkFileLines& lines;
    compiler::Listing& listing;
    enginefile::Project project;
    // The compiled object records in index order, with their engine names.
    std::vector<const ObjectRecord*> records;
    std::vector<std::string> names;
    std::unordered_map<std::string, int> objectIndex;   // engine name -> index (first wins)
    std::unordered_map<std::string, int> variableIndex; // engine variable name -> index

    // Index of the object of that name (any case), -1 when none.
    int objectOf(std::string_view name) const;
    int variableOf(const std::string& engineName) const;
    // Index of the @TYPES row of that name (any case), -1 when none.
    int typeRow(std::string_view name) const;
};

void mapVariablesAndObjects(MappingContext& c);
// Compiles every object's statement lines into its program; the constants they need follow the
// variables. Errors and warnings go to the listing.
void compilePrograms(MappingContext& c);

} // namespace projectcompiler

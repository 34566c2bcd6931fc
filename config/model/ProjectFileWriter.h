// Writing the project file: the whole project in its line-scrambled text form,
// then the backup rotation, the automatic backup or the compiler's work file.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>

#include <cstdint>
#include <string>

namespace quintor {

struct ProgramSettings;

// 0 normal save (work file, then .SPG with .SPB and .SPC backups); 1 work file
// Act_File.$$$ only; 2 automatic backup .SPA; 3 and above the given file directly.
enum class SaveMode : std::uint8_t { Normal = 0, WorkFile = 1, AutoBackup = 2, Direct = 3 };

inline constexpr const char* kWorkFileName = "Act_File.$$$";
inline constexpr const char* kProgramBuild = "201204";

// Writes the project. False, with the model's prompts told why, for an empty
// name, a file that cannot be written or a failed rotation; ProjectChanged then
// keeps its value. The project, backup and work files are owner-only (0600).
bool SaveProjectFile(ProjectModel& m, const ProgramSettings& s, const QString& fileName, SaveMode mode);

// The bytes a save writes (the header fillers from m.headerFillers()); baseName
// is the "VER=" name field. Clears
// ProjectChanged (setting CodeCompiled false when it was set) like a save.
std::string ProjectFileBytes(ProjectModel& m, const ProgramSettings& s, const QString& baseName);

// The settings a compile takes into the engine file (the engine's port and address,
// the central, the interfaces, the start section ...), as plain lines without
// those that differ at every save: a compile is due when they differ from the
// last compile's.
std::string CompiledSettingsText(ProjectModel& m, const ProgramSettings& s);

// The plain lines a save writes for an object, and for a module with its channels and
// their objects, as they stand: an editor compares them to tell whether it changed
// anything.
std::string ObjectFileText(ProjectModel& m, TPSObj& obj);
std::string ModuleFileText(ProjectModel& m, TPSModul& mod);

// The wrapping signed 32-bit sum of the byte values (0 to 255).
std::int32_t AddLineChecksum(std::int32_t sum, const std::string& bytes);

} // namespace quintor

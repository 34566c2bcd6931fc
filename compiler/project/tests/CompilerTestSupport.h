// Work files for the project compiler's tests: the golden project, compiled by the real
// program or in the test process, and the outputs read back.
#pragma once

#include "compiler/project/ProjectCompiler.h"
#include "config/model/ProjectFileWriter.h"
#include "common/ScrambledFile.h"
#include "common/LineScramble.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/EngineProcess.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ProjectCompilerTest {

namespace fs = std::filesystem;
using EngineTest::ReadFile;
using EngineTest::TempFolder;
using EngineTest::WriteFile;

inline const char* kWorkName = "Act_File.$$$";
inline const char* kStamp = "2026-12-13 21:00";

inline std::string Golden(const std::string& name = "Haus.txt") {
    return ReadFile(fs::path(HA_SOURCE_DIR) / "compiler/project/tests/data" / name);
}

struct Outcome {
    int status = -1;
    std::string listing;
    std::string engineFile; // empty when none was written
    bool engineFileExists = false;
    std::string errorOutput;
};

inline Outcome ReadOutcome(const fs::path& folder, int status) {
    Outcome o;
    o.status = status;
    o.listing = ReadFile(folder / "Act_File.LST");
    o.engineFileExists = fs::is_regular_file(folder / "Act_File.QVE");
    if (o.engineFileExists) o.engineFile = ReadFile(folder / "Act_File.QVE");
    return o;
}

// Runs the ZephCompile program on the work file in folder.
inline Outcome RunProgram(const fs::path& folder, const std::vector<std::string>& options = {"--plain"}) {
    std::vector<std::string> args = {EngineTest::ProgramPath("ZephCompile")};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--stamp", kStamp, "C", (folder / kWorkName).string(), std::string(HA_BIN_DIR) + "/"});
    const fs::path output = folder.parent_path() / (folder.filename().string() + ".out");
    ChildProcess child(args, output.string());
    const std::optional<int> status = child.Wait(std::chrono::seconds(60));
    Outcome o = ReadOutcome(folder, status.value_or(-1));
    o.errorOutput = ReadFile(output);
    std::error_code ec;
    fs::remove(output, ec);
    return o;
}

// Compiles a work-file text in this process, plain.
inline Outcome CompileText(const fs::path& folder, const std::string& work) {
    WriteFile(folder / kWorkName, work);
    projectcompiler::CompileOptions options;
    options.plain = true;
    options.stamp = kStamp;
    const int status = projectcompiler::compileWorkFile((folder / kWorkName).string(), options);
    return ReadOutcome(folder, status);
}

// The lines of a text.
inline std::vector<std::string> Lines(const std::string& text) { return SplitFileLines(text); }

// The work file scrambled as the configuration program writes it, with its checksum (or a
// wrong one).
inline std::string Scrambled(const std::string& plain, bool rightChecksum = true) {
    std::vector<std::string> lines = Lines(plain);
    lines.erase(lines.begin()); // the plain first line
    lines.insert(lines.begin() + 1, "#CS#");
    std::int32_t sum = 0;
    for (const std::string& l : lines)
        sum = quintor::AddLineChecksum(sum, l);
    lines.push_back("@CS=" + std::to_string(rightChecksum ? sum : sum + 1));
    return ScrambleFileText(lines, kProjectScrambleKey);
}

inline mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

} // namespace ProjectCompilerTest

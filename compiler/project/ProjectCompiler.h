#pragma once
// The project compiler's run: the work file in, "Act_File.QVE" (the engine file, only on
// success) and "Act_File.LST" (the listing, always) out, both in the work file's folder.

#include <string>

namespace projectcompiler {

struct CompileOptions {
    bool plain = false; // write the engine file unscrambled
    std::string stamp;  // the version line's date text; empty: now, "yyyy-mm-dd hh:mm"
};

// Exit statuses of the compiler.
inline constexpr int kCompiled = 0;
inline constexpr int kCompileErrors = 1;
inline constexpr int kFileFailure = 2;

inline constexpr const char* kEngineFileName = "Act_File.QVE";
inline constexpr const char* kListingFileName = "Act_File.LST";

// Compiles the work file. Messages that could not go into the listing are put in *problem.
int compileWorkFile(const std::string& workFile, const CompileOptions& options, std::string* problem = nullptr);

} // namespace projectcompiler

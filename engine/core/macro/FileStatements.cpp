// Macro file statements (write a line, delete, close, read a values file) and
// the start of a desktop program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/file/StateFile.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/Expressions.h"
#include "engine/core/macro/FurtherStatementParts.h"
#include "engine/core/macro/MacroArgs.h"
#include "engine/core/macro/MacroFiles.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/values/ValueSetter.h"

using T = TRtValueType;

namespace {

// Run result of WriteLine and ReadValues when the file name can't be read; DeleteFile and
// StartProgram return Stop in that case.
constexpr int kNoName = -9067;
constexpr std::size_t kMaxValuesLine = 1022;

// Compares what AbsoluteFilePath makes of both paths, not the strings as given. An empty path
// matches nothing, not even another empty one.
bool SameFile(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && AbsoluteFilePath(a) == AbsoluteFilePath(b);
}

// The whole argument list is read before the first return, so a missing name is reported only
// after the closing step.
int WriteLine() {
    StepCode();
    ArgListOpen();
    std::optional<std::string> name = ReadTextArg();
    ArgNext();
    std::optional<TRtValue> line = ReadArg(T::rvText);
    ArgNext();
    const std::optional<TRtValue> mode = ReadArg(T::rvInt);
    ArgListClose();
    if (!name) return kNoName;
    bool restart = false;
    // A trailing '*' asks for a fresh file: "LOG*" becomes "LOG", and the old file is removed
    // before the line is written.
    if (!name->empty() && name->back() == '*') {
        name->pop_back();
        restart = true;
    }
    const std::optional<std::string> path = MacroFilePath(*name, true);
    if (!path) {
        WriteSysLog(1, LogMsg::ErrorWritingFile, *name);
        return RunResult::GoOn;
    }
    if (restart) {
        // Closed before the removal, since a file removed while open would go on taking writes
        // without having a name.
        CloseMacroFile();
        std::remove(path->c_str());
    }
    std::string text;
    if (line) {
        ExpandObjectRefs(*line);
        text = line->Text.value_or(std::string());
    }
    // Mode 0 adds no line end and 2 adds CR LF; a missing mode or another number, such as 5, adds
    // LF.
    const int m = mode ? mode->Int() : 1;
    text += m == 0 ? "" : m == 2 ? "\r\n" : "\n";
    if (!WriteMacroFile(*path, text)) WriteSysLog(1, LogMsg::ErrorWritingFile, *path);
    return RunResult::GoOn;
}

int DeleteFile() {
    StepCode();
    SkipParen();
    const std::optional<std::string> name = ReadTextArg();
    SkipParen();
    if (!name) return RunResult::Stop;
    const std::optional<std::string> path = MacroFilePath(*name, false);
    if (!path) return RunResult::GoOn;
    // Whichever of the macro, history and system log files has this path is closed before the
    // removal, so none goes on writing to a deleted file.
    CloseMacroFileAt(*path);
    if (const std::optional<std::string> history = HistoryPath(); history && SameFile(*history, *path))
        CloseHistoryFile();
    if (SameFile(SysLogPath(), *path)) CloseSysLog();
    std::remove(path->c_str());
    return RunResult::GoOn;
}

int ReadValues() {
    StepCode();
    SkipParen();
    const std::optional<std::string> name = ReadTextArg();
    SkipParen();
    if (!name) return kNoName;
    const std::optional<std::string> path = MacroFilePath(*name, false);
    if (path) CloseMacroFileAt(*path);
    std::FILE* file = path ? std::fopen(path->c_str(), "rb") : nullptr;
    if (!file) {
        WriteSysLog(1, LogMsg::ErrorOpenValueFile, *name);
        return RunResult::GoOn;
    }
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t n;
    // getline grows one buffer over all calls, so it is freed once, after the loop.
    while ((n = getline(&buffer, &capacity, file)) >= 0) {
        std::string_view line(buffer, static_cast<std::size_t>(n));
        // The cut comes before the line end is stripped, and the rest of an overlong line is
        // dropped, not read as a further line.
        if (line.size() > kMaxValuesLine) line = line.substr(0, kMaxValuesLine);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        ApplyStateLine(line, ChangeSource::Program, ChangeOrigin::StateFile);
    }
    std::free(buffer);
    std::fclose(file);
    return RunResult::GoOn;
}

// An empty text counts like a missing one and stops the program.
int StartProgram() {
    StepCode();
    SkipParen();
    const std::optional<std::string> text = ReadTextArg();
    SkipParen();
    if (!text || text->empty()) return RunResult::Stop;
    OpenExternally(*text);
    return RunResult::GoOn;
}

} // namespace

// Code 115 steps over its own byte here because it has no arguments; the other branches step
// inside their functions.
int ExecFileStatement(std::uint8_t code) {
    switch (code) {
    case 113:
        return WriteLine();
    case 114:
        return DeleteFile();
    case 115:
        StepCode();
        CloseMacroFile();
        return RunResult::GoOn;
    case 119:
        return ReadValues();
    default:
        return StartProgram();
    }
}

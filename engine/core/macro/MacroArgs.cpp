/*
 * Reads the arguments of macro calls from the byte code and turns texts into file paths or started
 * programs. The bracket and comma helpers move the program counter only when the expected token
 * stands there, so a caller can try them in turn and detect optional arguments. The path and start
 * functions work on plain texts and leave the counter alone.
 */
#include "engine/core/macro/MacroArgs.h"

#include <spawn.h>
#include <unistd.h>

#include <vector>

#include "common/ByteCode.h"
#include "common/ChildReaper.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/Expressions.h"

extern char** environ;

using bytecode::Token;

namespace {

bool At(Token t) {
    return PeekCode() == static_cast<std::uint8_t>(t);
}

bool IsAbsolute(std::string_view name) {
    return (!name.empty() && name[0] == '/') || (name.size() > 1 && name[1] == ':');
}

// True when a part of the name between separators is "..".
bool ClimbsUp(std::string_view name) {
    // Compares whole parts only: "a/../b" splits into "a", ".." and "b" and is caught, while
    // "a..b" is one part and passes.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool ArgListOpen() {
    if (!At(Token::Open)) return false;
    StepCode();
    return true;
}

bool ArgNext() {
    if (!At(Token::Comma)) return false;
    StepCode();
    return true;
}

void ArgListClose() {
    if (At(Token::Close)) StepCode();
}

std::optional<TRtValue> ReadArg(TRtValueType wanted) {
    bool ok = false;
    TRtValue value = EvalExpression(wanted, ok);
    if (!ok || value.Type == TRtValueType::None) return std::nullopt;
    return value;
}

std::optional<std::string> ReadTextArg() {
    std::optional<TRtValue> value = ReadArg(TRtValueType::rvText);
    if (!value || !value->Text) return std::nullopt;
    return std::move(*value->Text);
}

std::optional<std::string> MacroFilePath(std::string_view name, bool allowAbsolute) {
    if (name.empty()) return std::nullopt;
    if (IsAbsolute(name)) {
        if (allowAbsolute) return std::string(name);
        // Stripping comes before the ".." check, so "/../x" becomes "../x" and is refused, and "/"
        // becomes empty and is refused too. "/logs/a.txt" ends up as "logs/a.txt" behind
        // WriteFolder, with no separator added.
        while (!name.empty() && (name[0] == '/' || name[0] == '\\'))
            name.remove_prefix(1);
        if (name.size() > 1 && name[1] == ':') name.remove_prefix(2);
    }
    if (name.empty() || ClimbsUp(name)) return std::nullopt;
    return WriteFolder + std::string(name);
}

bool OpenExternally(const std::string& text) {
    if (text.empty()) return false;
    const bool program = text[0] == '/' && access(text.c_str(), X_OK) == 0;
    std::vector<std::string> args =
        program ? std::vector<std::string>{text} : std::vector<std::string>{"xdg-open", text};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn call
    // returns; the null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = program ? posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                           : posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return false;
    // The started program is not waited for; the reaper collects its exit.
    TChildReaper::Shared().Adopt(pid);
    return true;
}

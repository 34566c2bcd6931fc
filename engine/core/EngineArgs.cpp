/*
 * Picks the engine file from the first argument, else from the configuration file, else the
 * built-in default. A DataFolder is set only on the argument path. ReadConfigFile separates two
 * outcomes: no value means the file could not be read and leads to the default, while an empty
 * string means it was read without a usable entry and leaves Path empty with a Note.
 */
#include "engine/core/EngineArgs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/TextUtils.h"

std::string EngineFilePath;
std::optional<std::string> DataFolder;

std::string DataFolderOf(std::string_view path) {
    // Stops above index 1: "C:\x.qve" gives "C:\" but "/x.qve" gives an empty folder.
    for (int i = static_cast<int>(path.size()) - 1; i > 1; --i)
        if (path[i] == '\\' || path[i] == '/') return std::string(path.substr(0, i + 1));
    return std::string();
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The last non-empty "AF=" value of the file's lines; nothing when the file
// cannot be read (error in errorText).
std::optional<std::string> ReadConfigFile(const char* name, std::string& errorText) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "rb"));
    if (!file) {
        // A missing file is an ordinary case, so errorText stays empty and ChooseEngineFile adds
        // no Note.
        if (errno != ENOENT) errorText = std::strerror(errno);
        return std::nullopt;
    }
    std::string found;
    std::string line;
    int c;
    bool more = true;
    while (more) {
        line.clear();
        while ((c = std::getc(file.get())) != EOF && c != '\n')
            line += static_cast<char>(c);
        // Checked after reading, so a last line without a line feed is still evaluated.
        more = c != EOF;
        if (c == EOF && std::ferror(file.get())) {
            errorText = std::strerror(errno);
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string value = StrKeyValue("AF=", line, ';');
        if (!value.empty()) found = std::move(value);
    }
    return found;
}

} // namespace

std::string SurplusEngineArguments(const std::vector<std::string>& args) {
    std::string surplus;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // NOHDW is accepted only directly after the file; in later places it counts as surplus.
        if (i == 1 && args[i] == "NOHDW") continue;
        if (!surplus.empty()) surplus += ' ';
        surplus += args[i];
    }
    return surplus;
}

TEngineFileChoice ChooseEngineFile(const std::vector<std::string>& args) {
    TEngineFileChoice choice;
    if (!args.empty()) {
        choice.Path = args[0];
        choice.DataFolder = DataFolderOf(args[0]);
        choice.NoHardware = args.size() > 1 && args[1] == "NOHDW";
        return choice;
    }
    std::string errorText;
    if (std::optional<std::string> path = ReadConfigFile(ConfigFileName, errorText)) {
        choice.Path = *path;
        if (path->empty()) choice.Note = std::string(ConfigFileName) + " names no engine file (AF=)";
        return choice;
    }
    choice.Path = DefaultEngineFile;
    if (!errorText.empty())
        choice.Note =
            std::string(ConfigFileName) + " cannot be read (" + errorText + "), using " + DefaultEngineFile;
    return choice;
}

// A private scratch folder for a fuzz target, removed at exit: the input files go
// in it, and it is the engine's data folder, where a load writes the time-table
// files it misses.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/EngineArgs.h"

// The folder (made at the first call, named after prefix); every call sets it as
// the data folder again, should an input have changed it.
inline const std::string& ScratchDataFolder(const char* prefix) {
    struct Folder {
        std::string path;
        explicit Folder(const char* prefix) {
            std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
            if (::mkdtemp(pattern.data()) == nullptr) std::abort();
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder(prefix);
    DataFolder = folder.path + "/";
    return folder.path;
}

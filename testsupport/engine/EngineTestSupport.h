// Helpers for the engine's start-up and log tests: a scratch folder that is
// also the working folder, whole-file reads, and a tiny project built in the
// tables by hand.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/core/Tables.h"

// A fresh folder under the system's temp folder; the working folder while it lives.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravix-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder as a prefix for file names: ends in '/'.
    std::string Prefix() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWhole(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Appends an object with a value variable of the given value to the tables
// and returns it. Not locked: for tests that build before threads start.
inline TRtObject* AddObject(const std::string& name, char kind, TRtValue value) {
    const int index = ObjCount();
    auto object = std::make_unique<TRtObject>();
    object->Index = index;
    object->Name = name;
    object->Kind = kind;
    auto var = std::make_unique<TRtVariable>();
    var->Name = name;
    var->IsObjectValue = 1;
    var->VS = 1;
    var->OwnerIndex = index;
    var->Owner = object.get();
    var->Value = std::move(value);
    object->ValueVar = var.get();
    object->ValueVarIndex = VarCount();
    TRtObject* result = object.get();
    ObjTable.push_back(std::move(object));
    VarTable.push_back(std::move(var));
    return result;
}

// A variable that is not an object's value, owned by the given object.
inline TRtVariable* AddVariable(const std::string& name, TRtObject* owner, TRtValue value) {
    auto var = std::make_unique<TRtVariable>();
    var->Name = name;
    var->Owner = owner;
    var->OwnerIndex = owner ? owner->Index : -1;
    var->Value = std::move(value);
    TRtVariable* result = var.get();
    VarTable.push_back(std::move(var));
    return result;
}

#pragma once
// A small loaded project for the file fuzz targets: written once into a
// scratch folder and loaded anew for every input, so that no input sees what
// another left behind.
//
// Objects: LAMP (switch with a device and a time table), DIMMER (number with
// decimals), NOTE (text), CLOCK (time), DAY (date), FLAG (boolean), MAC (a
// macro at a macro time), and the variable LAMP.LEVEL.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/EngineFileBuilder.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/start/EngineMain.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/schedule/EngineInit.h"
#include "engine/core/schedule/Scheduler.h"

namespace fuzzproject {

inline void Check(bool ok) {
    if (!ok) std::abort();
}

inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-project-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline std::string EnginePath() {
    return (Folder() / "Fuzz.QVP").string();
}

inline enginefile::Project FuzzProject() {
    using namespace enginefile;
    Project p;
    p.versionLine = versionLineFor(false, "fuzz");
    p.config.noCentralRegistration = true;
    struct Def {
        const char* name;
        char kind;
        ValueType type;
        const char* start;
    };
    const Def defs[] = {{"LAMP", 'S', ValueType::ListItem, "1"}, {"DIMMER", 'N', ValueType::Double, "0"},
                        {"NOTE", 'T', ValueType::Text, "leer"},  {"CLOCK", 'N', ValueType::Time, "07:30:00"},
                        {"DAY", 'N', ValueType::Date, "24.12.2024"}, {"FLAG", 'N', ValueType::Bool, ""},
                        {"MAC", 'M', ValueType::Bool, ""}};
    for (const Def& d : defs) {
        const int index = static_cast<int>(p.objects.size());
        Variable v;
        v.name = std::string(d.name) + "." + d.name;
        v.owner = index;
        v.objectValue = true;
        v.type = d.type;
        v.decimals = d.type == ValueType::Double ? 1 : 0;
        v.startValue = d.start;
        p.variables.push_back(std::move(v));
        Object o;
        o.name = d.name;
        o.kind = d.kind;
        o.valueVar = index;
        p.objects.push_back(std::move(o));
    }
    Object& lamp = p.objects[0];
    lamp.listText = "1Z:aus;2Z:an;";
    lamp.max = 2;
    lamp.timeTable = {{"2", kWorkdays, 6 * 3600, 0}, {"1", kEveryDay, kSunset, 600}};
    Device device;
    device.address = "FZQ0000001:1";
    device.datapoint = "STATE";
    device.interfaceKind = 6000;
    device.bt = 2001;
    lamp.devices.push_back(device);
    p.objects[1].timeTable = {{"21.5", kEveryDay, 8 * 3600, 0}};
    Variable level;
    level.name = "LAMP.LEVEL";
    level.owner = 0;
    level.startValue = "0";
    p.variables.push_back(level);
    p.presence = {{kEveryDay, 18 * 3600, 19 * 3600, 0, "2", 600, 1200}};
    p.macroTimes = {{kEveryDay, 12 * 3600, 6}};
    p.sun = Sun{};
    return p;
}

// Frees whatever the last input left and loads the project afresh, with the
// scratch folder as data folder and no time-table files in it.
inline void Reload() {
    static const bool written = [] {
        return enginefile::saveEngineFile(EnginePath(), FuzzProject());
    }();
    Check(written);
    FreeEngineTables();
    FreeQueues();
    std::error_code ec;
    for (const char* name : {"ObjTT.TCF", "PSiTT.TCF", "MacTT.TCF"})
        std::filesystem::remove(Folder() / name, ec);
    DataFolder = Folder().string() + "/";
    EngineFilePath = EnginePath();
    InitQueues();
    Check(LoadEngineFile(EnginePath()) == 1);
    InitEngine();
}

inline void WriteInput(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Every object and variable still in its slot, each object's value variable its own.
inline void CheckTables() {
    for (int i = 0; i < ObjCount(); ++i) {
        const TRtObject* object = ObjectAt(i);
        Check(object && object->Index == i && object->ValueVar == VariableAt(object->ValueVarIndex));
    }
}

} // namespace fuzzproject

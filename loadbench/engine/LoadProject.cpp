/*
 * Generates engine projects of any size for load runs, with the object index deciding what each
 * object is. In LoadProject the last digit makes 0 to 5 device objects, 6 and 7 plain values and 8
 * and 9 macros, and variable i always holds the value of object i. DenseProject and
 * EveryCycleProject start from that result and change it, so they depend on this layout.
 * HistoryProject builds its own simpler set without devices or programs.
 */
#include "loadbench/engine/LoadProject.h"

#include "common/ByteCodeAssembler.h"

#include <cstdio>

namespace loadrun {

namespace {

bool HasDevice(int index) {
    return index % 10 < 6;
}
bool IsMacro(int index) {
    return index % 10 >= 8;
}

} // namespace

// The prefix shows the kind: 5 gives "D5", 7 gives "V7" and 8 gives "M8".
std::string ObjectName(int index) {
    const char* prefix = HasDevice(index) ? "D" : IsMacro(index) ? "M" : "V";
    return prefix + std::to_string(index);
}

// Pads the index to seven digits, so 12 gives "LDX0000012:1" and each object has its own address.
std::string DeviceAddress(int index) {
    char text[32];
    std::snprintf(text, sizeof text, "LDX%07d:1", index);
    return text;
}

// Lists the objects that LoadProject gives a device, in ascending order: 12 objects yield 0 to 5,
// 10 and 11.
std::vector<int> DeviceObjects(int objects) {
    std::vector<int> indices;
    for (int i = 0; i < objects; ++i)
        if (HasDevice(i)) indices.push_back(i);
    return indices;
}

enginefile::Project LoadProject(int objects, int rpcPort) {
    using namespace enginefile;
    Project p;
    p.versionLine = versionLineFor(false, "load");
    p.config.centralAddress = "127.0.0.1";
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = rpcPort;
    p.config.version = "1;Lasthaus;01.01.2026;x;1.0-1";
    p.config.noHdwRequest = 1;
    p.config.users = {"Gast;;Haus:1"};
    for (int i = 0; i < objects; ++i) {
        Variable v;
        v.name = ObjectName(i) + "." + ObjectName(i);
        v.owner = i;
        v.objectValue = true;
        v.type = IsMacro(i) ? ValueType::Bool : ValueType::Int;
        v.startValue = IsMacro(i) ? "" : "0";
        p.variables.push_back(std::move(v));
        Object o;
        o.name = ObjectName(i);
        o.valueVar = i;
        if (HasDevice(i)) {
            o.kind = 'N';
            Device d;
            d.address = DeviceAddress(i);
            d.datapoint = kDatapoint;
            d.interfaceKind = 6000;
            d.bt = 2001;
            // No interface is added to the config here, so there is no list position to give; the
            // device carries its kind and bt itself.
            d.interfaceIndex = -1;
            o.devices.push_back(std::move(d));
        } else if (IsMacro(i)) {
            o.kind = 'M';
            // A macro counts up the plain value two places before it, 8 raising v6 and 9 raising
            // v7. The offset stays within the same ten, so that variable always exists.
            const std::string counter = "v" + std::to_string(i - 2);
            o.code = bytecode::assemble("    set " + counter + " = [" + counter + " + 1]\n");
            // True for 9, 59, 109 and so on, one macro in every fifty objects.
            if (i % 50 == 9) { // once a minute
                o.timerBits = 0x100;
                o.as = true;
            }
        } else {
            o.kind = 'N';
        }
        p.objects.push_back(std::move(o));
    }
    return p;
}

} // namespace loadrun

namespace loadrun {

enginefile::Project DenseProject(int objects, int rpcPort) {
    using namespace enginefile;
    Project p = LoadProject(objects, rpcPort);
    // LoadProject has already added one variable per object, and the loop adds one more for each.
    p.variables.reserve(static_cast<std::size_t>(objects) * 2);
    for (int i = 0; i < objects; ++i) {
        Variable counter;
        counter.name = ObjectName(i) + ".Zaehler";
        counter.owner = i;
        counter.type = ValueType::Int;
        counter.startValue = std::to_string(i % 97);
        p.variables.push_back(std::move(counter));

        // The reference stays valid because the loop grows p.variables only, never p.objects.
        Object& o = p.objects[static_cast<std::size_t>(i)];
        o.description = "Raum " + std::to_string(i / 10) + " Kanal " + std::to_string(i % 10);
        if (o.kind == 'N') o.unit = "W";
        if (IsMacro(i)) {
            const std::string value = "v" + std::to_string(i - 2);
            // The extra counters follow the first block of variables, so the one for object i is
            // at objects + i: with 100 objects, macro 8 uses v108.
            const std::string counterVar = "v" + std::to_string(objects + i);
            // Replaces the simple counting program but keeps any timer bits. The value climbs to
            // 101, and the next run sets it to 0; "jump done" skips the count branch, while the
            // counter after "done:" rises on every run.
            o.code = bytecode::assemble("    if " + value + " > 100 then reset else count\n"
                                        "reset:\n"
                                        "    set " + value + " = 0\n"
                                        "    jump done\n"
                                        "count:\n"
                                        "    set " + value + " = [" + value + " + 1]\n"
                                        "done:\n"
                                        "    set " + counterVar + " = [" + counterVar + " + 1]\n");
        }
        // Only the first plain value of each ten gets a time table, the same variable that macro 8
        // of that ten counts up.
        if (i % 10 == 6) {
            o.timeTable = {{"1", kWorkdays, 6 * 3600 + 30 * 60, 0},
                           {"0", kWorkdays, 22 * 3600, 0},
                           {"1", 65, 8 * 3600, 3600}};
        }
    }
    return p;
}

enginefile::Project EveryCycleProject(int objects, int rpcPort) {
    enginefile::Project p = LoadProject(objects, rpcPort);
    // Object 9 is the first macro with timer bits and exists only from ten objects up; smaller
    // projects are returned unchanged. Its 0x100 is replaced, while 59, 109 and so on keep theirs.
    if (objects > 9) {
        p.objects[9].timerBits = 0x1;
        p.objects[9].as = true;
    }
    return p;
}

// history switches the config entries and the flag on each object together. Names, variables and
// values are the same either way, so two runs differ only in history.
enginefile::Project HistoryProject(int objects, int rpcPort, bool history) {
    using namespace enginefile;
    Project p;
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = rpcPort;
    p.config.version = "1;Bench;01.02.2020;x;4.1-7";
    if (history) {
        p.config.historyToService = true;
        p.config.historyHost = "127.0.0.1";
        p.config.historyFolder = "hist/";
        p.init.historyLevel = 2;
    }
    for (int i = 0; i < objects; ++i) {
        Variable v;
        v.name = "N" + std::to_string(i) + ".N" + std::to_string(i);
        v.owner = i;
        v.objectValue = true;
        v.type = ValueType::Int;
        v.startValue = "0";
        p.variables.push_back(v);
        Object o;
        o.name = "N" + std::to_string(i);
        o.kind = 'N';
        o.valueVar = i;
        o.history = history;
        p.objects.push_back(o);
    }
    return p;
}

} // namespace loadrun

#pragma once
// The tests' one builder of engine files: variables, devices, objects that
// each own a value variable, and the loopback configuration of an engine
// started by a test.

#include <string>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"

namespace testproject {

using enginefile::ValueType;

// A variable; owner -1 for one that belongs to no object.
inline enginefile::Variable Variable(const std::string& name, int owner, ValueType type,
                                     const std::string& start = {}, int decimals = 0) {
    enginefile::Variable v;
    v.name = name;
    v.owner = owner;
    v.objectValue = owner >= 0;
    v.type = type;
    v.decimals = decimals;
    v.startValue = start;
    return v;
}

// A device on interface 0, by default a central unit's channel.
inline enginefile::Device Device(const std::string& address, const std::string& datapoint,
                                 int interfaceKind = 6000, int bt = 2001) {
    enginefile::Device d;
    d.address = address;
    d.datapoint = datapoint;
    d.interfaceIndex = 0;
    d.interfaceKind = interfaceKind;
    d.bt = bt;
    return d;
}

// Central and own address 127.0.0.1 and the engine's port: the configuration
// of an engine a test starts.
inline void LoopbackAddresses(enginefile::Config& config, int rpcPort) {
    config.centralAddress = "127.0.0.1";
    config.ownAddress = "127.0.0.1";
    config.ownRpcPort = rpcPort;
}

// An empty project of an engine a test starts on rpcPort, with its version line.
inline enginefile::Project LoopbackProject(int rpcPort, const std::string& version) {
    enginefile::Project project;
    LoopbackAddresses(project.config, rpcPort);
    project.config.version = version;
    return project;
}

// Objects added with Add get a value variable of the same index, so object n
// and variable n agree while nothing else adds variables.
struct Home {
    enginefile::Project project;

    // Central and own address 127.0.0.1, the engine's port, no registration
    // with a central unit.
    Home& Loopback(int rpcPort) {
        LoopbackAddresses(project.config, rpcPort);
        project.config.noCentralRegistration = true;
        return *this;
    }

    // An object with its value variable and, when given, its program in the
    // assembler's text form; the object keeps history.
    int Add(const std::string& name, char kind, ValueType type, const std::string& start = {},
            const std::string& program = {}, int decimals = 0) {
        const int index = static_cast<int>(project.objects.size());
        project.variables.push_back(Variable(name, index, type, start, decimals));
        enginefile::Object object;
        object.name = name;
        object.kind = kind;
        object.valueVar = index;
        object.history = true;
        if (!program.empty()) object.code = bytecode::assemble(program);
        project.objects.push_back(object);
        return index;
    }

    // The assembler's name of variable n.
    static std::string V(int index) { return "v" + std::to_string(index); }
};

} // namespace testproject

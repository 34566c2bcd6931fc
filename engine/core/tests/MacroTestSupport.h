// A small project for running assembled programs: the program object PROG
// (object 0, its value variable v0) and variables added by the tests, with the
// system log in a scratch folder and the engine clock fixed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteCodeAssembler.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/Tables.h"
#include "testsupport/engine/EngineTestSupport.h"
#include "testsupport/engine/TestClock.h"

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEngineTables();
        PfHistText = folder.Prefix();
        PfWriteText.clear();
        SysLogOn = true;
        InitLogPaths();
        program = AddObject("PROG", 'M', TRtValue::MakeBool(true));
    }
    void TearDown() override {
        CurrentProgram.store(nullptr);
        ReleaseLogPaths();
        FreeEngineTables();
        SysLogOn = false;
        PfHistText.clear();
    }

    static void Load(TRtObject* object, std::vector<std::uint8_t> code) {
        object->CodeLength = static_cast<int>(code.size());
        object->Code = std::move(code);
        object->ProgramCounter = 0;
        object->Resume = false;
    }
    static void Load(TRtObject* object, std::string_view text) { Load(object, bytecode::assemble(text)); }

    int Run(TRtObject* object = nullptr) { return RunObjectProgram(object ? *object : *program); }
    int RunText(std::string_view text) {
        Load(program, text);
        return Run();
    }

    // A variable without an owner; its index in VarTable is the assembler's vN.
    static TRtVariable* Var(TRtValue value, std::uint8_t decimals = 0) {
        TRtVariable* v = AddVariable(Named('V', VarCount()), nullptr, std::move(value));
        v->Decimals = decimals;
        return v;
    }
    static int IndexOf(const TRtVariable* v) {
        for (int i = 0; i < VarCount(); ++i)
            if (VariableAt(i) == v)
                return i;
        return -1;
    }
    static std::string V(const TRtVariable* v) { return Named('v', IndexOf(v)); }
    static std::string O(const TRtObject* o) { return Named('o', o->Index); }
    // A letter and a number ("v3").
    static std::string Named(char letter, int number) {
        std::string name(1, letter);
        name += std::to_string(number);
        return name;
    }

    std::string Log() const { return ReadWhole(folder.Path() / "syslog.txt"); }

    ScratchFolder folder;
    // Tuesday 10.03.2020 06:00:00 in Berlin.
    ScopedUtcClock clock{UtcSeconds(2020, 3, 10, 5, 0, 0)};
    TRtObject* program = nullptr;
};

// Little-endian bytes of a 4-byte integer, for hand-made code.
inline std::vector<std::uint8_t> Le32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
}

inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

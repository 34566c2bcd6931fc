// The worked example home: three programs compiled in one project give exactly their bytes.
#include "common/ByteCodeHex.h"
#include "compiler/tests/MacroTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace MacroTest;

// All three programs share one symbol table, so constants number on from one to the next and the
// order of compilation matters.
TEST(WorkedExample, ProgramsAndConstants) {
    compiler::SymbolTable symbols = compiler::symbolsFromProject(SmallHome());
    // The object must exist in the home, as its pointer is dereferenced at once. EXPECT is used
    // because the lambda returns a value.
    auto compile = [&](const char* object, std::vector<std::string> lines) {
        compiler::MacroResult r = compiler::compileMacro(symbols, *symbols.object(object), lines);
        EXPECT_TRUE(r.ok()) << object;
        return r.code;
    };
    const auto taster =
        compile("TASTER", {"-wenn Taster eingeschaltet dann", "-Licht umschalten", "-endewenn"});
    const auto temp = compile("TEMP", {"-wenn Temp groesser 21,5 dann", "-Meldung setzen auf \"zu warm\"",
                                       "-sonst", "-Meldung setzen auf \"ok\"", "-endewenn"});
    const auto uhr = compile("UHR", {"-Uhr:=UHRZEIT"});

    EXPECT_EQ(bytecode::toCodeHex(taster), "B105001000000018000000010804000000EFE0B0010802000000A7FF");
    EXPECT_EQ(bytecode::disassemble(taster),
              "    if v4 istrue then L19 else L27\nL19:\n    set v2 = next\nL27:\n");
    // Labels are byte offsets and one closing byte follows the last statement, so the final label
    // L59 belongs to 60 bytes.
    EXPECT_EQ(temp.size(), 60u);
    EXPECT_EQ(bytecode::disassemble(temp), "    if v6 > v10 then L25 else L45\nL25:\n    set v8 = v11\n"
                                           "    jumprel L59\nL45:\n    set v8 = v12\nL59:\n");
    EXPECT_EQ(bytecode::toCodeHex(uhr), "B0010800000000A901640101FF");

    const auto& constants = symbols.constants().all();
    // Only TEMP makes constants: 21,5 becomes v10, "zu warm" v11 and "ok" v12, in the order they
    // are met.
    ASSERT_EQ(constants.size(), 3u);
    EXPECT_EQ(constants[0].index, 10);
    EXPECT_EQ(constants[0].type, ValueType::Double);
    EXPECT_EQ(constants[0].value, "21.5");
    EXPECT_EQ(constants[0].decimals, 1);
    EXPECT_EQ(constants[1].value, "zu warm");
    EXPECT_EQ(constants[2].value, "ok");
    EXPECT_EQ(constants[2].type, ValueType::Text);
}

// Numbers are matched by value, so 21.50 in the second program finds 21.5 at index 11. Text is
// matched with its case, so "OK" gets index 12 beside "ok" at 10.
TEST(WorkedExample, EqualConstantsShareOneIndex) {
    compiler::SymbolTable symbols = compiler::symbolsFromProject(SmallHome());
    compiler::compileMacro(
        symbols, *symbols.object("TEMP"),
        {"-Meldung setzen auf \"ok\"", "-wenn Temp > 21,5 dann", "-Meldung := \"ok\"", "-endewenn"});
    compiler::compileMacro(symbols, *symbols.object("UHR"), {"-Temp := 21.50", "-Meldung := \"OK\""});
    std::vector<std::string> values;
    for (const auto& c : symbols.constants().all())
        values.push_back(std::to_string(c.index) + "=" + c.value);
    EXPECT_EQ(values, (std::vector<std::string>{"10=ok", "11=21.5", "12=OK"}));
}

} // namespace

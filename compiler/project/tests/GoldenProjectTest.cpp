// The golden work file compiled by the real program and loaded by the engine's own loader.
#include "compiler/project/tests/CompilerTestSupport.h"

#include "common/ByteCodeDisassembler.h"

#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/schedule/TimeTables.h"
#include "testsupport/engine/EngineFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ProjectCompilerTest;

// Searches the loaded table by exact name and skips empty slots. The pointer still belongs to the
// table, and null means that no variable has the name.
const TRtVariable* Var(const std::string& name) {
    for (const auto& v : VarTable)
        if (v && v->Name == name) return v.get();
    return nullptr;
}

// Gives the position in the table, which is the form in which objects and devices refer to
// variables. A missing name gives -1.
int VarIndex(const std::string& name) {
    for (size_t i = 0; i < VarTable.size(); ++i)
        if (VarTable[i] && VarTable[i]->Name == name) return int(i);
    return -1;
}

const TRtObject* Obj(const std::string& name) {
    for (const auto& o : ObjTable)
        if (o && o->Name == name) return o.get();
    return nullptr;
}

// Loads the engine file in a scratch folder that is the working folder (the loader writes
// its time-table files there).
class ScratchLoad {
public:
    // previous_ is set in the initializer list, before the body changes the working folder. The
    // order matters, since the destructor returns to the folder noted here.
    explicit ScratchLoad(const std::string& engineFile) : previous_(fs::current_path()) {
        fs::current_path(folder_.path());
        WriteFile(folder_.path() / "Haus.QVP", engineFile);
        result = LoadEngineFile((folder_.path() / "Haus.QVP").string());
    }
    // Leaves the scratch folder before folder_ is destroyed, because members go after this body
    // has run. The error_code form keeps a failed change from throwing out of a destructor.
    ~ScratchLoad() {
        std::error_code ec;
        fs::current_path(previous_, ec);
    }
    // Holds the loader's answer. The tests take 1 as a successful load.
    int result = 0;

private:
    TempFolder folder_;
    fs::path previous_;
};

class GoldenProject : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
        WriteFile(folder_.path() / kWorkName, Golden());
    }
    TempFolder folder_;
};

// Goes from the outside in: first status, listing, file modes and folder content, then the
// engine's global tables after a load. The later checks read those globals, so they have to follow
// the ScratchLoad.
TEST_F(GoldenProject, CompilesAndLoadsWithTheTablesTheProjectDescribes) {
    const Outcome out = RunProgram(folder_.path());
    ASSERT_EQ(out.status, 0) << out.listing << out.errorOutput;
    ASSERT_EQ(Lines(out.listing).at(0), "SUCCESS");
    // The three counts return below from the loader's side: 9 objects, 31 variables, and 34 bytes
    // that all belong to TASTER, whose CodeLength is 34 as well.
    EXPECT_EQ(Lines(out.listing).at(1), "INFO;TEXT:9 Objekte, 31 Variablen, 34 Bytes Code;");
    ASSERT_TRUE(out.engineFileExists);
    // Owner read and write, nothing for group or others, since the engine file holds a password in
    // clear text.
    EXPECT_EQ(ModeOf(folder_.path() / "Act_File.QVE"), 0600u);
    EXPECT_EQ(ModeOf(folder_.path() / "Act_File.LST"), 0600u); // quotes project lines
    EXPECT_EQ(Lines(out.engineFile).at(0), "V3.70 ZephCompile 2026-12-13 21:00");
    // The mail account keeps its password for the engine, never the second account's.
    EXPECT_NE(out.engineFile.find("PW=geheim"), std::string::npos);
    EXPECT_EQ(out.engineFile.find("nochgeheimer"), std::string::npos);
    EXPECT_EQ(out.listing.find("geheim"), std::string::npos);
    // Nothing else lands in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Act_File.$$$", "Act_File.LST", "Act_File.QVE"}));

    // Stays alive to the end of the test, so its scratch folder remains the working folder during
    // the checks.
    ScratchLoad load(out.engineFile);
    ASSERT_EQ(load.result, 1);
    ASSERT_EQ(ObjCount(), 9);
    ASSERT_EQ(VarCount(), 31);
    // The button's program and the constant it sets, after the variables.
    EXPECT_EQ(Obj("TASTER")->CodeLength, 34);
    ASSERT_TRUE(Var("#30") && Var("#30")->Value.Text);
    EXPECT_EQ(*Var("#30")->Value.Text, "Taster an");
    for (const auto& o : ObjTable) {
        if (o->CodeLength == 0) continue;
        // The span is cut to CodeLength, so bytes the vector may hold beyond it are not taken for
        // code.
        const std::span<const std::uint8_t> code(o->Code.data(), size_t(o->CodeLength));
        EXPECT_NO_THROW(bytecode::disassemble(code)) << o->Name;
        // Each index in the code must lie below the size of the table it points into: the variable
        // count for variable fields, the object count for the others.
        for (const bytecode::IndexField& f : bytecode::indexFields(code))
            EXPECT_LT(f.index, f.kind == bytecode::IndexField::Kind::Variable ? VarCount() : ObjCount()) << o->Name;
    }

    const TRtVariable* licht = Var("LICHT.LICHT");
    ASSERT_NE(licht, nullptr);
    // A list value is kept as the item's number counted from 0, so 0 is the first item of its
    // type.
    EXPECT_EQ(licht->Value.Type, TRtValueType::rvListItem);
    EXPECT_EQ(licht->Value.Int(), 0);
    const TRtVariable* temperature = Var("WOHNZIMMER.TEMPERATUR");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->Value.Type, TRtValueType::rvDouble);
    EXPECT_EQ(temperature->OwnerIndex, 1);
    EXPECT_DOUBLE_EQ(Var("WOHNZIMMER.WOHNZIMMER")->Value.Double(), 21.5);
    EXPECT_EQ(Var("HEIZUNG.HEIZUNG")->Value.Int(), 1);
    EXPECT_EQ(Var("DIMMER.DIMMER")->Value.Int(), 50);
    ASSERT_TRUE(Var("MELDUNG.MELDUNG")->Value.Text);
    EXPECT_EQ(*Var("MELDUNG.MELDUNG")->Value.Text, "alles ruhig");
    EXPECT_DOUBLE_EQ(Var("ZAEHLER.STAND")->Value.Double(), 12.5);
    EXPECT_EQ(Var("ZAEHLER.ZUSTAND")->TypeIndex, 0);
    EXPECT_EQ(Var("ZAEHLER.ZUSTAND")->Value.Int(), 1);

    ASSERT_EQ(TypeCount(), 5);
    EXPECT_EQ(TypeTable[4].Name, "Schalter");
    EXPECT_EQ(ValueKeyCount(), 15);

    // The switch's time table and its switch variable (SV= entry 1).
    const TRtObject* lichtObject = Obj("LICHT");
    ASSERT_NE(lichtObject, nullptr);
    // TV and the single SV entry carry the same table index, that of the variable
    // LICHT.ZEITTABELLE.
    EXPECT_EQ(lichtObject->TV, VarIndex("LICHT.ZEITTABELLE"));
    EXPECT_EQ(lichtObject->ViewFields.get().SV, (std::vector<int>{VarIndex("LICHT.ZEITTABELLE")}));
    EXPECT_EQ(TimeTableCount(*lichtObject), 2);
    EXPECT_EQ(lichtObject->MaxValue, 2);

    // The thermostat's device: its variables by ZInfo name, its heating object.
    const TRtObject* room = Obj("WOHNZIMMER");
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->Device, nullptr);
    ASSERT_TRUE(room->Device->Extra);
    // get_if gives null when the device data is of another kind, so the assertion below also
    // proves that the device was loaded as a thermostat.
    const auto* thermostat = std::get_if<TRtThermostatData>(&room->Device->Extra->Data);
    ASSERT_NE(thermostat, nullptr);
    EXPECT_EQ(thermostat->TempVar, VarIndex("WOHNZIMMER.TEMPERATUR"));
    EXPECT_EQ(thermostat->HumidityVar, VarIndex("WOHNZIMMER.LUFTFEUCHTIGKEIT"));
    ASSERT_TRUE(room->Device->ClimateLink);
    EXPECT_EQ(room->Device->ClimateLink->HeatObject, Obj("HEIZUNG")->Index);
    EXPECT_EQ(room->Device->InterfaceIndex, 0);

    ASSERT_EQ(ModCount(), 2);
    // The lists hold object numbers: the first module serves object 0, the second object 1.
    EXPECT_EQ(ModTable[0]->ObjectList, (std::vector<int>{0}));
    EXPECT_EQ(ModTable[1]->ObjectList, (std::vector<int>{1}));
    EXPECT_EQ(ModTable[1]->Address, "127.0.0.1");

    const auto presence = PresenceTable.Load();
    ASSERT_TRUE(presence);
    ASSERT_EQ(presence->Entries.size(), 1u);
    // The entry points at the object in ObjTable itself, so addresses are compared, not names.
    EXPECT_EQ(presence->Entries[0].Object, lichtObject);
    EXPECT_EQ(presence->Entries[0].TimeFrom, 25200);
    const auto macros = MacroTimeTable.Load();
    ASSERT_TRUE(macros);
    ASSERT_EQ(macros->Entries.size(), 1u);
    EXPECT_EQ(macros->Entries[0].Object, Obj("ALLESAN"));
    EXPECT_EQ(UserCount(), 1);

    // Settings, special objects and the sun.
    EXPECT_EQ(CentralAddress, "127.0.0.1");
    EXPECT_EQ(OwnRpcPort.load(), 4711);
    EXPECT_EQ(GroupsText, "Licht-Gruppe|");
    EXPECT_EQ(AlarmObjectName, "MELDUNG");
    EXPECT_EQ(SmsCode, "4321");
    EXPECT_DOUBLE_EQ(CcMaxT, 26.5);
    EXPECT_DOUBLE_EQ(CcMinT, 18.0);
    // Special objects are held as object numbers, unlike the alarm object above, which is kept by
    // name.
    EXPECT_EQ(SpecialObjects[SpecialObject::PresenceSwitch], Obj("ANWESENHEIT")->Index);
    EXPECT_EQ(SpecialObjects[SpecialObject::SabotageAlarm], Obj("ALLESAN")->Index);
    EXPECT_DOUBLE_EQ(SunSettings.Longitude, 8.5);
    EXPECT_DOUBLE_EQ(SunSettings.Latitude, 49.9);
    EXPECT_EQ(SunSettings.RiseCorrection, 10);
}

// Compiles the same project from a plain and from a scrambled work file and compares what the
// engine holds after loading each result. The files themselves cannot be compared, as one of them
// is scrambled.
TEST_F(GoldenProject, ScrambledAndPlainLoadAlike) {
    const Outcome plain = RunProgram(folder_.path());
    ASSERT_EQ(plain.status, 0) << plain.listing;
    TempFolder other;
    WriteFile(other.path() / kWorkName, Scrambled(Golden()));
    const Outcome scrambled = RunProgram(other.path(), {});
    ASSERT_EQ(scrambled.status, 0) << scrambled.listing;
    EXPECT_EQ(scrambled.listing, plain.listing);
    ASSERT_TRUE(IsScrambleHeader(Lines(scrambled.engineFile).at(0)));
    // An object name that a plain engine file shows must not be readable here.
    EXPECT_EQ(scrambled.engineFile.find("LICHT"), std::string::npos);

    std::string plainTables, scrambledTables;
    {
        // Each load has its own block, so the first gives the working folder back before the
        // second notes it. Without this, the second would return to the first one's scratch
        // folder.
        ScratchLoad load(plain.engineFile);
        ASSERT_EQ(load.result, 1);
        // The tables are global and the next load fills them anew, so their content is saved as
        // text first.
        plainTables = DumpTables();
    }
    {
        ScratchLoad load(scrambled.engineFile);
        ASSERT_EQ(load.result, 1);
        scrambledTables = DumpTables();
    }
    EXPECT_EQ(plainTables, scrambledTables);
}

} // namespace

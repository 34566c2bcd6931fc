/*
 * The tests feed project text to the engine's loader and then inspect the global tables and
 * settings it leaves behind. Because those globals outlive a load, the fixture frees them around
 * each test, and the tests that check a reload or a failed load rely on them staying filled. Most
 * inputs are short inline projects passed through Load; a complete project on disk covers the
 * sections together and serves as the reference for scrambled input. The variable keys are tested
 * one level lower, by calling ReadVarLine on a single variable without a load.
 */
#include "engine/core/file/EngineFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/file/EngineFileSections.h"
#include "engine/core/logs/SysLogMessages.h"
#include "testsupport/engine/EngineFileTestSupport.h"

namespace {

// The expected counts, indices and texts in the tests below are tied to this project's content, so
// a change to the data file has to be matched here.
const std::string kFixture = std::string(HA_SOURCE_DIR) + "/engine/core/tests/data/Complete.QVP";

class EngineFileTest : public ::testing::Test {
protected:
    // The tables are process-wide, so whatever an earlier test in the same program left would
    // otherwise count as this test's result.
    void SetUp() override { FreeEngineTables(); }
    void TearDown() override {
        // The log paths, the syslog switch and the history level are reset beside the tables; the
        // complete project turns on both the switch and a level of 2, which would otherwise
        // outlast its test.
        FreeEngineTables();
        ReleaseLogPaths();
        SysLogOn = false;
        HistoryLevel = 0;
    }
    // Returns the loader's own result, which is 1 after a successful load.
    int Load(const std::string& text) { return LoadText(folder, text); }

    ScratchFolder folder;
};

TEST_F(EngineFileTest, CompleteFixtureFillsEveryTable) {
    ASSERT_EQ(LoadEngineFile(kFixture), 1);

    EXPECT_EQ(VersionLine, "V3.71 test project");
    EXPECT_TRUE(AbsoluteJumpTargets);
    // The counts are asserted rather than expected, because the lines below index into these
    // tables and must not run on shorter ones.
    ASSERT_EQ(ObjCount(), 3);
    ASSERT_EQ(VarCount(), 4);
    EXPECT_EQ(ActiveObjectCount, 3);

    const TRtObject& lamp = *ObjTable[0];
    EXPECT_EQ(lamp.Name, "LAMP");
    EXPECT_EQ(lamp.Kind, 'S');
    EXPECT_EQ(lamp.MaxValue, 0);
    // The link is checked in both directions: the object points at its value variable, and the
    // variable's owner points back at the object.
    EXPECT_EQ(lamp.ValueVar, VarTable[0].get());
    EXPECT_EQ(VarTable[0]->Owner, &lamp);
    EXPECT_EQ(lamp.Code, (std::vector<std::uint8_t>{10, 31, 255, 0}));
    // A view line is stored whole, with its semicolons, and not split into fields.
    EXPECT_EQ(lamp.ViewFields.get().PLLines, std::vector<std::string>{"Hall;Lamp;10;20"});
    ASSERT_EQ(DevCount(), 1);
    EXPECT_EQ(lamp.Device, DevTable[0].get());
    EXPECT_EQ(DevTable[0]->Owner, &lamp);
    EXPECT_EQ(DevTable[0]->Address, "ABC"); // read by the device reader
    ASSERT_EQ(EventBitList.size(), 1u);
    EXPECT_EQ(EventBitList[0].Object, &lamp);
    EXPECT_EQ(EventBitList[0].Bits, 64);

    const TRtObject& dimmer = *ObjTable[1];
    EXPECT_EQ(dimmer.MaxValue, 100);
    EXPECT_EQ(dimmer.ViewFields.get().SV, (std::vector<int>{1, 2}));
    EXPECT_EQ(dimmer.ViewFields.get().GTable, (std::vector<std::string>{"a", "*", "c"}));
    ASSERT_EQ(dimmer.ViewFields.get().SITable.size(), 2u);
    // The array has nine slots and only three are given, so the comparison also demands zeros in
    // the other six.
    EXPECT_EQ(dimmer.ViewFields.get().SITable[0]->Values, (std::array<int, 9>{2, 4, 7}));
    EXPECT_EQ(dimmer.ViewFields.get().SITable[1]->Values, (std::array<int, 9>{3, 1, 2, 3}));
    EXPECT_EQ(dimmer.ChangeTimeVar, VarTable[3].get());
    // Follows from the object list {0, 1} of module 0, checked further down; the object itself
    // only carries the index.
    EXPECT_EQ(dimmer.ModuleIndex, 0);
    EXPECT_EQ(lamp.ModuleIndex, 0);

    const TRtObject& logSwitch = *ObjTable[2];
    EXPECT_EQ(logSwitch.Description, " ");
    EXPECT_EQ(logSwitch.ViewFields.get().ListText, "aus;an;");
    EXPECT_EQ(logSwitch.ViewFields.get().RC, "R=5");
    EXPECT_EQ(logSwitch.IN & 1, 1); // history-level and syslog switch

    EXPECT_FALSE(VarTable[0]->Value.Bool()); // VT=1 then SV=1 starts false
    EXPECT_EQ(VarTable[0]->IsObjectValue, 1);
    EXPECT_DOUBLE_EQ(VarTable[1]->Value.Double(), 12.5);
    EXPECT_EQ(VarTable[1]->Decimals, 1);
    // SV= takes the rest of the line as text here, so the part after the semicolon stays in the
    // value and does not become the variable's name, which is NOTE.
    EXPECT_EQ(VarTable[2]->Value.Text.value_or(""), "hello;NA=x");
    EXPECT_EQ(VarTable[2]->Name, "NOTE");
    EXPECT_EQ(VarTable[3]->Value.Int(), 27000);
    EXPECT_EQ(VarTable[3]->Datapoint.value_or(""), "LEVEL");

    ASSERT_EQ(ModCount(), 1);
    EXPECT_EQ(ModTable[0]->Name, "Hall");
    EXPECT_EQ(ModTable[0]->ModuleId, 1001);
    EXPECT_EQ(ModTable[0]->ObjectList, (std::vector<int>{0, 1}));
    ASSERT_EQ(TypeCount(), 1);
    // The attribute text begins and ends with a semicolon, so each attribute stands between two of
    // them.
    EXPECT_EQ(TypeTable[0].Attributes, ";L;1Z:aus;2Z:an;");
    ASSERT_EQ(ValueKeyCount(), 1);
    EXPECT_EQ(ValueKeyTable[0].Alias, "Schalter");

    EXPECT_EQ(CentralAddress, "192.168.0.5");
    EXPECT_EQ(OwnRpcPort, 2111);
    EXPECT_EQ(CentralIfCount, 1);
    EXPECT_EQ(UserLines, std::vector<std::string>{"User=anna;pw;1]"});
    EXPECT_TRUE(NoCentralRegistration);
    EXPECT_EQ(Fivio, 7);
    // Index 0 is a real object here (LAMP); a special object that is not set has -1, as the reload
    // test shows.
    EXPECT_EQ(SpecialObjects[SpecialObject::PresenceSwitch], 0);
    EXPECT_EQ(HistoryLevel, 2);
    EXPECT_TRUE(SysLogOn);
    EXPECT_DOUBLE_EQ(SunSettings.Longitude, 9.5);
    EXPECT_DOUBLE_EQ(SunSettings.Latitude, 52.5);
    EXPECT_EQ(SunSettings.RiseCorrection, 10);
}

TEST_F(EngineFileTest, PlainAndScrambledFilesLoadIdentically) {
    const std::string plain = ReadWhole(kFixture);
    ASSERT_EQ(Load(plain), 1);
    // The dump of the plain load is the reference, so it has to be taken before the tables are
    // freed in the loop.
    const std::string expected = DumpTables();
    for (const unsigned char key : {1, 17, 90}) {
        // Without this, a scrambled load that changed nothing would still match the reference
        // through the tables of the load before.
        FreeEngineTables();
        // The key is printed as a number, since an unsigned char would appear in the message as a
        // raw character.
        ASSERT_EQ(Load(ScrambledFile(plain, key)), 1) << int(key);
        EXPECT_EQ(DumpTables(), expected) << int(key);
    }
}

TEST_F(EngineFileTest, VersionLineSetsJumpTargets) {
    struct Case {
        std::string text;
        std::string version;
        bool absolute;
    };
    const std::vector<Case> cases = {
        {"V3.71 more text\n", "V3.71 more text", true},
        {"V3.70\n", "V3.70", false},
        {"V3\n", "V3", false},
        {"\nX\r\nV3.71\r\n", "V3.71", true}, // short lines are skipped, also before line 1
        {ScrambledFile("V3.71\n", 5), "V3.71", true},
        {ScrambledFile("V3.70\n", 5), "V3.70", false},
    };
    for (const auto& c : cases) {
        // Starts from the opposite value, so the check passes only if the load itself sets the
        // flag and not if it merely leaves it alone.
        AbsoluteJumpTargets = !c.absolute;
        ASSERT_EQ(Load(c.text), 1);
        EXPECT_EQ(VersionLine, c.version);
        EXPECT_EQ(AbsoluteJumpTargets, c.absolute) << c.version;
    }
}

TEST_F(EngineFileTest, FramingAndSectionNames) {
    // Section names are case-sensitive; one-character lines are skipped
    // everywhere; @SUN lines need four characters.
    ASSERT_EQ(Load("V3.70\r\n"
                   "@INIT\r\n"
                   "OBJCNT=1\r\n"
                   "@types=3\r\n"
                   "OBJCNT=5\r\n"
                   "@OBJECT=0\r\n"
                   "&PL=3\r\n"
                   "x\r\n"
                   "ab\r\n"
                   "@SUN\r\n"
                   "RK=\r\n"
                   "RK=7\r\n"
                   "SK=\n"),
              1);
    // Only the line in @INIT counts. The lower-case @types=3 opens no type table, and the OBJCNT=5
    // after it does not reach @INIT any more.
    EXPECT_EQ(ObjCount(), 1);
    EXPECT_EQ(TypeCount(), 0);
    // &PL=3 announces three lines, but "x" is too short to be kept and @SUN starts the next
    // section, so one line remains.
    EXPECT_EQ(ObjTable[0]->ViewFields.get().PLLines, std::vector<std::string>{"ab"});
    EXPECT_EQ(SunSettings.RiseCorrection, 7);
}

TEST_F(EngineFileTest, VariableKeys) {
    struct Case {
        std::vector<std::string> lines;
        // The dump is the type number, a colon and the value, followed for type 5 by the text in
        // quotes.
        std::string value; // ValueDump of the variable's value
        std::function<void(const TRtVariable&)> check;
    };
    // Worked values: 01:02:03 is 3600 + 120 + 3 = 3723 seconds, and 02.01.1970 is one day after
    // the epoch, 86400 seconds. A decimal comma is accepted, so 1,25 reads as 1.25, and a number
    // ends at the first character that does not fit, so -42x gives -42.
    const std::vector<Case> cases = {
        {{"VT=1", "SV=1"}, "1:0", nullptr},
        {{"SV=5", "VT=3"}, "3:0", nullptr}, // VT= clears the value
        {{"VT=3", "SV=-42x"}, "3:-42", nullptr},
        {{"VT=2", "SV=3"}, "2:3", nullptr},
        {{"VT=4", "SV=1,25"}, "4:1.250000", nullptr},
        {{"VT=5", "SV=a;VT=3"}, "5:0:'a;VT=3'", nullptr},
        {{"VT=6", "SV=01:02:03"}, "6:3723", nullptr},
        {{"VT=8", "SV=90"}, "8:90", nullptr},
        {{"VT=7", "SV=02.01.1970"}, "7:86400", nullptr},
        {{"VT=263", "SV=4"}, "7:0", nullptr}, // low 8 bits: 263 is 7
        {{"VT=200", "SV=4"}, "0:0", nullptr}, // no value type: untyped
        {{"NA=A;OI=4", "OI=-5", "VS=3", "NK=258", "YI=2", "VY=STATE"},
         "0:0",
         [](const TRtVariable& v) {
             // The name ends at the semicolon, so NA=A;OI=4 yields "A".
             EXPECT_EQ(v.Name, "A");
             // OI=-5 comes out as -1, the value for no owner.
             EXPECT_EQ(v.OwnerIndex, -1);
             EXPECT_EQ(v.VS, 3);
             EXPECT_EQ(v.IsObjectValue, 1);
             // 258 is 256 + 2, and only the low 8 bits are kept.
             EXPECT_EQ(v.Decimals, 2);
             EXPECT_EQ(v.TypeIndex, 2);
             EXPECT_EQ(v.Datapoint, "STATE");
         }},
        {{"VS=2", "NA=;OI=3"},
         "0:0",
         [](const TRtVariable& v) {
             EXPECT_EQ(v.IsObjectValue, 0);
             EXPECT_EQ(v.OwnerIndex, 3); // an empty NA= counts as absent
         }},
    };
    for (const auto& c : cases) {
        // A fresh variable for each case, with its lines applied in the order listed; SV=5 before
        // VT=3 therefore ends as 0.
        TRtVariable var;
        for (const auto& line : c.lines)
            ReadVarLine(var, line);
        // The failure message reads the first two lines, so a new case needs at least two.
        EXPECT_EQ(ValueDump(var.Value), c.value) << c.lines[0] << " " << c.lines[1];
        // An empty std::function throws when called, so the cases with nullptr are skipped here.
        if (c.check) c.check(var);
    }
}

TEST_F(EngineFileTest, InitAndSmallSections) {
    ASSERT_EQ(Load("V3.70\n@INIT\nVARCNT=2\nOBJCNT=1\nDEVCNT=0\nMODCNT=2\n"
                   "SAMIDX=1;LBMIDX=2\nLBMIDX=2\nCEMIDX=3\nGEMIDX=4\nHEATS=5\nCOOLS=6\nHIST=abc\nSYSLOG=2\n"
                   "@TYPES=2\nAB\nB;x\nC;y\n"
                   "@VALKEYS=1\nF;LEVEL;Level\nI;X;Y\n"
                   "@MOD=Hall\nMDC=3\nMOB=12;14;\nMSY=123456789\nMKN=" +
                   std::string(40, 'k') + "\nIPA=192.168.100.200.9\nIPP=123456\n@MOD=Attic\nMOBX\n"),
              1);
    EXPECT_EQ(VarCount(), 2);
    // SAMIDX=1;LBMIDX=2 sets just the first index; the low-battery index comes from the LBMIDX=
    // line of its own.
    EXPECT_EQ(SpecialObjects[SpecialObject::SabotageAlarm], 1); // first key of the order only
    EXPECT_EQ(SpecialObjects[SpecialObject::LowBatteryAlarm], 2);
    EXPECT_EQ(SpecialObjects[SpecialObject::CommErrorAlarm], 3);
    EXPECT_EQ(SpecialObjects[SpecialObject::GeneralErrorAlarm], 4);
    EXPECT_EQ(SpecialObjects[SpecialObject::HeatingSeason], 5);
    EXPECT_EQ(SpecialObjects[SpecialObject::CoolingSeason], 6);
    // HIST=abc holds no number and gives level 0.
    EXPECT_EQ(HistoryLevel, 0);
    // SYSLOG=2 does not switch the log on, whereas the linking test below gets its log with
    // SYSLOG=1.
    EXPECT_FALSE(SysLogOn);
    // @TYPES=2 limits the section to two entries, so the third line, C;y, is dropped. @VALKEYS=1
    // drops its second line in the same way.
    ASSERT_EQ(TypeCount(), 2);
    EXPECT_EQ(TypeTable[0].Name, "AB");
    // A type without attributes still gets one semicolon, while B;x becomes ";x;".
    EXPECT_EQ(TypeTable[0].Attributes, ";");
    EXPECT_EQ(TypeTable[1].Attributes, ";x;");
    ASSERT_EQ(ValueKeyCount(), 1);
    EXPECT_EQ(ValueKeyTable[0].Kind, 'F');
    EXPECT_EQ(ValueKeyTable[0].Key, "LEVEL");
    ASSERT_EQ(ModCount(), 2);
    const TModule& hall = *ModTable[0];
    // The list is kept as written, although the project has only one object; indices are matched
    // against the object table when modules are linked.
    EXPECT_EQ(hall.ObjectList, (std::vector<int>{12, 14}));
    // Fields are cut at fixed lengths: MSY= keeps eight of its nine digits, MKN= 32 of 40
    // characters, the address 16 of 17 and the port five of six.
    EXPECT_EQ(hall.MSY, 12345678);
    EXPECT_EQ(hall.MKN, std::string(32, 'k'));
    EXPECT_EQ(hall.Address, "192.168.100.200.");
    EXPECT_EQ(hall.Port, "12345");
    EXPECT_EQ(ModTable[1]->Name, "Attic");
    // MOBX lacks the equals sign, so it is not taken for an object list.
    EXPECT_TRUE(ModTable[1]->ObjectList.empty());
}

TEST_F(EngineFileTest, ActiveObjectCountInLargeProjects) {
    // Up to 1000 objects all of them count as active, as 1000 with 10 placed gives 1000. Above
    // that only objects with a view line count: 1200 with 300 placed gives 300, and 1001 with none
    // gives 0.
    for (const auto& [objects, placed, expected] :
         {std::tuple{1200, 300, 300}, {1000, 10, 1000}, {1001, 0, 0}}) {
        std::string text = "V3.70\n@INIT\nOBJCNT=" + std::to_string(objects) + "\n";
        for (int i = 0; i < objects; ++i) {
            text += "@OBJECT=" + std::to_string(i) + "\nNA=O" + std::to_string(i) + "\n";
            if (i < placed) text += "&PL=1\nView;Rep;1;2\n";
        }
        ASSERT_EQ(Load(text), 1);
        EXPECT_EQ(ActiveObjectCount, expected) << objects;
    }
}

TEST_F(EngineFileTest, LinkingNamesOwnersModulesAndSwitches) {
    // No prefix from an earlier test may remain, since the log is read back from this test's own
    // folder at the end.
    PfHistText.clear();
    InitLogPaths();
    // The order is the point: object 2 names variables 1 and 2 before their sections come, and
    // variable 0 names object 7 before that one is read. Objects 0, 1 and 3 to 6 have no section
    // at all, and indices such as 99, -1 and 9 point outside the tables.
    ASSERT_EQ(Load("V3.70\n@INIT\nSYSLOG=1\nVARCNT=3\nOBJCNT=8\nMODCNT=1\nHILEV=7\nSYLSI=9\n"
                   "@OBJECT=2\nNA=VALUE_FIRST\nIV=1\nIC=2\n"
                   "@VAR=0\nNA=OWNED\nOI=7\n"
                   "@VAR=1\nNA=VAL\n"
                   "@VAR=2\nNA=CHANGED\nOI=99\n"
                   "@OBJECT=7\nOD=seven\n"
                   "@MOD=M\nMDC=4\nMOB=7;-1;99;2\n"),
              1);
    // Every slot holds a named object after loading.
    for (int i = 0; i < ObjCount(); ++i) {
        ASSERT_TRUE(ObjTable[i]) << i;
        EXPECT_EQ(ObjTable[i]->Index, i);
    }
    EXPECT_EQ(ObjTable[7]->Name, "Object 7");
    EXPECT_EQ(ObjTable[7]->Description, "seven");
    EXPECT_EQ(ObjTable[0]->Name, "Object 0");
    EXPECT_EQ(ObjTable[0]->Description, " ");
    EXPECT_EQ(VarTable[0]->Owner, ObjTable[7].get());
    // Value and change-time variables named before their sections were read.
    EXPECT_EQ(ObjTable[2]->ValueVar, VarTable[1].get());
    EXPECT_EQ(ObjTable[2]->ChangeTimeVar, VarTable[2].get());
    // Variable 1 has no OI= line; it gets its owner through the object's IV=1.
    EXPECT_EQ(VarTable[1]->Owner, ObjTable[2].get());
    EXPECT_EQ(VarTable[2]->Owner, nullptr); // owner index 99 lies outside the table
    // Of MOB=7;-1;99;2 only 7 and 2 are objects of the table; the other two are passed over.
    EXPECT_EQ(ObjTable[7]->ModuleIndex, 0);
    EXPECT_EQ(ObjTable[2]->ModuleIndex, 0);
    EXPECT_EQ(ObjTable[1]->ModuleIndex, -1);
    EXPECT_EQ(ObjTable[7]->IN & 1, 1);
    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    // Objects 7 and 0 came without a name and are logged with the index that went into it. The
    // newline in the search text keeps a longer index from matching, and object 2, which had NA=,
    // must not appear.
    EXPECT_NE(log.find(std::string(LogMsg::NameSetForObject) + "7\n"), std::string::npos);
    EXPECT_NE(log.find(std::string(LogMsg::NameSetForObject) + "0\n"), std::string::npos);
    EXPECT_EQ(log.find(std::string(LogMsg::NameSetForObject) + "2\n"), std::string::npos);
}

TEST_F(EngineFileTest, ReloadReplacesTheProjectAndKeepsPersistentSettings) {
    // The complete project goes first, so that there are filled tables and changed settings for
    // the second, tiny project to replace.
    ASSERT_EQ(LoadEngineFile(kFixture), 1);
    ASSERT_EQ(Load("V3.70\n@CONFIG\nHIC=1]\n@INIT\nOBJCNT=1\n"), 1);
    EXPECT_EQ(ObjCount(), 1);
    EXPECT_EQ(VarCount(), 0);
    EXPECT_EQ(DevCount(), 0);
    EXPECT_EQ(ModCount(), 0);
    EXPECT_EQ(UserCount(), 0);
    EXPECT_EQ(IfCount(), 1);
    EXPECT_TRUE(EventBitList.empty());
    // Decided afresh by every read:
    EXPECT_EQ(LimStart, 900);
    EXPECT_FALSE(SaveValues);
    EXPECT_EQ(NoHdwReq, 0);
    EXPECT_EQ(HistoryServiceHost, "127.0.0.1");
    EXPECT_EQ(CentralIfCount, 0);
    EXPECT_FALSE(NoCentralRegistration);
    EXPECT_TRUE(ProjectVersion.empty());
    EXPECT_FALSE(AbsoluteJumpTargets);
    // The first project set 9.5, so 10.0 shows that the default came back.
    EXPECT_DOUBLE_EQ(SunSettings.Longitude, 10.0);
    EXPECT_EQ(SpecialObjects[SpecialObject::SysLogSwitch], -1);
    EXPECT_EQ(SpecialObjects[SpecialObject::PresenceSwitch], -1);
    // Kept from the previous load:
    EXPECT_EQ(GroupsText, "Licht;Heizung");
    EXPECT_EQ(CentralAddress, "192.168.0.5");
    EXPECT_EQ(CcManTd, 5400);
}

TEST_F(EngineFileTest, UnopenableFileGivesMinusThree) {
    // Loaded first so that the last check has tables that a failed load could have damaged.
    ASSERT_EQ(LoadEngineFile(kFixture), 1);
    EXPECT_EQ(LoadEngineFile((folder.Path() / "missing.QVP").string()), -3);
    // The path of a directory fails with the same result as a missing file or an empty path.
    EXPECT_EQ(LoadEngineFile(folder.Path().string()), -3);
    EXPECT_EQ(LoadEngineFile(""), -3);
    EXPECT_EQ(ObjCount(), 3); // the tables stay as they were
}

} // namespace

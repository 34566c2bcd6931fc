// Broken engine files load or fail as the format says, never read out of
// bounds and never allocate what their counts claim beyond reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/engine/EngineFileTestSupport.h"

namespace {

// Only the truncation test reads this file; HA_SOURCE_DIR makes the path independent of the folder
// the tests run in.
const std::string kFixture = std::string(HA_SOURCE_DIR) + "/engine/core/tests/data/Complete.QVP";

// The loader fills global tables, so they are emptied before and after each test; otherwise
// records of one file would still be there when the next one is checked.
class EngineFileBadInputTest : public ::testing::Test {
protected:
    void SetUp() override { FreeEngineTables(); }
    void TearDown() override { FreeEngineTables(); }

    ScratchFolder folder;
};

// One bad file and what must hold once it has loaded. The check takes no arguments and reads the
// global tables, so it is only meaningful straight after its own text was loaded.
struct BrokenCase {
    std::string name;
    std::string text;
    std::function<void()> check;
};

// Loading must return 1 for each case, the empty file included; what was kept and what was dropped
// is left to the case's check.
TEST_F(EngineFileBadInputTest, BrokenFilesLoadWithTheirSurplusIgnored) {
    // Announces one record of each kind, so index 0 is the only valid one and a second record is
    // already surplus. Cases append their sections to it.
    const std::string head = "V3.70\n@INIT\nVARCNT=1\nOBJCNT=1\nDEVCNT=1\nMODCNT=1\nOBJTIC=1\n";
    const std::vector<BrokenCase> cases = {
        {"empty file", "", [] { EXPECT_EQ(ObjCount(), 0); }},
        {"no line feed at all", "V3.71", [] { EXPECT_EQ(VersionLine, "V3.71"); }},
        {"wrong header: scrambled lines read as plain text",
         "@QVX31 - xAy\n" + ScrambledFile(head, 9).substr(15),
         [] {
             // The header line itself ends up as the version line, so it was not taken as a
             // header, and the scrambled OBJCNT= behind it is not recognised.
             EXPECT_EQ(VersionLine, "@QVX31 - xAy");
             EXPECT_EQ(ObjCount(), 0);
         }},
        {"header too short to carry its key: lines as they stand", "@QVX317 -\n" + head + "@OBJECT=0\nNA=A\n",
         [] {
             // Here the first line does count as a header: the version comes from the line after
             // it, and the rest is read without unscrambling.
             EXPECT_EQ(VersionLine, "V3.70");
             EXPECT_EQ(ObjTable[0]->Name, "A");
         }},
        {"header after line 1 is an unknown section", head + "@QVX317 - xAy\n@OBJECT=0\nNA=A\n",
         [] { EXPECT_EQ(ObjTable[0]->Name, "A"); }},
        {"@VAR and @OBJECT indices outside their tables",
         head + "@VAR=5\nNA=V\n@VAR=-1\nNA=W\n@OBJECT=1\nNA=B\n@OBJECT=-3\nNA=C\nIV=0\n",
         [] {
             // A variable slot that no valid section filled stays null, while an object slot is
             // still filled, under a default name made from its index.
             EXPECT_FALSE(VarTable[0]);
             EXPECT_EQ(ObjTable[0]->Name, "Object 0");
             EXPECT_EQ(ObjCount(), 1);
         }},
        {"a section index used twice keeps the first record",
         head + "@VAR=0\nNA=V\n@OBJECT=0\nNA=A\nIV=0\n"
                "@VAR=0\nNA=X\n@OBJECT=0\nNA=B\n",
         [] {
             EXPECT_EQ(VarTable[0]->Name, "V");
             EXPECT_EQ(ObjTable[0]->Name, "A");
             // The owner comes from IV=0 of the first object record; the repeated sections change
             // neither the names nor this link.
             EXPECT_EQ(VarTable[0]->Owner, ObjTable[0].get());
         }},
        {"a table size that comes again after its records is ignored",
         head + "@VAR=0\nNA=V\n@INIT\nVARCNT=5\nOBJCNT=0\n",
         [] {
             // The two counts are judged separately: a variable record was already read, so
             // VARCNT=5 comes too late, but no object record was, so OBJCNT=0 still replaces the 1
             // from the head.
             EXPECT_EQ(VarCount(), 1);
             EXPECT_EQ(ObjCount(), 0);
         }},
        {"@VAR without a variable table", "V3.70\n@VAR=0\nNA=V\n@OBJECT=0\nNA=A\nIV=0\nIC=0\n",
         [] { EXPECT_EQ(VarCount() + ObjCount(), 0); }},
        {"IV=, IC=, MOB= and special indices outside the tables",
         head + "HILEV=5\nSYLSI=-7\n@OBJECT=0\nIV=1\nIC=-1\n@MOD=M\nMDC=4\nMOB=5;-3;0;2147483647\n",
         [] {
             EXPECT_EQ(ObjTable[0]->ValueVarIndex, -1);
             EXPECT_EQ(ObjTable[0]->ChangeTimeVar, nullptr);
             // Of the four MOB= entries only 0 names an existing object, and that object gets the
             // module; the others must not be used as indices.
             EXPECT_EQ(ObjTable[0]->ModuleIndex, 0);
             EXPECT_EQ(ModTable[0]->ObjectList.size(), 4u);
         }},
        {"surplus entries",
         head + "@TYPES=1\nT1;a\nT2;b\n@VALKEYS=0\nB;X;Y\n"
                "@OBJECT=0\nET=1\n&PL=1\nP1\nP2\n&VI=0\nV1\n&SI=1\nWC=1;\nWC=2;\n&CODE=1\n0102\n&G=1\na;b\n"
                "&DEV\nAD=1\n&DEV\nAD=2\n@MOD=A\n@MOD=B\n",
         [] {
             EXPECT_EQ(TypeCount(), 1);
             EXPECT_EQ(ValueKeyCount(), 0);
             const TRtObject& o = *ObjTable[0];
             EXPECT_EQ(o.ViewFields.get().PLLines.size(), 1u);
             EXPECT_TRUE(o.ViewFields.get().VILines.empty());
             EXPECT_EQ(o.ViewFields.get().SITable.size(), 1u);
             // One byte was announced, so 02 is dropped; the 0 is an end byte added behind the
             // announced code.
             EXPECT_EQ(o.Code, (std::vector<std::uint8_t>{1, 0}));
             EXPECT_EQ(o.ViewFields.get().GTable, std::vector<std::string>{"a"});
             EXPECT_EQ(DevCount(), 1);
             EXPECT_EQ(ModCount(), 1);
             EXPECT_EQ(ModTable[0]->Name, "A");
         }},
        {"a second OBJTIC= entry beyond the count", head + "@OBJECT=0\nET=1\nET=2\n",
         [] { EXPECT_EQ(EventBitList.size(), 1u); }},
        {"counts beyond any memory are cut",
         "V3.70\n@INIT\nOBJCNT=2000000000\nVARCNT=2147483647\nOBJTIC=2147483647\nDEVCNT=2147483647\n"
         "MODCNT=2147483647\n@CONFIG\nHIC=2147483647]\nUSRCNT=2147483647]\n@TYPES=2147483647\n@VALKEYS="
         "2147483647\n"
         "@OBJECT=5\nSC=2147483647\n&CODE=2147483647\n00\n&G=2147483647\n&SI=2147483647\n&PL=2147483647\n"
         "&VI=2147483647\n@MOD=M\nMDC=99999999\n",
         [] {
             // The limit itself is not fixed here, but it must leave room for the section
             // @OBJECT=5, whose record is read below.
             EXPECT_GT(ObjCount(), 5);
             EXPECT_LT(ObjCount(), 2000000000);
             EXPECT_LT(VarCount(), 2147483647);
             EXPECT_LT(ObjTable[5]->CodeLength, 2147483647);
         }},
        {"negative counts",
         "V3.70\n@INIT\nVARCNT=-1\nOBJCNT=1\n@OBJECT=0\nSC=-3\n&CODE=-1\n01\n&G=-2\n&SI=-1\nWC=1;\n"
         "&PL=-1\np\n@TYPES=-4\nx;y\n",
         [] {
             EXPECT_EQ(VarCount(), 0);
             const TRtObject& o = *ObjTable[0];
             // A negative count acts like zero, so the lines that follow it in the block are
             // dropped.
             EXPECT_TRUE(o.ViewFields.get().SV.empty() && o.ViewFields.get().GTable.empty() && o.ViewFields.get().SITable.empty() &&
                         o.ViewFields.get().PLLines.empty());
             // Even with no code bytes accepted, the end byte is there.
             EXPECT_EQ(o.Code, std::vector<std::uint8_t>{0});
             EXPECT_EQ(TypeCount(), 0);
         }},
        {"long lines and odd bytes",
         head + "@OBJECT=0\nNA=" + std::string(1 << 20, 'N') + std::string("\nOD=a\0b\xFF;\n", 10) +
             std::string(100000, '&') + "\n&CODE=2\n\xC8\xC8\x80\x80\n",
         [] {
             const TRtObject& o = *ObjTable[0];
             EXPECT_EQ(o.Name.size(), 1u << 20);
             // The length is given because the text holds a NUL byte, at which a plain literal
             // would end. The closing semicolon of the OD= line is not part of the description.
             EXPECT_EQ(o.Description, std::string("a\0b\xFF", 4));
             EXPECT_EQ(o.ProgramCounter, 2);
         }},
        {"value types beyond the eight", head + "@VAR=0\nVT=9\nSV=5\n",
         [] { EXPECT_EQ(VarTable[0]->Value.Type, TRtValueType::None); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case, as SetUp runs only once for the whole list.
        FreeEngineTables();
        ASSERT_EQ(LoadText(folder, c.text), 1);
        c.check();
    }
}

// Cuts fall in the middle of lines, keys and numbers as well as at line ends, in the plain and in
// the scrambled form.
TEST_F(EngineFileBadInputTest, EveryTruncationOfAFileLoads) {
    const std::string plain = ReadWhole(kFixture);
    const std::string scrambled = ScrambledFile(plain, 23);
    for (const auto* text : {&plain, &scrambled}) {
        // Steps of 7 bytes keep the number of loads low; the uncut file is included only if its
        // size is a multiple of 7.
        for (size_t length = 0; length <= text->size(); length += 7) {
            FreeEngineTables();
            ASSERT_EQ(LoadText(folder, text->substr(0, length)), 1) << length;
            // Objects whose sections were cut off must still exist and carry a name, so code
            // walking the table needs no null check.
            for (const auto& obj : ObjTable)
                ASSERT_TRUE(obj && !obj->Name.empty());
        }
    }
}

} // namespace

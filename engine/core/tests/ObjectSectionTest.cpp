/*
 * Checks how the text lines of an object's section fill a TRtObject and the tables shared with
 * other objects, and pins the two helpers that parse numbers and find markers in code. Most cases
 * pass their lines to ReadObject, which feeds them one after the other into a context for a single
 * object and hands the finished object to the check. The order of the lines matters, because block
 * headers and some keys change how later lines are taken. The test of event bits and variable
 * links works on the global tables, which it frees before and after.
 */
#include "engine/core/file/ObjectSection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Tables.h"

namespace {

struct ObjectCase {
    std::vector<std::string> lines;
    std::function<void(const TRtObject&)> check;
};

// Reads the lines as the section of one object.
TRtObject ReadObject(const std::vector<std::string>& lines) {
    TEngineFileContext ctx;
    ctx.EventCapacity = 1;
    TRtObject obj;
    obj.Index = 0;
    ctx.CurrentObject = &obj;
    // A section starts among its keys; a line that begins with & can switch the block, so the same
    // text may be a key or a block's data depending on the lines before it.
    ctx.Block = ObjectBlock::Keys;
    for (const auto& line : lines)
        ReadObjectSectionLine(ctx, line);
    return obj;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + " | ";
    return text;
}

TEST(ObjectSectionTest, KeysAndBlocks) {
    // OK=S sets MaxValue to 0 and so wipes out an earlier MA=5, while an MA= after it holds; OK=N
    // leaves MaxValue as it was.
    const std::vector<ObjectCase> cases = {
        {{},
         [](const TRtObject& o) {
             EXPECT_EQ(o.Kind, ' ');
             EXPECT_EQ(o.MaxValue, 999999999);
             EXPECT_EQ(o.AS, 1);
         }},
        {{"OK=S", "MA=3"}, [](const TRtObject& o) { EXPECT_EQ(o.MaxValue, 3); }},
        {{"MA=5", "OK=S"}, [](const TRtObject& o) { EXPECT_EQ(o.MaxValue, 0); }},
        {{"MA=5", "OK=N"}, [](const TRtObject& o) { EXPECT_EQ(o.MaxValue, 5); }},
        {{"OK=Uxyz"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.Kind, 'U');
             EXPECT_EQ(o.MaxValue, 999999999);
         }},
        {{"TI=aus;an"}, [](const TRtObject& o) { EXPECT_EQ(o.ViewFields.get().ListText, "aus;an;"); }},
        {{"TI=aus;an;"}, [](const TRtObject& o) { EXPECT_EQ(o.ViewFields.get().ListText, "aus;an;"); }},
        {{"RC=5"}, [](const TRtObject& o) { EXPECT_EQ(o.ViewFields.get().RC, "R=5"); }},
        {{"RC=R=5"}, [](const TRtObject& o) { EXPECT_EQ(o.ViewFields.get().RC, "R=5"); }},
        {{"SC=3", "SV=10;11;12"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.ViewFields.get().SV, (std::vector<int>{10, 11, 12}));
         }},
        {{"SV=10;11;12", "SC=3"},
         [](const TRtObject& o) {
             // SC= makes the list and fills it with zeros; an SV= before it finds no slots, so its
             // numbers are lost.
             EXPECT_EQ(o.ViewFields.get().SV, (std::vector<int>{0, 0, 0}));
         }},
        {{"SC=3", "SV=7;x"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.ViewFields.get().SV, (std::vector<int>{7, 0, 0}));
         }},
        {{"SC=-2", "SV=7"}, [](const TRtObject& o) { EXPECT_TRUE(o.ViewFields.get().SV.empty()); }},
        {{"&G=3", "a;;c"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.ViewFields.get().GTable, (std::vector<std::string>{"a", "*", "c"}));
         }},
        {{"&G=2", "x;y", "z"},
         [](const TRtObject& o) {
             // A second line writes the table from its start again: "z" takes slot 0, and slot 1,
             // which the line does not reach, becomes "*" like an empty field.
             EXPECT_EQ(o.ViewFields.get().GTable, (std::vector<std::string>{"z", "*"}));
         }},
        {{"&SI=3", "WC=4;7;", "WC=4;7", "x", "WC=9;"},
         [](const TRtObject& o) {
             ASSERT_EQ(o.ViewFields.get().SITable.size(), 3u);
             // Element 0 counts the values behind it, and a value counts only once a ';' closes
             // it: "4;7;" gives 2 values, "4;7" gives 1.
             EXPECT_EQ(o.ViewFields.get().SITable[0]->Values, (std::array<int, 9>{2, 4, 7}));
             EXPECT_EQ(o.ViewFields.get().SITable[1]->Values, (std::array<int, 9>{1, 4}));
             EXPECT_FALSE(o.ViewFields.get().SITable[2]); // a line without WC= fills nothing; surplus lines are ignored
         }},
        {{"&SI=1", "WC=1;2;3;4;5;6;7;8;9;10;&x"},
         [](const TRtObject& o) {
             // The array has room for the count and eight values, so 9 and 10 are dropped.
             EXPECT_EQ(o.ViewFields.get().SITable[0]->Values, (std::array<int, 9>{8, 1, 2, 3, 4, 5, 6, 7, 8}));
         }},
        {{"&CODE=3", "0A 1F,FF"},
         [](const TRtObject& o) {
             // Code holds one zero byte more than the announced length, and ProgramCounter stands
             // at that length, here 3.
             EXPECT_EQ(o.Code, (std::vector<std::uint8_t>{10, 31, 255, 0}));
             EXPECT_EQ(o.ProgramCounter, 3);
         }},
        {{"&CODE=4", "0a", "01\t02", "0"},
         [](const TRtObject& o) {
             // In ASCII 'a' lies 32 above 'A', so it counts as 10 + 32 = 42.
             EXPECT_EQ(o.Code, (std::vector<std::uint8_t>{42, 1, 2, 0, 0})); // lower case is no hex digit
         }},
        {{"&CODE=1", "0102", "03"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.Code, (std::vector<std::uint8_t>{1, 0}));
             EXPECT_EQ(o.CodeLength, 1);
         }},
        {{"&CODE=-4", "0102"}, [](const TRtObject& o) { EXPECT_EQ(o.Code, std::vector<std::uint8_t>{0}); }},
        {{"&PL=1", "a;b", "c;d"},
         [](const TRtObject& o) { EXPECT_EQ(o.ViewFields.get().PLLines, std::vector<std::string>{"a;b"}); }},
        {{"&VI=2", "v1", "&PL=0", "p"},
         [](const TRtObject& o) {
             // The next header ends a block that had fewer lines than it announced, and the list
             // holds just the lines read.
             EXPECT_EQ(o.ViewFields.get().VILines, std::vector<std::string>{"v1"});
             EXPECT_TRUE(o.ViewFields.get().PLLines.empty());
         }},
        // A header-like line that names no block goes on as its name part.
        {{"&PL=2", "&FOO=3", "&BAR"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.ViewFields.get().PLLines, (std::vector<std::string>{"&FOO", "&BAR"}));
         }},
        {{"&FOO=3", "NA=x"}, [](const TRtObject& o) { EXPECT_EQ(o.Name, "x"); }},
        {{"AS=0", "VI=7", "SA=1", "SQ=0", "VC=-1", "BE=2", "HI=1"},
         [](const TRtObject& o) {
             // Values other than 0, here 7, 2 and -1, are stored as 1 in these flags.
             EXPECT_EQ(o.AS, 0);
             EXPECT_EQ(o.VI, 1);
             EXPECT_EQ(o.SA, 1);
             EXPECT_EQ(o.SQ, 0);
             EXPECT_EQ(o.VC, 1);
             EXPECT_EQ(o.BE, 1);
             EXPECT_EQ(o.HI, 1);
         }},
        {{"IN=257", "OF=2", "EX=3", "ET=5", "ON=6", "UI=7", "HC=8", "MI=-9", "HT=10", "HK=11", "OC=12",
          "DC=1300", "BI=13", "TV=14", "AV=2,5"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.IN, 1);
             EXPECT_EQ(o.Decimals, 2);
             EXPECT_EQ(o.ExecBits, 3);
             EXPECT_EQ(o.TimerBits, 5);
             EXPECT_EQ(o.ON + o.UI + o.HC, 21);
             EXPECT_EQ(o.MinValue, -9);
             EXPECT_EQ(o.HT + o.HK + o.OC, 33);
             EXPECT_EQ(o.DevCode, 1300);
             EXPECT_EQ(o.BI, 13);
             EXPECT_EQ(o.TV, 14);
             EXPECT_DOUBLE_EQ(o.AV, 2.5);
         }},
        // One key a line: the first of the fixed order with a value wins.
        {{"NA=Lamp;OD=x"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.Name, "Lamp");
             EXPECT_EQ(o.Description, "");
         }},
        {{"MA=5;OK=S"},
         [](const TRtObject& o) {
             EXPECT_EQ(o.Kind, 'S'); // OK= comes first in the order; MA= is not read
             EXPECT_EQ(o.MaxValue, 0);
         }},
        {{"OD=;NA=x"}, [](const TRtObject& o) { EXPECT_EQ(o.Name, "x"); }},
        {{"VM=a;b", "SI=s;NA=n"},
         [](const TRtObject& o) {
             // VM= stops at the ';', while SI= takes the rest of the line.
             EXPECT_EQ(o.ViewFields.get().VM, "a");
             EXPECT_EQ(o.ViewFields.get().SI, "s;NA=n");
         }},
        // A key whose value runs to the line end keeps its text whole.
        {{"VU=\xB0"
          "C;NA=x",
          "LO=l;IV=3", "TC=t;OD=d"},
         [](const TRtObject& o) {
             // The literal is split because the hex escape would otherwise take the C as a further
             // digit.
             EXPECT_EQ(o.Unit, "\xB0"
                               "C;NA=x");
             EXPECT_EQ(o.ViewFields.get().LO, "l;IV=3");
             EXPECT_EQ(o.ViewFields.get().TC, "t;OD=d");
             EXPECT_EQ(o.Name, "");
         }},
        {{"XTI=a", "&TT=2", "1;127;0;0"}, [](const TRtObject& o) { EXPECT_EQ(o.ViewFields.get().ListText, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.lines));
        const TRtObject obj = ReadObject(c.lines);
        c.check(obj);
    }
}

// An object's view and list fields take memory only when one of them is set:
// keys with empty texts and blocks without lines make no block.
TEST(ObjectSectionTest, ViewFieldsMakeABlockOnlyWhenOneIsSet) {
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{}, false},
        {{"NA=x", "OD=Raum 1", "OK=N", "VU=W", "&CODE=2", "0102"}, false},
        {{"TI=", "SI=", "VM=", "LO=", "TC=", "RC="}, false},
        {{"&G=0", "a;b", "&PL=0", "p", "&VI=0", "v"}, false},
        {{"SC=0", "SV=4;5", "SC=-1", "&SI=0", "WC=1;2"}, false},
        {{"TI=aus;an"}, true},
        {{"SC=1"}, true},
        {{"&SI=1"}, true},
        {{"SI=s"}, true},
        {{"RC=5"}, true},
        {{"&G=1", "a"}, true},
        {{"&PL=1", "p"}, true},
        {{"&VI=1", "v"}, true},
    };
    for (const auto& [lines, held] : cases) {
        SCOPED_TRACE(Joined(lines));
        EXPECT_EQ(ReadObject(lines).ViewFields.has_value(), held);
    }
    // The texts and the list share one block, so a later line must add to it and keep what is
    // already there.
    const TRtObject obj = ReadObject({"SI=s", "TC=t", "&PL=2", "a", "b"});
    EXPECT_EQ(obj.ViewFields.get().SI, "s");
    EXPECT_EQ(obj.ViewFields.get().TC, "t");
    EXPECT_EQ(obj.ViewFields.get().PLLines, (std::vector<std::string>{"a", "b"}));
}

TEST(ObjectSectionTest, ParseRadix) {
    struct Case {
        std::string text;
        int base;
        int value;
    };
    // Letters go on after 9, so Z is 35 in base 36; 777 in base 8 is 7*64 + 7*8 + 7 = 511, and an
    // empty text gives 0.
    const std::vector<Case> cases = {
        {"FF", 16, 255}, {"0A", 16, 10}, {"0a", 16, 42}, {"10", 2, 2},
        {"777", 8, 511}, {"Z", 36, 35},  {"", 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRadix(c.text, c.base), c.value) << c.text;
    // No value is checked: 40 digits of base 256 go far beyond 32 bits, so the call matters in a
    // build that reports signed overflow.
    ParseRadix(std::string(40, '\xFF'), 256); // wraps without overflow
}

// A marker is a run of five 254 bytes followed by a mode byte, and the result is the index of the
// mode byte: the runs at 1 to 5 and 7 to 11 put mode 3 at 6 and mode 8 at 12. An empty code or an
// absent mode gives -1.
TEST(ObjectSectionTest, FindCodeMarker) {
    TRtObject obj;
    EXPECT_EQ(FindCodeMarker(obj, 8), -1);
    obj.Code = {1, 254, 254, 254, 254, 254, 3, 254, 254, 254, 254, 254, 8, 0xFF, 0};
    obj.CodeLength = 14;
    EXPECT_EQ(FindCodeMarker(obj, 3), 6);
    EXPECT_EQ(FindCodeMarker(obj, 8), 12);
    EXPECT_EQ(FindCodeMarker(obj, 9), -1);
    obj.CodeLength = 12; // the mode byte lies beyond the code
    EXPECT_EQ(FindCodeMarker(obj, 8), -1);
    obj.CodeLength = 1000; // a length beyond the array is bounded by it
    EXPECT_EQ(FindCodeMarker(obj, 8), 12);
}

TEST(ObjectSectionTest, EventBitsAndVariableLinksStayInBounds) {
    FreeEngineTables();
    // Slot 0 stays empty and slot 1 gets a variable, which makes index 1 linkable, index 0 pending
    // and index 2 out of range.
    VarTable.resize(2);
    VarTable[1] = std::make_unique<TRtVariable>();
    TEngineFileContext ctx;
    ctx.EventCapacity = 1;
    TRtObject a, b;
    ctx.CurrentObject = &a;
    ctx.Block = ObjectBlock::Keys;
    for (const auto* line : {"IV=1", "IC=2", "ET=3"})
        ReadObjectSectionLine(ctx, line);
    ctx.CurrentObject = &b;
    for (const auto* line : {"IV=-1", "IC=0", "ET=4"})
        ReadObjectSectionLine(ctx, line);
    EXPECT_EQ(a.ValueVar, VarTable[1].get());
    EXPECT_EQ(VarTable[1]->Owner, &a);
    EXPECT_EQ(a.ChangeTimeVar, nullptr); // index 2 lies outside the table
    EXPECT_EQ(b.ValueVarIndex, -1);
    ASSERT_EQ(ctx.PendingChangeTimeVars.size(), 1u); // slot 0 is not read yet
    EXPECT_EQ(ctx.PendingChangeTimeVars[0].first, &b);
    ASSERT_EQ(EventBitList.size(), 1u); // OBJTIC= 1: the second ET= is surplus
    EXPECT_EQ(EventBitList[0].Object, &a);
    // The tables hold pointers to a, which ends with this function.
    FreeEngineTables();
}

} // namespace

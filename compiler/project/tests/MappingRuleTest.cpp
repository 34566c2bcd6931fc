// Rules that decide what the engine file carries, each a table of small work files compiled
// in the test process.
#include "compiler/project/tests/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ProjectCompilerTest;

// The pieces a case adds to the fixed frame of Work, given in this order. An empty piece adds
// nothing.
struct Parts {
    std::string config, init, objects, modules;
};

// Every piece must be empty or end with a line break, or the section mark behind it would join its
// last line. The one type, Licht, has number 0 and its items aus and an have numbers 0 and 1,
// which the expected YI= and SV= values rely on.
std::string Work(const Parts& p) {
    return "QVX317 plain work file\nKAMBRELL\n@Config\nVER=3;T;13.12.2026 / 21:00:00;0;4.1 / 201204\n"
           "HDWIP=127.0.0.1;127.0.0.1;4711\n" +
           p.config + "@Init\n" + p.init + "@TYPEDEF\nLicht;1Z:aus;2Z:an;MAX=2\n" + p.objects + p.modules;
}

// An object record with the given lines after its name.
std::string Object(const std::string& name, const std::string& lines) {
    // lines needs its closing line break too, as #CREATE follows directly.
    return "@Object=" + name + "\n" + lines + "#CREATE\n@C\n";
}

// A module "M" with one channel bound to the object of ON=1.
std::string Module(const std::string& channelLines) {
    return "@Module\nMName=M\nMTyp=T\nMCntDev=1\nMID=1\nMSysT=5000\n@Device\nDNam=M:1\nDON=1\n" + channelLines +
           "@ModNext\n@C\n";
}

// Compares whole lines, so SV=1 is not found in SV=10.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of the block that begins with header, up to the next line beginning with '@'.
std::vector<std::string> Block(const std::string& text, const std::string& header) {
    // The header must be the complete line, and the first match counts. It is left out of the
    // result, and a missing header gives the same empty vector as an empty block. A line such as
    // &DEV does not end a block, so the device lines can be read under their own header or as part
    // of their object.
    const std::vector<std::string> lines = Lines(text);
    std::vector<std::string> out;
    auto it = std::find(lines.begin(), lines.end(), header);
    if (it == lines.end()) return out;
    for (++it; it != lines.end() && !it->starts_with("@"); ++it)
        out.push_back(*it);
    return out;
}

class MappingRule : public ::testing::Test {
protected:
    // Warnings are allowed, since they leave the status at 0. The check is an EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value. The cases of one
    // test share the folder, each compile writing over the last.
    Outcome Compile(const Parts& p) {
        Outcome out = CompileText(folder_.path(), Work(p));
        EXPECT_EQ(out.status, 0) << out.listing;
        return out;
    }
    TempFolder folder_;
};

// The NOHOMEMATIC line is written unless the project has a central interface or a channel of the
// central. The last two cases differ in DSY= alone: 6000 removes the line although a gateway is
// the sole interface, 5000 keeps it.
TEST_F(MappingRule, NoRegistrationWithoutCentralChannelOrInterface) {
    const struct {
        const char* name;
        Parts parts;
        bool written;
    } cases[] = {
        {"no interface, no channel", {}, true},
        {"central interface", {"HIF=0;CCU;10;127.0.0.1;2001;6000;\n", "", "", ""}, false},
        {"gateway only", {"HIF=0;GW;60;127.0.0.1;9;5000;\n", "", "", ""}, true},
        {"central channel",
         {"HIF=0;GW;60;127.0.0.1;9;5000;\n", "", Object("A", "OK=U\nON=1\n") , Module("DSY=6000\n")},
         false},
        {"other channel",
         {"HIF=0;GW;60;127.0.0.1;9;5000;\n", "", Object("A", "OK=U\nON=1\n"), Module("DSY=5000\n")},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = Compile(c.parts);
        EXPECT_EQ(Has(Lines(out.engineFile), "NOHOMEMATIC"), c.written);
    }
}

TEST_F(MappingRule, ValueVariableTypeStartValueAndDecimals) {
    // Where no field fixes the decimals, the start value decides: 2,5 makes a VT=4 variable with
    // NK=2 and is written as 2.5, while 50 makes VT=3. A start value that does not fit is dropped
    // without changing the type, as with abc for OK=F, or weg together with SV=-1 for a list.
    const struct {
        const char* lines;
        std::vector<std::string> expected; // the value variable's lines after NA=, OI=, VS=
    } cases[] = {
        {"OK=U\nOTI=L;1Z:aus;2Z:an\nSV=1\nSVS=an\n", {"VT=2", "SV=1"}},
        {"OK=U\nOTI=L;1Z:aus;2Z:an\nSV=-1\nSVS=weg\n", {"VT=2"}},
        {"OK=N\nODC=10011\nSVS=20\n", {"VT=4", "NK=1", "SV=20"}},
        {"OK=N\nOF=2\nSVS=3\n", {"VT=4", "NK=2", "SV=3"}},
        {"OK=N\nOVC=152\nSVS=1\n", {"VT=4", "NK=2", "SV=1"}},
        {"OK=N\nODC=55\n", {"VT=4", "NK=2"}},
        {"OK=N\nSVS=2,5\n", {"VT=4", "NK=2", "SV=2.5"}},
        {"OK=N\nSVS=50\n", {"VT=3", "SV=50"}},
        {"OK=F\nSVS=abc\n", {"VT=3"}},
        {"OK=S\nSVS=hallo Welt\n", {"VT=5", "SV=hallo Welt"}},
        {"OK=M\n", {"VT=3"}},
        {"OK=B\nSVS=1\n", {"VT=3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const Outcome out = Compile({"", "", Object("X", c.lines), ""});
        // X is the project's one object, so its value variable is number 0 and its time variable
        // number 1.
        std::vector<std::string> var = Block(out.engineFile, "@VAR=0");
        // Guards the step past the first three lines below, which would run beyond the end of a
        // shorter block.
        ASSERT_GE(var.size(), 3u) << out.engineFile;
        EXPECT_EQ(var[0], "NA=X.X");
        EXPECT_EQ(var[2], "VS=1");
        // The whole rest of the block is compared, so a surplus line fails as well as a missing
        // one.
        EXPECT_EQ(std::vector<std::string>(var.begin() + 3, var.end()), c.expected);
        EXPECT_EQ(Block(out.engineFile, "@VAR=1"), (std::vector<std::string>{"NA=X.#ZEIT", "OI=0", "VT=8"}));
    }
}

TEST_F(MappingRule, SystemAndLocalVariablesTypedByTheirFields) {
    // A number from 0 up in the second field of *S= picks a project type, while a negative one
    // stands for a built-in kind. *V= names its type in words. So Licht with start value an
    // becomes YI=0 and SV=1 in both forms. An unknown kind falls back to VT=5 and gives warning
    // 913. That warning quotes the line with commas for its semicolons, because a semicolon ends a
    // field in the listing.
    const struct {
        const char* line;
        std::vector<std::string> expected; // the variable's lines after NA= and OI=; empty: none
        const char* warning;               // nullptr: none
    } cases[] = {
        {"*S=Ein Aus;0;an;3;STATE;", {"VS=2", "VT=2", "YI=0", "SV=1", "VY=STATE"}, nullptr},
        {"*S=Pegel;-2;1,25;0;2;LEVEL;", {"VT=4", "NK=2", "SV=1.25", "VY=LEVEL"}, nullptr},
        {"*S=Alarm;-7;1;0;0;", {"VT=1"}, nullptr},
        {"*S=Seltsam;-9;x;0;0;", {"VT=5", "SV=x"}, "WARNUNG 913;OBJECT:X;ROW:0;TEXT:*S=Seltsam,-9,x,0,0,;"},
        {"*V=Zahl1;Zahl;7;-1", {"VT=3", "SV=7"}, nullptr},
        {"*V=Zustand;Licht;an;0;1", {"VT=2", "YI=0", "SV=1"}, nullptr},
        {"*V=Tag;Datum;24.12.2026;-5", {"VT=7", "SV=24.12.2026"}, nullptr},
        {"*V=Etwas;Sonderbar;1;", {"VT=5", "SV=1"}, "WARNUNG 913;OBJECT:X;ROW:0;TEXT:*V=Etwas,Sonderbar,1,;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome out = Compile({"", "", Object("X", std::string("OK=S\n") + c.line + "\n"), ""});
        // Numbers 0 and 1 are the object's value and time variables, so the first declared
        // variable is number 2.
        std::vector<std::string> var = Block(out.engineFile, "@VAR=2");
        ASSERT_GE(var.size(), 2u) << out.engineFile;
        EXPECT_EQ(var[1], "OI=0");
        EXPECT_EQ(std::vector<std::string>(var.begin() + 2, var.end()), c.expected) << out.engineFile;
        if (c.warning) {
            EXPECT_TRUE(Has(Lines(out.listing), c.warning)) << out.listing;
        }
    }
    // A local variable named like a system variable of its object is left out.
    const Outcome out = Compile({"", "", Object("X", "OK=S\n*S=Stand;-1;0;0;0;\n*V=Stand;Zahl;1;-1\n"), ""});
    // Stand from the *S= line takes number 2, and the local one would have been number 3. An empty
    // block here means that it was not written.
    EXPECT_TRUE(Block(out.engineFile, "@VAR=3").empty()) << out.engineFile;
    EXPECT_TRUE(Has(Lines(out.listing), "WARNUNG 921;OBJECT:X;ROW:0;TEXT:*V=Stand,Zahl,1,;")) << out.listing;
}

TEST_F(MappingRule, DescriptionLosesTheCharactersThatEndFields) {
    // In the engine file a semicolon becomes a comma and an ampersand a plus sign. The warning
    // still shows the ampersand, since in the listing just the semicolon has to give way.
    const struct {
        const char* od;
        const char* written;
        const char* warning; // nullptr: none
    } cases[] = {
        {"Flur", "OD=Flur", nullptr},
        {"Flur; oben & unten", "OD=Flur, oben + unten", "WARNUNG 916;OBJECT:X;ROW:0;TEXT:OD=Flur, oben & unten;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.od);
        const Outcome out = Compile({"", "", Object("X", std::string("OD=") + c.od + "\nOK=S\n"), ""});
        EXPECT_TRUE(Has(Block(out.engineFile, "@OBJECT=0"), c.written)) << out.engineFile;
        const std::vector<std::string> listing = Lines(out.listing);
        // Both sides are yes or no, so a description that needs no change must also bring no such
        // warning.
        EXPECT_EQ(std::any_of(listing.begin(), listing.end(), [](const std::string& l) { return l.starts_with("WARNUNG 916"); }),
                  c.warning != nullptr);
        if (c.warning) {
            EXPECT_TRUE(Has(listing, c.warning)) << out.listing;
        }
    }
    // A changed description is a warning and not an error, so the listing still opens with
    // SUCCESS.
    EXPECT_EQ(Lines(CompileText(folder_.path(), Work({"", "", Object("X", "OD=a;b\nOK=S\n"), ""})).listing)[0],
              "SUCCESS");
}

// T gets variables 0 (value), 1 (time), 2 (TEMPERATUR) and 3 (LUFTFEUCHTIGKEIT), so the EI= names
// become 2;-1;3 with -1 for the unknown one. In EH= the objects are replaced in the same way:
// Fehlt becomes -1 and T becomes 0, while the numbers 2 and 1 stay.
TEST_F(MappingRule, DeviceFieldsByNameAndInterfaceByChannel) {
    const std::string object = Object("T", "OK=N\nON=1\nODC=10011\n*S=Temperatur;-2;0.0;150;51;\n"
                                           "*S=Luftfeuchtigkeit;-1;0;150;53;\n@HDW\nAD=A:1\n"
                                           "EI=TEMPERATUR;UNBEKANNT;LUFTFEUCHTIGKEIT\nEH=Fehlt;2;T;1\n") +
                               Object("H", "OK=U\n");
    // Listed against their numbering on purpose. Gateway1 must give II=1, its own number, although
    // it comes first in the work file.
    const std::string interfaces = "HIF=1;Gateway1;60;127.0.0.1;9;5000;\nHIF=0;Andere;60;127.0.0.1;8;5000;\n";
    // Names match without regard to case. An unknown or empty name leaves the II= line out instead
    // of writing a default.
    const struct {
        const char* dhi;
        const char* ii; // nullptr: no II= line
    } cases[] = {{"Gateway1", "II=1"}, {"gateway1", "II=1"}, {"Andere", "II=0"}, {"Fehlt", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dhi);
        const Outcome out = Compile({interfaces, "", object, Module(std::string("DHI=") + c.dhi + "\n")});
        const std::vector<std::string> device = Block(out.engineFile, "&DEV");
        ASSERT_FALSE(device.empty()) << out.engineFile;
        EXPECT_EQ(std::any_of(device.begin(), device.end(), [](const std::string& l) { return l.starts_with("II="); }),
                  c.ii != nullptr);
        if (c.ii) {
            EXPECT_TRUE(Has(device, c.ii));
        }
        // Interfaces in their numbering order.
        EXPECT_TRUE(Has(Lines(out.engineFile), "HIF=0;Andere;60;127.0.0.1;8;5000]"));
        EXPECT_TRUE(Has(device, "EI=2;-1;3;"));
        EXPECT_TRUE(Has(device, "EH=-1;2;0;1;"));
        const std::vector<std::string> listing = Lines(out.listing);
        // An unresolved name keeps its place in the field as -1, and the listing names it in a
        // warning of its own.
        EXPECT_TRUE(Has(listing, "WARNUNG 914;OBJECT:T;ROW:0;TEXT:EI=UNBEKANNT;"));
        EXPECT_TRUE(Has(listing, "WARNUNG 914;OBJECT:T;ROW:0;TEXT:EH=Fehlt;"));
    }
}

// A channel behind an FHZ entry carries the entry's type as II= (0 FHZ2000, 1 FHZ1xxxPC,
// 2 FHZ1300 WLAN), wherever the entry stands among the interfaces; a gateway's channel
// carries its slot, also when the gateways stand before the FHZ entries.
TEST_F(MappingRule, FhzChannelsNameTheirEntrysTypeGatewaysTheirSlot) {
    // The FHZ entries stand at slots 3, 4 and 5 but must give 0, 1 and 2, so a slot number written
    // by mistake would show. Hue at slot 1 and fhz2 both give II=1, so the value has a meaning
    // only together with the channel's DSY=.
    const std::string interfaces = "HIF=0;CCU;10;127.0.0.1;2001;6000;\nHIF=1;Hue;500;127.0.0.1;80;5000;\n"
                                   "HIF=2;Eno;100;127.0.0.1;14000;14000;\nHIF=3;FHZ1;2000;;12000;2000;1234\n"
                                   "HIF=4;FHZ2;2001;;12001;2000;COM1\nHIF=5;FHZ3;2002;10.0.0.5;12001;2000;\n";
    const struct {
        const char* channel;
        const char* ii;
    } cases[] = {{"DHI=FHZ1\nDSY=2000\n", "II=0"}, {"DHI=fhz2\nDSY=2000\n", "II=1"},
                 {"DHI=FHZ3\nDSY=2000\n", "II=2"}, {"DHI=Hue\nDSY=5000\n", "II=1"},
                 {"DHI=Eno\nDSY=14000\n", "II=2"},  {"DHI=CCU\nDSY=6000\n", "II=0"}};
    const std::string object = Object("S", "OK=U\nON=1\n@HDW\nAD=1234:1111\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        const Outcome out = Compile({interfaces, "", object, Module(c.channel)});
        const std::vector<std::string> device = Block(out.engineFile, "&DEV");
        ASSERT_FALSE(device.empty()) << out.engineFile;
        // Exactly one line is required, so the right value cannot stand beside a second,
        // contradicting one.
        EXPECT_EQ(std::count_if(device.begin(), device.end(), [](const std::string& l) { return l.starts_with("II="); }),
                  1);
        EXPECT_TRUE(Has(device, c.ii)) << out.engineFile;
    }
}

// A row with O names one object, a row with G becomes one row for each object of the group, with
// the remaining fields copied. G;Licht;2;0;1 gives rows for objects 0 and 2, since C's group licht
// matches without regard to case. Rows that find no object are dropped with warning 914.
TEST_F(MappingRule, ListViewRowsByObjectAndByGroup) {
    const std::string objects = Object("A", "OK=U\n*G=Licht\n") + Object("B", "OK=U\n") +
                                Object("C", "OK=U\n*G=licht\n");
    const struct {
        const char* rows;
        std::vector<std::string> written;
        std::vector<std::string> warnings;
    } cases[] = {
        {"-Obj=O;B;1;0;\n", {"-ObjCnt=1", "-Obj=1;1;0"}, {}},
        {"-Obj=G;Licht;2;0;1;\n", {"-ObjCnt=2", "-Obj=0;2;0;1", "-Obj=2;2;0;1"}, {}},
        {"-Obj=G;Leer;1;0;\n-Obj=O;Fehlt;1;0;\n-Obj=O;a;1;0;\n",
         {"-ObjCnt=1", "-Obj=0;1;0"},
         {"WARNUNG 914;TEXT:-Obj=G,Leer,1,0,;", "WARNUNG 914;TEXT:-Obj=O,Fehlt,1,0,;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // The count of 9 is wrong for each case, which shows that -ObjCnt= is worked out from the
        // rows written and not copied.
        const std::string init = std::string("View=Wohnen;30;30;610;450;;0\n-Vals=1;1;1;2;2;2;9;0;0;0;Arial;160\n"
                                             "-ColsW=1;1\n-Head=A;B\n-ObjCnt=9\n") +
                                 c.rows;
        const Outcome out = Compile({"", init, objects, ""});
        std::vector<std::string> expected = {"Wohnen;30;30;610;450;;0", "-Vals=1;1;1;2;2;2;9;0;0;0;Arial;160",
                                             "-ColsW=1;1", "-Head=A;B"};
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        // The header carries the number of lines below it: four fixed ones plus the written rows
        // and their count, so 6 in the first case. A wrong number means the header is not found
        // and the block comes back empty.
        EXPECT_EQ(Block(out.engineFile, "@VIEWS=" + std::to_string(expected.size())), expected) << out.engineFile;
        for (const std::string& w : c.warnings)
            EXPECT_TRUE(Has(Lines(out.listing), w)) << out.listing;
    }
}

} // namespace

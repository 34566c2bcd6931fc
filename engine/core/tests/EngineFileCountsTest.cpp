// An engine file is trusted as far as its own counts: a file cut at any line
// end reads as a smaller project, and the load says it held less than it
// announced; a whole file runs, also without the line feed of its last line.

#include "engine/core/file/EngineFile.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/EngineFileBuilder.h"
#include "testsupport/engine/EngineFileTestSupport.h"

namespace {

namespace ef = enginefile;

// A small home with something in every section that carries a count.
ef::Project SmallHome() {
    ef::Project p;
    p.config.centralAddress = "127.0.0.1";
    p.types = {{"Licht", "1Z:aus;2Z:an;MAX=2"}};
    p.valueKeys = {{'I', "LEVEL", "Stufe"}};
    for (const char* name : {"LAMP", "DIMMER", "NOTE"}) {
        const int index = static_cast<int>(p.objects.size());
        ef::Variable v;
        v.name = std::string(name) + "." + name;
        v.owner = index;
        v.objectValue = true;
        p.variables.push_back(v);
        ef::Object o;
        o.name = name;
        o.kind = 'N';
        o.valueVar = index;
        o.code = {10, 31, 255, 0};
        o.places = {"Hall;Lamp;1;2"};
        p.objects.push_back(o);
    }
    ef::Device d;
    d.address = "KEQ0000001:1";
    d.datapoint = "STATE";
    d.interfaceKind = 6000;
    d.bt = 2001;
    p.objects[0].devices.push_back(d);
    p.modules.push_back({"Aktoren", "HM", 6000, std::nullopt, {0, 1}, "", ""});
    p.presence.push_back({ef::kEveryDay, 0, 3600, 0, "1", 0, -1});
    p.macroTimes.push_back({ef::kEveryDay, 84600, 2});
    p.sun = ef::Sun{};
    p.mailAccount = {"SMS=", "SSL=0"};
    return p;
}

class EngineFileCountsTest : public ::testing::Test {
protected:
    void SetUp() override { FreeEngineTables(); }
    void TearDown() override {
        FreeEngineTables();
        ForgetEngineFileCounts();
    }
    // Loads text; whether the file held its counts (-1: it did not load).
    int Held(const std::string& text) {
        if (LoadText(folder, text) != 1) return -1;
        return EngineFileHeldItsCounts() ? 1 : 0;
    }
    ScratchFolder folder;
};

TEST_F(EngineFileCountsTest, AFileCutAtAnyLineEndHoldsLessThanItsCounts) {
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        const std::string text =
            ef::writeEngineFile(SmallHome(), {.scrambleKey = static_cast<unsigned char>(scrambled ? 42 : 0)});
        ASSERT_EQ(Held(text), 1);
        // The whole file without the line feed of its last line (an editor
        // that drops it), and without its carriage return too.
        EXPECT_EQ(Held(text.substr(0, text.size() - 1)), 1);
        EXPECT_EQ(Held(text.substr(0, text.size() - 2)), 1);
        int cuts = 0;
        for (std::size_t end = text.find('\n'); end + 1 < text.size(); end = text.find('\n', end + 1)) {
            SCOPED_TRACE(text.substr(0, end + 1));
            EXPECT_EQ(Held(text.substr(0, end + 1)), 0);
            ++cuts;
        }
        EXPECT_GT(cuts, 40);
    }
}

// Files of an older writer, without the closing "@END": each count on its own.
TEST_F(EngineFileCountsTest, EachCountIsComparedWithWhatWasRead) {
    const std::string head = "V3.70\n@INIT\nVARCNT=1\nOBJCNT=1\nDEVCNT=0\nMODCNT=0\n";
    const std::string var = "@VAR=0\nNA=A.A\nOI=0\n";
    const std::string obj = "@OBJECT=0\nNA=A\nIV=0\n";
    const struct {
        const char* name;
        std::string text;
        int held;
    } cases[] = {
        {"complete", head + var + obj, 1},
        {"an object short", "V3.70\n@INIT\nVARCNT=1\nOBJCNT=2\n" + var + obj, 0},
        {"a variable short", "V3.70\n@INIT\nVARCNT=2\nOBJCNT=1\n" + var + obj, 0},
        {"a device short (DEVCNT= is a capacity)", "V3.70\n@INIT\nVARCNT=1\nOBJCNT=1\nDEVCNT=1\n" + var + obj, 1},
        {"a module short", "V3.70\n@INIT\nVARCNT=1\nOBJCNT=1\nMODCNT=2\n" + var + obj + "@MOD=M\nMSY=1\n", 0},
        {"a type short", head + "@TYPES=2\nLicht;MAX=2\n" + var + obj, 0},
        {"a value key short", head + "@VALKEYS=2\nI;LEVEL;Stufe\n" + var + obj, 0},
        {"code bytes short", head + var + obj + "&CODE=4\n0A1F\n", 0},
        {"code complete", head + var + obj + "&CODE=2\n0A1F\n", 1},
        {"a presence entry short", head + var + obj + "@PS=2\n127;0;3600;#0;1;0;-1\n", 0},
        {"a macro time short", head + var + obj + "@MAT=1\n", 0},
        {"the sun without its latitude", head + var + obj + "@SUN\nLE=10\n", 0},
        {"the sun in its place", head + var + obj + "@SUN\nLE=10\nWI=51\n", 1},
        {"a mail account without its end", head + var + obj + "@CDATB\n&MD\nSMS=\n", 0},
        {"a mail account with its end", head + var + obj + "@CDATB\n&MD\nSMS=\n&END\n", 1},
        {"an announced end missing", "V3.70\n@INIT\nVARCNT=1\nOBJCNT=1\nENDSEC=1\n" + var + obj, 0},
        {"an announced end", "V3.70\n@INIT\nVARCNT=1\nOBJCNT=1\nENDSEC=1\n" + var + obj + "@END\n", 1},
        // DEVCNT= is a capacity where the end is proved: fewer "&DEV" blocks load.
        {"a device short, the end proved",
         "V3.70\n@INIT\nVARCNT=1\nOBJCNT=1\nDEVCNT=2\nENDSEC=1\n" + var + obj + "&DEV\nDA=A1\n@END\n", 1},
        {"a device short, the announced end missing",
         "V3.70\n@INIT\nVARCNT=1\nOBJCNT=1\nDEVCNT=2\nENDSEC=1\n" + var + obj + "&DEV\nDA=A1\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Held(c.text), c.held);
    }
}

// DEVCNT= against the "&DEV" blocks, in files with and without the end marker:
// the devices read within DEVCNT= load, and the system log gets one line where
// they differ (blocks beyond it, named by their objects; fewer blocks in an
// older file). A file that announces its end and lacks it stays refused.
TEST_F(EngineFileCountsTest, TheDeviceCountIsACapacityAndTheLogSaysWhereItIsOff) {
    const auto file = [](int devcnt, bool marker, bool endMissing = false) {
        return "V3.70\n@INIT\nSYSLOG=1\nOBJCNT=3\nDEVCNT=" + std::to_string(devcnt) + "\n" +
               (marker ? "ENDSEC=1\n" : "") +
               "@OBJECT=0\nNA=LAMPE\n&DEV\nDA=A1\n@OBJECT=1\nNA=NOTIZ\n@OBJECT=2\nNA=HAUSTUER\n&DEV\nDA=A2\n" +
               (marker && !endMissing ? "@END\n" : "");
    };
    const std::string fewer = std::string(LogMsg::FewerDevicesThanAnnounced);
    const std::string beyond = std::string(LogMsg::DevicesNotCreated);
    const struct {
        const char* name;
        std::string text;
        int held;
        int devices;
        std::string line; // the one log line, empty: none
    } cases[] = {
        {"older, one above", file(3, false), 1, 2, fewer + "DEVCNT=3, 2 read"},
        {"older, equal", file(2, false), 1, 2, ""},
        {"older, one below", file(1, false), 1, 1, beyond + "DEVCNT=1, 2 read; objects: HAUSTUER"},
        {"older, none announced", file(0, false), 1, 0, beyond + "DEVCNT=0, 2 read; objects: LAMPE HAUSTUER"},
        {"marker, one above", file(3, true), 1, 2, ""},
        {"marker, equal", file(2, true), 1, 2, ""},
        {"marker, one below", file(1, true), 1, 1, beyond + "DEVCNT=1, 2 read; objects: HAUSTUER"},
        {"marker missing, one above", file(3, true, true), 0, 2, ""},
        {"marker missing, one below", file(1, true, true), 0, 1, ""},
    };
    PfHistText.clear();
    InitLogPaths();
    const auto log = folder.Path() / "syslog.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        ASSERT_EQ(Held(c.text), c.held);
        EXPECT_EQ(DevCount(), c.devices);
        // The first device always belongs to LAMPE; HAUSTUER's only within DEVCNT=.
        ASSERT_EQ(ObjCount(), 3);
        EXPECT_EQ(ObjTable[2]->Device != nullptr, c.devices == 2);
        const std::string written = std::filesystem::exists(log) ? ReadWhole(log) : std::string();
        if (c.line.empty()) {
            EXPECT_EQ(written, "");
        } else {
            EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
            EXPECT_TRUE(written.ends_with(": " + c.line + "\n")) << written;
        }
    }
    ReleaseLogPaths();
    SysLogOn = false;
}

} // namespace

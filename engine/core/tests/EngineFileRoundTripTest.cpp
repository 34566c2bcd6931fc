// Files written by the engine-file builder load back as they were built.
#include "common/EngineFileBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/engine/EngineFileTestSupport.h"

namespace {

using namespace enginefile;

// Builds a project that uses each section the test checks, with values that are easily damaged on
// the way: separators inside texts, empty entries, negative numbers and a byte beyond ASCII.
// Objects, variables and modules refer to each other by index, so reordering one list means
// adjusting the numbers in the others.
Project FullProject() {
    Project p;
    // Comes back as "V3.71 round trip", and the load then reports absolute jump targets.
    p.versionLine = versionLineFor(true, "round trip");
    Config& c = p.config;
    c.centralAddress = "192.168.0.5";
    c.ownAddress = "192.168.0.10";
    c.ownRpcPort = 2111;
    c.interfaces.resize(2);
    c.interfaces[0] = {"CCU", 10, "192.168.0.5", 2001, 6000, ""};
    c.interfaces[1] = {"EnO", 60, "127.0.0.1", 15114, 14000, "x"};
    c.groups = "Licht;Heizung";
    c.ccMaxT = 30.5;
    c.ccMinT = 5;
    // Given in minutes here but held in seconds after loading: 90 becomes 5400.
    c.ccManTdMinutes = 90;
    c.heatProfiles = {{0.2, 0.3}, {0.5, 0.5}};
    c.version = "1;Demo;01.02.2020";
    c.smsCode = "code";
    c.historyHost = "127.0.0.3";
    c.historyFolder = "hist/";
    c.publicHolidays = "NJ;OM";
    c.freeDays = "2024-12-24 -> 2024-12-26";
    // Mixed case on purpose; the loaded name is in capitals.
    c.alarmObject = "Alarm";
    c.noHdwRequest = 1;
    c.limStart = 600;
    c.saveValues = true;
    c.users = {"anna;pw;1", "bert;pw;2"};
    c.noCentralRegistration = true;

    p.init.presenceSwitch = 1;
    p.init.sysLogObject = 2;
    p.init.historyLevel = 3;
    p.init.fivio = 4;
    // Loaded attributes are enclosed in semicolons, so "L;1Z:aus" starts as ";L;1Z:aus", and an
    // empty list becomes a single ";".
    p.types = {{"Schalter", "L;1Z:aus;2Z:an"}, {"Plain", ""}};
    p.valueKeys = {{'B', "STATE", "Schalter"}};
    p.views = {"Hall;pic.jpg;1"};

    p.variables.resize(4);
    p.variables[0] = {"LAMP", 0, true, 0, ValueType::Bool, 0, 0, "", "STATE"};
    p.variables[1] = {"DIMMER", 1, true, 2, ValueType::Double, 1, -1, "12.5", ""};
    // The start value is passed as text and must come back as the number 12.5.
    p.variables[2] = {"NOTE", 1, false, 0, ValueType::Text, 0, -1, "hello; NA=world", ""};
    // The text contains a semicolon and something that looks like a key; both must stay part of
    // the value instead of starting a new field.
    p.variables[3] = {"WAKE", -1, false, 0, ValueType::Time, 0, -1, "07:30:00", ""};

    p.objects.resize(3);
    Object& lamp = p.objects[0];
    lamp.name = "LAMP";
    // The literal is split because a hex escape takes all hex digits that follow, and the "c" of
    // "che" would otherwise become part of it.
    lamp.description = "Lampe K\xFC"
                       "che";
    lamp.kind = 'S';
    lamp.valueVar = 0;
    lamp.timerBits = 64;
    // Loads as four bytes, 10, 31, 255 and the end byte 0, which is not to be given here.
    lamp.code = {0x0A, 0x1F, 0xFF};
    lamp.places = {"Hall;Lamp;10;20"};
    lamp.visuals = {"V;1"};
    // The named constants turn into plain numbers in the file: every day is 127, workdays are 62
    // and sunset is 90002, a value beyond the 86400 seconds of a day and so distinct from any
    // clock time.
    lamp.timeTable = {{"1", kEveryDay, 25200, 0}, {"0", kWorkdays, kSunset, 60}};
    enginefile::Device dev;
    dev.address = "ABC123";
    // Holds an equals sign, so the line reads VK=LEVEL=2 and only the first sign may separate key
    // and value.
    dev.datapoint = "LEVEL=2";
    dev.interfaceIndex = 0;
    dev.interfaceKind = 2000;
    dev.deviceType = 2755;
    dev.extra = "1;2;;4";
    // The second device has nothing but defaults. It adds no line to the record, yet its block
    // must still be written, as two devices are expected after loading.
    lamp.devices = {dev, enginefile::Device{}};

    Object& dimmer = p.objects[1];
    dimmer.name = "DIMMER";
    dimmer.kind = 'N';
    dimmer.valueVar = 1;
    dimmer.changeTimeVar = 3;
    dimmer.max = 100;
    dimmer.min = -5;
    dimmer.decimals = 1;
    dimmer.av = 0.5;
    dimmer.as = false;
    dimmer.visible = true;
    dimmer.history = true;
    dimmer.deviceCode = 10011;
    dimmer.tv = 2;
    dimmer.listText = "aus;an";
    dimmer.unit = "%;NA=x";
    // Stored after loading with its prefix, as "R=5".
    dimmer.rc = "5";
    dimmer.setValues = {1, 2};
    // The empty group in the middle has to keep its place, or "c" would move up; it loads as "*".
    dimmer.groups = {"a", "", "c"};
    // Each loaded entry starts with the number of its values, so {1, 2, 3} becomes 3, 1, 2, 3
    // followed by zeros. The empty one keeps its slot but loads as null.
    dimmer.setPoints = {{4, 7}, {1, 2, 3}, {}};

    p.objects[2].name = "LOGSWITCH";
    p.objects[2].groups = {"g"};

    Module m;
    m.name = "Hall";
    m.mkn = "Switch";
    m.msy = 3;
    m.moduleId = 1001;
    m.objects = {0, 1};
    m.address = "192.168.0.20";
    m.port = "8080";
    p.modules = {m};
    p.presence = {{kEveryDay, 25200, -1, 0, "1", 60, -1}};
    p.macroTimes = {{kWorkdays, kSunrise, 2}};
    p.sun = Sun{9.5, 52.5, 10, -10, 25200, 0, 0, 79200};
    p.mailAccount = {"SMS=mail.example", "US=me"};
    return p;
}

// Records the lines of the sections that the loader hands to installed readers, since their
// content does not end up in the tables. Only Line is set, so begin and completion calls leave no
// trace in the list.
class EngineFileRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEngineTables();
        auto recorder = [this](const std::string& name) {
            TSectionReader reader;
            reader.Line = [this, name](std::string_view line) {
                lines.push_back(name + " " + std::string(line));
            };
            return reader;
        };
        readers->Views = recorder("views");
        readers->Presence = recorder("ps");
        readers->MacroTimes = recorder("mat");
        readers->MailAccounts = recorder("mail");
        readers->TimeTable.Line = [this](TRtObject& o, std::string_view line) {
            lines.push_back("tt " + o.Name + " " + std::string(line));
        };
        readers->Devices.Line = [this](TRtObject& o, TRtDevice&, std::string_view line) {
            lines.push_back("dev " + o.Name + " " + std::string(line));
        };
    }
    void TearDown() override { FreeEngineTables(); }

    ScratchFolder folder;
    ScopedReaders readers;
    std::vector<std::string> lines;
};

// The plain file sets the reference; each scrambled one must then give the same tables and the
// same reader lines.
TEST_F(EngineFileRoundTripTest, PlainAndScrambledFilesLoadAsBuilt) {
    const Project project = FullProject();
    const std::string path = (folder.Path() / "home.QVP").string();
    ASSERT_TRUE(saveEngineFile(path, project));
    ASSERT_EQ(LoadEngineFile(path), 1);
    const std::string plain = DumpTables();
    // A copy is needed because the list is cleared before each further load.
    const auto plainLines = lines;
    // Several keys are tried, from the smallest used here to one above 127, where a signed char
    // would turn negative.
    for (const unsigned char key : {1, 64, 223}) {
        FreeEngineTables();
        lines.clear();
        // These files also differ from the first in their fillers and line ends, neither of which
        // may show in the result.
        ASSERT_TRUE(saveEngineFile(path, project,
                                   {.scrambleKey = key, .filler1 = '!', .filler2 = '~', .crlf = false}));
        ASSERT_EQ(LoadEngineFile(path), 1);
        EXPECT_EQ(DumpTables(), plain) << int(key);
        EXPECT_EQ(lines, plainLines);
    }

    // From here on the tables are those of the last scrambled load, with key 223. The comparisons
    // above show only that the loads agree with each other; these checks tie them to the project's
    // values.
    EXPECT_EQ(VersionLine, "V3.71 round trip");
    EXPECT_TRUE(AbsoluteJumpTargets);
    EXPECT_EQ(OwnRpcPort, 2111);
    EXPECT_EQ(IfTable[1]->ExtraText, "x");
    EXPECT_EQ(CentralIfCount, 1);
    EXPECT_EQ(CcManTd, 5400);
    EXPECT_DOUBLE_EQ(HeatProfiles[1].Low, 0.5);
    EXPECT_EQ(SmsCode, "code");
    EXPECT_EQ(HistoryServiceHost, "127.0.0.3");
    EXPECT_EQ(HolidaySettings.FreeDays, "2024-12-24 -> 2024-12-26");
    EXPECT_EQ(AlarmObjectName, "ALARM");
    EXPECT_EQ(LimStart, 600);
    EXPECT_EQ(UserLines, (std::vector<std::string>{"User=anna;pw;1", "User=bert;pw;2"}));
    EXPECT_TRUE(NoCentralRegistration);
    EXPECT_EQ(SpecialObjects[SpecialObject::PresenceSwitch], 1);
    EXPECT_EQ(HistoryLevel, 3);
    EXPECT_EQ(Fivio, 4);
    EXPECT_EQ(TypeTable[0].Attributes, ";L;1Z:aus;2Z:an;");
    EXPECT_EQ(TypeTable[1].Attributes, ";");

    EXPECT_EQ(VarTable[0]->Datapoint, "STATE");
    EXPECT_EQ(VarTable[1]->VS, 3);
    EXPECT_DOUBLE_EQ(VarTable[1]->Value.Double(), 12.5);
    EXPECT_EQ(VarTable[2]->Value.Text, "hello; NA=world");
    EXPECT_EQ(VarTable[3]->Value.Int(), 27000);

    const TRtObject& lamp = *ObjTable[0];
    EXPECT_EQ(lamp.Description, "Lampe K\xFC"
                                "che");
    EXPECT_EQ(lamp.Code, (std::vector<std::uint8_t>{10, 31, 255, 0}));
    EXPECT_EQ(lamp.ViewFields.get().VILines, std::vector<std::string>{"V;1"});
    ASSERT_EQ(DevCount(), 2);
    const TRtObject& dimmer = *ObjTable[1];
    EXPECT_EQ(dimmer.MaxValue, 100);
    EXPECT_EQ(dimmer.MinValue, -5);
    EXPECT_EQ(dimmer.AS, 0);
    EXPECT_EQ(dimmer.Unit, "%;NA=x");
    EXPECT_EQ(dimmer.ViewFields.get().RC, "R=5");
    EXPECT_EQ(dimmer.ViewFields.get().ListText, "aus;an;");
    EXPECT_EQ(dimmer.ViewFields.get().SV, (std::vector<int>{1, 2}));
    EXPECT_EQ(dimmer.ViewFields.get().GTable, (std::vector<std::string>{"a", "*", "c"}));
    ASSERT_EQ(dimmer.ViewFields.get().SITable.size(), 3u);
    EXPECT_EQ(dimmer.ViewFields.get().SITable[1]->Values, (std::array<int, 9>{3, 1, 2, 3}));
    // Room for nine numbers, the count included; the part not listed here is zero on both sides.
    EXPECT_FALSE(dimmer.ViewFields.get().SITable[2]);
    EXPECT_EQ(dimmer.ChangeTimeVar, VarTable[3].get());
    EXPECT_EQ(ObjTable[2]->ViewFields.get().GTable, std::vector<std::string>{"g"});
    EXPECT_EQ(ModTable[0]->ObjectList, (std::vector<int>{0, 1}));
    EXPECT_EQ(ModTable[0]->Port, "8080");
    EXPECT_DOUBLE_EQ(SunSettings.Latitude, 52.5);
    EXPECT_EQ(SunSettings.SetCorrection, -10);
    EXPECT_EQ(SunSettings.SetLatest, 79200);

    // In file order: views, then the blocks of the objects, then presence, macro times and mail.
    // Object references in the time sections carry a "#", as in "#2" for object 2.
    const std::vector<std::string> expected = {
        "views Hall;pic.jpg;1",
        "tt LAMP 1;127;25200;0",
        "tt LAMP 0;62;90002;60",
        "dev LAMP AD=ABC123",
        "dev LAMP II=0",
        "dev LAMP VK=LEVEL=2",
        "dev LAMP SY=2000",
        "dev LAMP DI=2755",
        "dev LAMP EI=1;2;;4",
        "ps 127;25200;-1;#0;1;60;-1",
        "mat 62;90001;#2",
        "mail SMS=mail.example",
        "mail US=me",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace

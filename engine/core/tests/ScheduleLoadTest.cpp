// Devices, time tables and sun settings loaded through the engine-file loader.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimeTables.h"
#include "testsupport/engine/EngineFileTestSupport.h"

namespace {

// The text declares four devices but holds three &DEV blocks, two of them under object 0 with the
// same address. It mixes good input with one presence line that names #9, an object that does not
// exist. Indexes in EI=, EH= and after # count from 0, so changing the order of variables or
// objects here shifts the numbers expected below.
const char* const kProject = "V3.70 schedule\n"
                             "@INIT\nVARCNT=8\nOBJCNT=4\nDEVCNT=4\n"
                             "@VAR=0\nNA=ROOM\nOI=0\nVS=1\nVT=4\nSV=20\n"
                             "@VAR=1\nNA=ROOM_T\nVT=4\n"
                             "@VAR=2\nNA=ROOM_H\nVT=3\n"
                             "@VAR=3\nNA=ROOM_HEAT\nVT=1\n"
                             "@VAR=4\nNA=RAIN\nOI=1\nVS=1\nVT=4\n"
                             "@VAR=5\nNA=RAIN_TODAY\nVT=4\n"
                             "@VAR=6\nNA=LAMP\nOI=2\nVS=1\nVT=1\n"
                             "@VAR=7\nNA=MORNING\nOI=3\nVS=1\nVT=3\n"
                             "@OBJECT=0\nNA=ROOM\nIV=0\nOK=N\nDC=10010\n"
                             "&DEV\nAD=ABC:1\nVK=SETPOINT\nSY=6000\nII=0\nEI=1;2;0;3\nEH=2;1;-1;0\n"
                             "&DEV\nAD=ABC:1\nVK=TEMPERATURE\n"
                             "&TT=2\n21,5;62;25200;0\n18;65;90002;0\n"
                             "@OBJECT=1\nNA=RAIN\nIV=4\nOK=N\nDC=55\n"
                             "&DEV\nAD=R1\nVK=RAIN\nEI=5;-1;-1;-1\nID1=250\n"
                             "@OBJECT=2\nNA=LAMP\nIV=6\nOK=S\n&TT=1\nWAHR;127;90001;600\n"
                             "@OBJECT=3\nNA=MORNING\nIV=7\nOK=M\n&TT=1\n1;127;100;0\n"
                             "@PS=2\n127;64800;79200;#2;WAHR;1800;3600\n1;0;-1;#9;1;0;0\n"
                             "@MAT=1\n127;25200;#3\n"
                             "@SUN\nWI=52,5\nRF=25200\n";

// The engine tables are global, so each test frees them before and after its run. DataFolder
// points into the test's own scratch folder, which keeps the .TCF files written by one test from
// being read by the next.
class ScheduleLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEngineTables();
        DataFolder = folder.Prefix();
    }
    void TearDown() override {
        FreeEngineTables();
        DataFolder.reset();
    }
    std::filesystem::path File(const char* name) const { return folder.Path() / name; }

    ScratchFolder folder;
};

// Loads the project into a folder without .TCF files, so the tables can come from nowhere but the
// engine file.
TEST_F(ScheduleLoadTest, EngineFileFillsDevicesAndTimeTables) {
    ASSERT_EQ(LoadText(folder, kProject), 1);
    // DEVCNT=4 does not count here: just the three &DEV blocks become devices.
    ASSERT_EQ(DevCount(), 3);

    // The thermostat's devices share one record; the enable switch starts on.
    const TRtObject& room = *ObjTable[0];
    ASSERT_TRUE(DevTable[0]->Extra);
    // The second &DEV block has no EI= line, yet its Extra is the very record of the first.
    EXPECT_EQ(DevTable[1]->Extra, DevTable[0]->Extra);
    const auto* t = DevTable[0]->Extra->As<TRtThermostatData>();
    ASSERT_TRUE(t);
    // EI=1;2;0;3 is read by position: temperature, humidity, set point, heating switch. The set
    // point is variable 0, the value of the object itself.
    EXPECT_EQ((std::array{t->TempVar, t->HumidityVar, t->SetPointVar, t->HeatEnableVar}),
              (std::array{1, 2, 0, 3}));
    // ROOM_HEAT has no SV= in the text, so the true found here was set by the load.
    EXPECT_TRUE(VarTable[3]->Value.Bool());
    EXPECT_EQ(room.ClimateControlFlag, 1);
    ASSERT_TRUE(DevTable[0]->ClimateLink);
    // From EH=2;1;-1;0: object 2 heats with profile 1, and -1 stands for no cooling object.
    EXPECT_EQ(DevTable[0]->ClimateLink->HeatObject, 2);
    EXPECT_EQ(DevTable[0]->ClimateLink->HeatProfile, 1);
    EXPECT_EQ(DevTable[0]->ClimateLink->CoolObject, -1);
    EXPECT_EQ(DevTable[0]->Datapoint, "SETPOINT");
    EXPECT_EQ(DevTable[0]->InterfaceKind, 6000);

    const auto* rain = DevTable[2]->Extra->As<TRtRainData>();
    ASSERT_TRUE(rain);
    EXPECT_EQ(rain->TodayVar, 5);
    EXPECT_EQ(rain->AmountPerCount, 250);
    // PeriodicDeviceJobLast is the index of the last entry, not a count: 0 means one job, the one
    // for RAIN, and -1 means none.
    EXPECT_EQ(PeriodicDeviceJobLast, 0);
    EXPECT_EQ(PeriodicDeviceJobs[0].JobObject, ObjTable[1].get());

    ASSERT_EQ(TimeTableCount(room), 2);
    // The engine file writes 21,5 with a decimal comma, while ObjTT.TCF is written with a point
    // and two decimals, as 21.50.
    EXPECT_DOUBLE_EQ(TimeTableOf(room)->Entries[0].Value.Double(), 21.5);
    // 90002 lies beyond the 86400 seconds of a day, so it cannot clash with a clock time. It is
    // the SunsetTime marker and is kept as such in the entry.
    EXPECT_EQ(TimeTableOf(room)->Entries[1].Time, SunsetTime);
    ASSERT_EQ(TimeTableCount(*ObjTable[2]), 1);
    EXPECT_TRUE(TimeTableOf(*ObjTable[2])->Entries[0].Value.Bool());
    EXPECT_EQ(TimeTableCount(*ObjTable[3]), 1);
    ASSERT_EQ(PresenceEntryCount(), 1); // the line naming object 9 is not taken
    // #2 in the file has become a pointer to the object, so the entry is tied to this ObjTable and
    // must not outlive it.
    EXPECT_EQ(PresenceTable.Load()->Entries[0].Object, ObjTable[2].get());
    ASSERT_EQ(MacroTimeCount(), 1);
    EXPECT_EQ(MacroTimeTable.Load()->Entries[0].Object, ObjTable[3].get());

    EXPECT_DOUBLE_EQ(SunSettings.Latitude, 52.5);
    // @SUN gives no longitude, so the default of 10.0 remains beside the latitude that was read.
    EXPECT_DOUBLE_EQ(SunSettings.Longitude, 10.0);
    EXPECT_EQ(SunSettings.RiseEarliest, 25200);

    // First start: the object file is created from the engine file's tables.
    EXPECT_EQ(ReadWhole(File("ObjTT.TCF")), "O&ROOM&2\n21.50;62;25200;0\n18.00;65;90002;0\n"
                                            "O&LAMP&1\nWAHR;127;90001;600\n");
}

// Once the .TCF files exist they win over the tables in the engine file. The same project is
// loaded twice, with the files replaced in between, so each difference afterwards comes from the
// files.
TEST_F(ScheduleLoadTest, LaterLoadsTakeTheFilesAndStartTheJobTableAfresh) {
    ASSERT_EQ(LoadText(folder, kProject), 1);
    // ROOM is left out on purpose: an object the file does not name must end with no entries, not
    // with those of the engine file. LAMP gets two entries in place of its one.
    WriteWhole(File("ObjTT.TCF"), "O&LAMP&2\nFALSCH;1;3600;0\nWAHR;2;7200;0\n");
    // The first line is the number of entries. The object is given by name here, where the @PS
    // section uses an index.
    WriteWhole(File("PSiTT.TCF"), "1\n64;1;-1;ROOM;19,5;60;-1\n");
    WriteWhole(File("MacTT.TCF"), "0\n");
    // Stands for a restart: the tables go, the files in the folder stay.
    FreeEngineTables();
    ASSERT_EQ(LoadText(folder, kProject), 1);

    EXPECT_EQ(TimeTableCount(*ObjTable[0]), 0); // not in the file
    ASSERT_EQ(TimeTableCount(*ObjTable[2]), 2);
    EXPECT_FALSE(TimeTableOf(*ObjTable[2])->Entries[0].Value.Bool());
    EXPECT_TRUE(TimeTableOf(*ObjTable[2])->Entries[1].Value.Bool());
    EXPECT_EQ(TimeTableCount(*ObjTable[3]), 0); // macro objects lose their entries too
    ASSERT_EQ(PresenceEntryCount(), 1);
    EXPECT_DOUBLE_EQ(PresenceTable.Load()->Entries[0].Value.Double(), 19.5);
    EXPECT_EQ(MacroTimeCount(), 0);
    // Still 0 after the second load. Had the job table not been started afresh, RAIN would be
    // registered twice and the index would be 1.
    EXPECT_EQ(PeriodicDeviceJobLast, 0);
    // Loading leaves an existing file as it is, so the entries edited into it survive.
    EXPECT_EQ(ReadWhole(File("ObjTT.TCF")), "O&LAMP&2\nFALSCH;1;3600;0\nWAHR;2;7200;0\n");

    // A load without a @PS section keeps no presence entries from before.
    ASSERT_EQ(LoadText(folder, "V3.70\n@INIT\nOBJCNT=1\n@OBJECT=0\nNA=X\n", "u.QVP"), 1);
    // With the file gone and no @PS section, the next load has no source of presence entries. The
    // tables are not freed in between, so the load itself has to drop the old ones.
    std::filesystem::remove(File("PSiTT.TCF"));
    ASSERT_EQ(LoadText(folder, "V3.70\n@INIT\nOBJCNT=1\n@OBJECT=0\nNA=X\n", "u.QVP"), 1);
    EXPECT_EQ(PresenceEntryCount(), 0);
    // This small project has no rain device, and the job of the earlier project is gone as well.
    EXPECT_EQ(PeriodicDeviceJobLast, -1);
}

} // namespace

namespace {

// The demo home's bathroom: thermostat record, heating link, time table.
TEST_F(ScheduleLoadTest, DemoThermostatFollowsItsTimeTable) {
    // The log is set up before the load so that messages from loading land in syslog.txt of the
    // scratch folder, which is checked at the end.
    PfHistText.clear();
    InitLogPaths();
    ASSERT_EQ(LoadEngineFile(std::string(HA_SOURCE_DIR) + "/examples/demo/demo.QVP"), 1);
    // The demo project is looked up by object name, so its objects may be renumbered without
    // breaking the test.
    const int bath = FindObjectByName("THERMOSTAT_BAD");
    const int heater = FindObjectByName("HEIZUNG_BAD");
    ASSERT_GE(bath, 0);
    ASSERT_GE(heater, 0);
    const TRtObject& room = *ObjTable[bath];
    ASSERT_TRUE(room.Device && room.Device->Extra);
    const auto* t = room.Device->Extra->As<TRtThermostatData>();
    ASSERT_TRUE(t);
    EXPECT_EQ(VarTable[t->TempVar]->Name, "THERMOSTAT_BAD.IST");
    EXPECT_EQ(VarTable[t->SetPointVar]->Name, "THERMOSTAT_BAD.THERMOSTAT_BAD");
    ASSERT_GE(t->HeatEnableVar, 0);
    EXPECT_TRUE(VarTable[t->HeatEnableVar]->Value.Bool());
    EXPECT_EQ(t->CoolEnableVar, -1);
    EXPECT_EQ(room.ClimateControlFlag, 1);
    // The link sits on one of the object's devices, not necessarily on room.Device, so the whole
    // table is searched.
    const TRtClimateLink* link = nullptr;
    for (const auto& d : DevTable)
        if (d->Owner == &room && d->ClimateLink) link = &*d->ClimateLink;
    ASSERT_TRUE(link);
    EXPECT_EQ(link->HeatObject, heater);
    EXPECT_EQ(link->HeatProfile, 1);
    ASSERT_EQ(TimeTableCount(room), 3);
    EXPECT_DOUBLE_EQ(TimeTableOf(room)->Entries[0].Value.Double(), 21.5);
    // An empty log shows that the demo project loads without a complaint.
    EXPECT_EQ(ReadWhole(folder.Path() / "syslog.txt"), "");
    // Other objects may have blocks in the file too, so just this one is searched for. The times
    // are 06:00, 08:00 and 22:00, and the day masks 62 and 65 share no bit and add up to 127.
    EXPECT_NE(ReadWhole(File("ObjTT.TCF"))
                  .find("O&THERMOSTAT_BAD&3\n21.50;62;21600;0\n23.00;65;28800;0\n"
                        "18.00;127;79200;0\n"),
              std::string::npos);
    ReleaseLogPaths();
    SysLogOn = false;
}

} // namespace

/*
 * Feeds single text lines to ReadDeviceLine and checks what they leave behind: plain device
 * fields, the Extra record chosen by the object's device code, the climate link and the table of
 * periodic jobs. Many tests go through Load, which builds an object with one device and passes the
 * lines on in order. The order counts, because an interface or device type line has to come before
 * the EI= line that depends on it. Objects, variables and jobs live in global tables, so they add
 * up over several Load calls within one test.
 */
#include "engine/core/file/DeviceLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "testsupport/engine/SmallProject.h"
#include "testsupport/engine/TestClock.h"

namespace {

class DeviceLinesTest : public SmallProject {
protected:
    void SetUp() override {
        SmallProject::SetUp();
        // The value -7 differs from the start values the loader writes (0, 1, 75, a time of day),
        // so an untouched variable can be told from a preset one.
        AddVariables(20); // variables 0..19, rvInt, value -7
    }

    // An object of the code with one device that has read the lines.
    TRtDevice& Load(int devCode, std::initializer_list<std::string_view> lines) {
        // ObjCount() is read before the object is added, which gives Obj0, Obj1 and so on without
        // duplicates.
        TRtObject& o = AddObject("Obj" + std::to_string(ObjCount()), TRtValueType::rvDouble, devCode);
        TRtDevice& d = AddDevice(o);
        // ReadDeviceLine gets the object and finds the device itself, so AddDevice has to come
        // first. The lines act in the order given.
        for (auto line : lines)
            ReadDeviceLine(line, o);
        // Callers keep this reference while further objects are loaded, so a device must not move
        // when the tables grow.
        return d;
    }

    static int VarInt(int i) { return VarTable[i]->Value.Int(); }
    static double VarDouble(int i) { return VarTable[i]->Value.Double(); }
};

TEST_F(DeviceLinesTest, KeyLinesFillTheDeviceFields) {
    struct Case {
        const char* line;
        std::function<void(const TRtDevice&)> check;
    };
    // Each case gets a new device, so a field its line does not set still shows its default:
    // InterfaceIndex -1, ND 2. HD=300 is stored as 300 - 256 = 44.
    const std::vector<Case> cases = {
        {"AD=LEQ0123456:1", [](auto& d) { EXPECT_EQ(d.Address, "LEQ0123456:1"); }},
        {"ADO=OUT:2", [](auto& d) { EXPECT_EQ(d.OutputAddress, "OUT:2"); }},
        {"MD=/cgi/state", [](auto& d) { EXPECT_EQ(d.MD, "/cgi/state"); }},
        {"II=3", [](auto& d) { EXPECT_EQ(d.InterfaceIndex, 3); }},
        {"IP=12", [](auto& d) { EXPECT_EQ(d.IP, 12); }},
        {"AT=Xyz", [](auto& d) { EXPECT_EQ(d.AT, 'X'); }},
        {"HD=300", [](auto& d) { EXPECT_EQ(d.HD, 44); }}, // low 8 bits
        {"ND=1", [](auto& d) { EXPECT_EQ(d.ND, 1); }},
        {"VK=STATE",
         [](auto& d) {
             EXPECT_EQ(d.Datapoint, "STATE");
             EXPECT_EQ(d.DatapointQualifier, "");
         }},
        {"VK=LEVEL=2",
         [](auto& d) {
             // The next '=' after the key parts datapoint and qualifier. With nothing in front of
             // it, it does not split, so VK==X below keeps "=X" whole.
             EXPECT_EQ(d.Datapoint, "LEVEL");
             EXPECT_EQ(d.DatapointQualifier, "2");
         }},
        {"VK==X", [](auto& d) { EXPECT_EQ(d.Datapoint, "=X"); }},
        {"SY=6000", [](auto& d) { EXPECT_EQ(d.InterfaceKind, 6000); }},
        {"DI=6901", [](auto& d) { EXPECT_EQ(d.DeviceType, 6901); }},
        {"BT=2001", [](auto& d) { EXPECT_EQ(d.BT, 2001); }},
        // The first key found ends the line; keys may follow a ';'.
        {"AD=A1;II=5",
         [](auto& d) {
             EXPECT_EQ(d.Address, "A1");
             EXPECT_EQ(d.InterfaceIndex, -1);
         }},
        {"X=1;BT=7", [](auto& d) { EXPECT_EQ(d.BT, 7); }},
        // An empty value counts as absent: the search goes on.
        {"AD=;IP=4",
         [](auto& d) {
             EXPECT_EQ(d.Address, "");
             EXPECT_EQ(d.IP, 4);
         }},
        {"ZZ=1", [](auto& d) { EXPECT_EQ(d.ND, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        c.check(Load(0, {c.line}));
    }
}

TEST_F(DeviceLinesTest, ThermostatCodesFillTheirFieldsAndSwitchEnablesOn) {
    struct Case {
        int code;
        const char* line;
        // Temp, Humidity, SetPoint, HeatEnable, CoolEnable, Valve, Mode, Battery, State
        std::array<int, 9> vars;
    };
    // The same EI= position means different things by code: the third field is the set point for
    // 10010 but the mode for 10011. Surplus fields are ignored, as the 6 and 7 of 10016 or the 10
    // of 10065 show.
    const Case cases[] = {
        {10010, "EI=1;2;3;4;5", {1, 2, 3, 4, 5, -1, -1, -1, -1}},
        {10011, "EI=1;2;3;4;5;6;7", {1, 2, 5, 6, 7, -1, 3, 4, -1}},
        {10012, "EI=1;2;3;4;5;6;7", {1, 2, 5, 6, 7, -1, 3, 4, -1}},
        {10014, "EI=1;2;3;4;5;6;7", {1, 2, 5, 6, 7, -1, 3, -1, 4}},
        {10016, "EI=1;2;3;4;5;6;7", {1, -1, 5, -1, -1, 2, 3, 4, -1}},
        {10017, "EI=1;2;3;4;5", {1, -1, 5, -1, -1, 2, 3, 4, -1}},
        {10060, "EI=8;9", {8, -1, 9, -1, -1, -1, -1, -1, -1}},
        {10065, "EI=8;9;10", {8, -1, 9, -1, -1, -1, -1, -1, -1}},
        // An empty enable field leaves it unset; a filled one names its variable.
        {10011, "EI=1;2;3;4;5;;12", {1, 2, 5, -1, 12, -1, 3, 4, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.line);
        // Gives every case fresh variables. The 10010 case leaves variables 4 and 5 at 1, while
        // the next one expects -7 there.
        SetUp();
        const TRtDevice& d = Load(c.code, {c.line});
        ASSERT_TRUE(d.Extra);
        // As<> yields null when the record is of another kind, so this also checks that the code
        // chose a thermostat record.
        const auto* t = d.Extra->As<TRtThermostatData>();
        ASSERT_TRUE(t);
        const std::array<int, 9> got = {t->TempVar,       t->HumidityVar,   t->SetPointVar,
                                        t->HeatEnableVar, t->CoolEnableVar, t->ValveVar,
                                        t->ModeVar,       t->BatteryVar,    t->StateVar};
        EXPECT_EQ(got, c.vars);
        // Reads the same nine fields by position. The positions follow the order of the vars
        // array, so both ways of access must agree.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(ExtraIntField(*d.Extra, i), c.vars[i]) << "position " << i;
        // Only the enable switches get a start value, and it is 1.
        for (int v = 1; v < 20; ++v)
            EXPECT_EQ(VarInt(v), v == t->HeatEnableVar || v == t->CoolEnableVar ? 1 : -7) << "variable " << v;
        // These are the values of a record no report has touched. The device message tests rely on
        // the same 50.0 and mode 5 to see that a report was not taken as a manual set point.
        EXPECT_EQ(t->ReportedSetPoint, 50.0);
        EXPECT_EQ(t->PreviousReportedSetPoint, 50.0);
        EXPECT_EQ(t->SavedSetPoint, -1.0);
        EXPECT_EQ(t->LoweredSetPoint, -1.0);
        EXPECT_EQ(t->LastMode, 5);
        EXPECT_EQ(t->OpenWindowCount, -1);
    }
}

TEST_F(DeviceLinesTest, EnablePresetKeepsTheVariableType) {
    AddVariables(2, TRtValueType::rvBool);   // 20, 21
    AddVariables(1, TRtValueType::rvDouble); // 22
    // Field 4 (heating) names the bool variable 20 and field 5 (cooling) the double variable 22.
    // The preset 1 is stored in each variable's own type, as true and 1.0; variable 21 is not
    // named and stays false.
    Load(10010, {"EI=1;2;3;20;22"});
    EXPECT_EQ(VarTable[20]->Value.Type, TRtValueType::rvBool);
    EXPECT_TRUE(VarTable[20]->Value.Bool());
    EXPECT_FALSE(VarTable[21]->Value.Bool());
    EXPECT_EQ(VarTable[22]->Value.Type, TRtValueType::rvDouble);
    EXPECT_EQ(VarDouble(22), 1.0);
}

TEST_F(DeviceLinesTest, OtherKindsLoadIntoTheirRecords) {
    ScopedUtcClock clock(UtcSeconds(2024, 3, 5, 13, 20, 0)); // 14:20:00 local
    // Seconds since local midnight, here 51600. The minutes are included: the start variable takes
    // the moment of loading, not the full hour.
    const int hourStart = 14 * 3600 + 20 * 60;

    // EI= has to come before ID1=, because ID1= fills a field of the rain record and does not
    // create one.
    const TRtDevice& rain = Load(55, {"EI=3;4;-1;6", "ID1=300"});
    const auto* r = rain.Extra->As<TRtRainData>();
    ASSERT_TRUE(r);
    EXPECT_EQ((std::array{r->TodayVar, r->HourVar, r->YesterdayVar, r->LastHourVar}),
              (std::array{3, 4, -1, 6}));
    EXPECT_EQ(r->AmountPerCount, 300);
    EXPECT_EQ(r->HourBase, -1.0);
    EXPECT_EQ(r->DayBase, -1.0);

    // Twelve indices, an explicit -1 and an empty last field fill the 14 slots; the last two both
    // read as -1.
    const TRtDevice& group = Load(1010, {"EI=0;1;2;3;4;5;6;7;8;9;10;11;-1;"});
    const auto* g = group.Extra->As<TRtVarGroup>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Vars, (std::array<int, 14>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -1}));

    const TRtDevice& fht = Load(10020, {"EI=1;2;3;4;5;6;7"});
    const auto* h = fht.Extra->As<TRtFhtData>();
    ASSERT_TRUE(h);
    EXPECT_EQ((std::array{h->TempVar, h->SetPointVar, h->WindowVar, h->ModeVar, h->ValvePosVar,
                          h->ComfortTempVar, h->LowTempVar}),
              (std::array{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(h->ReportedSetPoint, 50.0);
    EXPECT_EQ(ExtraIntField(*fht.Extra, 7), 0); // KOffer, the last int field

    // Code 71 alone does not settle the record. DI=6901 selects the counter record and must be
    // read before EI=.
    const TRtDevice& module = Load(71, {"DI=6901", "EI=1;2;3;-1;5;6;7"});
    const auto* c = module.Extra->As<TRtCounterData>();
    ASSERT_TRUE(c);
    EXPECT_EQ((std::array{c->ExtraVar, c->TodayVar, c->YesterdayVar, c->LastHourVar, c->DayBaseVar,
                          c->HourBaseVar, c->HourStartVar}),
              (std::array{1, 2, 3, -1, 5, 6, 7}));
    // Variable 2 is the today counter and starts at 0, while variable 7 receives the time of
    // loading.
    EXPECT_EQ(VarInt(2), 0);
    EXPECT_EQ(VarInt(4), -7); // field -1: no member, no preset
    EXPECT_EQ(VarInt(7), hourStart);

    // A blind needs no EI= line: code 1300 with SY=2000 is enough for the record.
    const TRtDevice& blind = Load(1300, {"SY=2000"});
    ASSERT_TRUE(blind.Extra);
    EXPECT_TRUE(blind.Extra->As<TRtShutterRun>());

    // PeriodicDeviceJobLast is the index of the last entry. Of the five devices only rain and
    // counter registered a job, so it is 1.
    EXPECT_EQ(PeriodicDeviceJobLast, 1);
    EXPECT_EQ(PeriodicDeviceJobs[0].PeriodicJobKind, TPeriodicJobKind::RainStats);
    EXPECT_EQ(PeriodicDeviceJobs[0].JobObject, rain.Owner);
    EXPECT_EQ(PeriodicDeviceJobs[0].TimerMask, 0x200);
    EXPECT_EQ(PeriodicDeviceJobs[1].PeriodicJobKind, TPeriodicJobKind::CounterStats);
}

TEST_F(DeviceLinesTest, FhzCountersTakeTheirFieldsByDeviceType) {
    AddVariables(4, TRtValueType::rvDouble); // 20..23
    struct Case {
        int deviceType;
        const char* line;
        std::array<int, 12> vars; // Today .. Maximum in declaration order
    };
    // The device type decides where the fields after the seventh go. Field 8 lands in position 4
    // for 2750, 2760 and 2761 but in position 10 for 2765, and the unknown type 1234 drops it.
    const Case cases[] = {
        {2750, "EI=1;2;3;4;5;6;7;8;9;10", {1, 2, 3, 4, 8, 5, 6, 7, -1, -1, -1, -1}},
        {2760, "EI=1;2;3;4;5;6;7;8;20;21", {1, 2, 3, 4, 8, 5, 6, 7, 20, 21, -1, -1}},
        // Empty pulse fields count on the object's own value variable.
        {2761, "EI=1;2;3;4;5;6;7;8;;", {1, 2, 3, 4, 8, 5, 6, 7, -99, -99, -1, -1}},
        {2765, "EI=1;2;3;4;5;6;7;22;23", {1, 2, 3, 4, -1, 5, 6, 7, -1, -1, 22, 23}},
        {1234, "EI=1;2;3;4;5;6;7;8;9", {1, 2, 3, 4, -1, 5, 6, 7, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceType);
        const std::string di = "DI=" + std::to_string(c.deviceType);
        // SY=2000 and DI= come first because the record and its field layout are chosen when EI=
        // is read.
        const TRtDevice& d = Load(75, {"SY=2000", di, c.line});
        ASSERT_TRUE(d.Extra);
        ASSERT_TRUE(d.Extra->As<TRtFhzCounterData>());
        for (int i = 0; i < 12; ++i) {
            // -99 stands for the index of the object's own value variable, which is known only
            // after Load.
            const int want = c.vars[i] == -99 ? d.Owner->ValueVarIndex : c.vars[i];
            EXPECT_EQ(ExtraIntField(*d.Extra, i), want) << "position " << i;
        }
    }
    // Start values: the pulse counter 0, the counter constant 75, averages 0.0.
    EXPECT_EQ(VarTable[20]->Value.Type, TRtValueType::rvDouble);
    // The tables are not reset between the cases, so the presets of earlier ones are still there:
    // variables 20 and 21 come from type 2760, variable 23 from 2765.
    EXPECT_EQ(VarDouble(20), 0.0);
    EXPECT_EQ(VarDouble(21), 75.0);
    EXPECT_EQ(VarDouble(23), 0.0);
    // Five cases gave five jobs, so the last index is 4.
    EXPECT_EQ(PeriodicDeviceJobLast, 4);
    EXPECT_EQ(PeriodicDeviceJobs[4].PeriodicJobKind, TPeriodicJobKind::FhzCounterStats);
}

TEST_F(DeviceLinesTest, LinesThatMakeNoRecord) {
    struct Case {
        int code;
        std::vector<std::string_view> lines;
    };
    const std::vector<Case> cases = {
        {71, {"SY=6000", "DI=1234", "EI=1;2;3"}}, // counter on neither a module nor FHZ
        {71, {"EI=1;2;3", "DI=6901"}},            // DI= after EI= is too late
        {1300, {"SY=6000"}},                      // blind not on FHZ
        {55, {"ID1=300"}},                        // no rain record yet
        {10014, {"EH=1;0;2;0"}},                  // no climate link for this code
        {4711, {"EI=1;2;3"}},                     // a code without a record
    };
    for (const auto& c : cases) {
        TRtObject& o = AddObject("O", TRtValueType::rvInt, c.code);
        TRtDevice& d = AddDevice(o);
        for (auto line : c.lines)
            ReadDeviceLine(line, o);
        // An EH= line on a code without climate control must leave no trace: no record, no link
        // and no flag on the object.
        EXPECT_FALSE(d.Extra) << c.code;
        EXPECT_FALSE(d.ClimateLink) << c.code;
        EXPECT_EQ(o.ClimateControlFlag, 0);
    }
    // The tables were kept over all cases, so this one check covers every one of them.
    EXPECT_EQ(PeriodicDeviceJobLast, -1);
}

TEST_F(DeviceLinesTest, ClimateLinkIsCheckedAgainstTheTables) {
    // Heater and Cooler take the object indices 0 and 1. Each Load adds one more object, but far
    // too few to make 50 or 99 valid.
    AddObject("Heater");
    AddObject("Cooler");
    struct Case {
        const char* line;
        std::array<int, 4> link; // HeatObject, HeatProfile, CoolObject, CoolProfile
    };
    // A missing or rejected object becomes -1 and a profile 0. Profile 7 is still taken, while 8
    // and -2 are not.
    const Case cases[] = {
        {"EH=0;3;1;7", {0, 3, 1, 7}},      {"EH=0;0", {0, 0, -1, 0}}, {"EH=-1;2;1;0", {-1, 2, 1, 0}},
        {"EH=99;8;50;-2", {-1, 0, -1, 0}}, // objects and profiles out of range
        {"EH=x;y;;", {-1, 0, -1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TRtDevice& d = Load(10012, {c.line});
        ASSERT_TRUE(d.ClimateLink);
        const auto& l = *d.ClimateLink;
        EXPECT_EQ((std::array{l.HeatObject, l.HeatProfile, l.CoolObject, l.CoolProfile}), c.link);
        // The flag is set even when neither object is valid, as with "EH=x;y;;".
        EXPECT_EQ(d.Owner->ClimateControlFlag, 1);
    }
    // ID1= lets the line go on with EH=.
    const TRtDevice& d = Load(10020, {"ID1=5;EH=1;2;0;0"});
    ASSERT_TRUE(d.ClimateLink);
    EXPECT_EQ(d.ClimateLink->HeatProfile, 2);
}

TEST_F(DeviceLinesTest, VariableIndicesOutsideTheTableAreNotTaken) {
    // 999999999999 does not fit into 32 bits and must not wrap round to a valid index. The highest
    // valid index is 19.
    const TRtDevice& d = Load(10010, {"EI=19;21;-5;999999999999;abc"});
    const auto* t = d.Extra->As<TRtThermostatData>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->TempVar, 19);
    EXPECT_EQ(t->HumidityVar, -1); // one past the end
    EXPECT_EQ(t->SetPointVar, -1);
    EXPECT_EQ(t->HeatEnableVar, -1);
    EXPECT_EQ(t->CoolEnableVar, -1);

    // Counter and group fields likewise; an empty field names no variable.
    const TRtDevice& c = Load(71, {"DI=6901", "EI=;99;1"});
    const auto* cd = c.Extra->As<TRtCounterData>();
    EXPECT_EQ((std::array{cd->ExtraVar, cd->TodayVar, cd->YesterdayVar}), (std::array{-1, -1, 1}));
    // Variable 0 keeps its -7, so the empty first field was not read as index 0.
    EXPECT_EQ(VarInt(0), -7);
}

TEST_F(DeviceLinesTest, TwentyFirstStatisticsObjectGetsNoJob) {
    // The record is made for all 21 objects; a full job table costs the last one only its periodic
    // job.
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE(Load(55, {"EI=1;2;3;4"}).Extra);
    EXPECT_EQ(PeriodicDeviceJobLast, PeriodicDeviceJobCapacity - 1);
    EXPECT_EQ(PeriodicDeviceJobs[19].JobObject, ObjTable[19].get());
    // Jobs point to objects, so freeing the tables has to empty the job list as well.
    FreeEngineTables();
    EXPECT_EQ(PeriodicDeviceJobLast, -1);
}

TEST_F(DeviceLinesTest, ThermostatDevicesOfOneObjectShareTheRecord) {
    TRtObject& room = AddObject("Room", TRtValueType::rvDouble, 10010);
    TRtDevice& humidity = AddDevice(room);
    ReadDeviceLine("VK=HUMIDITY", room);
    TRtDevice& setPoint = AddDevice(room);
    ReadDeviceLine("VK=SETPOINT", room);
    // Only this line creates a record. The device added before it and the one added after it must
    // both end up with the same one.
    ReadDeviceLine("EI=1;2;3", room);
    TRtDevice& temperature = AddDevice(room);
    ReadDeviceLine("VK=TEMPERATURE", room);
    ASSERT_TRUE(setPoint.Extra);
    EXPECT_EQ(humidity.Extra, setPoint.Extra);
    EXPECT_EQ(temperature.Extra, setPoint.Extra);

    // Rain records stay with their own device.
    TRtObject& rain = AddObject("Rain", TRtValueType::rvDouble, 55);
    TRtDevice& first = AddDevice(rain);
    // The counterpart: the record made here must not pass to the second device of the same object.
    ReadDeviceLine("EI=1;2;3;4", rain);
    TRtDevice& second = AddDevice(rain);
    ReadDeviceLine("VK=X", rain);
    EXPECT_TRUE(first.Extra);
    EXPECT_FALSE(second.Extra);
}

TEST_F(DeviceLinesTest, BrokenLinesDoNotCrash) {
    // Covers empty values, missing fields, stray separators, bytes outside ASCII and numbers
    // beyond the int range; -2147483649 is one below the smallest 32-bit value.
    const char* lines[] = {
        "EI=",
        "EI=;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;",
        "EI=99999999999999999999;-99999999999999999999",
        "EH=",
        "EH=;",
        "VK==",
        "VK=A==",
        "AT=",
        "ID1=",
        ";",
        ";;EI=1",
        "\xff\xfe=\x01",
        "SY=-2147483649",
    };
    for (int code : {0, 55, 71, 75, 1010, 1300, 10010, 10011, 10014, 10016, 10020, 10060}) {
        TRtObject& o = AddObject("B", TRtValueType::rvInt, code);
        AddDevice(o);
        // Sets an FHZ interface and device type first, so that codes depending on them reach their
        // record code too. All lines then hit the same device, each meeting what the earlier ones
        // left.
        ReadDeviceLine("SY=2000", o);
        ReadDeviceLine("DI=2760", o);
        for (const char* line : lines)
            ReadDeviceLine(line, o);
    }
    TRtObject& noDevice = AddObject("N", TRtValueType::rvInt, 10010);
    // Without a device the line is dropped, and none is created for it.
    ReadDeviceLine("EI=1;2;3", noDevice);
    EXPECT_FALSE(noDevice.Device);
}

} // namespace

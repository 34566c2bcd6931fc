// FHZ, EnOcean and counter reports, counter statistics, device status
// reports and thermostat set requests: entries go through the real input
// queue, the engine cycle drains it and the scheduler runs on a set clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/reports/InputProcessing.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/logs/SysLog.h"
#include "testsupport/engine/CycleTestSupport.h"
#include "engine/core/values/ValueSetter.h"

namespace {

using VT = TRtValueType;

// Each helper queues one entry and runs one engine cycle on the calling thread before it returns,
// so the expectations after a Report, Status or Request see its finished result. Tests build their
// objects, devices and records first, then call AllocLists and Start, and only after that send
// entries.
class DeviceValuesScenario : public CycleProject {
protected:
    void SetUp() override {
        CycleProject::SetUp();
        // The queue has to exist before a helper puts its first entry, so it is allocated here for
        // each test.
        AllocInputQueue(QueueCapacity);
    }
    void TearDown() override {
        // SysLogOn is a global that the status report test switches on. TearDown also runs after a
        // failed assertion, so the flag cannot leak into the next test.
        SysLogOn = false;
        CycleProject::TearDown();
    }

    // Gives the object one more device and returns it by reference, so that a caller can attach a
    // record or set DeviceType afterwards. The interface kind given here is the one the tests
    // repeat in their reports.
    static TRtDevice& Channel(TRtObject& o, const std::string& address, const std::string& datapoint,
                              int interfaceKind) {
        TRtDevice& d = AddDevice(o);
        d.Address = address;
        d.Datapoint = datapoint;
        d.InterfaceKind = interfaceKind;
        return d;
    }
    TRtVariable& DoubleVar(const std::string& name, TRtObject& owner, double start = 0.0) {
        return AddVar(name, TRtValue::MakeDouble(start), &owner);
    }
    // One engine cycle after the report was queued.
    static void Report(const std::string& address, const std::string& datapoint, TRtValue value,
                       int interfaceKind) {
        // ASSERT_TRUE returns from this helper only: if the entry is refused, the cycle is
        // skipped, but the calling test goes on to its own expectations. It also needs a function
        // returning void.
        ASSERT_TRUE(PutDeviceValueEvent(address, datapoint, std::move(value), 2001, interfaceKind));
        Cycle();
    }
    static void Status(int interfaceKind, const std::string& address, int bits) {
        ASSERT_TRUE(PutDeviceStatusEvent(interfaceKind, address, bits, 2001));
        Cycle();
    }
    // The request names its target by object index and carries the value as text, since one text
    // can hold several parts, such as "21.5/25.0/N" or "21.5%2%30".
    static void Request(std::uint8_t kind, const TRtObject& o, const std::string& text,
                        const std::string& datapoint = "") {
        ASSERT_TRUE(PutSetRequest(kind, o.Index, datapoint, Text(text)));
        Cycle();
    }
    // The queue is drained before the scheduler runs, so whatever an entry triggers is run in the
    // same cycle. NoteRun is the callback through which the tests can count those runs with
    // RunsOf.
    static void Cycle() {
        ProcessInputQueue();
        RunSchedulerCycle(NoteRun);
    }
    static double D(const TRtVariable& v) { return v.Value.Double(); }
    static double D(const TRtObject& o) { return o.ValueVar->Value.Double(); }
};

// The same command means different things to the two devices: 17 selects item 1 of the list
// object, while the plain integer object stores 17 itself.
TEST_F(DeviceValuesScenario, Fs20ButtonStatesAndSwitches) {
    TRtObject& button = AddList("Taster", 3);
    Channel(button, "FS20:11112222", "PRESS", 2000);
    TRtObject& lamp = AddValueObject("Lampe", VT::rvInt);
    Channel(lamp, "FS20:33334444", "STATE", 2000);
    AllocLists();
    Start(Hms(12, 0, 0));
    const struct {
        // The order of the rows matters, because the object keeps its item between reports. The 0
        // after 17 and the 20 after 21 take it back to item 0, so the next row has to change it
        // again. The last three rows all expect item 1, so 40 and -3 show that the item stays at
        // 1.
        int command;
        int item;
    } presses[] = {{17, 1}, {0, 0}, {21, 2}, {20, 0}, {1, 1}, {40, 1}, {-3, 1}};
    for (const auto& c : presses) {
        Report("FS20:11112222", "FS20", TRtValue::MakeInt(c.command), 2000);
        EXPECT_EQ(button.ValueVar->Value.Int(), c.item) << "command " << c.command;
    }
    // 1e12 does not fit in a 32-bit integer. The row before left item 1, so the 0 expected here
    // shows that the report was handled and not just dropped.
    Report("FS20:11112222", "FS20", TRtValue::MakeDouble(1e12), 2000); // no command byte in it
    EXPECT_EQ(button.ValueVar->Value.Int(), 0);
    Report("FS20:33334444", "FS20", TRtValue::MakeInt(17), 2000);
    EXPECT_EQ(lamp.ValueVar->Value.Int(), 17); // applied as a "STATE" report
}

TEST_F(DeviceValuesScenario, EnOceanTemperatureByteAndAddressLetters) {
    TRtObject& room = AddValueObject("Raum", VT::rvDouble, 10065);
    // The record belongs to the device, not to the object, and refers to its variables by index.
    // That is why the variable is created first and then entered with IndexOf.
    TRtThermostatData& rec = AttachRecord<TRtThermostatData>(Channel(room, "0180A1B2", "SETPOINT", 14000));
    TRtVariable& temp = DoubleVar("Temperatur", room);
    rec.TempVar = IndexOf(temp);
    TRtObject& byRule = AddValueObject("Melder", VT::rvInt);
    Channel(byRule, "KEY-00C", "STATE", 11000).DeviceType = 6901; // matches any datapoint
    TRtObject& byDatapoint = AddValueObject("Anderer", VT::rvInt);
    Channel(byDatapoint, "KEY-01C", "STATE", 11000);
    AllocLists();
    Start(Hms(12, 0, 0));

    // One integer carries two readings: bits 16 to 23 hold 255 for the temperature and bits 0 to 7
    // hold 100 for the set point. With 0.1569 per step this gives 40.0095 and 15.69.
    Report("0180A1B2", "SETPOINT", TRtValue::MakeInt((255 << 16) | 100), 14000);
    EXPECT_DOUBLE_EQ(D(temp), 255 * 0.1569);
    EXPECT_DOUBLE_EQ(D(room), 100 * 0.1569); // the lowest byte is the set point

    // Both key devices get the value 7. The one with DeviceType 6901 turns it into 2, the other
    // stores it unchanged.
    Report("KEY-00C", "STATE", TRtValue::MakeInt(7), 11000);
    EXPECT_EQ(byRule.ValueVar->Value.Int(), 2);
    Report("KEY-01C", "STATE", TRtValue::MakeInt(7), 11000);
    EXPECT_EQ(byDatapoint.ValueVar->Value.Int(), 7);
}

// The reports use the bare address "4711" although the device is entered as "FHT:4711", so each of
// them also checks that the prefix is bridged when the device is looked up.
TEST_F(DeviceValuesScenario, FhtReportsFillTheRecord) {
    TRtObject& fht = AddValueObject("FHT", VT::rvDouble, 10020);
    fht.ValueVar->Value = TRtValue::MakeDouble(20.0);
    TRtFhtData& rec = AttachRecord<TRtFhtData>(Channel(fht, "FHT:4711", "SETPOINT", 2000));
    // Starts at -1, a value no report produces, so that the first expected 1 and the later 0 can
    // only come from a write.
    TRtVariable& window = AddVar("Fenster", TRtValue::MakeInt(-1), &fht);
    TRtVariable& valve = AddVar("Ventil", TRtValue::MakeInt(0), &fht);
    TRtVariable& temp = DoubleVar("Temperatur", fht);
    rec.WindowVar = IndexOf(window);
    rec.ValvePosVar = IndexOf(valve);
    rec.TempVar = IndexOf(temp);
    AllocLists();
    Start(Hms(12, 0, 0));
    // The window rows fit a test of the bit worth 32: 32 and 48 (32 + 16) count as open, 16 alone
    // as closed. The "UNKNOWN" row depends on the row before it, as 55 must still be in the valve
    // variable.
    const struct {
        const char* datapoint;
        int value;
        const TRtVariable* var;
        int expected;
    } cases[] = {
        {"WINOPEN", 32, &window, 1}, {"WINOPEN", 16, &window, 0}, {"WINOPEN", 48, &window, 1},
        {"FHTVPOS", 55, &valve, 55}, {"UNKNOWN", 9, &valve, 55},
    };
    for (const auto& c : cases) {
        Report("4711", c.datapoint, TRtValue::MakeInt(c.value), 2000);
        EXPECT_EQ(c.var->Value.Int(), c.expected) << c.datapoint << ' ' << c.value;
    }
    // The K offer goes straight into the record and has no variable here.
    Report("4711", "FHTKOFFER", TRtValue::MakeInt(30), 2000);
    EXPECT_EQ(rec.KOffer, 30);
    Report("4711", "TEMPERATURE", TRtValue::MakeDouble(19.5), 2000);
    EXPECT_EQ(D(temp), 19.5);
    EXPECT_EQ(D(fht), 20.0); // consumed: the object keeps its set point
    // Unlike the temperature, a reported set point becomes the value of the object itself.
    Report("4711", "SETPOINT", TRtValue::MakeDouble(22.0), 2000);
    EXPECT_EQ(D(fht), 22.0);
}

// A counter that jumps back is believed only at the third low report in a row. Until then both the
// total and LastCounter stay as they were, so a single bad reading adds no rain.
TEST_F(DeviceValuesScenario, RainCounterSteps) {
    TRtObject& rain = AddValueObject("Regen", VT::rvDouble, 55);
    rain.ValueVar->Value = TRtValue::MakeDouble(100.0);
    TRtDevice& d = Channel(rain, "RAIN:0001", "RAIN_COUNTER", 2000);
    TRtRainData& rec = AttachRecord<TRtRainData>(d);
    // 300 makes one count worth 0.3 in the total: the later step from 10 to 20 raises it by 10 *
    // 0.3 = 3.0.
    rec.AmountPerCount = 300;
    AllocLists();
    Start(Hms(12, 0, 0));

    Report("RAIN:0001", "RAIN_COUNTER", TRtValue::MakeDouble(4000.0), 2000); // first: reference only
    EXPECT_EQ(rec.LastCounter, 4000.0);
    EXPECT_EQ(D(rain), 100.0);
    // The first two reports of 10 lie below the reference 4000 and change nothing. The third is
    // taken as a wrapped counter: 4095 - 4000 + 10 = 105 counts, times 0.3 is 31.5, so the total
    // goes from 100.0 to 131.5 and 10 becomes the new reference.
    for (int i = 1; i <= 3; ++i) {
        Report("RAIN:0001", "RAIN_COUNTER", TRtValue::MakeDouble(10.0), 2000);
        EXPECT_DOUBLE_EQ(D(rain), i < 3 ? 100.0 : 131.5) << "report " << i;
        EXPECT_EQ(rec.LastCounter, i < 3 ? 4000.0 : 10.0) << "report " << i;
    }
    // The count of low reports is back at 0 once the wrap has been accepted, so a later backward
    // jump needs its three reports again.
    EXPECT_EQ(rec.BackStepCount, 0);
    Report("RAIN:0001", "RAIN_COUNTER", TRtValue::MakeDouble(20.0), 2000);
    EXPECT_DOUBLE_EQ(D(rain), 134.5);
    Report("RAIN:0001", "RAIN_COUNTER", TRtValue::MakeDouble(20.0), 2000); // no step: nothing
    EXPECT_DOUBLE_EQ(D(rain), 134.5);
}

TEST_F(DeviceValuesScenario, FhzCounterReadings) {
    TRtObject& meter = AddValueObject("Strom", VT::rvDouble, 71);
    TRtDevice& d = Channel(meter, "EM:0005", "ENKWH", 2000);
    d.DeviceType = 2755;
    // The divisor for readings: a reported 200.0 becomes 100.0. The bases below are given in
    // divided units.
    meter.AV = 2.0;
    TRtFhzCounterData& rec = AttachRecord<TRtFhzCounterData>(d);
    TRtVariable& today = DoubleVar("Heute", meter);
    // The rate starts at -1.0 so that a report which must not calculate it can be told from one
    // that yields 0.
    TRtVariable& rate = DoubleVar("Rate", meter, -1.0);
    TRtVariable& dayBase = DoubleVar("Tagesbasis", meter, 90.0);
    TRtVariable& hourBase = DoubleVar("Stundenbasis", meter, 98.0);
    // The start of the hour is kept as seconds since midnight, here 14 * 3600 = 50400.
    TRtVariable& hourStart = AddVar("Stundenbeginn", TRtValue::MakeInt(Hms(14, 0, 0)), &meter);
    TRtVariable& average = DoubleVar("Mittel", meter);
    rec.TodayVar = IndexOf(today);
    rec.HourRateVar = IndexOf(rate);
    rec.DayBaseVar = IndexOf(dayBase);
    rec.HourBaseVar = IndexOf(hourBase);
    rec.HourStartVar = IndexOf(hourStart);
    rec.AverageVar = IndexOf(average);
    // This record has only the two day variables set, so the reading must also work with the other
    // indices left unset. Without a divisor, 42.5 is stored as it is, and 42.5 - 40.0 gives 2.5
    // for today.
    TRtObject& gas = AddValueObject("Gas", VT::rvDouble, 75);
    TRtFhzCounterData& gasRec = AttachRecord<TRtFhzCounterData>(Channel(gas, "EM:0006", "ENGAS", 2000));
    TRtVariable& gasToday = DoubleVar("GasHeute", gas);
    TRtVariable& gasDayBase = DoubleVar("GasTagesbasis", gas, 40.0);
    gasRec.TodayVar = IndexOf(gasToday);
    gasRec.DayBaseVar = IndexOf(gasDayBase);
    AllocLists();
    Start(Hms(14, 0, 0));

    Report("EM:0006", "ENGAS", TRtValue::MakeDouble(42.5), 2000); // gas counters take the counter step too
    EXPECT_DOUBLE_EQ(D(gas), 42.5);
    EXPECT_DOUBLE_EQ(D(gasToday), 2.5);

    // The clock stands exactly at the start of the hour, so the elapsed time is 0 and there is
    // nothing to divide by. The rate keeps its -1.0 while the total is still updated.
    Report("EM:0005", "ENKWH", TRtValue::MakeDouble(200.0), 2000); // no time since the hour's start
    EXPECT_EQ(D(rate), -1.0);
    EXPECT_DOUBLE_EQ(D(meter), 100.0); // divided by AV=
    SetTime(Hms(14, 30, 0));
    // Half an hour has passed: (100 - 98) / 0.5 h = 4.0 for the rate, and 100 - 90 = 10.0 for
    // today.
    Report("EM:0005", "ENKWH", TRtValue::MakeDouble(200.0), 2000);
    EXPECT_DOUBLE_EQ(D(rate), 4.0);
    EXPECT_DOUBLE_EQ(D(today), 10.0);
    // The device is entered with "ENKWH", yet "ENKWHAV" at the same address still reaches its
    // record and fills the average variable.
    Report("EM:0005", "ENKWHAV", TRtValue::MakeDouble(3.0), 2000);
    EXPECT_DOUBLE_EQ(D(average), 15.0);
}

// No reports are sent here: the totals are set directly, so every statistic comes from the
// registered job as the clock passes the hour and midnight.
TEST_F(DeviceValuesScenario, CounterStatisticsAtTheHourAndMidnight) {
    TRtObject& meter = AddValueObject("Zaehler", VT::rvDouble, 71);
    meter.ValueVar->Value = TRtValue::MakeDouble(1250.0);
    TRtDevice& d = Channel(meter, "MET0000001:1", "ENERGY_COUNTER", 6000);
    d.DeviceType = 6901;
    TRtCounterData& rec = AttachRecord<TRtCounterData>(d);
    TRtVariable& today = DoubleVar("Heute", meter);
    TRtVariable& yesterday = DoubleVar("Gestern", meter);
    TRtVariable& lastHour = AddVar("LetzteStunde", TRtValue::MakeDouble(0.0), &meter, 8);
    TRtVariable& dayBase = DoubleVar("Tagesbasis", meter, 1240.0);
    TRtVariable& hourBase = DoubleVar("Stundenbasis", meter, 1248.5);
    TRtVariable& hourStart = AddVar("Stundenbeginn", TRtValue::MakeInt(0), &meter);
    rec.TodayVar = IndexOf(today);
    rec.YesterdayVar = IndexOf(yesterday);
    rec.LastHourVar = IndexOf(lastHour);
    rec.DayBaseVar = IndexOf(dayBase);
    rec.HourBaseVar = IndexOf(hourBase);
    rec.HourStartVar = IndexOf(hourStart);
    // ExtraVar stays unset: a negative index is never used.
    ASSERT_TRUE(RegisterPeriodicDeviceJob(&meter, TPeriodicJobKind::CounterStats));
    AllocLists();
    Start(Hms(13, 59, 55));
    // At 14:00:00 the job closes the hour: 1250 - 1248.5 = 1.5 for the last hour, and 1250 becomes
    // the next hour's base. Today is 1250 - 1240 = 10, and the hour's start becomes 14 * 3600 =
    // 50400.
    RunSeconds(Hms(13, 59, 55), Hms(14, 0, 1));
    EXPECT_DOUBLE_EQ(D(lastHour), 1.5);
    EXPECT_TRUE(InChangedList(meter, 2));
    EXPECT_DOUBLE_EQ(D(hourBase), 1250.0);
    EXPECT_DOUBLE_EQ(D(today), 10.0);
    EXPECT_EQ(hourStart.Value.Int(), 50400);

    meter.ValueVar->Value = TRtValue::MakeDouble(1262.0);
    RunSeconds(Hms(23, 59, 55), Hms(23, 59, 59));
    // The date has to move on before second 0 is run, so that the job sees midnight on a new day.
    // It then closes the day with 1262 - 1240 = 22 and takes 1262 as the new day base.
    SetDay(2025, 1, 14);
    RunSeconds(0, 1);
    EXPECT_DOUBLE_EQ(D(yesterday), 22.0);
    EXPECT_DOUBLE_EQ(D(dayBase), 1262.0);
    EXPECT_DOUBLE_EQ(D(today), 0.0); // the hour part ran first
}

TEST_F(DeviceValuesScenario, FhzCounterAndRainStatistics) {
    TRtObject& meter = AddValueObject("Gas", VT::rvDouble, 75);
    meter.ValueVar->Value = TRtValue::MakeDouble(30.0);
    TRtFhzCounterData& fhz = AttachRecord<TRtFhzCounterData>(Channel(meter, "EM:0006", "ENGAS", 2000));
    TRtVariable& lastHour = DoubleVar("LetzteStunde", meter);
    TRtVariable& hourBase = DoubleVar("Stundenbasis", meter, 28.0);
    TRtVariable& rate = DoubleVar("Rate", meter);
    fhz.LastHourVar = IndexOf(lastHour);
    fhz.HourBaseVar = IndexOf(hourBase);
    fhz.HourRateVar = IndexOf(rate);

    struct RainCase {
        int interfaceKind;
        double hourAfterWrap;
    };
    // Both totals fall from 9660.0 to 12.3. For interface 6000 the expected amount runs over the
    // upper limit 9666.265: 6.265 + 12.3 = 18.565. For interface 2000 it is the plain difference,
    // -9647.7.
    const RainCase rainCases[] = {{6000, 9666.265 - 9660.0 + 12.3}, {2000, 12.3 - 9660.0}};
    // The three vectors run parallel to rainCases, one index per case. They hold addresses of
    // objects and variables while more are being added, so the test relies on those staying where
    // they are.
    std::vector<TRtObject*> rains;
    std::vector<TRtVariable*> hours, todays;
    for (const auto& c : rainCases) {
        TRtObject& rain = AddValueObject("Regen" + std::to_string(c.interfaceKind), VT::rvDouble, 55);
        rain.ValueVar->Value = TRtValue::MakeDouble(9660.0);
        TRtRainData& r = AttachRecord<TRtRainData>(Channel(rain, "R" + std::to_string(c.interfaceKind),
                                                           "RAIN_COUNTER", c.interfaceKind));
        // The -1.0 here and in the next variable makes the 0.0 of the first run visible as a
        // write.
        TRtVariable& hour = DoubleVar("Stunde", rain, -1.0);
        TRtVariable& todayVar = DoubleVar("Heute", rain, -1.0);
        r.HourVar = IndexOf(hour);
        r.TodayVar = IndexOf(todayVar);
        ASSERT_TRUE(RegisterPeriodicDeviceJob(&rain, TPeriodicJobKind::RainStats));
        rains.push_back(&rain);
        hours.push_back(&hour);
        todays.push_back(&todayVar);
    }
    ASSERT_TRUE(RegisterPeriodicDeviceJob(&meter, TPeriodicJobKind::FhzCounterStats));
    AllocLists();
    Start(Hms(10, 4, 58));
    RunSeconds(Hms(10, 4, 58), Hms(10, 5, 1)); // the first run takes the present totals as bases
    for (std::size_t i = 0; i < rains.size(); ++i) {
        EXPECT_EQ(D(*hours[i]), 0.0);
        EXPECT_EQ(D(*todays[i]), 0.0);
        // The total drops below the base just taken, so the next run has to deal with a counter
        // that started again.
        rains[i]->ValueVar->Value = TRtValue::MakeDouble(12.3);
    }
    EXPECT_EQ(D(lastHour), 0.0); // not a full hour: the counter waits
    // The clock jumps from 10:05:01 to 10:09:58, as nothing in between is needed. The run then
    // passes the next five-minute mark.
    RunSeconds(Hms(10, 9, 58), Hms(10, 10, 1));
    for (std::size_t i = 0; i < rains.size(); ++i) {
        EXPECT_NEAR(D(*hours[i]), rainCases[i].hourAfterWrap, 1e-9) << rainCases[i].interfaceKind;
        EXPECT_NEAR(D(*todays[i]), rainCases[i].hourAfterWrap, 1e-9) << rainCases[i].interfaceKind;
    }
    // Passing 11:00:00 completes the counter's first full hour: 30 - 28 = 2.0, which over one hour
    // is also the rate, and 30 becomes the new base.
    RunSeconds(Hms(10, 59, 58), Hms(11, 0, 1));
    EXPECT_DOUBLE_EQ(D(lastHour), 2.0);
    EXPECT_DOUBLE_EQ(D(rate), 2.0);
    EXPECT_DOUBLE_EQ(D(hourBase), 30.0);
    EXPECT_EQ(D(*hours[0]), 0.0); // the new hour starts at the present total
}

// Channels :1, :2 and :3 share one device address and belong to two objects. A status report for
// :1 is applied to all three, which explains the second channel's bits, the "Bewegung" texts and
// the log counts below.
TEST_F(DeviceValuesScenario, StatusReportsLogAndFillTheAlarmObjects) {
    TRtObject& logSwitch = AddValueObject("Protokoll", VT::rvInt);
    logSwitch.ValueVar->Value = TRtValue::MakeInt(3);
    TRtObject& batteryAlarm = AddValueObject("Batteriealarm", VT::rvText);
    TRtObject& sabotageAlarm = AddValueObject("Sabotagealarm", VT::rvInt);
    TRtObject& commAlarm = AddValueObject("Funkalarm", VT::rvText);
    TRtObject& contact = AddValueObject("Fensterkontakt", VT::rvInt);
    TRtVariable& sabotageTime = AddVar("Sabotagezeit", TRtValue::MakeInt(0, VT::rvDateTime), &contact);
    // SV holds the index of the variable that receives the time of a sabotage report.
    contact.ViewFields.edit().SV = {IndexOf(sabotageTime)};
    TRtDevice& c1 = Channel(contact, "ABC0012345:1", "STATE", 6000);
    TRtDevice& c2 = Channel(contact, "ABC0012345:2", "STATE", 6000);
    TRtObject& other = AddValueObject("Bewegung", VT::rvInt);
    Channel(other, "ABC0012345:3", "MOTION", 6000);
    // The alarm targets are found through these entries, which hold object indices. The type of
    // the target decides what is written: a text object gets the owner's name, an integer object
    // the owner's index.
    SpecialObjects.Set(SpecialObject::SysLogSwitch, logSwitch.Index);
    SpecialObjects.Set(SpecialObject::LowBatteryAlarm, batteryAlarm.Index);
    SpecialObjects.Set(SpecialObject::SabotageAlarm, sabotageAlarm.Index);
    SpecialObjects.Set(SpecialObject::CommErrorAlarm, commAlarm.Index);
    SysLogOn = true;
    AllocLists();
    Start(Hms(9, 0, 0));

    Status(6000, "ABC0012345:1", dsLowBattery);
    EXPECT_EQ(c1.StatusBits.load(), dsLowBattery);
    EXPECT_EQ(*batteryAlarm.ValueVar->Value.Text, "Bewegung"); // the last matching device's owner
    // Text and bit are both cleared, so the second report shows separately that the bit is set
    // again and that the message is held back.
    batteryAlarm.ValueVar->Value = Text("");
    c1.StatusBits = 0;
    SetTime(Hms(9, 10, 0));
    Status(6000, "ABC0012345:1", dsLowBattery);
    EXPECT_EQ(c1.StatusBits.load(), dsLowBattery);       // the bit again
    EXPECT_EQ(*batteryAlarm.ValueVar->Value.Text, ""); // no second message within a day

    // Drops the runs noted so far, so that the count below covers the sabotage report alone.
    Runs().clear();
    Status(6000, "ABC0012345:1", dsSabotage);
    EXPECT_EQ(c2.StatusBits.load(), dsLowBattery); // sabotage is no status bit
    EXPECT_EQ(sabotageAlarm.ValueVar->Value.Int(), other.Index);
    EXPECT_EQ(RunsOf(sabotageAlarm), 1); // queued once per device, run once in the cycle
    // The test clock stands still between the report and this line, so the stored time can be
    // compared exactly.
    EXPECT_EQ(sabotageTime.Value.Int(), static_cast<std::int32_t>(NowLocal()));

    Status(6000, "ABC0012345:1", dsCommunicationError);
    Status(6000, "XYZ0000000:1", dsCommunicationError); // no device: nothing
    // Status bits add up: the communication error joins the low battery bit and does not replace
    // it.
    EXPECT_EQ(c1.StatusBits.load(), dsLowBattery | dsCommunicationError);
    EXPECT_EQ(*commAlarm.ValueVar->Value.Text, "Bewegung");

    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    auto count = [&log](const std::string& what) {
        int n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    // Battery messages are logged once per object: the contact has two channels and was reported
    // twice, yet has one line. Sabotage is logged per channel, so the contact has two lines. The
    // last search text stops before the object name and therefore counts all three channels.
    EXPECT_EQ(count("LB - Batteriemeldung von Adresse Fensterkontakt"), 1) << log;
    EXPECT_EQ(count("LB - Batteriemeldung von Adresse Bewegung"), 1) << log;
    EXPECT_EQ(count("SA1 - Sabotagemeldung bei Objekt Fensterkontakt"), 2) << log;
    EXPECT_EQ(count("CE1 - Kommunikationsfehler bei Objekt "), 3) << log;
}

// A room thermostat with a set-point variable and a change time.
class ThermostatRequestScenario : public DeviceValuesScenario {
protected:
    // Every test of this class has to call Build first, because the pointers below are null until
    // then. The hold time goes into the global CcManTd, so each test states its own. An object
    // added after Build needs another AllocLists.
    void Build(int holdSeconds) {
        CcManTd = holdSeconds;
        room = &AddValueObject("Raum", VT::rvDouble, 10012);
        room->ValueVar->Value = TRtValue::MakeDouble(20.0);
        changeTime = &AddVar("Geaendert", TRtValue::MakeInt(0, VT::rvDateTime), room);
        room->ChangeTimeVar = changeTime;
        rec = &AttachRecord<TRtThermostatData>(Channel(*room, "THERMO0001:1", "SET_POINT_TEMPERATURE", 6000));
        setPoint = &DoubleVar("Sollwert", *room);
        rec->SetPointVar = IndexOf(*setPoint);
        heating = &AddValueObject("Heizperiode", VT::rvInt);
        // With the heating season on, a requested set point is applied to the room. The season
        // test shows that with both seasons off the room gets 0.0 instead.
        heating->ValueVar->Value = TRtValue::MakeInt(1);
        SpecialObjects.Set(SpecialObject::HeatingSeason, heating->Index);
        AllocLists();
        Start(Hms(8, 0, 0));
    }
    TRtObject* room = nullptr;
    TRtObject* heating = nullptr;
    TRtVariable* changeTime = nullptr;
    TRtVariable* setPoint = nullptr;
    TRtThermostatData* rec = nullptr;
};

TEST_F(ThermostatRequestScenario, WithoutAHoldTimeSource5OnlyKeepsTheSetPoint) {
    Build(0);
    // With a hold time of 0, kind 5 stores 23.0 in the variable and the record, while the room
    // stays at 20.0.
    Request(5, *room, "23.0", "SETPOINT");
    EXPECT_EQ(D(*room), 20.0);
    EXPECT_EQ(D(*setPoint), 23.0);
    EXPECT_EQ(rec->SavedSetPoint, 23.0);
    EXPECT_EQ(rec->Mode, 5);
    Request(5, *room, "22.0/25.0/N", "SETPOINT2"); // "N": not held back
    EXPECT_EQ(D(*room), 22.0);
    // A decimal comma is accepted as well as a point, and the request works without a datapoint.
    Request(11, *room, "21,5");
    EXPECT_EQ(D(*room), 21.5);
    EXPECT_EQ(rec->LastMode, 2);
    EXPECT_EQ(rec->ReportedSetPoint, 21.5);
}

TEST_F(ThermostatRequestScenario, ClientSetPoint2WithSeasons) {
    Build(0);
    TRtObject& cooling = AddValueObject("Kuehlperiode", VT::rvInt);
    cooling.ValueVar->Value = TRtValue::MakeInt(1);
    SpecialObjects.Set(SpecialObject::CoolingSeason, cooling.Index);
    heating->ValueVar->Value = TRtValue::MakeInt(0);
    // The lists were built before the cooling object was added, so they are built again.
    AllocLists();
    // The two numbers are kept apart: the first goes to ReportedCopy and to the room, the second
    // to ReportedSetPoint.
    Request(12, *room, "21.5/25.0/N", "SETPOINT2");
    EXPECT_EQ(rec->ReportedCopy, 21.5);
    EXPECT_EQ(rec->ReportedSetPoint, 25.0);
    EXPECT_EQ(rec->Mode, 6); // cooling season
    EXPECT_EQ(D(*room), 21.5);
    cooling.ValueVar->Value = TRtValue::MakeInt(0); // both seasons off: the value is 0.0
    // The set point variable still keeps the requested 19.0, so the wish is not lost while the
    // room itself is at 0.0.
    Request(12, *room, "19.0/25.0", "SETPOINT2");
    EXPECT_EQ(D(*setPoint), 19.0);
    EXPECT_EQ(D(*room), 0.0);
}

TEST_F(ThermostatRequestScenario, HeldBackDuringAManualHoldThenApplied) {
    Build(600);
    // The hold needs both a recent change time and LastMode 1. Counted from 8:00:00, 600 seconds
    // end at 8:10:00, so the first run below stays inside the hold and the second one passes its
    // end.
    changeTime->Value.SetInt(static_cast<std::int32_t>(NowLocal()));
    rec->LastMode = 1; // a set point chosen at the device
    Request(5, *room, "23.0", "SETPOINT");
    EXPECT_EQ(D(*room), 20.0);
    EXPECT_EQ(D(*setPoint), 23.0);
    EXPECT_EQ(rec->LastMode, 1);
    RunSeconds(Hms(8, 0, 1), Hms(8, 9, 0), 2);
    EXPECT_EQ(D(*room), 20.0); // the hold has not passed
    RunSeconds(Hms(8, 9, 1), Hms(8, 11, 0), 2);
    EXPECT_EQ(D(*room), 23.0);
    EXPECT_EQ(rec->LastMode, 5);
    // LastMode is now 5, so no hold applies although CcManTd is still 600. This differs from a
    // hold time of 0, where the same kind of request leaves the room unchanged.
    Request(5, *room, "24.0", "SETPOINT"); // no manual mark: applied at once
    EXPECT_EQ(D(*room), 24.0);
}

// Requests and status reports arrive from other threads while the season
// objects change under them; the execution side drains meanwhile.
TEST_F(ThermostatRequestScenario, RequestsAndSeasonChangesFromOtherThreads) {
    Build(0);
    TRtObject& contact = AddValueObject("Kontakt", VT::rvInt);
    Channel(contact, "ABC0012345:1", "STATE", 6000);
    TRtObject& alarm = AddValueObject("Batteriealarm", VT::rvText);
    SpecialObjects.Set(SpecialObject::LowBatteryAlarm, alarm.Index);
    AllocLists();
    constexpr int kRounds = 200;
    std::atomic<int> writersDone{0};
    // Every round sends the same text, so the final set point is 21.5 whatever the order of the
    // threads. The room value depends on the season at the moment of each request and is therefore
    // not checked.
    std::thread requests([&] {
        for (int i = 0; i < kRounds; ++i) {
            PutSetRequest(i % 2 == 0 ? 5 : 11, room->Index, "SETPOINT2", Text("21.5/25.0"));
            PutDeviceStatusEvent(6000, "ABC0012345:1", dsLowBattery, 2001);
        }
        ++writersDone;
    });
    std::thread seasons([&] {
        for (int i = 0; i < kRounds; ++i)
            SetVarValue(heating->ValueVar, TRtValue::MakeInt(i % 2), ChangeSource::RpcSet, 0, ChangeSource::RpcSet);
        ++writersDone;
    });
    // Draining while the writers run keeps their 400 entries from piling up in the queue. Each
    // writer raises the counter as its last step, so the loop is sure to end.
    while (writersDone.load() < 2)
        Cycle();
    requests.join();
    seasons.join();
    // Entries may have arrived after the last drain in the loop. With both threads joined, this
    // one cycle must leave the queue empty.
    Cycle();
    EXPECT_TRUE(InputQueue.Empty());
    EXPECT_EQ(D(*setPoint), 21.5);
    EXPECT_EQ(*alarm.ValueVar->Value.Text, "Kontakt");
}

TEST_F(DeviceValuesScenario, FhtRequests) {
    TRtObject& fht = AddValueObject("FHT", VT::rvDouble, 10020);
    fht.ValueVar->Value = TRtValue::MakeDouble(20.0);
    TRtFhtData& rec = AttachRecord<TRtFhtData>(Channel(fht, "FHT:4711", "SETPOINT", 2000));
    TRtVariable& setPoint = DoubleVar("Sollwert", fht);
    TRtVariable& mode = AddVar("Modus", TRtValue::MakeInt(0), &fht);
    rec.SetPointVar = IndexOf(setPoint);
    rec.ModeVar = IndexOf(mode);
    AllocLists();
    Start(Hms(8, 0, 0));

    // The text holds set point, mode and K offer, separated by percent signs. The set point
    // reaches the object, its variable and the record.
    Request(11, fht, "21.5%2%30");
    EXPECT_EQ(D(fht), 21.5);
    EXPECT_EQ(D(setPoint), 21.5);
    EXPECT_EQ(rec.SavedSetPoint, 21.5);
    EXPECT_EQ(mode.Value.Int(), 2);
    EXPECT_EQ(rec.KOffer, 30);
    EXPECT_NE(fht.ChangeFlags & 8, 0);
    Request(11, fht, "19.0%1%45"); // mode 1: the K offer stays
    EXPECT_EQ(mode.Value.Int(), 1);
    EXPECT_EQ(rec.KOffer, 30);
    Request(6, fht, "25.0", "0"); // another kind and datapoint: nothing
    EXPECT_EQ(D(fht), 19.0);
    // Without a datapoint, kind 5 changes both the object and the set point variable. Kind 6 with
    // "SETPOINT" below changes the object alone, so the variable still shows 22.5.
    Request(5, fht, "22.5");
    EXPECT_EQ(D(fht), 22.5);
    EXPECT_EQ(D(setPoint), 22.5);
    Request(6, fht, "18.0", "SETPOINT"); // the object only
    EXPECT_EQ(D(fht), 18.0);
    EXPECT_EQ(D(setPoint), 22.5);
}

} // namespace

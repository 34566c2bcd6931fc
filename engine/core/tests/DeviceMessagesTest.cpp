/*
 * Follows device reports and set requests from the input queue to the engine's values. A test
 * builds objects with device channels, calls AllocLists once they exist, puts an entry in the
 * queue and lets ProcessInputQueue drain it in the same thread. It then reads the value variables,
 * the thermostat record, the status bits and ChangedList, whose entries carry the source of a
 * change. The object and variable tables are global, so tests that loop over cases free them
 * before each one.
 */
#include "engine/core/reports/InputProcessing.h"

#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/Queues.h"
#include "testsupport/engine/ValuesProject.h"

namespace {

using VT = TRtValueType;

// Device reports and set requests through the queue and the engine cycle's
// input processing.
class DeviceMessagesTest : public ValuesProject {
protected:
    void SetUp() override {
        ValuesProject::SetUp();
        AllocInputQueue(QueueCapacity);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the queue goes before the project whose objects its entries
        // refer to.
        FreeQueues();
        ValuesProject::TearDown();
    }

    // Address, datapoint and interface kind are what a report is matched by, so they must fit the
    // arguments of the later Report call. The returned reference lets a test set further fields.
    static TRtDevice& Channel(TRtObject& o, const std::string& address, const std::string& datapoint,
                              int interfaceKind = 6000) {
        TRtDevice& d = AddDevice(o);
        d.Address = address;
        d.Datapoint = datapoint;
        d.InterfaceKind = interfaceKind;
        return d;
    }
    static void Report(const std::string& address, const std::string& datapoint, TRtValue value,
                       int interfaceKind = 6000) {
        // A failed ASSERT leaves only this helper, not the test calling it; the checks that follow
        // still run.
        ASSERT_TRUE(PutDeviceValueEvent(address, datapoint, std::move(value), 2001, interfaceKind));
        // Drains at once, so the effect of the report can be read as soon as Report returns.
        ProcessInputQueue();
    }
    static void Request(std::uint8_t kind, const TRtObject& o, const std::string& text,
                        const std::string& datapoint = "") {
        // The request names its object by table index and carries the value as text. Its kind
        // normally reappears as the source of the change.
        ASSERT_TRUE(PutSetRequest(kind, o.Index, datapoint, Text(text)));
        ProcessInputQueue();
    }
    static double D(const TRtObject& o) { return o.ValueVar->Value.Double(); }
};

TEST_F(DeviceMessagesTest, LevelReportsByValueType) {
    // An integer takes the level in percent. A list runs the other way: with 5 items, level 0.0
    // gives the last index 4 and 0.75 gives (1 - 0.75) * 4 = 1. 0.29 * 100 is slightly below 29 in
    // binary, so plain truncation would give 28.
    struct {
        const char* name;
        VT type;
        int items;
        int devCode;
        double level;
        const char* expected;
    } const cases[] = {
        {"integer percent", VT::rvInt, 0, 0, 0.75, "75"},
        {"binary fraction", VT::rvInt, 0, 0, 0.29, "29"},
        {"list of 5 items", VT::rvListItem, 5, 0, 0.75, "1"},
        {"list, closed", VT::rvListItem, 5, 0, 0.0, "4"},
        {"double kept", VT::rvDouble, 0, 0, 0.75, "0.750000"},
        {"DC 1350 negative", VT::rvInt, 0, 1350, -0.01, "-1"},
        {"other DC negative", VT::rvInt, 0, 0, -0.01, "-1"},
        {"DC 1350 zero", VT::rvInt, 0, 1350, 0.0, "0"},
    };
    for (const auto& c : cases) {
        // All cases use the same address, so an object left from the case before would catch the
        // report first.
        FreeEngineTables();
        TRtObject& o = AddValueObject("Dimmer", c.type, c.devCode);
        // For a list, MaxValue holds the number of items that the level is scaled to.
        if (c.items > 0) o.MaxValue = c.items;
        Channel(o, "LEQ0123456:1", "LEVEL");
        AllocLists();
        Report("LEQ0123456:1", "LEVEL", TRtValue::MakeDouble(c.level));
        const TRtValue& v = o.ValueVar->Value;
        const std::string got = c.type == VT::rvDouble ? std::to_string(v.Double()) : std::to_string(v.Int());
        EXPECT_EQ(got, c.expected) << c.name;
        // Source 2 marks a change by a device. A result of 0 equals the start value, so there an
        // entry in the list is not required.
        EXPECT_TRUE(InChangedList(o, 2) || std::string(c.expected) == "0") << c.name;
    }
}

TEST_F(DeviceMessagesTest, ReportReachesTheFirstMatchingDeviceOnly) {
    TRtObject& early = AddValueObject("Frueh", VT::rvInt);
    // Has the address of the report but another datapoint: the search passes it by, yet its
    // communication error is cleared.
    TRtDevice& other = Channel(early, "ABC0012345:1", "LEVEL");
    other.StatusBits = dsCommunicationError;
    other.ND = 1;
    TRtObject& first = AddValueObject("Erster", VT::rvInt);
    Channel(first, "ABC0012345:1", "STATE");
    TRtObject& second = AddValueObject("Zweiter", VT::rvInt);
    Channel(second, "ABC0012345:1", "STATE");
    AllocLists();
    Report("ABC0012345:1", "STATE", TRtValue::MakeInt(1));
    EXPECT_EQ(first.ValueVar->Value.Int(), 1);
    // Second has the same address and datapoint, but the search ends at the first full match.
    EXPECT_EQ(second.ValueVar->Value.Int(), 0);
    EXPECT_EQ(early.ValueVar->Value.Int(), 0);
    EXPECT_EQ(other.StatusBits.load(), 0); // its address belonged to the report
    EXPECT_EQ(other.StatusChanged.load(), 1);
    Report("UNKNOWN:1", "STATE", TRtValue::MakeInt(5)); // no device: nothing
    EXPECT_EQ(first.ValueVar->Value.Int(), 1);
}

TEST_F(DeviceMessagesTest, ThermostatChannelsShareTheirBase) {
    TRtObject& room = AddValueObject("Bad", VT::rvDouble, 10014);
    TRtDevice& setPoint = Channel(room, "THERMO0001:1", "SET_POINT_TEMPERATURE");
    TRtThermostatData& rec = AttachRecord<TRtThermostatData>(setPoint);
    TRtVariable& humidity = AddVar("Feuchte", TRtValue::MakeInt(0), &room);
    // The record refers to variables by table index, so the variable has to be added first.
    rec.HumidityVar = IndexOf(humidity);
    TRtObject& fht = AddValueObject("FHT", VT::rvDouble, 10020);
    Channel(fht, "FHT:4711", "SETPOINT", 2000);
    AllocLists();

    Report("THERMO0001:2", "HUMIDITY", TRtValue::MakeInt(55)); // :2 skips a 10014 device
    EXPECT_EQ(humidity.Value.Int(), 0);
    // No device has channel 8. The report still reaches the one on channel 1, because thermostats
    // match on the part before the colon, and the value goes to the variable named by HumidityVar.
    Report("THERMO0001:8", "HUMIDITY", TRtValue::MakeInt(56));
    EXPECT_EQ(humidity.Value.Int(), 56);
    Report("THERMO0001:1", "SET_POINT_TEMPERATURE", TRtValue::MakeDouble(21.5));
    EXPECT_EQ(D(room), 21.5);
    Report("4711", "SETPOINT", TRtValue::MakeDouble(19.0), 2000); // FHT: the part after the family
    EXPECT_EQ(D(fht), 19.0);
}

TEST_F(DeviceMessagesTest, ReportedSetPointsAndTheirLimit) {
    // A limit of 0 means none. Source 1 marks a value cut to the limit, 2 a value taken as
    // reported, and 255 that nothing entered the list.
    struct {
        const char* name;
        int devCode;
        double limit;
        double report;
        double stored;
        std::uint8_t source;
    } const cases[] = {
        {"limited", 10010, 25.0, 30.0, 25.0, 1},
        {"below the limit", 10010, 25.0, 22.0, 22.0, 2},
        {"no limit", 10010, 0.0, 30.0, 30.0, 2},
        {"zero not written for 10010", 10010, 0.0, 0.0, 20.0, 255},
        {"zero written for 10016", 10016, 0.0, 0.0, 0.0, 2},
        {"zero written for 10017", 10017, 0.0, 0.0, 0.0, 2},
    };
    for (const auto& c : cases) {
        FreeEngineTables();
        CcMaxT = c.limit;
        TRtObject& room = AddValueObject("Raum", VT::rvDouble, c.devCode);
        // Starting at 20.0 shows whether a reported zero was dropped (20.0 stays) or written
        // (0.0).
        room.ValueVar->Value = TRtValue::MakeDouble(20.0);
        // The datapoint name depends on the device code; with the wrong one the report would not
        // be taken as a set point.
        const char* dp = c.devCode == 10010   ? "SETPOINT"
                         : c.devCode == 10016 ? "SET_TEMPERATURE"
                                              : "SET_POINT_TEMPERATURE";
        AttachRecord<TRtThermostatData>(Channel(room, "THERMO0001:1", dp));
        AllocLists();
        Report("THERMO0001:1", dp, TRtValue::MakeDouble(c.report));
        EXPECT_EQ(D(room), c.stored) << c.name;
        EXPECT_EQ(ChangedList.Last >= 0 ? ChangedList.Entries[0].Source : 255, c.source) << c.name;
    }
}

// The set-point rule compares the object's change time (local seconds) with
// local now: an echo of the last written set point is no manual set point
// within 180 seconds, a real one afterwards.
TEST_F(DeviceMessagesTest, SetPointReportsMarkManualSetPoints) {
    const auto utc = UtcSeconds(2020, 3, 7, 13, 5, 9);
    ScopedUtcClock clock(utc);
    TRtObject& room = AddValueObject("Raum", VT::rvDouble, 10012);
    room.ValueVar->Value = TRtValue::MakeDouble(20.0);
    // The change time is kept in local seconds, so it is made from NowLocal() and not from the UTC
    // value.
    TRtVariable& ic = AddVar("IC", TRtValue::MakeInt(static_cast<int>(NowLocal()), VT::rvDateTime), &room);
    room.ChangeTimeVar = &ic;
    TRtThermostatData& rec =
        AttachRecord<TRtThermostatData>(Channel(room, "THERMO0001:1", "SET_POINT_TEMPERATURE"));
    // Makes the coming report of 22.0 an echo of the engine's own set point.
    rec.LastSentSetPoint = 22.0;
    AllocLists();

    // 100 seconds after the change, inside the window of 180.
    clock.Set(utc + 100);
    Report("THERMO0001:1", "SET_POINT_TEMPERATURE", TRtValue::MakeDouble(22.0));
    // 50.0 and mode 5 are the start values of the record, so the report was not taken as a manual
    // set point.
    EXPECT_EQ(rec.ReportedSetPoint, 50.0);
    EXPECT_EQ(rec.LastMode, 5);
    EXPECT_EQ(D(room), 22.0); // the value is applied all the same

    // Puts value and last sent set point back, so the second report differs from the first only in
    // the age of the change.
    room.ValueVar->Value = TRtValue::MakeDouble(20.0);
    // 181 seconds old, just outside the window.
    ic.Value.SetInt(static_cast<int>(NowLocal()) - 181);
    rec.LastSentSetPoint = 22.0;
    Report("THERMO0001:1", "SET_POINT_TEMPERATURE", TRtValue::MakeDouble(22.0));
    EXPECT_EQ(rec.ReportedSetPoint, 22.0);
    EXPECT_EQ(rec.PreviousReportedSetPoint, 50.0);
    EXPECT_EQ(rec.ReportedCopy, 22.0);
    EXPECT_EQ(rec.LastMode, 1);

    Report("THERMO0001:1", "SET_POINT_TEMPERATURE",
           TRtValue::MakeDouble(23.5)); // differs from the last written
    // The reported set points move along: 23.5 is the current one and 22.0 becomes the previous
    // one.
    EXPECT_EQ(rec.ReportedSetPoint, 23.5);
    EXPECT_EQ(rec.PreviousReportedSetPoint, 22.0);
}

TEST_F(DeviceMessagesTest, ByteSetPoints) {
    // For 10060 byte 100 gives 22.0 and 99 gives 18.0; only the low 8 bits count, so 356 acts as
    // 100. For 10065 the byte is multiplied by 0.1569: 255 gives about 40.01, which a limit of 30
    // cuts to 30.0.
    struct {
        int devCode;
        double limit;
        int byte;
        double expected;
    } const cases[] = {{10060, 0.0, 100, 22.0},         {10060, 0.0, 99, 18.0},   {10060, 0.0, 356, 22.0},
                       {10065, 0.0, 255, 255 * 0.1569}, {10065, 30.0, 255, 30.0}, {10065, 0.0, 0, 0.0}};
    for (const auto& c : cases) {
        FreeEngineTables();
        CcMaxT = c.limit;
        TRtObject& room = AddValueObject("Raum", VT::rvDouble, c.devCode);
        // A start value of -1.0 proves that the 0.0 for byte 0 was really written.
        room.ValueVar->Value = TRtValue::MakeDouble(-1.0);
        Channel(room, "0180A1B2", "SETPOINT", 14000);
        AllocLists();
        Report("0180A1B2", "SETPOINT", TRtValue::MakeInt(c.byte), 14000);
        EXPECT_DOUBLE_EQ(D(room), c.expected) << c.devCode << " byte " << c.byte;
    }
}

TEST_F(DeviceMessagesTest, DeviceFamilies) {
    TRtObject& contact = AddValueObject("Kontakt", VT::rvInt);
    Channel(contact, "SEC0000001:1", "STATE").DeviceType = 6350;
    TRtObject& blind = AddValueObject("Jalousie", VT::rvInt, 1301);
    Channel(blind, "BLI0000001:3", "LEVEL");
    TRtVariable& slats = AddVar("Lamellen", TRtValue::MakeInt(0), &blind);
    // SV holds variable indices. The first one takes the second level of a blind and the power of
    // a meter.
    blind.ViewFields.edit().SV = {IndexOf(slats)};
    TRtObject& meter = AddValueObject("Strom", VT::rvDouble, 71);
    meter.Unit = "kWh";
    Channel(meter, "MET0000001:1", "ENERGY_COUNTER").DeviceType = 6901;
    TRtVariable& power = AddVar("Leistung", TRtValue::MakeDouble(0.0), &meter);
    meter.ViewFields.edit().SV = {IndexOf(power)};
    TRtObject& old = AddValueObject("Zaehler", VT::rvDouble, 71);
    Channel(old, "MET0000002:1", "ENERGY_COUNTER").DeviceType = 6023;
    TRtObject& sensor = AddValueObject("Sensor", VT::rvInt);
    Channel(sensor, "SEN0000001:1", "TEMPERATURE").DeviceType = 6851; // takes any datapoint
    TRtVariable& mirror = AddVar("Feuchte", TRtValue::MakeInt(0), &sensor, 2 | 4 | 16);
    mirror.Datapoint = "HUMIDITY";
    TRtVariable& notMirror = AddVar("Anders", TRtValue::MakeInt(0), &sensor, 2 | 16);
    notMirror.Datapoint = "HUMIDITY";
    // The two HUMIDITY variables differ only in flag 4, which decides whether a report is copied
    // into them. Index 999 lies outside the table and has to be skipped.
    sensor.ViewFields.edit().SV = {IndexOf(mirror), IndexOf(notMirror), 999};
    AllocLists();

    Report("SEC0000001:1", "STATE", TRtValue::MakeInt(1));
    EXPECT_EQ(contact.ValueVar->Value.Int(), 0);
    // This contact is stored inverted: false becomes 1.
    Report("SEC0000001:1", "STATE", TRtValue::MakeBool(false));
    EXPECT_EQ(contact.ValueVar->Value.Int(), 1);
    // LEVEL_2 differs from the device's own datapoint LEVEL, yet it is accepted and goes to the
    // slats as 50 without moving the blind.
    Report("BLI0000001:3", "LEVEL_2", TRtValue::MakeDouble(0.5));
    EXPECT_EQ(slats.Value.Int(), 50);
    EXPECT_EQ(blind.ValueVar->Value.Int(), 0);
    Report("BLI0000001:3", "LEVEL", TRtValue::MakeDouble(0.3));
    EXPECT_EQ(blind.ValueVar->Value.Int(), 30);
    Report("MET0000001:1", "ENERGY_COUNTER", TRtValue::MakeDouble(12345.0));
    // The counter is divided by 1000 for the kWh object: 12345 becomes 12.345. The older type 6023
    // below does the same without a unit being set.
    EXPECT_DOUBLE_EQ(D(meter), 12.345);
    Report("MET0000001:1", "POWER", TRtValue::MakeDouble(230.5));
    EXPECT_DOUBLE_EQ(power.Value.Double(), 230.5);
    Report("MET0000001:1", "VOLTAGE", TRtValue::MakeDouble(1.0)); // handled, nothing written
    EXPECT_DOUBLE_EQ(D(meter), 12.345);
    Report("MET0000002:1", "ENERGY_COUNTER", TRtValue::MakeDouble(5000.0));
    EXPECT_DOUBLE_EQ(D(old), 5.0);
    Report("SEN0000001:1", "HUMIDITY", TRtValue::MakeInt(61));
    EXPECT_EQ(mirror.Value.Int(), 61);
    EXPECT_EQ(notMirror.Value.Int(), 0);
    // The device takes any datapoint, but a mirrored one must not overwrite the object's own
    // value.
    EXPECT_EQ(sensor.ValueVar->Value.Int(), 0);
}

TEST_F(DeviceMessagesTest, RoomTemperatureRunsTheHeating) {
    TRtObject& room = AddValueObject("Wohnen", VT::rvDouble, 10010);
    room.ValueVar->Value = TRtValue::MakeDouble(21.0);
    // Flag and link are set by hand here; in an engine file an EH= line provides both.
    room.ClimateControlFlag = 1;
    TRtDevice& setPoint = Channel(room, "THERMO0001:2", "SETPOINT");
    TRtThermostatData& rec = AttachRecord<TRtThermostatData>(setPoint);
    // The previous temperature has to be above the coming 20.7, or the report would not count as
    // falling.
    TRtVariable& temp = AddVar("Temperatur", TRtValue::MakeDouble(20.9), &room);
    rec.TempVar = IndexOf(temp);
    TRtObject& heater = AddList("Heizung", 2);
    // Heating with profile 0 through the heater list; -1 means there is no cooling object.
    setPoint.ClimateLink = TRtClimateLink{heater.Index, 0, -1, 0};
    // The temperature comes in on a second device that was given no record; the heating still
    // works with the record and link of the set-point device.
    Channel(room, "THERMO0001:1", "TEMPERATURE");
    AllocLists();
    Report("THERMO0001:1", "TEMPERATURE", TRtValue::MakeDouble(20.7)); // falling, at or below 21.2
    EXPECT_EQ(heater.ValueVar->Value.Int(), 1);
    EXPECT_EQ(temp.Value.Double(), 20.7);
    EXPECT_EQ(rec.LastSwitchTemp, 20.7);
    // Source 10 sets the switching by the climate control apart from a change reported by a
    // device, which has 2.
    EXPECT_TRUE(InChangedList(heater, 10));
}

TEST_F(DeviceMessagesTest, FaultReportingBecomesALowBatteryStatusInTheSameDrain) {
    TRtObject& valve = AddValueObject("Ventil", VT::rvDouble, 10016);
    TRtDevice& d = Channel(valve, "VAL0000001:4", "SET_TEMPERATURE");
    d.BT = 2010;
    AttachRecord<TRtThermostatData>(d);
    AllocLists();
    // The flag is global, so it is cleared first; only then does true prove that this report set
    // it.
    DeviceStatusChanged = false;
    Report("VAL0000001:4", "FAULT_REPORTING", TRtValue::MakeInt(6));
    EXPECT_EQ(d.StatusBits.load(), dsLowBattery);
    EXPECT_TRUE(DeviceStatusChanged.load());
    // The fault report puts a status entry into the queue while it is being drained. That entry
    // must be handled in the same call, and the queue must not stay marked as busy.
    EXPECT_TRUE(InputQueue.Empty());
    EXPECT_FALSE(InputQueue.IsBusy());
    Report("VAL0000001:4", "FAULT_REPORTING", TRtValue::MakeInt(0));
    EXPECT_TRUE(InputQueue.Empty());
}

TEST_F(DeviceMessagesTest, StatusEntriesSetTheBitsOfTheReportedDevices) {
    TRtObject& o = AddValueObject("Schalter", VT::rvInt);
    TRtDevice& c0 = Channel(o, "ABC0012345:0", "STATE");
    TRtDevice& c1 = Channel(o, "ABC0012345:1", "STATE");
    TRtDevice& fhz = Channel(o, "HMS:1234", "STATE", 2000);
    AllocLists();
    // Calls the queue directly instead of Report, so that three entries are handled in one drain.
    // The error names channel 1 but also applies to channel 0 of the same device.
    PutDeviceStatusEvent(6000, "ABC0012345:1", dsCommunicationError, 0);
    PutDeviceStatusEvent(2000, "1234", dsLowBattery, 0);
    // The sabotage entry adds no bit to either channel, as the checks below show.
    PutDeviceStatusEvent(6000, "ABC0012345:1", dsSabotage, 0);
    ProcessInputQueue();
    EXPECT_EQ(c0.StatusBits.load(), dsCommunicationError);
    EXPECT_EQ(c1.StatusBits.load(), dsCommunicationError);
    EXPECT_EQ(fhz.StatusBits.load(), dsLowBattery);
}

TEST_F(DeviceMessagesTest, CompositeDeviceReports) {
    TRtObject& lamp = AddList("Farblicht", 4, 1400);
    Channel(lamp, "COL0000001:1", "COLIGHT");
    for (int i = 0; i < 6; ++i)
        lamp.ViewFields.edit().SV.push_back(IndexOf(AddVar("P" + std::to_string(i), TRtValue::MakeInt(0), &lamp)));
    AllocLists();
    // The first field is the lamp's own value, and the others go to SV[1] to SV[5]. SV[0] gets
    // nothing.
    Report("COL0000001:1", "COLIGHT", Text("2%10%20%30%40%50"));
    EXPECT_EQ(lamp.ValueVar->Value.Int(), 2);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(VarTable[static_cast<std::size_t>(lamp.ViewFields.get().SV[i])]->Value.Int(), i * 10);
    // Last is an index, so 0 means one entry, although six values changed.
    EXPECT_EQ(ChangedList.Last, 0);
}

struct RequestCase {
    const char* name;
    int devCode;
    std::uint8_t kind;
    const char* text;
    const char* value;
    const char* firstSv;
    std::uint8_t changeSource;
};

TEST_F(DeviceMessagesTest, SetRequests) {
    // The kind becomes the source of the change, except that 6 is entered as 2. In "12345678%2"
    // the first field is too long and gives 0, but the second is still read as 2.
    const RequestCase cases[] = {
        {"blind with slats", 1301, 5, "80%30", "80", "30", 5},
        {"switch from a client", 0, 11, "1", "1", "0", 11},
        {"source 6 acts as a device", 0, 6, "1", "1", "0", 2},
        {"dimmer", 1250, 12, "3%77", "3", "0", 12},
        {"field too long", 1301, 5, "12345678%2", "0", "2", 5},
    };
    for (const auto& c : cases) {
        FreeEngineTables();
        TRtObject& o = AddValueObject("Objekt", VT::rvInt, c.devCode);
        // -5 is no result of any case, so even the 0 of the field that is too long must have been
        // written.
        o.ValueVar->Value = c.devCode == 1250 ? ListItem(0) : TRtValue::MakeInt(-5);
        o.MaxValue = 10;
        o.ViewFields.edit().SV = {IndexOf(AddVar("S1", TRtValue::MakeInt(0), &o)),
                IndexOf(AddVar("S2", TRtValue::MakeInt(0), &o))};
        AllocLists();
        Request(c.kind, o, c.text);
        EXPECT_EQ(std::to_string(o.ValueVar->Value.Int()), c.value) << c.name;
        // The dimmer keeps its second field in SV[1], the blind in SV[0].
        const int sv = c.devCode == 1250 ? 1 : 0;
        EXPECT_EQ(std::to_string(VarTable[static_cast<std::size_t>(o.ViewFields.get().SV[sv])]->Value.Int()),
                  c.devCode == 1250 ? "77" : c.firstSv)
            << c.name;
        EXPECT_TRUE(InChangedList(o, c.changeSource)) << c.name;
        EXPECT_EQ(o.LastOrigin, c.changeSource) << c.name;
    }
}

TEST_F(DeviceMessagesTest, ColourLampRequestMarksTheObjectOnce) {
    TRtObject& lamp = AddList("Farblicht", 4, 1400);
    for (int i = 0; i < 6; ++i)
        lamp.ViewFields.edit().SV.push_back(IndexOf(AddVar("P" + std::to_string(i), TRtValue::MakeInt(0), &lamp, 8)));
    AllocLists();
    // The same field layout as in a lamp report, but sent by a client; 300 shows that a field is
    // not cut to a byte.
    Request(11, lamp, "1%2%128%200%100%300");
    EXPECT_EQ(lamp.ValueVar->Value.Int(), 1);
    const int expected[] = {2, 128, 200, 100, 300};
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(VarTable[static_cast<std::size_t>(lamp.ViewFields.get().SV[i])]->Value.Int(), expected[i - 1]);
    EXPECT_EQ(ChangedList.Last, 0);
}

TEST_F(DeviceMessagesTest, SetRequestsReachThermostatsAndClearErrors) {
    TRtObject& room = AddValueObject("Raum", VT::rvDouble, 10012);
    TRtDevice& d = Channel(room, "THERMO0001:1", "SET_POINT_TEMPERATURE");
    // Two bits are set to show that the request clears only the communication error and leaves the
    // low battery standing.
    d.StatusBits = dsCommunicationError | dsLowBattery;
    d.ND = 1;
    TRtThermostatData& rec = AttachRecord<TRtThermostatData>(d);
    TRtVariable& setPoint = AddVar("Sollwert", TRtValue::MakeDouble(0.0), &room);
    rec.SetPointVar = IndexOf(setPoint);
    AllocLists();
    // A decimal comma is accepted: "21,5" is stored as 21.5.
    Request(11, room, "21,5");
    EXPECT_EQ(D(room), 21.5);
    EXPECT_EQ(d.StatusBits.load(), dsLowBattery);
    Request(5, room, "23.0", "SETPOINT2"); // CCMANTD= 0: kept as the requested set point only
    EXPECT_EQ(D(room), 21.5);
    EXPECT_EQ(setPoint.Value.Double(), 23.0);
    Request(5, room, "25.0", "OTHER"); // neither a set point nor a client: nothing
    EXPECT_EQ(D(room), 21.5);
    EXPECT_EQ(setPoint.Value.Double(), 23.0);

    // The entry must leave the queue even though its object does not exist, or it would hold up
    // the ones behind it.
    PutSetRequest(5, 99, "", Text("1")); // no such object: skipped
    ProcessInputQueue();
    EXPECT_TRUE(InputQueue.Empty());
}

} // namespace

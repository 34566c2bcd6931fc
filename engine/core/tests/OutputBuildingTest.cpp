// Output building: the entries each device kind gets for a change, the
// follow-up entries, a full or busy output queue, and the direct output of
// one variable.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "engine/core/DateTime.h"
#include "testsupport/engine/CycleTestSupport.h"

namespace {

// What one entry must hold; fields left empty are not checked.
struct Expected {
    std::string datapoint;
    TRtValueType type;
    // The three optional payload checks are separate because one entry can carry several forms at
    // once: the combined blind entry is of type rvText, yet its double payload is checked as 0.5
    // as well.
    std::optional<std::int32_t> number; // integer payload (bool: 0/1)
    std::optional<double> level;        // double payload
    std::optional<std::string> text;    // "" = no text at all
    // Send mode and the clients-only flag are compared for each entry, also when a case leaves
    // them out. An omitted value therefore demands a plain write that also goes to the hardware.
    std::uint8_t sendMode = smWrite;
    std::uint8_t clientsOnly = 0;
};

// Each test builds objects, calls Ready, marks changes, runs BuildOutputCommands and compares what
// Outputs returns. Ready has to come after the last object is made and before the first change,
// because it rebuilds the lists that the change is entered in.
class OutputBuildingTest : public CycleProject {
protected:
    void SetUp() override {
        CycleProject::SetUp();
        // The clock starts at a fixed nine o'clock, so tests that depend on the time can set later
        // times by hand and compare exact values.
        Start(Hms(9, 0, 0));
    }
    // An object with a device on the given interface kind.
    TRtObject& WithDevice(TRtValueType type, int devCode, int kind, const std::string& datapoint,
                          int bt = 0) {
        // The object count goes into the name so that several objects in one test get different
        // names. Tests keep the returned reference while they add more objects, so earlier objects
        // must stay where they are in memory.
        TRtObject& o = AddValueObject("O" + std::to_string(ObjCount()), type, devCode);
        TRtDevice& d = AddDevice(o);
        d.InterfaceIndex = 0;
        d.InterfaceKind = kind;
        d.Datapoint = datapoint;
        d.BT = bt;
        // The address and the two values below are arbitrary markers. Tests look for them in the
        // finished entries, where IP comes back as IpValue, AT as AtChar and BT as Port.
        d.Address = "ADR0000001:1";
        d.IP = 7;
        d.AT = 'a';
        return o;
    }
    // The number of decimals shapes the text form in an entry: 20.3 with one decimal gives "20,3"
    // with a comma, and 45 with none gives "45".
    TRtVariable& Var(TRtValue value, int decimals = 0) {
        TRtVariable& v = AddVar("X" + std::to_string(VarCount()), std::move(value));
        v.Decimals = static_cast<std::uint8_t>(decimals);
        return v;
    }
    // Marks the object changed as a write from outside would.
    static void Changed(TRtObject& o, std::uint8_t source = 11, int flags = 1, bool pending = true) {
        std::lock_guard lock(ValueLock);
        // The flag bits choose the entries, as the cases below show: 1 gives the value itself, 2 a
        // read back, 4 and 8 together the FHT mode and K offer, and 16 a stop.
        MarkObjectChanged(source, &o, 0, flags);
        // This must follow MarkObjectChanged, which sets OutputPending itself according to the
        // source. The assignment overrides that result, so a case can choose the pending state
        // whatever source it uses.
        o.OutputPending = pending;
    }
    // Rebuilds the run-time lists for the objects made so far.
    void Ready() {
        AllocLists();
        // LastIndex is the position of the last entry, so -1 means an empty queue and 0 means one
        // entry.
        OutputQueue.LastIndex = -1;
    }
    static void Check(const std::vector<TQueueEntry>& got, const std::vector<Expected>& want,
                      const std::string& name) {
        // A wrong count ends only this helper, not the calling test, so a table test still goes on
        // to its next case. It also keeps the loop below from indexing past the end of got.
        ASSERT_EQ(got.size(), want.size()) << name;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const TQueueEntry& e = got[i];
            const Expected& x = want[i];
            const std::string where = name + ", entry " + std::to_string(i);
            EXPECT_EQ(e.Datapoint, x.datapoint) << where;
            EXPECT_EQ(e.Value.Type, x.type) << where;
            if (x.number) {
                EXPECT_EQ(e.Value.Int(), *x.number) << where;
            }
            if (x.level) {
                EXPECT_DOUBLE_EQ(e.Value.Double(), *x.level) << where;
            }
            if (x.text) {
                // A missing text and an empty one look the same here because of value_or. The next
                // check separates them: an expected "" demands that no text is set, and any other
                // expected text demands that one is.
                EXPECT_EQ(e.Value.Text.value_or(""), *x.text) << where;
                EXPECT_EQ(e.Value.Text.has_value(), !x.text->empty()) << where;
            }
            EXPECT_EQ(e.SendMode, x.sendMode) << where;
            EXPECT_EQ(e.ClientsOnly, x.clientsOnly) << where;
        }
    }
};

using T = TRtValueType;

// Each case makes one object, marks its value changed and compares the entries in order.
// Afterwards the object and the change list must be back in their idle state, whichever branch
// built the output.
TEST_F(OutputBuildingTest, EntriesFollowTheDeviceCode) {
    struct Case {
        const char* name;
        // The object is built by a function and not in the table itself, because the engine tables
        // are freed before each case and anything made earlier would be gone.
        std::function<TRtObject&()> build;
        std::vector<Expected> entries;
    };
    const Case cases[] = {
        {"room thermostat: set point, humidity, temperature",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvDouble, 10010, 6000, "SET_TEMPERATURE");
             o.ValueVar->Decimals = 1;
             o.ValueVar->Value = TRtValue::MakeDouble(21.5);
             auto& r = AttachRecord<TRtThermostatData>(*o.Device);
             // Device records refer to variables by index. The entry text joins the parts with a
             // percent sign in a fixed order: set point 21,5, then humidity 45, then temperature
             // 20,3.
             r.HumidityVar = IndexOf(Var(TRtValue::MakeInt(45)));
             r.TempVar = IndexOf(Var(TRtValue::MakeDouble(20.3), 1));
             return o;
         },
         {{"SET_TEMPERATURE", T::rvDouble, {}, 21.5, "21,5%45%20,3", smMultiPart, 0}}},
        {"radiator thermostat: temperature, valve, mode, battery",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvDouble, 10016, 6000, "SET_TEMPERATURE");
             o.ValueVar->Decimals = 1;
             o.ValueVar->Value = TRtValue::MakeDouble(19.0);
             auto& r = AttachRecord<TRtThermostatData>(*o.Device);
             r.TempVar = IndexOf(Var(TRtValue::MakeDouble(18.5), 1));
             r.ValveVar = IndexOf(Var(TRtValue::MakeInt(30)));
             r.ModeVar = IndexOf(Var(TRtValue::MakeInt(1)));
             r.BatteryVar = IndexOf(Var(TRtValue::MakeDouble(2.9), 1));
             return o;
         },
         {{"SET_TEMPERATURE", T::rvDouble, {}, 19.0, "19,0%18,5%30%1%2,9", smMultiPart, 0}}},
        {"HmIP blind at 50 with slats 5",
         [this]() -> TRtObject& {
             // With BT 2001 level and slats travel in one entry. Each percentage is doubled and
             // written in hex: 50 becomes 100 or 0x64, and 5 becomes 10 or 0x0a. The double
             // payload still holds the plain level, 0.5.
             TRtObject& o = WithDevice(T::rvInt, 1301, 6000, "LEVEL", 2001);
             o.ValueVar->Value = TRtValue::MakeInt(50);
             o.ViewFields.edit().SV = {IndexOf(Var(TRtValue::MakeInt(5)))};
             return o;
         },
         {{"LEVEL_COMBINED", T::rvText, {}, 0.5, "0x64,0x0a", smWrite, 0}}},
        {"blind with slats elsewhere: slats level, then level",
         [this]() -> TRtObject& {
             // The same blind with BT 2000 gets two entries, with the slats first as 5 / 100 =
             // 0.05. In the level entry, the text "50,5" is the two parts 50 and 5, not a decimal
             // number.
             TRtObject& o = WithDevice(T::rvInt, 1301, 6000, "LEVEL", 2000);
             o.ValueVar->Value = TRtValue::MakeInt(50);
             o.ViewFields.edit().SV = {IndexOf(Var(TRtValue::MakeInt(5)))};
             return o;
         },
         {{"LEVEL_2", T::rvDouble, {}, 0.05, "", smWrite, 0},
          {"LEVEL", T::rvDouble, {}, 0.5, "50,5", smMultiPart, 0}}},
        {"blind without an SV= list: the plain level",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvInt, 1301, 6000, "LEVEL", 2000);
             o.ValueVar->Value = TRtValue::MakeInt(40);
             return o;
         },
         {{"LEVEL", T::rvDouble, {}, 0.4, "40", smWrite, 0}}},
        {"dimmer of DC= 1350 at -1",
         [this]() -> TRtObject& {
             // This device code sends -1 as -0.005, half of the -0.01 that the usual division by
             // 100 gives in the next case. The text stays "-1" in both.
             TRtObject& o = WithDevice(T::rvInt, 1350, 6000, "LEVEL");
             o.ValueVar->Value = TRtValue::MakeInt(-1);
             return o;
         },
         {{"LEVEL", T::rvDouble, {}, -0.005, "-1", smWrite, 0}}},
        {"other level device at -1",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvInt, 0, 6000, "LEVEL");
             o.ValueVar->Value = TRtValue::MakeInt(-1);
             return o;
         },
         {{"LEVEL", T::rvDouble, {}, -0.01, "-1", smWrite, 0}}},
        {"list object on a level device",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 0, 6000, "LEVEL");
             // MaxValue is part of the conversion from item to level. Item 1 of 5 gives 0.75,
             // which fits 1 - 1 / (5 - 1), so a higher item number means a lower level.
             o.MaxValue = 5;
             o.ValueVar->Value = ListItem(1);
             return o;
         },
         {{"LEVEL", T::rvDouble, {}, 0.75, "1", smWrite, 0}}},
        {"door lock, item 2 opens",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 0, 6000, "STATE");
             // The device type, not the device code, selects the lock handling. Item 2 changes the
             // datapoint from STATE to OPEN, while the text still carries the item number.
             o.Device->DeviceType = 6350;
             o.MaxValue = 3;
             o.ValueVar->Value = ListItem(2);
             return o;
         },
         {{"OPEN", T::rvBool, 1, {}, "2", smWrite, 0}}},
        {"door lock, item 0 locks",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 0, 6000, "STATE");
             o.Device->DeviceType = 6350;
             o.MaxValue = 3;
             // For a lock, item 0 sends true and item 1 sends false. That is the reverse of the
             // plain switch further down, where item 1 sends true, so the two conversions must not
             // be merged.
             o.ValueVar->Value = ListItem(0);
             return o;
         },
         {{"STATE", T::rvBool, 1, {}, "0", smWrite, 0}}},
        {"door lock, item 1 unlocks",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 0, 6000, "STATE");
             o.Device->DeviceType = 6350;
             o.MaxValue = 3;
             o.ValueVar->Value = ListItem(1);
             return o;
         },
         {{"STATE", T::rvBool, 0, {}, "1", smWrite, 0}}},
        {"switch on",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 0, 6000, "STATE");
             o.MaxValue = 2;
             o.ValueVar->Value = ListItem(1);
             return o;
         },
         {{"STATE", T::rvBool, 1, {}, "1", smWrite, 0}}},
        {"EnOcean room at 19.9",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvDouble, 10060, 14000, "A5");
             o.ValueVar->Decimals = 1;
             // This case and the next stand on either side of a step: 19.9 sends 0 and 20.0 sends
             // 100. The text ends with a percent sign because a third part is present but empty.
             o.ValueVar->Value = TRtValue::MakeDouble(19.9);
             AttachRecord<TRtThermostatData>(*o.Device).TempVar = IndexOf(Var(TRtValue::MakeDouble(20.0), 1));
             return o;
         },
         {{"A5-MD10", T::rvInt, 0, {}, "19,9%20,0%", smMultiPart, 0}}},
        {"EnOcean room at 20.0",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvDouble, 10060, 14000, "A5");
             o.ValueVar->Value = TRtValue::MakeDouble(20.0);
             // The record is attached without any variables in it. The expected text is left open,
             // so only datapoint, number and send mode count in this case.
             AttachRecord<TRtThermostatData>(*o.Device);
             return o;
         },
         {{"A5-MD10", T::rvInt, 100, {}, {}, smMultiPart, 0}}},
        {"EnOcean valve at 1.0",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvDouble, 10065, 14000, "A5");
             o.ValueVar->Value = TRtValue::MakeDouble(1.0);
             AttachRecord<TRtThermostatData>(*o.Device);
             return o;
         },
         {{"A5-MD15", T::rvInt, 6, {}, {}, smMultiPart, 0}}},
        {"EnOcean switch",
         [this]() -> TRtObject& {
             // On this interface kind the switch value is passed on as a list item, whereas the
             // same object on kind 6000 is turned into a bool.
             TRtObject& o = WithDevice(T::rvListItem, 0, 14000, "F6");
             o.MaxValue = 2;
             o.ValueVar->Value = ListItem(1);
             return o;
         },
         {{"F6", T::rvListItem, 1, {}, "1", smWrite, 0}}},
        {"colour lamp, two parts",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvInt, 1410, 6000, "LEVEL");
             o.ValueVar->Value = TRtValue::MakeInt(80);
             // The first SV slot holds -1 and no variable index, since the object's own value
             // supplies the first part of the text. The colour in the second slot appears in
             // "80%120" and again as an entry of its own.
             o.ViewFields.edit().SV = {-1, IndexOf(Var(TRtValue::MakeInt(120)))};
             return o;
         },
         {{"LEVEL", T::rvDouble, {}, 0.8, "80%120", smMultiPart, 0},
          {"COLOR", T::rvInt, 120, {}, "", smWrite, 0}}},
        {"colour lamp of RGBW parts",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 1400, 6000, "COLIGHT");
             o.MaxValue = 3;
             o.ValueVar->Value = ListItem(1);
             // All parts go out in one text here, with the object's item 1 in front of the five
             // variables. The send mode is nevertheless a plain write, not smMultiPart.
             o.ViewFields.edit().SV = {-1};
             for (int c : {255, 128, 0, 64, 9})
                 o.ViewFields.edit().SV.push_back(IndexOf(Var(TRtValue::MakeInt(c))));
             return o;
         },
         {{"COLIGHT", T::rvText, {}, {}, "1%255%128%0%64%9", smWrite, 0}}},
        {"dimmer with colour temperature",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 1260, 6000, "DIM");
             o.MaxValue = 5;
             // The entry is of type rvText but must carry the item number 3 in its integer payload
             // too.
             o.ValueVar->Value = ListItem(3);
             o.ViewFields.edit().SV = {-1, IndexOf(Var(TRtValue::MakeInt(40))),
                                       IndexOf(Var(TRtValue::MakeInt(2700)))};
             return o;
         },
         {{"DIM", T::rvText, 3, {}, "3%40%2700", smWrite, 0}}},
        {"sound player: file, then volume",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvInt, 16312, 6000, "LEVEL");
             o.ValueVar->Value = TRtValue::MakeInt(30);
             // The file number comes from the second SV slot and has to be queued ahead of the
             // level entry.
             o.ViewFields.edit().SV = {-1, IndexOf(Var(TRtValue::MakeInt(4)))};
             return o;
         },
         {{"SOUNDFILE", T::rvInt, 4, {}, "", smWrite, 0}, {"LEVEL", T::rvDouble, {}, 0.3, "30", smWrite, 0}}},
        {"display text without a device",
         [this]() -> TRtObject& {
             // Without a device there is no hardware to address, so the entry is marked for
             // clients only. This device code still gives it a datapoint name, which the plain
             // text object in the next case does not get.
             TRtObject& o = AddValueObject("DISPLAY", T::rvText, 1012);
             o.ValueVar->Value = Text("Hallo");
             return o;
         },
         {{"HEXSTR", T::rvText, {}, {}, "Hallo", smWrite, 1}}},
        {"text object without a device",
         [this]() -> TRtObject& {
             TRtObject& o = AddValueObject("NOTE", T::rvText);
             o.ValueVar->Value = Text("Guten Morgen");
             return o;
         },
         {{"", T::rvText, {}, {}, "Guten Morgen", smWrite, 1}}},
        {"FHT thermostat",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvDouble, 10020, 2000, "FHTSETPOINT");
             o.ValueVar->Decimals = 1;
             o.ValueVar->Value = TRtValue::MakeDouble(21.0);
             auto& r = AttachRecord<TRtFhtData>(*o.Device);
             r.TempVar = IndexOf(Var(TRtValue::MakeDouble(19.5), 1));
             r.WindowVar = IndexOf(Var(TRtValue::MakeInt(0)));
             r.ModeVar = IndexOf(Var(TRtValue::MakeInt(2)));
             // KOffer is the number itself, not a variable index like the three fields above it,
             // so 17 appears unchanged as the last part of the text.
             r.KOffer = 17;
             return o;
         },
         {{"FHTSETPOINT", T::rvDouble, {}, 21.0, "21,0%19,5%0%2%17", smMultiPart, 0}}},
        {"write of a plain switch by a program (no output pending)",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 0, 6000, "STATE");
             o.MaxValue = 2;
             o.ValueVar->Value = ListItem(1);
             o.OutputPending = false;
             return o;
         },
         {{"", T::rvListItem, 1, {}, "1", smWrite, 1}}},
        {"internal switch of DC= 2 with EX= 5",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 2, 6000, "STATE");
             o.MaxValue = 2;
             // This object has a device and its output is pending, yet the entry goes to the
             // clients only and has no datapoint.
             o.ExecBits = 5;
             o.ValueVar->Value = ListItem(1);
             return o;
         },
         {{"", T::rvListItem, 1, {}, "1", smWrite, 1}}},
    };
    for (const Case& c : cases) {
        FreeEngineTables();
        TRtObject& o = c.build();
        // The case name steers the run: output is pending unless the name contains "no output
        // pending". Rewording that name would change what the case tests.
        const bool pending = std::string(c.name).find("no output pending") == std::string::npos;
        Ready();
        Changed(o, 11, 1, pending);
        BuildOutputCommands();
        Check(Outputs(), c.entries, c.name);
        // Once its entries are built, the object must have left the list with its pending mark and
        // flags cleared. Otherwise the next cycle would send the same change again.
        EXPECT_FALSE(o.InList) << c.name;
        EXPECT_FALSE(o.OutputPending) << c.name;
        EXPECT_EQ(o.ChangeFlags, 0) << c.name;
        EXPECT_EQ(ChangedList.Last, -1) << c.name;
        EXPECT_EQ(ChangedObjectCount, 0) << c.name;
    }
}

// Value entry and read back are built from the same change but take their fields differently, so
// both are requested at once and compared one by one.
TEST_F(OutputBuildingTest, HardwareFieldsComeFromTheDevice) {
    const struct {
        const char* name;
        std::string address;
        std::string outputAddress;
        std::string sent;
    } cases[] = {
        {"31 characters", std::string(31, 'A'), "", std::string(31, 'A')},
        {"32 characters are sent empty", std::string(32, 'A'), "", ""},
        {"output address first", "IN00000001:1", "OUT0000001:1", "OUT0000001:1"},
    };
    for (const auto& c : cases) {
        FreeEngineTables();
        TRtObject& o = WithDevice(TRtValueType::rvInt, 0, 6000, "LEVEL", 2001);
        o.ValueVar->Value = TRtValue::MakeInt(20);
        o.Device->Address = c.address;
        o.Device->OutputAddress = c.outputAddress;
        Ready();
        // Bits 1 and 2 together give two entries, the write first and the read request second.
        // Source 5 must reappear as EntryKind of the write, while the read request has kind 1
        // whatever the source was.
        Changed(o, 5, 1 | 2);
        BuildOutputCommands();
        const std::vector<TQueueEntry> out = Outputs();
        ASSERT_EQ(out.size(), 2u) << c.name;
        const TQueueEntry& value = out[0];
        EXPECT_EQ(value.Address, c.sent) << c.name;
        EXPECT_EQ(value.EntryKind, 5) << c.name;
        EXPECT_EQ(value.Index, o.Index) << c.name;
        EXPECT_EQ(value.InterfaceIndex, 0) << c.name;
        EXPECT_EQ(value.IpValue, 7) << c.name;
        EXPECT_EQ(value.AtChar, 'a') << c.name;
        EXPECT_EQ(value.InterfaceKind, 6000) << c.name;
        EXPECT_EQ(value.Port, 2001) << c.name;
        const TQueueEntry& read = out[1];
        EXPECT_EQ(read.SendMode, smReadRequest) << c.name;
        EXPECT_EQ(read.EntryKind, 1) << c.name;
        // The read back uses Address even when OutputAddress is set: in the third case the write
        // goes to OUT0000001:1 and the read request to IN00000001:1. The length limit applies here
        // as well.
        EXPECT_EQ(read.Address, c.address.size() < 32 ? c.address : "") << c.name << ": read back from AD=";
    }
}

// No case sets bit 1, so the entries come from the other flag bits alone and no value entry stands
// before them.
TEST_F(OutputBuildingTest, FollowUpEntriesReadBackStopAndSendFhtSettings) {
    struct Case {
        const char* name;
        std::function<TRtObject&()> build;
        int flags;
        std::vector<Expected> entries;
    };
    const Case cases[] = {
        {"read back only",
         [this]() -> TRtObject& { return WithDevice(T::rvInt, 0, 6000, "LEVEL"); },
         2,
         {{"LEVEL", T::None, {}, {}, "", smReadRequest, 0}}},
        {"read back a blind with slats",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvInt, 1301, 6000, "LEVEL", 2001);
             // With slats attached the read back needs a second request, because level and slats
             // are read from separate datapoints.
             o.ViewFields.edit().SV = {IndexOf(Var(TRtValue::MakeInt(5)))};
             return o;
         },
         2,
         {{"LEVEL", T::None, {}, {}, "", smReadRequest, 0},
          {"LEVEL_SLATS", T::None, {}, {}, "", smReadRequest, 0}}},
        {"stop a motor",
         [this]() -> TRtObject& { return WithDevice(T::rvInt, 0, 6000, "LEVEL"); },
         16,
         {{"STOP", T::None, {}, {}, "", smWrite, 0}}},
        {"FHT mode and K offer",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvDouble, 10020, 2000, "FHTSETPOINT");
             auto& r = AttachRecord<TRtFhtData>(*o.Device);
             r.ModeVar = IndexOf(Var(TRtValue::MakeInt(2)));
             r.KOffer = 33;
             return o;
         },
         4 | 8,
         {{"FHTMODE", T::rvInt, 2, {}, "", smWrite, 0}, {"FHTKOFFER", T::rvInt, 33, {}, "", smWrite, 0}}},
        {"stop an FHZ blind",
         [this]() -> TRtObject& {
             TRtObject& o = WithDevice(T::rvListItem, 1300, 2000, "SHUT");
             // Only this case starts with a blind state other than 0, so it is the one that shows
             // that a stop resets the state.
             o.BlindState = 1;
             return o;
         },
         16,
         {{"STOP", T::None, {}, {}, "", smWrite, 0}}},
    };
    for (const Case& c : cases) {
        FreeEngineTables();
        TRtObject& o = c.build();
        Ready();
        Changed(o, 11, c.flags);
        BuildOutputCommands();
        Check(Outputs(), c.entries, c.name);
        for (const TQueueEntry& e : Outputs())
            EXPECT_EQ(e.EntryKind, 1) << c.name;
        EXPECT_EQ(o.BlindState, 0) << c.name;
    }
}

// A switch that is to fall back after a set time gets one command that contains the duration. The
// value entry in front of it is for clients only, so the hardware receives just the timer command.
TEST_F(OutputBuildingTest, TimedSwitchOnOfAnFs20DeviceSendsOneTimerCommand) {
    TRtObject& o = WithDevice(TRtValueType::rvListItem, 0, 2000, "FS20");
    o.MaxValue = 2;
    o.ValueVar->Value = ListItem(1);
    o.ResetTimer = true;
    o.ResetValue = ListItem(0);
    // ResetDue is a point in time and not a duration. The remaining 600 seconds have to be worked
    // out from the current time when the output is built.
    o.ResetDue = static_cast<int>(NowLocal()) + 600;
    Ready();
    Changed(o, 1);
    BuildOutputCommands();
    Check(
        Outputs(),
        {{"", T::rvListItem, 1, {}, "1", smWrite, 1}, {"FS20", T::rvInt, 0x3900 | 0x8A, {}, "", smWrite, 0}},
        "600 s left");
    EXPECT_EQ(Outputs()[1].EntryKind, 1);
}

// The three runs meet a full, a nearly full and an empty queue. Changes may leave the list only
// when their entries were really queued.
TEST_F(OutputBuildingTest, FullQueueKeepsTheChangesInOrderForTheNextCycle) {
    TRtObject& a = WithDevice(TRtValueType::rvInt, 0, 6000, "LEVEL");
    TRtObject& b = WithDevice(TRtValueType::rvInt, 0, 6000, "LEVEL");
    Ready();
    // The second object is marked first on purpose. Output in object order would then differ from
    // output in order of change, and the checks on the index would notice it.
    Changed(b);
    Changed(a);
    // Positions count from 0, so 1023 means that 1024 entries are in the queue and nothing more
    // fits.
    OutputQueue.LastIndex = 1023;
    BuildOutputCommands();
    EXPECT_EQ(OutputQueue.LastIndex.load(), 1023);
    ASSERT_EQ(ChangedList.Last, 1);
    EXPECT_EQ(ChangedList.Entries[0].Object, b.Index);
    EXPECT_EQ(ChangedList.Entries[1].Object, a.Index);
    EXPECT_TRUE(a.InList && b.InList && a.OutputPending);
    // A run that finds no room must still release the queue, or neither the sender nor the next
    // cycle could take it.
    EXPECT_FALSE(OutputQueue.IsBusy());

    OutputQueue.LastIndex = 1022; // nearly full: no run at all
    BuildOutputCommands();
    EXPECT_EQ(ChangedList.Last, 1);

    OutputQueue.LastIndex = -1;
    BuildOutputCommands();
    const std::vector<TQueueEntry> out = Outputs();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Index, b.Index);
    EXPECT_EQ(out[1].Index, a.Index);
    EXPECT_EQ(ChangedObjectCount, 0);
}

// An entry keeps the source of its object's first change, except that a
// first change the hardware does not get (0 silent, 2 the device's own
// report) gives way to the first later one it must get: a value the device
// reported and a program changed back goes to the device.
TEST_F(OutputBuildingTest, TheEntryGoesToTheHardwareWhenALaterChangeMustReachIt) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> sources; // the changes, in order
        std::uint8_t entrySource;
        bool pending;
    } cases[] = {
        {"a device report alone", {2}, 2, false},
        {"a device report, then a program", {2, 1, 5}, 1, true},
        {"a silent write, then a request", {0, 5}, 5, true},
        {"a request, then a program", {5, 1}, 5, true},
        {"two device reports", {2, 2}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRtObject& o = WithDevice(TRtValueType::rvInt, 0, 6000, "STATE", 2001);
        Ready();
        {
            std::lock_guard lock(ValueLock);
            for (const std::uint8_t source : c.sources)
                MarkObjectChanged(source, &o, 0, 1);
            EXPECT_EQ(o.OutputPending, c.pending);
        }
        BuildOutputCommands();
        const std::vector<TQueueEntry> out = Outputs();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].EntryKind, c.entrySource);
        EXPECT_EQ(out[0].ClientsOnly, c.pending ? 0 : 1);
        // Nothing carries over to the object's next change.
        OutputQueue.LastIndex = -1;
        {
            std::lock_guard lock(ValueLock);
            // A device report on the same object must now count as a first change again, with kind
            // 2, even if the entry before it carried a program's source.
            MarkObjectChanged(2, &o, 0, 1);
        }
        BuildOutputCommands();
        ASSERT_EQ(Outputs().size(), 1u);
        EXPECT_EQ(Outputs()[0].EntryKind, 2);
    }
}

// A change another thread makes while the cycle's programs run was not seen
// by them: its output waits for the next cycle (kept in its place), the
// cycle's own changes and those made before its programs go out now.
TEST_F(OutputBuildingTest, AChangeFromAnotherThreadDuringTheProgramsWaitsForTheNextCycle) {
    // Each helper thread is joined at once, so the order of changes is fixed. The threads serve
    // only to make a change come from a thread other than the one running the cycle.
    TRtObject& before = WithDevice(TRtValueType::rvInt, 0, 6000, "LEVEL");
    TRtObject& late = WithDevice(TRtValueType::rvInt, 0, 6000, "LEVEL");
    TRtObject& own = WithDevice(TRtValueType::rvInt, 0, 6000, "LEVEL");
    Ready();
    std::thread([&] { Changed(late); }).join(); // in the list first, before the programs
    std::thread([&] { Changed(before); }).join();
    RunSchedulerCycle(NoteRun); // the programs of this cycle begin on this thread
    Changed(own);
    // This object is already in the list from before the programs, so it keeps its first position
    // and is not entered twice. The new change still holds back its whole output.
    std::thread([&] { Changed(late); }).join();
    BuildOutputCommands();
    std::vector<TQueueEntry> out = Outputs();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Index, before.Index);
    EXPECT_EQ(out[1].Index, own.Index);
    ASSERT_EQ(ChangedList.Last, 0);
    EXPECT_EQ(ChangedList.Entries[0].Object, late.Index);
    EXPECT_TRUE(late.InList);
    EXPECT_EQ(ChangedObjectCount, 1);

    // Once the cycle has built its output, changes from other threads are
    // the next cycle's, before its programs.
    std::thread([&] { Changed(before); }).join();
    // Nothing empties the queue in this test, so it is reset by hand. Otherwise the entries of the
    // first run would still be counted in the second.
    OutputQueue.LastIndex = -1;
    RunSchedulerCycle(NoteRun);
    BuildOutputCommands();
    out = Outputs();
    ASSERT_EQ(out.size(), 2u);
    // The held-back object comes first because it kept its place in the list, and the one changed
    // after the first build follows it.
    EXPECT_EQ(out[0].Index, late.Index);
    EXPECT_EQ(out[1].Index, before.Index);
    EXPECT_EQ(ChangedList.Last, -1);
    EXPECT_EQ(ChangedObjectCount, 0);
}

// The test plays the sender by taking the queue itself. The hold is not tied to a thread, so
// BuildOutputCommands is refused although it runs on the same one.
TEST_F(OutputBuildingTest, QueueHeldByTheSenderIsNeverTakenAway) {
    TRtObject& o = WithDevice(TRtValueType::rvInt, 0, 6000, "LEVEL");
    Ready();
    Changed(o);
    ASSERT_TRUE(OutputQueue.TakeBusy());
    // The last build is set 30 seconds in the past to show that even a long wait does not entitle
    // the cycle to take over a held queue. The change simply stays listed until the release.
    LastOutputBuildTime = Hms(9, 0, 0);
    SetTime(Hms(9, 0, 30));
    BuildOutputCommands();
    EXPECT_TRUE(OutputQueue.IsBusy()) << "the sender still holds it";
    EXPECT_EQ(OutputQueue.LastIndex.load(), -1);
    EXPECT_EQ(ChangedList.Last, 0);
    OutputQueue.ReleaseBusy();
    BuildOutputCommands();
    EXPECT_EQ(OutputQueue.LastIndex.load(), 0);
    EXPECT_EQ(LastOutputBuildTime.load(), Hms(9, 0, 30));
}

// QueueOutputValue writes to the queue directly, without the change list, and returns 1 when an
// entry was queued and 0 when not.
TEST_F(OutputBuildingTest, QueueOutputValueSendsOneVariable) {
    TRtObject& lamp = WithDevice(TRtValueType::rvListItem, 0, 6000, "STATE", 2001);
    // List items count from 0, so item 1 is the second text, "Ein". The DeviceText mode must send
    // that text and not the number.
    lamp.ViewFields.edit().ListText = "1Z:Aus;2Z:Ein;";
    lamp.MaxValue = 2;
    lamp.ValueVar->Value = ListItem(1);
    // The variable belongs to the lamp and has a datapoint of its own, but it takes address and
    // port from the lamp's device.
    TRtVariable& channel = AddVar("CHANNEL", TRtValue::MakeInt(42), &lamp);
    channel.Datapoint = "SUB_LEVEL";
    TRtVariable& loose = AddVar("LOOSE", TRtValue::MakeInt(1));
    TRtObject& bare = AddValueObject("BARE", TRtValueType::rvInt);
    Ready();

    EXPECT_EQ(QueueOutputValue(&channel, OutputValueMode::OwnDatapoint), 1);
    EXPECT_EQ(QueueOutputValue(lamp.ValueVar, OutputValueMode::DeviceText), 1);
    EXPECT_EQ(QueueOutputValue(&channel, OutputValueMode::Submit), 1);
    const std::vector<TQueueEntry> out = Outputs();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].Datapoint, "SUB_LEVEL");
    EXPECT_EQ(out[0].Value.Int(), 42);
    EXPECT_EQ(out[0].Index, -1);
    EXPECT_EQ(out[1].Datapoint, "STATE");
    EXPECT_EQ(out[1].Value.Text.value_or(""), "Ein");
    EXPECT_EQ(out[2].Datapoint, "SUBMIT");
    // Entries for a single variable do not carry an object index: this mode gives -99, and the own
    // datapoint above gives -1.
    EXPECT_EQ(out[2].Index, -99);
    for (const TQueueEntry& e : out) {
        EXPECT_EQ(e.EntryKind, 1);
        EXPECT_EQ(e.ClientsOnly, 0);
        EXPECT_EQ(e.Address, "ADR0000001:1");
        EXPECT_EQ(e.Port, 2001);
    }

    // No device: nothing, at once, even while the queue is held.
    ASSERT_TRUE(OutputQueue.TakeBusy());
    EXPECT_EQ(QueueOutputValue(&loose, OutputValueMode::OwnDatapoint), 0);
    EXPECT_EQ(QueueOutputValue(bare.ValueVar, OutputValueMode::OwnDatapoint), 0);
    EXPECT_EQ(QueueOutputValue(nullptr, OutputValueMode::OwnDatapoint), 0);
    // A device, but the queue stays held: it gives up.
    EXPECT_EQ(QueueOutputValue(&channel, OutputValueMode::OwnDatapoint), 0);
    OutputQueue.ReleaseBusy();
    // The three entries from the start are still the only ones, so none of the refused calls left
    // anything behind.
    EXPECT_EQ(OutputQueue.LastIndex.load(), 2);

    // Waits for a sender that releases the queue.
    ASSERT_TRUE(OutputQueue.TakeBusy());
    std::thread sender([] {
        // The pause must stay shorter than the time QueueOutputValue is willing to wait, or the
        // call below would give up and return 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        OutputQueue.LastIndex = -1;
        OutputQueue.ReleaseBusy();
    });
    EXPECT_EQ(QueueOutputValue(&channel, OutputValueMode::OwnDatapoint), 1);
    // The join is required before the thread object goes out of scope, since destroying a joinable
    // std::thread ends the program. The sender emptied the queue before releasing it, so the new
    // entry is at position 0.
    sender.join();
    EXPECT_EQ(OutputQueue.LastIndex.load(), 0);
}

} // namespace

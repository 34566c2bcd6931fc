// Device reports and set requests from outside (central events, client
// requests): any address, datapoint, value type and text goes through the
// input queue and the engine cycle's input processing without a fault.
//
// Input: records separated by '\n'; each record is a kind byte, a value type
// byte, then address, datapoint and value text separated by '|'.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/reports/InputProcessing.h"
#include "engine/core/ExecQueue.h"
#include "common/NumberText.h"
#include "engine/core/Queues.h"
#include "engine/core/Tables.h"

namespace {

// Appends a variable named after its index, "V0" for the first. The table holds pointers, so the
// returned reference stays valid while the table grows.
TRtVariable& AddVar(TRtObject* owner, TRtValue value) {
    auto v = std::make_unique<TRtVariable>();
    v->Name = "V" + std::to_string(VarCount());
    v->Owner = owner;
    v->Value = std::move(value);
    VarTable.push_back(std::move(v));
    return *VarTable.back();
}

// Adds an object together with its value variable, six further variables and one device, linked in
// both directions. Callers adjust the returned object afterwards, for example its unit or the
// device's extra data.
TRtObject& AddObject(int devCode, TRtValue value, const std::string& address, const std::string& datapoint,
                     int interfaceKind, int deviceType = 0) {
    auto o = std::make_unique<TRtObject>();
    o->Index = ObjCount();
    o->Name = "O" + std::to_string(o->Index);
    o->DevCode = devCode;
    // The maximum matches the five entries of the list text below, so list positions 1 to 5 are
    // valid.
    o->MaxValue = 5;
    o->ViewFields.edit().ListText = "1Z:a;2Z:b;3Z:c;4Z:d;5Z:e;";
    TRtObject& object = *o;
    ObjTable.push_back(std::move(o));
    TRtVariable& var = AddVar(&object, std::move(value));
    var.IsObjectValue = 1;
    var.VS = 1;
    object.ValueVar = &var;
    // The variable count does not move in this loop, so the entries hold the index of the first
    // variable added next. Entry 3 lies 500 further: the first object gets 1, 1, 1, 501, 1, 1. The
    // finished project has 140 variables, so entry 3 names none of them and exercises the lookup
    // of a missing variable.
    for (int i = 0; i < 6; ++i)
        object.ViewFields.edit().SV.push_back(VarCount() + (i == 3 ? 500 : 0));
    for (int i = 0; i < 6; ++i)
        AddVar(&object, TRtValue::MakeInt(0)).VS = 2 | 4 | 16;
    auto d = std::make_unique<TRtDevice>();
    d->Address = address;
    d->Datapoint = datapoint;
    d->InterfaceKind = interfaceKind;
    d->DeviceType = deviceType;
    d->Owner = &object;
    // The object is already in the table, so the first one gets 1, the second 2, the third 0, and
    // so on in turn.
    d->ND = static_cast<std::uint8_t>(ObjCount() % 3);
    object.Device = d.get();
    DevTable.push_back(std::move(d));
    return object;
}

// A fresh project and empty queues for every input, so no input depends on
// what an earlier one left behind.
void BuildProject() {
    FreeEngineTables();
    AllocInputQueue(QueueCapacity);
    AddObject(0, TRtValue::MakeInt(0), "ABC0000001:1", "STATE", 6000);
    AddObject(1350, TRtValue::MakeInt(0), "ABC0000001:2", "LEVEL", 6000);
    AddObject(0, TRtValue::MakeInt(0, TRtValueType::rvListItem), "ABC0000001:3", "LEVEL", 6000);
    AddObject(1301, TRtValue::MakeInt(0), "ABC0000002:1", "LEVEL", 6000).Device->BT = 2001;
    AddObject(1400, TRtValue::MakeInt(0, TRtValueType::rvListItem), "ABC0000003:1", "COLIGHT", 6000);
    AddObject(1410, TRtValue::MakeInt(0), "ABC0000003:2", "COLOR", 6000);
    AddObject(1260, TRtValue::MakeInt(0, TRtValueType::rvListItem), "ABC0000003:3", "LEVEL", 6000);
    AddObject(0, TRtValue::MakeInt(0), "ABC0000004:1", "STATE", 6000, 6350);
    AddObject(71, TRtValue::MakeDouble(0), "ABC0000005:1", "ENERGY_COUNTER", 6000, 6901).Unit = "kWh";
    AddObject(201, TRtValue::MakeInt(0), "ABC0000005:2", "STATE", 6000);
    AddObject(0, TRtValue::MakeText("x"), "ABC0000006:1", "TEXT", 6000, 6851);
    // Room devices: 10020 is reported under interface kind 2000, 10060 and 10065 under 14000, the
    // rest under 6000. The kinds match those the records below can send.
    for (const int dc : {10010, 10011, 10012, 10014, 10016, 10017, 10060, 10065, 10020}) {
        TRtObject& room = AddObject(dc, TRtValue::MakeDouble(20.0), "THE00" + std::to_string(dc) + ":1",
                                    dc == 10010 || dc == 10020 ? "SETPOINT" : "SET_POINT_TEMPERATURE",
                                    dc == 10020   ? 2000
                                    : dc >= 10060 ? 14000
                                                  : 6000);
        room.Device->Extra = std::make_shared<TRtDeviceExtra>();
        // The extra data must be of the type that fits the device code: 10020 carries the FHT
        // record, the other codes the thermostat record.
        if (dc == 10020) {
            TRtFhtData fht;
            fht.TempVar = room.ViewFields.get().SV[0];
            fht.ModeVar = room.ViewFields.get().SV[1];
            room.Device->Extra->Data = fht;
        } else {
            TRtThermostatData rec;
            rec.TempVar = room.ViewFields.get().SV[0];
            rec.HumidityVar = room.ViewFields.get().SV[1];
            rec.ValveVar = room.ViewFields.get().SV[2];
            // Entry 3 is the index outside the variable table, so a mode report for these devices
            // meets a variable that does not exist.
            rec.ModeVar = room.ViewFields.get().SV[3];
            rec.HeatEnableVar = room.ViewFields.get().SV[4];
            room.Device->Extra->Data = rec;
        }
        // The second field spreads over 0 to 8 with the code: 10010 gives 2, 10017 gives 0.
        room.Device->ClimateLink = TRtClimateLink{0, dc % 9, 2, 1};
        room.ClimateControlFlag = 1;
        room.ViewFields.edit().SITable.emplace_back(TSiEntry{1, {2, 0, 7, 0, 0, 0, 0, 0, 0}});
    }
    // Both are sized by the object count, so they come after the last AddObject.
    AllocExecQueue(ObjCount());
    AllocChangedList(ObjCount());
}

// The type byte modulo 9 picks the value type, and bytes from 9 up attach the text to it as well:
// 3 gives type 3 from the number alone, 12 gives type 3 with text. Text that is no number is not
// rejected.
TRtValue MakeValue(std::uint8_t type, std::string_view text) {
    TRtValue v;
    v.Type = static_cast<TRtValueType>(type % 9);
    bool ok = false;
    if (v.Type == TRtValueType::rvDouble)
        v.SetDouble(CStrToDouble(text, ok));
    else
        v.SetInt(CStrToInt(text));
    if (v.Type == TRtValueType::rvText || type >= 9) v.Text = std::string(text);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BuildProject();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    int records = 0;
    // At most 16 records are taken, which bounds the work for one input. Records too short to use
    // count too.
    while (!input.empty() && records++ < 16) {
        const std::size_t end = input.find('\n');
        std::string_view record = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (record.size() < 2) continue;
        const auto kind = static_cast<std::uint8_t>(record[0]);
        const auto type = static_cast<std::uint8_t>(record[1]);
        record.remove_prefix(2);
        const std::size_t a = record.find('|');
        const std::string_view address = record.substr(0, a);
        const std::string_view rest = a == std::string_view::npos ? std::string_view() : record.substr(a + 1);
        // Without a second '|' the whole rest is the datapoint and the text is empty; further '|'
        // characters stay in the text.
        const std::size_t b = rest.find('|');
        const std::string_view datapoint = rest.substr(0, b);
        const std::string_view text = b == std::string_view::npos ? std::string_view() : rest.substr(b + 1);
        switch (kind % 4) {
        case 0:
            PutDeviceValueEvent(address, datapoint, MakeValue(type, text), 2001, type % 2 ? 6000 : 14000);
            break;
        case 1:
            // One status bit is set per event: odd types send bit value 2 or 8 with kind 6000,
            // even types 1 or 4 with kind 2000.
            PutDeviceStatusEvent(type % 2 ? 6000 : 2000, address, 1 << (type % 4), 0);
            break;
        case 2:
            // Only even kinds get here, so the first argument is an odd number from 5 to 17. The
            // object index runs from -1 to 20 for the 20 objects, one step outside the table at
            // either end: type 0 gives -1, type 21 gives 20.
            PutSetRequest(static_cast<std::uint8_t>(5 + kind % 14), type % (ObjCount() + 2) - 1, datapoint,
                          MakeValue(type, text), TQueueRetry{1, 0});
            break;
        default:
            PutDeviceValueEvent(address, datapoint, MakeValue(type, text), 2001, 2000);
            break;
        }
    }
    // The records are queued first and processed together, so several reports for one device meet
    // in the same pass.
    ProcessInputQueue();
    DrainExecQueue();
    return 0;
}

// The payload rows of output building, chosen by the object's device code.
#include <cstdio>
#include <string>

#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/devices/DeviceRecords.h"
#include "common/NumberText.h"
#include "engine/core/values/OutputEntries.h"
#include "engine/core/output/OutputRows.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"

namespace {

// The variable's text form ("" for none), as GetVarValueAs(variable, rvText) gives it.
std::string VarText(const TRtVariable* var) {
    if (var == nullptr) return {};
    TRtValue text = GetVarValueAs(*var, TRtValueType::rvText);
    return text.Text ? std::move(*text.Text) : std::string();
}

// The variable read as an int; 0 for none.
int VarInt(const TRtVariable* var) {
    return var == nullptr ? 0 : GetVarValueAs(*var, TRtValueType::rvInt).Int();
}

// The raw integer payload; 0 for none.
int VarPayload(const TRtVariable* var) {
    return var == nullptr ? 0 : var->Value.Int();
}

// Appends '%' and the text form of each variable index.
void AppendTexts(std::string& out, std::initializer_list<int> vars) {
    for (int index : vars) {
        out += '%';
        out += VarText(VariableAt(index));
    }
}

// A multi-part thermostat text: the set point first, then the record's variables.
void ThermostatText(TQueueEntry& entry, const TRtObject& object, std::initializer_list<int> vars) {
    std::string text = VarText(object.ValueVar);
    AppendTexts(text, vars);
    SetEntryText(entry, text);
    entry.Value.Type = TRtValueType::rvDouble;
    entry.SendMode = smMultiPart;
}

bool ThermostatRow(TRtObject& object, TQueueEntry& entry) {
    const TRtThermostatData* r = ThermostatRecordOf(object, object.Device);
    if (r == nullptr) return false;
    switch (object.DevCode) {
    case DevCode::Thermostat:
        ThermostatText(entry, object, {r->HumidityVar, r->TempVar});
        return true;
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
        ThermostatText(entry, object, {r->HumidityVar, r->TempVar, r->ModeVar, r->BatteryVar});
        return true;
    case DevCode::Thermostat14:
        ThermostatText(entry, object, {r->HumidityVar, r->TempVar, r->ModeVar});
        return true;
    case DevCode::Radiator16:
    case DevCode::Radiator17:
        ThermostatText(entry, object, {r->TempVar, r->ValveVar, r->ModeVar, r->BatteryVar});
        return true;
    case DevCode::EnOceanRoom60:
    case DevCode::EnOceanRoom65: {
        ThermostatText(entry, object, {r->TempVar});
        entry.Value.Text->push_back('%');
        return true;
    }
    default:
        return false;
    }
}

bool FhtRow(TRtObject& object, TQueueEntry& entry) {
    const TRtFhtData* r = FhtRecordOf(object, object.Device);
    if (r == nullptr) return false;
    ThermostatText(entry, object, {r->TempVar, r->WindowVar, r->ModeVar});
    entry.Value.Text->push_back('%');
    entry.Value.Text->append(IntToCStr(r->KOffer));
    return true;
}

// Two lower-case hexadecimal digits at least, as "%2x" with the blank made '0'.
std::string Hex2(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%2x", static_cast<unsigned>(value));
    if (buffer[0] == ' ') buffer[0] = '0';
    return buffer;
}

// Blind with slats on an HmIP interface: level and slats in one command.
TRowResult CombinedBlindRow(TRtObject& object, TQueueEntry& entry) {
    TRowResult row{&entry};
    const TRtVariable* slats = SvVariable(object, 1);
    if (slats == nullptr) return row;
    SetEntryDatapoint(entry, "LEVEL_COMBINED");
    entry.Value.Type = TRtValueType::rvText;
    SetEntryText(entry, "0x" + Hex2(object.ValueVar->Value.Int() * 2) + ",0x" + Hex2(slats->Value.Int() * 2));
    row.DatapointSet = true;
    return row;
}

// Blind with slats elsewhere: the slats level first, then the level.
TRowResult SlatsBlindRow(TRtObject& object, TQueueEntry& entry, std::uint8_t source) {
    const TRtDevice& device = *object.Device;
    const TRtVariable* slats = SvVariable(object, 1);
    TQueueEntry* second = &entry;
    if (slats != nullptr) {
        SetEntryDatapoint(entry, "LEVEL_2");
        entry.Value.Type = TRtValueType::rvDouble;
        entry.Value.SetDouble(slats->Value.Int() / 100.0);
        entry.InterfaceKind = device.InterfaceKind;
        entry.Port = device.BT;
        if (object.OutputPending) {
            entry.AtChar = device.AT;
            entry.Address.assign(EntryAddress(device.Address));
            entry.InterfaceIndex = device.InterfaceIndex;
            entry.IpValue = device.IP;
            entry.ClientsOnly = 0;
        }
        if (OutputQueueHasRoom())
            second = &AppendOutputEntry(object.Index, source);
        else
            PresetOutputEntry(entry, object.Index, source); // the level takes the slats' place
    }
    second->SendMode = smMultiPart;
    SetEntryDatapoint(*second, "LEVEL");
    second->Value.Type = TRtValueType::rvDouble;
    second->Value.SetDouble(object.ValueVar->Value.Int() / 100.0);
    SetEntryText(*second, VarText(object.ValueVar) + "," + VarText(slats));
    return {second, slats != nullptr, false};
}

// Colour lamps with an item value and the colour in five SV= variables.
void ColourLampRow(TRtObject& object, TQueueEntry& entry) {
    const int n = object.ValueVar->Value.Int();
    entry.Value.Type = object.ValueVar->Value.Type;
    SetEntryDatapoint(entry, object.Device->Datapoint);
    entry.Value.SetInt(n);
    if (object.Device->Datapoint == "COLIGHT") {
        entry.Value.Type = TRtValueType::rvText;
        std::string text = IntToCStr(n);
        for (int k = 1; k <= 5; ++k)
            text += "%" + IntToCStr(VarInt(SvVariable(object, k + 1)));
        SetEntryText(entry, text);
    }
}

// Colour lamp of two parts: level and colour, both to the hardware.
TRowResult TwoPartLampRow(TRtObject& object, TQueueEntry& entry, std::uint8_t source) {
    const TRtDevice& device = *object.Device;
    const int n = object.ValueVar->Value.Int();
    const TRtVariable* colour = SvVariable(object, 2);
    SetEntryDatapoint(entry, device.Datapoint);
    entry.Value.Type = TRtValueType::rvDouble;
    entry.Value.SetDouble(n / 100.0);
    SetEntryText(entry, IntToCStr(n) + "%" + IntToCStr(VarPayload(colour)));
    FillDeviceFields(entry, device, true);
    entry.OwnerDC = object.DevCode;
    entry.SendMode = smMultiPart;
    TRowResult row{&entry, true, false};
    if (colour != nullptr && OutputQueueHasRoom()) {
        TQueueEntry& second = AppendOutputEntry(object.Index, source);
        SetEntryDatapoint(second, "COLOR");
        second.Value.Type = TRtValueType::rvInt;
        second.Value.SetInt(colour->Value.Int());
        FillDeviceFields(second, device, false);
        second.OwnerDC = object.DevCode;
        row.Handled = true;
    }
    return row;
}

// Sound player: the sound file number, then the volume.
TRowResult SoundRow(TRtObject& object, TQueueEntry& entry, std::uint8_t source) {
    const TRtDevice& device = *object.Device;
    const int n = object.ValueVar->Value.Int();
    TRowResult row{&entry, true, false};
    TQueueEntry* next = &entry;
    if (const TRtVariable* file = SvVariable(object, 2)) {
        SetEntryDatapoint(entry, "SOUNDFILE");
        entry.Value.Type = TRtValueType::rvInt;
        entry.Value.SetInt(file->Value.Int());
        FillDeviceFields(entry, device, true);
        entry.OwnerDC = object.DevCode;
        // Complete as it stands: the level conversion must not overwrite the file number.
        row.Handled = true;
        next = OutputQueueHasRoom() ? &AppendOutputEntry(object.Index, source) : nullptr;
    }
    if (next != nullptr) {
        SetEntryDatapoint(*next, device.Datapoint);
        next->Value.Type = TRtValueType::rvDouble;
        next->Value.SetDouble(n / 100.0);
        SetEntryText(*next, IntToCStr(n));
        FillDeviceFields(*next, device, true);
        next->OwnerDC = object.DevCode;
        row = {next, true, true};
    }
    return row;
}

// Dimmers with colour temperature parts.
void DimmerRow(TRtObject& object, TQueueEntry& entry) {
    const int n = object.ValueVar->Value.Int();
    SetEntryDatapoint(entry, object.Device->Datapoint);
    entry.Value.Type = TRtValueType::rvText;
    entry.Value.SetInt(n);
    std::string text = IntToCStr(n) + "%" + IntToCStr(VarInt(SvVariable(object, 2)));
    if (object.DevCode == DevCode::ColourTempDimmer) text += "%" + IntToCStr(VarInt(SvVariable(object, 3)));
    SetEntryText(entry, text);
}

// Rows for objects with a device; nothing when none applies.
std::optional<TRowResult> DeviceRow(TRtObject& object, TQueueEntry& entry, std::uint8_t source) {
    switch (object.DevCode) {
    case 1301:
        if (object.Device->BT == 2001) return CombinedBlindRow(object, entry);
        if (!object.ViewFields.get().SV.empty()) return SlatsBlindRow(object, entry, source);
        return std::nullopt;
    case 1400:
    case 1405:
        ColourLampRow(object, entry);
        return TRowResult{&entry, true, false};
    case 1410:
        return TwoPartLampRow(object, entry, source);
    case 16312:
        return SoundRow(object, entry, source);
    case 1250:
    case 1260:
        DimmerRow(object, entry);
        return TRowResult{&entry, true, false};
    case DevCode::Fht:
        if (FhtRow(object, entry)) return TRowResult{&entry};
        return std::nullopt;
    default:
        if (IsThermostatCode(object.DevCode) && ThermostatRow(object, entry)) return TRowResult{&entry};
        return std::nullopt;
    }
}

// Rows that send the value text under a fixed name, with or without a device.
const char* FixedTextDatapoint(int devCode) {
    switch (devCode) {
    case 1012:
        return "HEXSTR";
    case 1013:
        return "*WRCD";
    case 3101:
        return "*ASIR";
    default:
        return nullptr;
    }
}

} // namespace

TRowResult FillPayloadRow(TRtObject& object, TQueueEntry& entry, std::uint8_t source) {
    if (object.Device != nullptr)
        if (std::optional<TRowResult> row = DeviceRow(object, entry, source)) return *row;
    if (const char* datapoint = FixedTextDatapoint(object.DevCode)) {
        SetEntryDatapoint(entry, datapoint);
        entry.Value.Type = TRtValueType::rvText;
        SetEntryText(entry, VarText(object.ValueVar));
        return {&entry, true, false};
    }
    // Any other: the value with its text form, list items as their number.
    entry.Value = ValueToText(*object.ValueVar, 2, true);
    return {&entry};
}

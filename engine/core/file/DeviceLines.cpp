#include "engine/core/file/DeviceLines.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/core/DateTime.h"
#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/file/LineKeys.h"
#include "engine/core/reports/DevicePresets.h"
#include "common/NumberText.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"

namespace {

constexpr std::string_view kIndexOutOfRange = "DEV - Index out of range in device line of object ";

// "DEV - ... object <name>: EI= variable 25".
void Warn(const TRtObject& object, std::string_view what, int value) {
    WriteSysLog(1, kIndexOutOfRange, object.Name + ": " + std::string(what) + " " + IntToCStr(value));
}

// Position just after key at the start of the line or after a ';'; npos when missing.
size_t KeyEnd(std::string_view line, std::string_view key) {
    if (line.starts_with(key)) return key.size();
    std::string bounded = ";";
    bounded.append(key);
    const size_t pos = line.find(bounded);
    return pos == std::string_view::npos ? pos : pos + bounded.size();
}

// The rest of the line after key (EI=, EH=); empty when the key is missing.
std::string_view RestAfter(std::string_view line, std::string_view key) {
    const size_t end = KeyEnd(line, key);
    return end == std::string_view::npos ? std::string_view() : line.substr(end);
}

// Reads the ';'-fields of an EI= or EH= list. A field that holds no number
// names nothing (it would otherwise name entry 0).
class TFieldList {
public:
    TFieldList(std::string_view list, const TRtObject& object) : list_(list), object_(object) {}

    bool Empty(int k) const { return StrField(list_, k, ';').empty(); }

    // A variable index: -1 for an empty, non-numeric or negative field and,
    // logged, for one beyond VarTable.
    int Var(int k) const {
        const std::optional<int> v = CStrLeadingInt(StrField(list_, k, ';'));
        if (!v || *v < 0) return -1;
        if (*v >= VarCount()) {
            Warn(object_, "EI= variable", *v);
            return -1;
        }
        return *v;
    }

    // An object index, checked like a variable index.
    int Object(int k) const {
        const std::optional<int> v = CStrLeadingInt(StrField(list_, k, ';'));
        if (!v || *v < 0) return -1;
        if (*v >= ObjCount()) {
            Warn(object_, "EH= object", *v);
            return -1;
        }
        return *v;
    }

    // A climate profile: 0 (the built-in pair) to 7.
    int Profile(int k) const {
        const int v = CStrLeadingInt(StrField(list_, k, ';')).value_or(0);
        if (v < 0 || v > 7) {
            Warn(object_, "EH= profile", v);
            return 0;
        }
        return v;
    }

private:
    std::string_view list_;
    const TRtObject& object_;
};

TRtValue Zero() {
    return TRtValue::MakeDouble(0.0);
}

// Takes field k as a counter variable and gives it its start value.
int CounterVar(const TFieldList& f, int k, const TRtValue& preset) {
    const int v = f.Var(k);
    if (v >= 0) PresetVarValue(v, preset);
    return v;
}

std::shared_ptr<TRtDeviceExtra> MakeExtra(auto record) {
    auto extra = std::make_shared<TRtDeviceExtra>();
    extra->Data = std::move(record);
    return extra;
}

std::shared_ptr<TRtDeviceExtra> ThermostatRecord(int code, const TFieldList& f) {
    TRtThermostatData t;
    t.TempVar = f.Var(1);
    int heatField = 0;
    int coolField = 0;
    switch (code) {
    case DevCode::Thermostat:
        t.HumidityVar = f.Var(2);
        t.SetPointVar = f.Var(3);
        heatField = 4;
        coolField = 5;
        break;
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
    case DevCode::Thermostat14:
        t.HumidityVar = f.Var(2);
        t.ModeVar = f.Var(3);
        if (code == DevCode::Thermostat14)
            t.StateVar = f.Var(4);
        else
            t.BatteryVar = f.Var(4);
        t.SetPointVar = f.Var(5);
        heatField = 6;
        coolField = 7;
        break;
    case DevCode::Radiator16:
    case DevCode::Radiator17:
        t.ValveVar = f.Var(2);
        t.ModeVar = f.Var(3);
        t.BatteryVar = f.Var(4);
        t.SetPointVar = f.Var(5);
        break;
    default: // 10060, 10065
        t.SetPointVar = f.Var(2);
        break;
    }
    // An enable switch named by the record starts switched on.
    if (heatField > 0 && !f.Empty(heatField)) {
        t.HeatEnableVar = f.Var(heatField);
        if (t.HeatEnableVar >= 0) PresetVarValue(t.HeatEnableVar, TRtValue::MakeInt(1));
    }
    if (coolField > 0 && !f.Empty(coolField)) {
        t.CoolEnableVar = f.Var(coolField);
        if (t.CoolEnableVar >= 0) PresetVarValue(t.CoolEnableVar, TRtValue::MakeInt(1));
    }
    return MakeExtra(t);
}

std::shared_ptr<TRtDeviceExtra> FhtRecord(const TFieldList& f) {
    TRtFhtData h;
    h.TempVar = f.Var(1);
    h.SetPointVar = f.Var(2);
    h.WindowVar = f.Var(3);
    h.ModeVar = f.Var(4);
    h.ValvePosVar = f.Var(5);
    h.ComfortTempVar = f.Var(6);
    h.LowTempVar = f.Var(7);
    return MakeExtra(h);
}

std::shared_ptr<TRtDeviceExtra> RainRecord(TRtObject& object, const TFieldList& f) {
    TRtRainData r;
    r.TodayVar = f.Var(1);
    r.HourVar = f.Var(2);
    r.YesterdayVar = f.Var(3);
    r.LastHourVar = f.Var(4);
    RegisterPeriodicDeviceJob(&object, TPeriodicJobKind::RainStats);
    return MakeExtra(r);
}

std::shared_ptr<TRtDeviceExtra> VarGroupRecord(const TFieldList& f) {
    TRtVarGroup g;
    for (int k = 0; k < static_cast<int>(g.Vars.size()); ++k)
        g.Vars[k] = f.Var(k + 1);
    return MakeExtra(g);
}

std::shared_ptr<TRtDeviceExtra> CounterModuleRecord(TRtObject& object, const TFieldList& f) {
    const TRtValue hourStart = TRtValue::MakeInt(NowTimeOfDay());
    TRtCounterData c;
    c.ExtraVar = CounterVar(f, 1, Zero());
    c.TodayVar = CounterVar(f, 2, Zero());
    c.YesterdayVar = CounterVar(f, 3, Zero());
    c.LastHourVar = CounterVar(f, 4, Zero());
    c.DayBaseVar = CounterVar(f, 5, Zero());
    c.HourBaseVar = CounterVar(f, 6, Zero());
    c.HourStartVar = CounterVar(f, 7, hourStart);
    RegisterPeriodicDeviceJob(&object, TPeriodicJobKind::CounterStats);
    return MakeExtra(c);
}

std::shared_ptr<TRtDeviceExtra> FhzCounterRecord(TRtObject& object, int deviceType, const TFieldList& f) {
    const TRtValue hourStart = TRtValue::MakeInt(NowTimeOfDay());
    const TRtValue intZero = TRtValue::MakeInt(0);
    TRtFhzCounterData c;
    c.TodayVar = CounterVar(f, 1, Zero());
    c.HourRateVar = CounterVar(f, 2, Zero());
    c.YesterdayVar = CounterVar(f, 3, Zero());
    c.LastHourVar = CounterVar(f, 4, Zero());
    c.DayBaseVar = CounterVar(f, 5, Zero());
    c.HourBaseVar = CounterVar(f, 6, Zero());
    c.HourStartVar = CounterVar(f, 7, hourStart);
    const bool pulses = deviceType == DevType::FhzPulse || deviceType == DevType::FhzPulse2;
    if (deviceType == DevType::FhzTime || pulses) c.TimeTotalVar = CounterVar(f, 8, intZero);
    if (pulses) {
        // An empty field counts on the object's own value variable, without a start value.
        c.PulseTotalVar = f.Empty(9) ? object.ValueVarIndex : CounterVar(f, 9, intZero);
        c.CounterConstVar = f.Empty(10) ? object.ValueVarIndex : CounterVar(f, 10, TRtValue::MakeInt(75));
    }
    if (deviceType == DevType::FhzAverage || deviceType == DevType::FhzAverage2 ||
        deviceType == DevType::FhzAverage3) {
        c.AverageVar = CounterVar(f, 8, Zero());
        c.MaximumVar = CounterVar(f, 9, Zero());
    }
    RegisterPeriodicDeviceJob(&object, TPeriodicJobKind::FhzCounterStats);
    return MakeExtra(c);
}

// Thermostat objects spread one record over their devices (set point and
// sensors), so a report on any of them reaches the room's state.
bool SharesRecord(int code) {
    return (code >= DevCode::Thermostat && code <= DevCode::Radiator17) || code == DevCode::Fht;
}

void ShareWithSiblings(const TRtObject& object, const std::shared_ptr<TRtDeviceExtra>& extra) {
    for (const auto& other : DevTable)
        if (other && other->Owner == &object && !other->Extra) other->Extra = extra;
}

std::shared_ptr<TRtDeviceExtra> SiblingRecord(const TRtObject& object) {
    for (const auto& other : DevTable)
        if (other && other->Owner == &object && other->Extra) return other->Extra;
    return nullptr;
}

void ReadExtraLine(TRtObject& object, TRtDevice& device, std::string_view list) {
    const TFieldList f(list, object);
    const int code = object.DevCode;
    std::shared_ptr<TRtDeviceExtra> extra;
    if (code == DevCode::Rain)
        extra = RainRecord(object, f);
    else if (code == DevCode::VarGroup)
        extra = VarGroupRecord(f);
    else if (IsThermostatCode(code))
        extra = ThermostatRecord(code, f);
    else if (code == DevCode::Fht)
        extra = FhtRecord(f);
    else if (code == DevCode::Energy || code == DevCode::Gas) {
        // DI= and SY= must come before EI= for a counter to get its record.
        if (device.DeviceType == DevType::CounterModule)
            extra = CounterModuleRecord(object, f);
        else if (device.InterfaceKind == IfKind::Fhz)
            extra = FhzCounterRecord(object, device.DeviceType, f);
    }
    if (!extra) return;
    device.Extra = extra;
    if (SharesRecord(code)) ShareWithSiblings(object, extra);
}

void ReadClimateLink(TRtObject& object, TRtDevice& device, std::string_view list) {
    if (!HasClimateLink(object.DevCode)) return;
    const TFieldList f(list, object);
    object.ClimateControlFlag = 1;
    TRtClimateLink link;
    link.HeatObject = f.Object(1);
    link.HeatProfile = f.Profile(2);
    link.CoolObject = f.Object(3);
    link.CoolProfile = f.Profile(4);
    device.ClimateLink = link;
}

// Keys in the order they are looked for; the first present one is applied.
enum class Key { AD, ADO, MD, II, IP, AT, HD, ND, VK, EI, ID1, EH, SY, DI, BT };
constexpr std::pair<Key, std::string_view> kKeys[] = {
    {Key::AD, "AD="},   {Key::ADO, "ADO="}, {Key::MD, "MD="}, {Key::II, "II="}, {Key::IP, "IP="},
    {Key::AT, "AT="},   {Key::HD, "HD="},   {Key::ND, "ND="}, {Key::VK, "VK="}, {Key::EI, "EI="},
    {Key::ID1, "ID1="}, {Key::EH, "EH="},   {Key::SY, "SY="}, {Key::DI, "DI="}, {Key::BT, "BT="},
};

} // namespace

void ReadDeviceLine(std::string_view line, TRtObject& object) {
    TRtDevice* device = object.Device;
    if (!device) return;
    TRtDevice& d = *device;
    if (!d.Extra && SharesRecord(object.DevCode)) d.Extra = SiblingRecord(object);
    // Without ';' a key is found only at the line start: the one key the
    // line begins with is the only one looked for.
    const bool leadingOnly = !HasChar(line, ';');
    std::span<const std::pair<Key, std::string_view>> keys = kKeys;
    if (leadingOnly) {
        static const TLeadingKeyIndex index(kKeys);
        const auto* leading = index.Find(line);
        if (!leading) return;
        keys = std::span<const std::pair<Key, std::string_view>>(leading, 1);
    }
    for (const auto& [key, name] : keys) {
        const bool wholeRest = key == Key::EI || key == Key::EH;
        // The one key of such a line has the rest of it as its value.
        const std::string value = leadingOnly ? std::string(line.substr(name.size()))
                                  : wholeRest ? std::string(RestAfter(line, name))
                                              : StrKeyValue(name, line, ';');
        if (value.empty()) continue;
        switch (key) {
        case Key::AD:
            d.Address = value;
            break;
        case Key::ADO:
            d.OutputAddress = value;
            break;
        case Key::MD:
            d.MD = value;
            break;
        case Key::II:
            d.InterfaceIndex = CStrToInt(value);
            break;
        case Key::IP:
            d.IP = CStrToInt(value);
            break;
        case Key::AT:
            d.AT = value.front();
            break;
        case Key::HD:
            d.HD = static_cast<std::uint8_t>(CStrToInt(value));
            break;
        case Key::ND:
            d.ND = static_cast<std::uint8_t>(CStrToInt(value));
            break;
        case Key::VK: {
            // "LEVEL=2": datapoint LEVEL with the qualifier 2; a leading '=' keeps the text whole.
            const size_t eq = value.find('=');
            if (eq != std::string::npos && eq > 0) {
                d.DatapointQualifier = StrField(value, 2, '=');
                d.Datapoint = value.substr(0, eq);
            } else {
                d.Datapoint = value;
            }
            break;
        }
        case Key::EI:
            ReadExtraLine(object, d, value);
            break;
        case Key::ID1:
            if (object.DevCode == DevCode::Rain)
                if (auto* rain = d.Extra ? d.Extra->As<TRtRainData>() : nullptr)
                    rain->AmountPerCount = StringToInt(value);
            continue; // the line may go on with EH= and the keys after it
        case Key::EH:
            ReadClimateLink(object, d, value);
            break;
        case Key::SY:
            d.InterfaceKind = CStrToInt(value);
            if (d.InterfaceKind == IfKind::Fhz && object.DevCode == DevCode::Blind)
                d.Extra = MakeExtra(TRtShutterRun{});
            break;
        case Key::DI:
            d.DeviceType = CStrToInt(value);
            break;
        case Key::BT:
            d.BT = CStrToInt(value);
            break;
        }
        return;
    }
}

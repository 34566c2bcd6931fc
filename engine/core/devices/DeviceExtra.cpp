/*
 * Reads a device's extra record by position. Each IntFields overload copies one record type's int
 * fields into a list, std::visit picks the overload for the alternative the variant holds, and
 * ExtraIntField indexes the result. The order inside each list is the numbering callers rely on,
 * so a field moved or inserted here changes the meaning of existing positions. The two device code
 * tests are independent of the records and look only at the number.
 */
#include "engine/core/devices/DeviceExtra.h"

#include <vector>

namespace {

std::vector<int> IntFields(const TRtRainData& r) {
    return {r.TodayVar, r.HourVar, r.YesterdayVar, r.LastHourVar, r.AmountPerCount, r.BackStepCount};
}
std::vector<int> IntFields(const TRtVarGroup& g) {
    return {g.Vars.begin(), g.Vars.end()};
}
std::vector<int> IntFields(const TRtThermostatData& t) {
    return {t.TempVar,  t.HumidityVar, t.SetPointVar, t.HeatEnableVar, t.CoolEnableVar,
            t.ValveVar, t.ModeVar,     t.BatteryVar,  t.StateVar};
}
std::vector<int> IntFields(const TRtFhtData& f) {
    return {f.TempVar,     f.SetPointVar,    f.WindowVar,  f.ModeVar,
            f.ValvePosVar, f.ComfortTempVar, f.LowTempVar, f.KOffer};
}
std::vector<int> IntFields(const TRtCounterData& c) {
    return {c.ExtraVar,   c.TodayVar,    c.YesterdayVar, c.LastHourVar,
            c.DayBaseVar, c.HourBaseVar, c.HourStartVar};
}
std::vector<int> IntFields(const TRtFhzCounterData& c) {
    return {c.TodayVar,    c.HourRateVar,  c.YesterdayVar,  c.LastHourVar,     c.TimeTotalVar, c.DayBaseVar,
            c.HourBaseVar, c.HourStartVar, c.PulseTotalVar, c.CounterConstVar, c.AverageVar,   c.MaximumVar};
}
std::vector<int> IntFields(const TRtShutterRun& s) {
    return {s.Words.begin(), s.Words.end()};
}

} // namespace

std::optional<int> ExtraIntField(const TRtDeviceExtra& extra, int position) {
    const std::vector<int> fields =
        std::visit([](const auto& record) { return IntFields(record); }, extra.Data);
    // For a TRtFhtData, position 7 gives KOffer while 8 and -1 give nothing. An unset variable
    // field still comes back as -1.
    if (position < 0 || position >= static_cast<int>(fields.size())) return std::nullopt;
    return fields[position];
}

bool IsThermostatCode(int devCode) {
    switch (devCode) {
    case DevCode::Thermostat:
    case DevCode::Thermostat11:
    case DevCode::Thermostat12:
    case DevCode::Thermostat14:
    case DevCode::Radiator16:
    case DevCode::Radiator17:
    case DevCode::EnOceanRoom60:
    case DevCode::EnOceanRoom65:
        return true;
    default:
        return false;
    }
}

// Neither set contains the other: Fht appears only here, Thermostat14 only in IsThermostatCode.
bool HasClimateLink(int devCode) {
    return devCode == DevCode::Thermostat || devCode == DevCode::Thermostat11 ||
           devCode == DevCode::Thermostat12 || devCode == DevCode::Fht;
}

/*
 * Turns reported set points and room temperatures into object values and climate control runs.
 * LimitSetPoint decides value, source and force together, so the write and the control run after
 * it follow the same decision. NoteSetPointReport compares a report with the object's present
 * value, so it only has an effect when it runs before ApplyThermostatValue stores that report.
 * State per device is kept in the thermostat or FHT record; where the record is absent, the steps
 * that need it are left out.
 */
#include "engine/core/reports/ThermostatReports.h"

#include "common/DeviceCodes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/values/ClimateControl.h"
#include "engine/core/values/ClimateSettings.h"
#include "engine/core/DateTime.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// The object's last change: the integer value of its IC= variable, 0 without one.
std::int64_t ChangeTime(const TRtObject& object) {
    return object.ChangeTimeVar != nullptr ? GetVarValueAs(*object.ChangeTimeVar, TRtValueType::rvInt).Int()
                                           : 0;
}

double PresentDouble(const TRtVariable* var) {
    return var != nullptr ? GetVarValueAs(*var, TRtValueType::rvDouble).Double() : 0.0;
}

// Change source and force of a thermostat write; a value above CCMAXT= is
// cut to it and written as if a program had set it.
struct TLimited {
    double Value;
    std::uint8_t Source = ChangeSource::Device;
    std::uint8_t Force = 0;
};

TLimited LimitSetPoint(double value) {
    TLimited r{value};
    const double limit = ClimateMaxSetPoint();
    // A limit of 0 or less means no limit. With a limit of 25, a report of 28 becomes 25 with
    // source Program and force 1, while 25 itself stays an unforced device write.
    if (limit > 0.0 && value > limit) {
        r.Value = limit;
        r.Source = ChangeSource::Program;
        r.Force = 1;
    }
    return r;
}

// The set point is read back from the object's variable, so the write has to come first. Objects
// with an empty SITable are passed over.
void RunThermostatControl(TRtObject& object, const TLimited& w) {
    if (!object.ViewFields.get().SITable.empty())
        ThermostatControl(w.Source, object, PresentDouble(object.ValueVar), -1.0, 0.0, w.Force, 1);
}

} // namespace

int LevelPercent(double level) {
    // A small allowance keeps binary fractions such as 0.29 * 100 = 28.999...
    // at the percent the device meant.
    const double scaled = level * 100.0;
    // The allowance follows the sign, so -0.29 gives -29 just as 0.29 gives 29, while 0.296 still
    // truncates to 29.
    return TruncToInt32(scaled + (scaled >= 0.0 ? 1e-7 : -1e-7));
}

double NumericValue(const TRtValue& value) {
    switch (value.Type) {
    case TRtValueType::rvBool:
        return value.Payload[0];
    case TRtValueType::rvDouble:
        return value.Double();
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
    case TRtValueType::rvTime:
    case TRtValueType::rvDate:
    case TRtValueType::rvDateTime:
        return value.Int();
    // Text is not parsed here but counts as 0.0, which ApplyThermostatValue does not write for the
    // heating classes.
    default:
        return 0.0;
    }
}

void NoteSetPointReport(TRtObject& object, TRtDevice& device, double reported) {
    TRtThermostatData* rec = ThermostatRecordOf(object, &device);
    if (rec == nullptr) return;
    // With 21 present and 19 last sent, a report of 19 within 180 seconds is taken as an echo and
    // ignored; later it counts as a choice at the device. Without a change time the age is counted
    // from 0, so the report counts at once.
    const double present = PresentDouble(object.ValueVar);
    // The change time is local seconds: it is compared with local now.
    if (reported != present && reported > -1.0 &&
        (reported != rec->LastSentSetPoint || NowLocal() - ChangeTime(object) > 180)) {
        // The old report has to be moved on before the next line overwrites it.
        rec->PreviousReportedSetPoint = rec->ReportedSetPoint;
        rec->ReportedSetPoint = reported;
        rec->ReportedCopy = rec->ReportedSetPoint;
        rec->LastMode = 1;
    }
}

void ApplyRoomTemperature(TRtObject& object, TRtDevice& device, const TRtValue& value) {
    TRtThermostatData* rec = ThermostatRecordOf(object, &device);
    if (rec == nullptr) return;
    TRtVariable* tempVar = ValidVariable(rec->TempVar);
    if (object.ClimateControlFlag != 0)
        HeatingControl(object, *rec, NumericValue(value), PresentDouble(tempVar));
    SetVarValue(tempVar, value, ChangeSource::Device, 0, ChangeOrigin::Device);
}

void ApplyThermostatValue(TRtObject& object, TRtDevice& device, const TRtValue& value) {
    const int dc = object.DevCode;
    const TLimited w = LimitSetPoint(NumericValue(value));
    TRtValue written = value;
    // Only a cut value is rebuilt as a double; otherwise the report keeps its own type.
    if (w.Source != ChangeSource::Device) written = TRtValue::MakeDouble(w.Value);
    // For these classes a report of 0 or less leaves the last set point standing, while other
    // classes write it. The control below runs in both cases.
    const bool heatingClass = dc >= DevCode::Thermostat && dc <= DevCode::Thermostat14;
    if (!heatingClass || w.Value > 0.0)
        SetVarValue(object.ValueVar, written, w.Source, w.Force, ChangeOrigin::Device);

    // At most one control runs: the SITable has precedence, and the climate link counts only when
    // that table is empty.
    if (!object.ViewFields.get().SITable.empty()) {
        RunThermostatControl(object, w);
    } else if (heatingClass && ClimateLinkOf(object) != nullptr) {
        // The report brought only a set point, so the control works with the room temperature
        // already stored.
        if (TRtThermostatData* rec = ThermostatRecordOf(object, &device))
            HeatingControl(object, *rec, PresentDouble(ValidVariable(rec->TempVar)), 0.0);
    } else if (dc == DevCode::Fht && ClimateLinkOf(object) != nullptr) {
        if (TRtFhtData* rec = FhtRecordOf(object, &device))
            CoolingControl(object, *rec, PresentDouble(ValidVariable(rec->TempVar)), 0.0);
    }
}

void ApplyByteSetPoint(TRtObject& object, const TRtValue& value) {
    const int raw = value.Type == TRtValueType::rvDouble ? TruncToInt32(value.Double()) : value.Int();
    // Only the low byte counts, so 356 is read as 100.
    const int b = raw & 0xFF;
    // Byte 100 stands for 22.0 degrees and any other for 18.0, both without the limit. For
    // EnOceanRoom65 the byte is a scaled temperature instead: 140 gives 21.97, which is then
    // limited.
    TLimited w{b == 100 ? 22.0 : 18.0};
    if (object.DevCode == DevCode::EnOceanRoom65) w = LimitSetPoint(b * 0.1569);
    SetVarValue(object.ValueVar, TRtValue::MakeDouble(w.Value), w.Source, w.Force, ChangeOrigin::Device);
    RunThermostatControl(object, w);
}

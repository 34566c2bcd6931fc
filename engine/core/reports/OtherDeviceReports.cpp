// Preparation of reports from FHZ interfaces (FS20, FHT, rain sensors, energy
// and gas counters), the EnOcean gateway and interface kind 11000. Some
// reports are consumed here; the others go on with a possibly changed
// datapoint and value.
#include "engine/core/reports/OtherDeviceReports.h"

#include <mutex>
#include <string>

#include "common/NumberText.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/Queues.h"
#include "engine/core/DateTime.h"
#include "engine/core/values/ClimateControl.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Temperature per step of an EnOcean room unit's temperature byte.
constexpr double kEnOceanTempStep = 0.1569;
// A rain sensor's counter wraps after this count.
constexpr double kRainCounterWrap = 4095.0;
// Successive lower counter readings that are taken as a wrap.
constexpr int kRainWrapReadings = 3;

// Brings a report of whichever type to a 32-bit integer. A double loses its fraction toward zero,
// so 21.9 gives 21, and a bool gives 1 or 0. The remaining types hand over their integer payload
// as it is.
std::int32_t IntOf(const TRtValue& value) {
    switch (value.Type) {
    case TRtValueType::rvDouble: {
        // The open bounds lie one beyond the int32 range because the fraction is dropped
        // afterwards: -2147483648.5 still fits as -2147483648. Without the test the cast would be
        // undefined for larger values.
        const double d = value.Double();
        // Out of range or not a number: no integer payload to take.
        if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
        return static_cast<std::int32_t>(d);
    }
    case TRtValueType::rvBool: return value.Bool() ? 1 : 0;
    case TRtValueType::rvText: {
        bool ok = false;
        return value.Text ? CStrToIntOk(*value.Text, ok) : 0;
    }
    default: return value.Int();
    }
}

// Text that does not parse counts as 0.0. Types other than double and text go through IntOf, so a
// bool arrives as 1.0 or 0.0.
double DoubleOf(const TRtValue& value) {
    if (value.Type == TRtValueType::rvDouble) return value.Double();
    if (value.Type == TRtValueType::rvText) {
        bool ok = false;
        const double d = value.Text ? CStrToDouble(*value.Text, ok) : 0.0;
        return ok ? d : 0.0;
    }
    return IntOf(value);
}

// A copy of the value with another integer payload; values without one become integers.
TRtValue WithInt(const TRtValue& value, std::int32_t n) {
    // A list item stays a list item with the new number, while a double or text turns into a plain
    // integer.
    return TRtValue::MakeInt(n, IsIntPayload(value.Type) ? value.Type : TRtValueType::rvInt);
}

// A variable's present value read as a double.
double VarDouble(const TRtVariable* var) {
    if (var == nullptr) return 0.0;
    // The lock covers only the read and is released on return, so a caller's later write is not
    // part of the same locked step.
    std::lock_guard lock(ValueLock);
    return GetVarValueAs(*var, TRtValueType::rvDouble).Double();
}

// The shared write path of the side variables: the index is resolved by ValidVariable, and the
// change is marked as coming from the device, unforced.
void SetInto(int varIndex, const TRtValue& value) {
    SetVarValue(ValidVariable(varIndex), value, ChangeSource::Device, 0, ChangeOrigin::Device);
}

// FS20 command byte to the button state of a "PRESS" device.
int PressItem(std::int32_t command) {
    // Commands 0 and 20 give item 0 and 21 gives item 2. Every other command counts as item 1, for
    // example 17.
    if (command == 0 || command == 20) return 0;
    if (command == 21) return 2;
    return 1;
}

// Takes only the temperature out of a room unit's report and leaves the entry untouched, so the
// same report still goes on to the normal write afterwards.
void PrepareEnOcean(const TQueueEntry& entry, TRtDevice& device) {
    TRtObject& object = *device.Owner;
    if (object.DevCode != DevCode::EnOceanRoom60 && object.DevCode != DevCode::EnOceanRoom65) return;
    TRtThermostatData* record = ThermostatRecordOf(object, &device);
    if (record == nullptr) return;
    // The temperature byte sits in bits 16 to 23. A payload of 0x00800000 gives 128, hence 128 *
    // 0.1569 = 20.08 degrees.
    const int byte = (static_cast<std::uint32_t>(IntOf(entry.Value)) >> 16) & 0xFF;
    SetInto(record->TempVar, TRtValue::MakeDouble(byte * kEnOceanTempStep));
}

// Sorts a report by datapoint into the record or one of its variables. A datapoint that matches no
// branch changes nothing, yet PrepareFhz still counts the report as handled.
void PrepareFhtReport(const TQueueEntry& entry, TRtObject& object, TRtFhtData& record) {
    const std::string_view dp = entry.Datapoint;
    const TRtValue& value = entry.Value;
    if (dp == "TEMPERATURE") {
        // The control must run before the write below: it receives the new temperature together
        // with the previous one, which is still read from the variable here.
        if (object.ClimateControlFlag != 0)
            CoolingControl(object, record, DoubleOf(value), VarDouble(ValidVariable(record.TempVar)));
        SetInto(record.TempVar, value);
    } else if (dp == "FHTKOFFER") {
        record.KOffer = IntOf(value);
    } else if (dp == "FHTMODE") {
        SetInto(record.ModeVar, value);
    } else if (dp == "WINOPEN") {
        // Only the bit of value 32 counts: 32 and 33 both give 1, 31 gives 0.
        SetInto(record.WindowVar, WithInt(value, (IntOf(value) & 32) != 0 ? 1 : 0));
    } else if (dp == "FHTCOMFTEMP") {
        SetInto(record.ComfortTempVar, value);
    } else if (dp == "FHTLOWTEMP") {
        SetInto(record.LowTempVar, value);
    } else if (dp == "FHTVPOS") {
        SetInto(record.ValvePosVar, value);
    }
}

// The rain sensor's raw counter advances the object's rain total.
void RainCounterStep(const TQueueEntry& entry, TRtObject& object, TRtRainData& record) {
    const double counter = DoubleOf(entry.Value);
    if (record.LastCounter < 0.0) { // the first report only sets the reference
        record.LastCounter = counter;
        record.BackStepCount = 0;
        return;
    }
    double step = 0.0;
    // A lower reading is not believed at once, as it may be a stray one. Until the third in a row
    // the step stays 0 and LastCounter keeps its value. From 4090, the readings 5, 6, 7 add
    // nothing twice, then 4095 - 4090 + 7 = 12 counts.
    if (counter < record.LastCounter) {
        if (++record.BackStepCount >= kRainWrapReadings) {
            step = kRainCounterWrap - record.LastCounter + counter;
            record.BackStepCount = 0;
        }
    } else {
        // A reading that is not lower ends a run of low ones, so the wrap count starts again from
        // zero.
        step = counter - record.LastCounter;
        record.BackStepCount = 0;
    }
    // Leaving here keeps the old reference, which the wrap calculation needs while low readings
    // are still being counted.
    if (step <= 0.0) return;
    record.LastCounter = counter;
    // AmountPerCount is divided by 1000: with 300 per count, 10 counts add 3.0. The sum builds on
    // the variable's present value, so a total set from elsewhere is carried on.
    const double total = record.AmountPerCount * step / 1000.0 + VarDouble(object.ValueVar);
    SetVarValue(object.ValueVar, TRtValue::MakeDouble(total), ChangeSource::Device, 0, ChangeOrigin::Device);
}

bool HasAverage(int deviceType) {
    return deviceType == DevType::FhzAverage || deviceType == DevType::FhzAverage2 ||
           deviceType == DevType::FhzAverage3;
}

// An FHZ energy or gas counter's reading and its side values.
void FhzCounterStep(const TQueueEntry& entry, const TRtDevice& device, TRtObject& object,
                    const TRtFhzCounterData& record) {
    double value = DoubleOf(entry.Value);
    // The division comes before the datapoint is looked at, so it applies to every reading of
    // these device types. An AV of 0 or less leaves the reading as it is.
    if (HasAverage(device.DeviceType) && object.AV > 0.0) value /= object.AV;
    const std::string_view dp = entry.Datapoint;
    if (dp == "ENKWH" || dp == "ENGAS") {
        const TRtVariable* hourStart = ValidVariable(record.HourStartVar);
        const TRtVariable* hourBase = ValidVariable(record.HourBaseVar);
        const TRtVariable* dayBase = ValidVariable(record.DayBaseVar);
        if (hourStart != nullptr && hourBase != nullptr) {
            std::int64_t started = 0;
            {
                // The inner block gives the lock back before VarDouble takes it again below.
                std::lock_guard lock(ValueLock);
                started = GetVarValueAs(*hourStart, TRtValueType::rvInt).Int();
            }
            // Both are seconds of the day. With the hour started at 36000, now 37800 and a reading
            // 0.5 above the base, the rate is 0.5 / 1800 * 3600 = 1.0 per hour.
            const std::int64_t elapsed = NowTimeOfDay() - started;
            // No time since the hour's start gives no rate: the last one stays.
            if (elapsed != 0)
                SetInto(record.HourRateVar,
                        TRtValue::MakeDouble((value - VarDouble(hourBase)) / static_cast<double>(elapsed) * 3600.0));
        }
        if (dayBase != nullptr) SetInto(record.TodayVar, TRtValue::MakeDouble(value - VarDouble(dayBase)));
        SetVarValue(object.ValueVar, TRtValue::MakeDouble(value), ChangeSource::Device, 0, ChangeOrigin::Device);
    } else if (dp == "TIMETOT") {
        SetInto(record.TimeTotalVar, TRtValue::MakeDouble(value));
    } else if (dp == "PULSETOT") {
        SetInto(record.PulseTotalVar, TRtValue::MakeDouble(value));
    } else if (dp == "CCONST") {
        SetInto(record.CounterConstVar, TRtValue::MakeDouble(value));
    } else if (dp == "ENKWHAV" || dp == "ENGASAV") {
        // Average and maximum readings are stored tenfold, so 0.25 is written as 2.5.
        SetInto(record.AverageVar, TRtValue::MakeDouble(value * 10.0));
    } else if (dp == "ENKWHMAX" || dp == "ENGASMAX") {
        SetInto(record.MaximumVar, TRtValue::MakeDouble(value * 10.0));
    }
}

// The order of the tests matters: FS20 commands are taken first whatever the object's code, then
// FHT objects, then rain counters, and energy or gas last. The result tells the caller whether the
// report is used up or still has to be written.
bool PrepareFhz(TQueueEntry& entry, TRtDevice& device) {
    TRtObject& object = *device.Owner;
    if (std::string_view(entry.Datapoint) == "FS20") {
        // Taking over the device's own datapoint makes the later write go to the object itself; a
        // differing one would send it to the mirroring variables.
        entry.Datapoint = device.Datapoint;
        if (device.Datapoint == "PRESS")
            entry.Value = TRtValue::MakeInt(PressItem(IntOf(entry.Value)), TRtValueType::rvListItem);
        return false;
    }
    const int dc = object.DevCode;
    if (dc == DevCode::Fht) {
        // The set point is the one FHT report that goes on to the normal write. All others end
        // here, even when the object has no record.
        if (std::string_view(entry.Datapoint) == "SETPOINT") return false;
        if (TRtFhtData* record = FhtRecordOf(object, &device)) PrepareFhtReport(entry, object, *record);
        return true;
    }
    if (device.Datapoint == "RAIN_COUNTER" && device.Extra != nullptr) {
        // If the extra data is of another type, the report is not lost but falls through to the
        // tests below.
        if (TRtRainData* record = device.Extra->As<TRtRainData>()) {
            RainCounterStep(entry, object, *record);
            return true;
        }
    }
    if (dc != DevCode::Energy && dc != DevCode::Gas) {
        entry.Datapoint = device.Datapoint;
        return false;
    }
    const TRtFhzCounterData* record = device.Extra != nullptr ? device.Extra->As<TRtFhzCounterData>() : nullptr;
    // Without a counter record the reading goes on unchanged, under the datapoint it arrived with.
    if (record == nullptr) return false;
    FhzCounterStep(entry, device, object, *record);
    return true;
}

} // namespace

// Chooses the preparation by interface kind; kinds without one pass through unchanged. For EnOcean
// and FHZ the device must have an owner, since it is dereferenced without a test.
bool PrepareOtherReport(TQueueEntry& entry, TRtDevice& device, bool byRule) {
    switch (device.InterfaceKind) {
    case IfKind::EnOcean:
        PrepareEnOcean(entry, device);
        return false;
    case IfKind::StopCodeGateway: {
        const std::string_view address = entry.Address;
        // The value becomes the position of the address's last character counted from 'A' (65):
        // 'A' gives 0, 'C' gives 2. A device found by an equal datapoint keeps the reported value.
        if (byRule && !address.empty())
            entry.Value = WithInt(entry.Value, static_cast<unsigned char>(address.back()) - 65);
        return false;
    }
    case IfKind::Fhz:
        return PrepareFhz(entry, device);
    default:
        return false;
    }
}

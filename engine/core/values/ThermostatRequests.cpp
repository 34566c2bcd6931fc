// Set requests for thermostat objects: room thermostats (DC= 10001 to 10069
// but 10020) and FHT radiator thermostats (10020).
//
// A request keeps the requested set point in the variable that the record's
// SetPointVar names. A room thermostat's source-5 request is held back while a
// set point chosen at the device still holds (CCMANTD=); the scheduler's
// expiry of the manual set point applies it later.
#include "engine/core/values/ThermostatRequests.h"

#include <mutex>
#include <optional>
#include <string>

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/Queues.h"
#include "engine/core/DateTime.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ClimateControl.h"
#include "engine/core/values/ClimateSettings.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// The change flag that makes the output send the FHT's K offer.
constexpr int kSendKOffer = 8;

std::string_view TextOf(const TRtValue& value) {
    return value.Text ? std::string_view(*value.Text) : std::string_view();
}

double FieldDouble(std::string_view text, int n, int maxLen, char sep) {
    std::string field;
    CStrField(field, maxLen, n, text, sep);
    bool ok = false;
    const double v = CStrToDouble(field, ok);
    return ok ? v : 0.0;
}

// A requested number: a text read as a double (at most 32 characters), an
// integer payload as its number.
double RequestDouble(const TRtValue& value) {
    if (value.Type == TRtValueType::rvDouble) return value.Double();
    if (IsIntPayload(value.Type) || value.Type == TRtValueType::rvBool)
        return value.Type == TRtValueType::rvBool ? (value.Bool() ? 1.0 : 0.0) : value.Int();
    bool ok = false;
    const double d = CStrToDouble(TextOf(value).substr(0, 32), ok);
    return ok ? d : 0.0;
}

// The integer value of a special object; nothing when the project names none.
std::optional<std::int32_t> SpecialInt(SpecialObject which) {
    const TRtObject* object = ObjectAt(SpecialObjects[which]);
    if (object == nullptr || object->ValueVar == nullptr) return std::nullopt;
    std::lock_guard lock(ValueLock);
    return object->ValueVar->Value.Int();
}

double DoubleOf(const TRtVariable* var) {
    if (var == nullptr) return 0.0;
    std::lock_guard lock(ValueLock);
    return GetVarValueAs(*var, TRtValueType::rvDouble).Double();
}

std::int64_t ChangeTime(const TRtObject& object) {
    if (object.ChangeTimeVar == nullptr) return 0;
    std::lock_guard lock(ValueLock);
    return object.ChangeTimeVar->Value.Int();
}

// The set point reaches the object: its value, or with &SI entries the
// climate control's choice.
void ApplySetPoint(TRtObject& object, const TRtValue& value, std::uint8_t k) {
    if (object.ViewFields.get().SITable.empty()) {
        SetVarValue(object.ValueVar, value, ChangeSource::Program, 1, k);
        return;
    }
    TRtValue asDouble = value;
    if (ConvertValue(TRtValueType::rvDouble, asDouble, object.ValueVar))
        ThermostatControl(1, object, asDouble.Double(), -1.0, 0.0, 0, 1);
}

// The requested set point into the record's set-point variable; the stored
// payload becomes the record's saved set point.
void KeepRequestedSetPoint(TRtFhtData& record, const TRtValue& value, std::uint8_t k) {
    TRtVariable* setPoint = ValidVariable(record.SetPointVar);
    if (setPoint == nullptr) return;
    SetVarValue(setPoint, value, ChangeSource::Silent, 0, k);
    record.SavedSetPoint = DoubleOf(setPoint);
}

} // namespace

void HandleFhtRequest(TQueueEntry& entry, TRtObject& object) {
    const std::uint8_t k = entry.EntryKind;
    TRtFhtData* record = FhtRecordOf(object, object.Device);
    if (std::string_view(entry.Datapoint) == "SETPOINT" || k == ChangeSource::RpcSet) {
        if (k == ChangeSource::RpcSet && record != nullptr) KeepRequestedSetPoint(*record, entry.Value, k);
        ApplySetPoint(object, entry.Value, k);
        return;
    }
    if (k < ChangeSource::FirstClient) return;
    // A client sends "set point%mode%K offer".
    const std::string text(TextOf(entry.Value));
    std::string setPointText, modeText, offerText;
    CStrField(setPointText, 7, 1, text, '%');
    CStrField(modeText, 3, 2, text, '%');
    CStrField(offerText, 7, 3, text, '%');
    entry.Value = TRtValue::MakeText(setPointText);
    if (record != nullptr) {
        KeepRequestedSetPoint(*record, entry.Value, k);
        bool ok = false;
        const int mode = CStrToIntOk(modeText, ok);
        SetVarValue(ValidVariable(record->ModeVar), TRtValue::MakeInt(mode), ChangeSource::Program, 1, k);
        if (mode >= 2) {
            record->KOffer = CStrToIntOk(offerText, ok);
            std::lock_guard lock(ValueLock);
            object.ChangeFlags |= kSendKOffer;
        }
    }
    ApplySetPoint(object, entry.Value, k);
}

void HandleThermostatRequest(TQueueEntry& entry, TRtObject& object) {
    const std::uint8_t k = entry.EntryKind;
    const std::string_view datapoint = entry.Datapoint;
    TRtThermostatData* record = ThermostatRecordOf(object, object.Device);
    TRtValue v = entry.Value;
    if (record == nullptr) {
        // Without a record there is no set point to keep: the request is applied.
        if (datapoint == "SETPOINT2") v = TRtValue::MakeDouble(FieldDouble(TextOf(entry.Value), 1, 14, '/'));
        ApplySetPoint(object, v, k);
        return;
    }
    int heat = 1;
    int cool = -1;
    bool noSend = false;
    bool apply = true;
    if (k == ChangeSource::RpcSet || k >= ChangeSource::FirstClient) {
        if (const auto season = SpecialInt(SpecialObject::HeatingSeason)) heat = *season;
        if (datapoint != "SETPOINT2") {
            record->Mode = k == ChangeSource::RpcSet ? 5 : 2;
            v = TRtValue::MakeDouble(RequestDouble(v));
            if (record->Mode == 2 || record->Mode == 5 || record->Mode == 6) {
                const double d = v.Double();
                record->ReportedCopy = d;
                if (d > 6.0) record->ReportedSetPoint = d;
            }
        } else {
            const std::string text(TextOf(entry.Value));
            if (const auto season = SpecialInt(SpecialObject::CoolingSeason)) {
                record->ReportedSetPoint = FieldDouble(text, 2, 14, '/');
                cool = *season == 1 ? 1 : 0;
            }
            if (heat == 1 || (heat == -1 && (cool == -1 || cool == 0)))
                record->Mode = 5;
            else if (cool == 1)
                record->Mode = 6;
            v = TRtValue::MakeDouble(FieldDouble(text, 1, 14, '/'));
            record->ReportedCopy = v.Double();
            std::string third;
            CStrField(third, 14, 3, text, '/');
            noSend = third == "N";
        }
        TRtVariable* setPoint = ValidVariable(record->SetPointVar);
        SetVarValue(setPoint, v, ChangeSource::Silent, 0, k);
        record->SavedSetPoint = v.Double();
        if (k == ChangeSource::RpcSet && !noSend && (heat != 0 || cool != 0)) {
            const int hold = ClimateManualHoldSeconds();
            if (hold == 0 || (record->LastMode == 1 && NowLocal() - ChangeTime(object) < hold)) apply = false;
        }
    }
    if (heat == 0 && cool == 0) v = TRtValue::MakeDouble(0.0);
    if (k != ChangeSource::RpcSet || apply) {
        if (object.ViewFields.get().SITable.empty()) {
            SetVarValue(object.ValueVar, v, ChangeSource::Program, 1, k);
            if (object.ClimateControlFlag != 0)
                HeatingControl(object, *record, DoubleOf(ValidVariable(record->TempVar)), 0.0);
        } else {
            ApplySetPoint(object, v, k);
        }
        record->LastMode = record->Mode;
    }
}

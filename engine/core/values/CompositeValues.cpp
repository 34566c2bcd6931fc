// Values that carry several '%'-separated parts: colour lamps and dimmers.
#include "engine/core/values/CompositeValues.h"

#include <string>

#include "common/DeviceCodes.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Writes one further part as a plain integer, with k as both source and origin.
void SetPart(TRtVariable* var, int number, std::uint8_t k) {
    AssignVarValue(var, TRtValue::MakeInt(number), k, 0, k, 1);
}

} // namespace

bool ApplyCompositeValue(TRtObject& object, const TRtValue& value, std::uint8_t k) {
    const int dc = object.DevCode;
    const bool lamp = dc == DevCode::ColourLamp || dc == DevCode::ColourLampPercent;
    const bool twoPart = dc == DevCode::TwoPartColourLamp;
    const bool dimmer = dc == DevCode::Dimmer || dc == DevCode::ColourTempDimmer;
    if (!lamp && !twoPart && !dimmer) return false;
    // A value without text still counts as handled: nothing is written, but the caller gets true
    // because the device code does have a composite form.
    if (!value.Text) return true;
    const std::string_view text = *value.Text;
    const TRtValueType firstType = twoPart ? TRtValueType::rvInt : TRtValueType::rvListItem;
    SetVarValue(object.ValueVar, TRtValue::MakeInt(JoinedValueIntField(text, 1), firstType), k, 1, k);
    // Field 1 goes to the object's own value and the others to the SV variable of the same number:
    // up to 6 for the lamps, 3 for ColourTempDimmer and 2 for the rest.
    const int lastField = lamp ? 6 : dc == DevCode::ColourTempDimmer ? 3 : 2;
    for (int n = 2; n <= lastField; ++n)
        SetPart(SvVariable(object, n), JoinedValueIntField(text, n), k);
    return true;
}

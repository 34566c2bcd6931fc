/*
 * Reads and writes the raw payload of a typed value by copying bytes, and builds complete values
 * from plain ones. The setters leave the type byte alone; the Make functions set the type and
 * payload or text together.
 */
#include "engine/core/RtValue.h"

#include <cstring>
#include <utility>

std::int32_t TRtValue::Int() const {
    std::int32_t v;
    std::memcpy(&v, Payload.data(), sizeof v);
    return v;
}

double TRtValue::Double() const {
    double v;
    std::memcpy(&v, Payload.data(), sizeof v);
    return v;
}

// The number takes the first four bytes; clearing first keeps the rest of a former double out of
// the last four.
void TRtValue::SetInt(std::int32_t value) {
    Payload.fill(0);
    std::memcpy(Payload.data(), &value, sizeof value);
}

void TRtValue::SetDouble(double value) {
    // A double covers all eight bytes, so nothing of the former payload remains without a clear.
    std::memcpy(Payload.data(), &value, sizeof value);
}

void TRtValue::SetBool(bool value) {
    Payload.fill(0);
    Payload[0] = value ? 1 : 0;
}

TRtValue TRtValue::MakeBool(bool value) {
    TRtValue v;
    v.Type = TRtValueType::rvBool;
    v.SetBool(value);
    return v;
}

TRtValue TRtValue::MakeInt(std::int32_t value, TRtValueType type) {
    TRtValue v;
    v.Type = type;
    v.SetInt(value);
    return v;
}

TRtValue TRtValue::MakeDouble(double value) {
    TRtValue v;
    v.Type = TRtValueType::rvDouble;
    v.SetDouble(value);
    return v;
}

TRtValue TRtValue::MakeText(std::optional<std::string> text) {
    TRtValue v;
    v.Type = TRtValueType::rvText;
    v.Text = std::move(text);
    return v;
}

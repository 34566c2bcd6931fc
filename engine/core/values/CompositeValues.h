// Composite values (colour lamps, dimmers).
#pragma once

#include <cstdint>

#include "engine/core/Records.h"

// The '%'-separated parts of a composite value (colour lamps, dimmers) into
// the object's value variable and its SV= variables, with source and origin k.
// Returns false when the device code has no composite form.
bool ApplyCompositeValue(TRtObject& object, const TRtValue& value, std::uint8_t k);

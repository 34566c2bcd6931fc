// What the control tests read of a shape button's look.
#pragma once

#include "controls/EActPanel.h"

struct ShapeButtonTestAccess {
    static ShapePen pen(const ShapeButtonWidget& b) { return b.pen; }
    static std::uint8_t penMode(const ShapeButtonWidget& b) { return b.penMode; }
    static int penWidth(const ShapeButtonWidget& b) { return b.penWidth; }
    static std::int32_t fill(const ShapeButtonWidget& b) { return b.fill; }
};

// The orderings of the IF statement's comparisons, shared by the byte-code
// conditions (Conditions.cpp) and the decoded programs (DecodedProgram.cpp).
#pragma once

#include <cstdint>

#include "common/ByteCode.h"

namespace orderings {

// -1, 0 or 1; NaN doubles compare as unordered (2).
template <typename N> int Order(N a, N b) {
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return a == b ? 0 : 2;
}

// Whether the comparison cmp holds for the order of its operands.
inline bool Holds(int order, std::uint8_t cmp) {
    using bytecode::Cond;
    if (order == 2)
        return cmp == static_cast<std::uint8_t>(Cond::NotEqual);
    switch (static_cast<Cond>(cmp)) {
    case Cond::Equal:
        return order == 0;
    case Cond::NotEqual:
        return order != 0;
    case Cond::Less:
        return order < 0;
    case Cond::LessEqual:
        return order <= 0;
    case Cond::Greater:
        return order > 0;
    case Cond::GreaterEqual:
        return order >= 0;
    default:
        return false;
    }
}

// Holds(Order(a, b), cmp), compared directly: NaN doubles fail every
// comparison but the unequal one, as unordered does.
template <typename N> bool Compares(N a, N b, std::uint8_t cmp) {
    using bytecode::Cond;
    switch (static_cast<Cond>(cmp)) {
    case Cond::Equal:
        return a == b;
    case Cond::NotEqual:
        return a != b;
    case Cond::Less:
        return a < b;
    case Cond::LessEqual:
        return a <= b;
    case Cond::Greater:
        return a > b;
    case Cond::GreaterEqual:
        return a >= b;
    default:
        return false;
    }
}

} // namespace orderings

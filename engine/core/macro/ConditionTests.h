// The IF statement's levels and its tests on simple values (constants and
// int, double and bool variables), shared by the byte-code conditions
// (Conditions.cpp) and the decoded ones (DecodedCondition.cpp).
#pragma once

#include <cstdint>

#include "common/ByteCode.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/macro/Orderings.h"
#include "engine/core/RtValue.h"

namespace conditiontests {

// Level 0 and up to 31 nested parentheses.
inline constexpr int kCondLevels = 32;

// Set up when its level is entered, not for all levels at the start.
struct TCondLevel {
    bool Left;       // running result saved by the last AND or OR
    bool Not;        // NOT pending for the next test
    bool Saved;      // running result saved at the '(' that opened the level
    std::uint8_t Op; // AND, OR or none (as AND)

    static TCondLevel Fresh() { return {true, false, true, 0}; }
};

// An int, double or bool test value, read without building a TRtValue.
struct TSimpleValue {
    TRtValueType Type;
    std::int32_t I; // int; bool 0 or 1
    double D;

    TRtValue ToValue() const {
        if (Type == TRtValueType::rvDouble)
            return TRtValue::MakeDouble(D);
        if (Type == TRtValueType::rvBool)
            return TRtValue::MakeBool(I != 0);
        return TRtValue::MakeInt(I);
    }
};

// Compare for the orderings of two simple values: the right one converted
// to the left one's type as ConvertValue converts it. False when cmp is no
// ordering (Compare decides then).
[[gnu::always_inline]] inline bool CompareSimple(const TSimpleValue& left, const TSimpleValue& right, std::uint8_t cmp,
                                                 bool& holds) {
    using bytecode::Cond;
    using orderings::Compares;
    if (cmp < static_cast<std::uint8_t>(Cond::Equal) || cmp > static_cast<std::uint8_t>(Cond::GreaterEqual))
        return false;
    const bool rightDouble = right.Type == TRtValueType::rvDouble;
    switch (left.Type) {
    case TRtValueType::rvInt:
        holds = Compares(left.I, rightDouble ? TruncToInt32(right.D) : right.I, cmp);
        break;
    case TRtValueType::rvDouble:
        holds = Compares(left.D, rightDouble ? right.D : static_cast<double>(right.I), cmp);
        break;
    default: { // bool: equal or unequal only
        const bool r = rightDouble ? TruncToInt32(right.D) != 0 : right.I != 0;
        holds = cmp == static_cast<std::uint8_t>(Cond::Equal)      ? (left.I != 0) == r
                : cmp == static_cast<std::uint8_t>(Cond::NotEqual) && (left.I != 0) != r;
        break;
    }
    }
    return true;
}

} // namespace conditiontests

/*
 * Turns an incoming value into the type a variable already has and reports whether the result
 * differs from what the variable holds. ConvertForStore starts from a copy of the old value, picks
 * a row by target and source type, and overwrites the copy only where that row yields something.
 * The helpers bring 64-bit times and fractional day counts into the 32-bit payload. The variable
 * itself is only read, so storing the result is left to the caller.
 */
#include "engine/core/convert/StoreConversion.h"

#include <cmath>
#include <limits>

#include "engine/core/DateTime.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/convert/ValueLists.h"

namespace {

using VT = TRtValueType;

std::int32_t Saturate(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

bool IsTimeType(VT t) {
    return t == VT::rvTime || t == VT::rvDate || t == VT::rvDateTime;
}

// Whole days of a double written to a time, date or date-time variable.
std::int32_t DaysToSeconds(double d) {
    // The fraction is dropped before scaling, so 1.5 becomes 86400 and not 129600. The product is
    // formed in 64 bits because 24856 days already exceed the int32 range and must saturate
    // instead of wrapping.
    return Saturate(static_cast<std::int64_t>(TruncToInt32(d)) * 86400);
}

std::int64_t ParseByType(VT target, std::string_view text) {
    switch (target) {
    case VT::rvTime:
        return ParseTime(text, ' ');
    case VT::rvDate:
        return ParseDate(text, ' ');
    default:
        return ParseDateTime(text, ' ');
    }
}

} // namespace

TStoreResult ConvertForStore(const TRtVariable& var, const TRtValue& value) {
    const TRtValue& old = var.Value;
    const VT target = old.Type;
    const VT source = value.Type == VT::None ? target : value.Type;
    const bool hasText = value.Text.has_value();
    const std::string_view text = hasText ? std::string_view(*value.Text) : std::string_view();

    TStoreResult r;
    r.Value = old; // rows that keep the old value
    TRtValue& nv = r.Value;

    switch (target) {
    case VT::rvBool:
    case VT::rvListItem:
    case VT::rvInt: {
        // An empty n means that no row applies; the copy of the old value then stands and Changed
        // comes out false. That covers a text source without text and a time type written to a
        // bool or list item.
        std::optional<std::int32_t> n;
        if (source == VT::rvBool)
            n = value.Payload[0];
        else if (source == VT::rvListItem || source == VT::rvInt)
            n = value.Int();
        else if (source == VT::rvDouble)
            n = TruncToInt32(value.Double());
        else if (source == VT::rvText && hasText) {
            if (target == VT::rvBool) {
                n = IsTrueText(text) ? 1 : 0;
            } else if (target == VT::rvListItem) {
                const TRtValue item = ListItemIndex(text, &var);
                // A name that matches no item selects item 0; it does not keep the old value.
                n = item.Type == VT::rvListItem ? item.Int() : 0;
            } else {
                bool ok = false;
                n = CStrToIntOk(text, ok);
            }
        } else if (IsTimeType(source) && target == VT::rvInt) {
            n = value.Int();
        }
        if (n) {
            // Text left over from the old value would no longer match the new payload.
            nv.Text.reset();
            if (target == VT::rvBool)
                nv.SetBool(*n != 0);
            else
                nv.SetInt(*n);
        }
        // Bools are compared by the first payload byte alone, the same byte a bool source is read
        // from.
        r.Changed = target == VT::rvBool ? nv.Payload[0] != old.Payload[0] : nv.Int() != old.Int();
        break;
    }
    // A time becomes seconds within its day, a date or date-time becomes days: 43200 gives 43200.0
    // from rvTime but 0.5 from rvDateTime.
    case VT::rvDouble: {
        std::optional<double> d;
        if (source == VT::rvBool)
            d = value.Payload[0];
        else if (source == VT::rvListItem || source == VT::rvInt)
            d = value.Int();
        else if (source == VT::rvDouble)
            d = value.Double();
        else if (source == VT::rvText && hasText) {
            bool ok = false;
            d = CStrToDouble(text, ok);
        } else if (source == VT::rvTime)
            d = static_cast<double>(value.Int() % 86400);
        else if (source == VT::rvDate || source == VT::rvDateTime)
            d = value.Int() / 86400.0;
        if (d) {
            nv.Text.reset();
            nv.ClearPayload();
            nv.SetDouble(*d);
        }
        // NaN compares unequal to itself, so storing NaN over NaN still counts as a change.
        r.Changed = nv.Double() != old.Double();
        break;
    }
    case VT::rvText: {
        std::optional<std::string> t = old.Text;
        switch (source) {
        case VT::rvBool:
            t = BoolText(value.Payload[0] != 0);
            break;
        case VT::rvListItem:
            t = ListItemName(value.Int(), &var);
            break;
        case VT::rvInt:
            t = IntToCStr(value.Int());
            break;
        case VT::rvDouble:
            t = DoubleToCStr(value.Double(), var.Decimals);
            break;
        case VT::rvText:
            t = value.Text;
            break;
        case VT::rvTime:
            t = FormatLocalTime(value.Int());
            break;
        case VT::rvDate:
            t = FormatLocalDate(value.Int());
            break;
        case VT::rvDateTime:
            t = FormatLocalDateTime(value.Int(), ' ');
            break;
        default:
            break;
        }
        nv.Text = std::move(t);
        // A missing text on either side counts as a change, even when both are missing.
        r.Changed = !old.Text || !nv.Text || *old.Text != *nv.Text;
        break;
    }
    case VT::rvTime:
    case VT::rvDate:
    case VT::rvDateTime: {
        // An int is taken as seconds but a double as whole days: int 2 stores 2, double 2.0 stores
        // 172800. A text source without text gives 0 here, whereas the number targets keep the old
        // value.
        std::optional<std::int32_t> n;
        if (source == VT::rvInt)
            n = value.Int();
        else if (source == VT::rvDouble)
            n = DaysToSeconds(value.Double());
        else if (source == VT::rvText)
            n = hasText ? Saturate(ParseByType(target, text)) : 0;
        else if (IsTimeType(source))
            n = value.Int();
        if (n) {
            nv.Text.reset();
            nv.SetInt(*n);
        }
        r.Changed = nv.Int() != old.Int();
        break;
    }
    default:
        break; // a variable without a type keeps its value
    }
    return r;
}

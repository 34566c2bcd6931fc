/*
 * Converts values between types for two kinds of caller: GetVarValueAs reads a variable without
 * altering it, and ConvertValue rewrites a value in place. Both go through ConvertTo, which
 * switches on the target type and hands text output to TextForm; the Context says which rules
 * apply and supplies the variable for list names. ValueToText and SetValueFromText have their own
 * switches, so a change to a text form has to be made there too. Time types hold seconds, and
 * 64-bit results are saturated to fit the int32 payload.
 */
#include "engine/core/convert/ValueConvert.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/core/DateTime.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/convert/ValueLists.h"

std::atomic<bool> UseDecimalPoint{false};

namespace {

using T = TRtValueType;
constexpr std::int64_t kDay = 86400;

std::int32_t Saturate(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Truncation toward zero, saturating at the int range; NaN gives 0.
std::int32_t TruncInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(d);
}

// Only the upper end is limited; a negative count passes through to DoubleToCStr.
int ClampDecimals(int decimals) {
    return decimals > 9 ? 9 : decimals;
}

// How a conversion runs: reading a variable's value (GetVarValueAs) or
// converting a value in place (ConvertValue); they differ in a few rows.
enum class Mode { Read, Convert };

struct Context {
    Mode mode;
    const TRtVariable* var; // may be null in Convert mode
};

bool IsTimeType(T t) {
    return t == T::rvTime || t == T::rvDate || t == T::rvDateTime;
}

// Clears ok in one case only, a list item without a name in Convert mode, and otherwise leaves it
// as ConvertTo set it.
std::optional<std::string> TextForm(const TRtValue& src, const Context& ctx, bool& ok) {
    const std::int64_t n = src.Int();
    switch (src.Type) {
    case T::rvBool:
        return BoolText(src.Bool());
    case T::rvListItem:
        // With no variable there is no list to search, so the item's number is used and the
        // conversion succeeds.
        if (ctx.mode == Mode::Convert && !ctx.var) return IntToCStr(src.Int());
        if (auto name = ListItemName(src.Int(), ctx.var)) return name;
        if (ctx.mode == Mode::Convert) ok = false;
        return std::nullopt;
    case T::rvInt:
        return IntToCStr(src.Int());
    case T::rvDouble:
        if (ctx.mode == Mode::Convert)
            return DoubleToCStr(src.Double(), 2);
        else {
            // The variable is dereferenced without a check. That holds because Read mode comes
            // from GetVarValueAs, which passes the address of a reference.
            std::string text = DoubleToCStr(src.Double(), ClampDecimals(ctx.var->Decimals));
            // A relaxed load is enough: the flag only picks the separator and orders no other
            // data.
            if (!UseDecimalPoint.load(std::memory_order_relaxed)) StrReplaceCharInPlace(text, '.', ',');
            return text;
        }
    case T::rvText:
        return src.Text ? *src.Text : std::string();
    case T::rvTime:
        return FormatLocalTime(n);
    case T::rvDate:
        return FormatLocalDate(n);
    case T::rvDateTime:
        return FormatLocalDateTime(n, ' ');
    case T::None:
        break;
    }
    return std::nullopt;
}

// The value src read as target. ok turns false where a conversion fails;
// textKept is set where the source's text stays attached to the result.
TRtValue ConvertTo(const TRtValue& src, T target, const Context& ctx, bool& ok) {
    ok = true;
    const T s = src.Type;
    const std::int64_t n = src.Int();
    const bool isInt = s == T::rvInt;
    const bool isList = s == T::rvListItem;
    const std::string_view text = src.Text ? std::string_view(*src.Text) : std::string_view();
    // Type pairs without a row below return this value with the target type and its initial
    // payload, and ok stays true; rvTime to rvBool is one such pair.
    TRtValue out;
    out.Type = target;

    switch (target) {
    // The two modes disagree here. Double 0.5 reads as true because it is not zero, but converts
    // to false because it is truncated to 0 first. A text reads as true whenever it is present,
    // even "FALSCH", whereas Convert looks at its content.
    case T::rvBool:
        if (s == T::rvBool)
            out.SetBool(src.Bool());
        else if (isInt || isList)
            out.SetBool(src.Int() != 0);
        else if (s == T::rvDouble)
            out.SetBool(ctx.mode == Mode::Convert ? TruncInt(src.Double()) != 0 : src.Double() != 0.0);
        else if (s == T::rvText)
            out.SetBool(ctx.mode == Mode::Convert ? IsTrueText(text) : src.Text.has_value());
        break;

    case T::rvListItem:
        if (s == T::rvBool)
            out.SetInt(src.Bool() ? 1 : 0);
        else if (isInt || isList)
            out.SetInt(src.Int());
        else if (s == T::rvDouble)
            out.SetInt(TruncInt(src.Double()));
        else if (s == T::rvText) {
            TRtValue item = ctx.var ? ListItemIndex(text, ctx.var) : TRtValue{};
            if (item.Type == T::rvListItem) return item;
            if (ctx.mode == Mode::Read) return TRtValue::MakeText(std::string(text));
            ok = false;
        }
        break;

    case T::rvInt:
        if (s == T::rvBool)
            out.SetInt(src.Bool() ? 1 : 0);
        else if (isInt || isList || IsTimeType(s))
            out.SetInt(src.Int());
        else if (s == T::rvDouble)
            out.SetInt(TruncInt(src.Double()));
        else if (s == T::rvText) {
            // A separate flag keeps the parser's verdict out of ok: Read returns the parsed result
            // as it is, while Convert fails.
            bool number = false;
            out.SetInt(CStrToIntOk(text, number));
            if (!number && ctx.mode == Mode::Convert) ok = false;
        }
        break;

    // A time of 90000 gives 3600, the seconds within its day; a date or date-time of 129600 gives
    // 1.5 days.
    case T::rvDouble:
        if (s == T::rvBool)
            out.SetDouble(src.Bool() ? 1.0 : 0.0);
        else if (isInt || isList)
            out.SetDouble(static_cast<double>(src.Int()));
        else if (s == T::rvDouble)
            out.SetDouble(src.Double());
        else if (s == T::rvText) {
            bool number = false;
            out.SetDouble(CStrToDouble(text, number));
            if (!number && ctx.mode == Mode::Convert) ok = false;
        } else if (s == T::rvTime)
            out.SetDouble(static_cast<double>(FloorMod(n, kDay)));
        else if (s == T::rvDate || s == T::rvDateTime)
            out.SetDouble(static_cast<double>(n) / kDay);
        break;

    case T::rvText:
        out.Text = TextForm(src, ctx, ok);
        break;

    // Numbers are seconds here, as for rvDateTime, while rvDate below takes them as days. A
    // date-time of 90000 keeps only its 3600 seconds past midnight.
    case T::rvTime:
        if (isInt || s == T::rvTime)
            out.SetInt(src.Int());
        else if (s == T::rvDouble)
            out.SetInt(TruncInt(src.Double()));
        else if (s == T::rvText)
            out.SetInt(src.Text ? Saturate(ParseTime(text, ' ')) : 0);
        else if (s == T::rvDate || s == T::rvDateTime)
            out.SetInt(Saturate(FloorMod(n, kDay)));
        break;

    // A number counts days, so int 2 and double 2.9 both become 172800 seconds. The product is
    // 64-bit and can pass the int32 range before Saturate caps it. A date-time of 90000 falls back
    // to 86400.
    case T::rvDate:
        if (isInt)
            out.SetInt(Saturate(n * kDay));
        else if (s == T::rvDouble)
            out.SetInt(Saturate(static_cast<std::int64_t>(TruncInt(src.Double())) * kDay));
        else if (s == T::rvText)
            out.SetInt(src.Text ? Saturate(ParseDate(text, ' ')) : 0);
        else if (s == T::rvTime)
            out.SetInt(Saturate(FloorDiv(n, kDay)));
        else if (s == T::rvDate)
            out.SetInt(src.Int());
        else if (s == T::rvDateTime) // the start of that day
            out.SetInt(Saturate(FloorDiv(n, kDay) * kDay));
        break;

    // A double is truncated to seconds; ConvertForStore reads it as days instead, so 2.0 gives 2
    // here and 172800 there.
    case T::rvDateTime:
        if (isInt || IsTimeType(s))
            out.SetInt(src.Int());
        else if (s == T::rvDouble)
            out.SetInt(TruncInt(src.Double()));
        else if (s == T::rvText)
            out.SetInt(src.Text ? Saturate(ParseDateTime(text, ' ')) : 0);
        break;

    case T::None:
        // A None target hands the source back whole, payload and text, with its own type.
        return src;
    }
    return out;
}

} // namespace

TRtValue ValueToText(const TRtVariable& var, std::uint8_t listMode, bool fill) {
    TRtValue out = var.Value;
    // A text value returns early even with fill set, so a missing text stays missing; TextForm
    // would give an empty string.
    if (out.Type == T::rvText || !fill) return out;
    const std::int64_t n = out.Int();
    switch (out.Type) {
    case T::rvBool:
        out.Text = BoolText(out.Bool());
        break;
    case T::rvListItem:
        if (listMode != 2) out.Text = ListItemName(out.Int(), &var);
        if (!out.Text) out.Text = IntToCStr(out.Int());
        break;
    case T::rvInt:
        out.Text = IntToCStr(out.Int());
        break;
    case T::rvDouble:
        // The precision comes from the owner here, whereas TextForm uses the variable's own
        // Decimals, and UseDecimalPoint has no influence.
        out.Text = DoubleToCStr(out.Double(), var.Owner ? ClampDecimals(var.Owner->Decimals) : 2);
        break;
    case T::rvTime:
        out.Text = FormatLocalTime(n);
        break;
    case T::rvDate:
        out.Text = FormatLocalDate(n);
        break;
    case T::rvDateTime:
        out.Text = FormatLocalDateTime(n, ' ');
        break;
    default:
        break;
    }
    return out;
}

// Even a read as the variable's own type goes through ConvertTo, which builds a new value, so text
// attached to an rvInt, for example, is not carried over. The result of ok is dropped because no
// Read path clears it.
TRtValue GetVarValueAs(const TRtVariable& var, TRtValueType wanted) {
    bool ok = true;
    return ConvertTo(var.Value, wanted == T::None ? var.Value.Type : wanted, Context{Mode::Read, &var}, ok);
}

bool ConvertValue(TRtValueType target, TRtValue& value, const TRtVariable* var) {
    // Equal types leave the value untouched, attached text included.
    if (target == value.Type) return true;
    bool ok = true;
    TRtValue converted = ConvertTo(value, target, Context{Mode::Convert, var}, ok);
    // The converted value is discarded on failure because it lacks the source's text. Patching the
    // original keeps that text for the caller; for an rvText target the text is reset, which
    // leaves it missing and not empty.
    if (!ok) {
        value.Type = target;
        value.ClearPayload();
        if (target == T::rvText) value.Text.reset();
        return false;
    }
    value = std::move(converted);
    return true;
}

// Acts on the type the value already has and does not change it, so the caller must set the type
// first; with None nothing happens.
void SetValueFromText(TRtValue& value, std::string_view text) {
    bool ok = false;
    switch (value.Type) {
    case T::rvBool:
        value.SetBool(IsTrueText(text));
        break;
    case T::rvListItem:
    case T::rvInt:
        value.SetInt(CStrToIntOk(text, ok));
        break;
    case T::rvDouble:
        value.SetDouble(CStrToDouble(text, ok));
        break;
    case T::rvText:
        value.Text = std::string(text);
        break;
    case T::rvTime:
        value.SetInt(Saturate(ParseTime(text, ':')));
        break;
    case T::rvDate:
        value.SetInt(Saturate(ParseDate(text, '.')));
        break;
    case T::rvDateTime:
        value.SetInt(Saturate(ParseDateTime(text, ' ')));
        break;
    case T::None:
        break;
    }
}

// The parser's ok is not passed on, so a caller cannot tell an unusable field from a real 0.
int JoinedValueIntField(std::string_view text, int n) {
    std::string field;
    CStrField(field, 7, n, text, '%');
    bool ok = false;
    return CStrToIntOk(field, ok);
}

// Time and date functions (operand kind 100, group 1).
#include <cmath>
#include <cstdint>
#include <mutex>

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/Tables.h"
#include "engine/core/macro/BuiltinFunctions.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/MacroArgs.h"
#include "engine/core/DateTime.h"
#include "engine/core/schedule/Holidays.h"
#include "engine/core/schedule/SunTimes.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

using T = TRtValueType;

namespace {

// The number as the wanted type: a double for rvDouble, else the integer
// payload under the wanted type.
TRtValue Number(std::int64_t n, T type) {
    // A double takes the full 64-bit number; for the other types it is narrowed to the 32-bit
    // integer payload.
    if (type == T::rvDouble) return TRtValue::MakeDouble(static_cast<double>(n));
    TRtValue v;
    v.Type = type;
    v.SetInt(static_cast<std::int32_t>(n));
    return v;
}

// Codes 1 and 2: a time of day.
TRtValue TimeOfDay(int seconds, T wanted) {
    // A list item gets the hour alone: 50000 seconds give 13. Types without a case of their own
    // take the seconds unchanged.
    switch (wanted) {
    case T::None:
    case T::rvTime:
        return TRtValue::MakeInt(seconds, T::rvTime);
    case T::rvListItem:
        return TRtValue::MakeInt(seconds / 3600, T::rvListItem);
    case T::rvDouble:
        return TRtValue::MakeDouble(0.0);
    case T::rvText:
        return TRtValue::MakeText(FormatLocalTime(seconds));
    default:
        return Number(seconds, wanted);
    }
}

// The date is the local seconds at the start of the day. A list item gets the day of the month
// instead, and a text the formatted date.
TRtValue Today(T wanted) {
    const std::int64_t start = TodayStart();
    switch (wanted) {
    case T::None:
    case T::rvDate:
        return TRtValue::MakeInt(static_cast<std::int32_t>(start), T::rvDate);
    case T::rvListItem:
        return TRtValue::MakeInt(SplitLocalDate(start).Day, T::rvListItem);
    case T::rvText:
        return TRtValue::MakeText(FormatLocalDate(start));
    default:
        return Number(start, wanted);
    }
}

// Local seconds split by 86400: the quotient is the number of whole days, the remainder the time
// of day. With a remainder of 50000, a list item gets hour 13 and a time gets 50000.
TRtValue Now(T wanted) {
    const std::int64_t now = NowLocal();
    switch (wanted) {
    case T::None:
    case T::rvDateTime:
        return TRtValue::MakeInt(static_cast<std::int32_t>(now), T::rvDateTime);
    case T::rvListItem:
        return TRtValue::MakeInt(static_cast<std::int32_t>(now % 86400 / 3600), T::rvListItem);
    case T::rvDouble:
        return TRtValue::MakeDouble(static_cast<double>(now / 86400));
    case T::rvText:
        return TRtValue::MakeText(FormatLocalDateTime(now, ' '));
    case T::rvTime:
        return TRtValue::MakeInt(static_cast<std::int32_t>(now % 86400), T::rvTime);
    case T::rvDate:
        // A date variable holds the local seconds of the day's start.
        return TRtValue::MakeInt(static_cast<std::int32_t>(now - now % 86400), T::rvDate);
    default:
        return Number(now, wanted);
    }
}

// Codes 4 to 11: a calendar or clock field, an integer by default, its
// decimal text for a text; 0 of any other wanted type (a field is no time,
// date or count of days).
TRtValue Field(int value, T wanted) {
    if (wanted == T::rvText) return TRtValue::MakeText(IntToCStr(value));
    if (wanted == T::None || wanted == T::rvInt) return Number(value, T::rvInt);
    return Number(0, wanted);
}

// Unlike the other calendar fields this one is a text by default, the weekday's name. The day
// number is given only when an integer is asked for.
TRtValue Weekday(T wanted) {
    const int day = SplitLocalDate(NowLocal()).Weekday;
    if (wanted == T::None || wanted == T::rvText) return TRtValue::MakeText(WeekdayName(day));
    return Number(wanted == T::rvInt ? day : 0, wanted);
}

// A duration in seconds: hh:mm:ss as text, otherwise the number.
TRtValue Duration(std::int64_t seconds, T wanted) {
    if (wanted == T::rvText) return TRtValue::MakeText(FormatDuration(seconds));
    return Number(seconds, wanted == T::None ? T::rvTime : wanted);
}

// A time of day from a calculation: hh:mm:ss as text, otherwise the number.
TRtValue ClockValue(int seconds, T wanted) {
    if (wanted == T::rvText) return TRtValue::MakeText(FormatLocalTime(seconds));
    return Number(seconds, wanted == T::None ? T::rvTime : wanted);
}

// A value of a fixed type, converted to the wanted one.
TRtValue Converted(TRtValue value, T wanted) {
    if (wanted != T::None && wanted != value.Type) ConvertValue(wanted, value, nullptr);
    return value;
}

// Gives the seconds since the object's change time. An unknown object, or one without a change
// time variable, gives an empty value rather than a duration of zero.
TRtValue ChangeAge(T wanted) {
    const TRtObject* object = ObjectAt(ReadVarIndexRef());
    if (!object || !object->ChangeTimeVar) return {};
    std::int64_t changed;
    {
        // The lock covers just the copy of the number; reading the clock and formatting happen
        // after it is released.
        std::lock_guard lock(ValueLock);
        changed = object->ChangeTimeVar->Value.Int();
    }
    return Duration(NowLocal() - changed, wanted);
}

// Takes the variable's integer as a stamp in local seconds, the same scale as NowLocal, and gives
// its distance from now.
TRtValue StampAge(T wanted) {
    StepCode();
    const TRtVariable* var = ReadValueRef();
    if (!var) return {};
    std::int64_t stamp;
    {
        std::lock_guard lock(ValueLock);
        stamp = var->Value.Int();
    }
    return Duration(NowLocal() - stamp, wanted);
}

TRtValue RandomTime(T wanted) {
    StepCode();
    std::optional<TRtValue> limit;
    // The limit comes in two forms: a 1 in the byte code announces a variable reference, whose
    // value is fetched as a time; anything else is read as an ordinary argument.
    if (PeekCode() == 1) {
        StepCode();
        if (const TRtVariable* var = ReadValueRef()) limit = GetVarValueAs(*var, T::rvTime);
    } else {
        limit = ReadArg(T::rvTime);
    }
    if (!limit) return {};
    const int r = RandomBetween(0, limit->Int());
    // Rounds down to a multiple of five seconds: 47 becomes 45. A limit below 5 therefore gives 0.
    return ClockValue(r - r % 5, wanted);
}

TRtValue Origin(T wanted) {
    const TRtObject* object = ObjectAt(ReadVarIndexRef());
    if (!object) return {};
    return Converted(TRtValue::MakeInt(object->LastOrigin), wanted);
}

// Works out the saturation pressure for the temperature, scales it by the relative humidity in
// percent and solves for the temperature at which that vapour pressure saturates. For 20 degrees
// and 50 percent, saturation is about 23.3, vapour about 11.7, and the result about 9.2.
TRtValue DewPoint(T wanted) {
    StepCode();
    ArgListOpen();
    const std::optional<TRtValue> temp = ReadArg(T::rvDouble);
    ArgNext();
    const std::optional<TRtValue> humidity = ReadArg(T::rvDouble);
    ArgListClose();
    // Tested only after both arguments are read and the list is closed, so a bad first argument
    // doesn't leave the second one unread.
    if (!temp || !humidity) return {};
    const double t = temp->Double();
    const double saturation = 6.112 * std::exp(17.62 * t / (243.12 + t));
    const double vapour = saturation * humidity->Double() / 100.0;
    const double l = std::log(vapour / 6.11);
    const double dew = 235.0 * l / (17.1 - l);
    // A humidity of zero makes the logarithm minus infinity, and a negative one makes it not a
    // number. Both end as a result that isn't finite and is replaced by 0.
    return Converted(TRtValue::MakeDouble(std::isfinite(dew) ? dew : 0.0), wanted);
}

// The position counts from 1, so 0 is free to mean "not found": "ca" in "abcabc" is found at index
// 2 and gives 3. A missing text or an empty search text gives 0 as well.
TRtValue Position(T wanted) {
    StepCode();
    ArgListOpen();
    const std::optional<std::string> text = ReadTextArg();
    ArgNext();
    const std::optional<std::string> part = ReadTextArg();
    ArgListClose();
    int position = 0;
    if (text && part && !part->empty()) {
        const std::size_t at = text->find(*part);
        if (at != std::string::npos) position = static_cast<int>(at) + 1;
    }
    return Converted(TRtValue::MakeInt(position), wanted);
}

// Counts bytes, not characters, so a multi-byte character counts more than once. An unreadable
// text has length 0.
TRtValue Length(T wanted) {
    StepCode();
    ArgListOpen();
    const std::optional<std::string> text = ReadTextArg();
    ArgListClose();
    return Converted(TRtValue::MakeInt(text ? static_cast<int>(text->size()) : 0), wanted);
}

} // namespace

// Dispatches in two steps. The codes of the first switch carry operands and leave the reader to
// their own functions; those of the second are a single code, passed here once for all of them. An
// unknown code is passed too and gives an empty value.
TRtValue EvalTimeFunction(T wanted) {
    const std::uint8_t code = PeekCode();
    const std::int64_t now = NowLocal();
    switch (code) {
    case 16:
        return ChangeAge(wanted);
    case 17:
        return StampAge(wanted);
    case 18:
        return RandomTime(wanted);
    case 20:
        return Origin(wanted);
    case 21:
        return DewPoint(wanted);
    case 81:
        return Position(wanted);
    case 84:
        return Length(wanted);
    default:
        break;
    }
    StepCode();
    switch (code) {
    case 1:
        return TimeOfDay(SchedulerClock.Tick, wanted);
    case 2:
        return TimeOfDay(NowTimeOfDay(), wanted);
    case 3:
        return Today(wanted);
    case 4:
        return Field(SplitLocalDate(now).Day, wanted);
    case 5:
        // SplitLocalDate counts months from 0 and years from 1900, hence the additions here and
        // for the year.
        return Field(SplitLocalDate(now).Month + 1, wanted);
    case 6:
        return Field(SplitLocalDate(now).Year + 1900, wanted);
    case 7:
        // The local seconds need no calendar for the clock fields: a time of day of 50000 gives
        // hour 13, minute 53 and second 20.
        return Field(static_cast<int>(now % 86400 / 3600), wanted);
    case 8:
        return Field(static_cast<int>(now % 3600 / 60), wanted);
    case 9:
        return Field(static_cast<int>(now % 60), wanted);
    case 10:
        return Weekday(wanted);
    case 11: {
        const TLocalDate date = SplitLocalDate(now);
        // Whole days since 1 January, so that day itself is 0 and 1 February is 31.
        return Field(static_cast<int>((now - LocalDayStart(1, 1, date.Year + 1900)) / 86400), wanted);
    }
    case 12:
        return Now(wanted);
    case 19:
        // Must come before the load: TodayBit is read right after it and should reflect the
        // current day.
        CheckHolidayToday();
        return Converted(TRtValue::MakeBool(TodayBit.load() == 64), wanted);
    case 32:
        // The sun time is worked out for the current local day, so the same macro gives another
        // value tomorrow.
        return ClockValue(SunEventTimeFor(SunEvent::Sunrise, TodayStart()), wanted);
    case 33:
        return ClockValue(SunEventTimeFor(SunEvent::Sunset, TodayStart()), wanted);
    default:
        return {};
    }
}

/*
 * Words a limit as the manual does, choosing the form by the row's unit and then by whether the
 * value divides evenly, so that the text is never rounded. The sentence builder puts that text
 * into the row's own sentence.
 */
#include "common/Limits.h"

namespace {

// 1234567 as "1,234,567" (from 1,000 on).
std::string Grouped(long long value) {
    std::string digits = std::to_string(value);
    if (value < 1000) return digits;
    // Works from the right so that the positions still to come stay valid: 1234567 becomes
    // "1234,567", then "1,234,567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string Bytes(long long value) {
    // A larger unit is used only when it divides exactly: 131072 gives "128 KB", 1536 stays "1,536
    // bytes".
    if (value >= (1 << 20) && value % (1 << 20) == 0) return Grouped(value >> 20) + " MB";
    if (value >= (1 << 10) && value % (1 << 10) == 0) return Grouped(value >> 10) + " KB";
    return Grouped(value) + " bytes";
}

// "a minute", "5 minutes"; "an hour".
std::string Times(long long value, const char* one, const char* unit) {
    return value == 1 ? std::string(one) + " " + unit : Grouped(value) + " " + unit + "s";
}

} // namespace

std::string LimitText(const TLimit& limit) {
    switch (limit.Unit) {
    case TLimitUnit::Count:
        return Grouped(limit.Value);
    case TLimitUnit::Ms:
        if (limit.Value % 1000 == 0) return Grouped(limit.Value / 1000) + " s";
        // One decimal is exact for multiples of 100: 1500 gives 1, then 500 / 100 = 5, so "1.5 s".
        // Below a second, 500 stays "500 ms".
        if (limit.Value % 100 == 0 && limit.Value > 1000)
            return std::to_string(limit.Value / 1000) + "." + std::to_string(limit.Value % 1000 / 100) + " s";
        return Grouped(limit.Value) + " ms";
    case TLimitUnit::Minutes:
        return Times(limit.Value, "a", "minute");
    case TLimitUnit::Hours:
        return Times(limit.Value, "an", "hour");
    case TLimitUnit::Days:
        return Times(limit.Value, "a", "day");
    case TLimitUnit::Bytes:
        return Bytes(limit.Value);
    }
    return Grouped(limit.Value);
}

std::string LimitSentence(const TLimit& limit) {
    std::string sentence(limit.Sentence);
    // Only the first "{}" is filled; a sentence without one comes back unchanged.
    if (const std::size_t at = sentence.find("{}"); at != std::string::npos)
        sentence.replace(at, 2, LimitText(limit));
    return sentence;
}

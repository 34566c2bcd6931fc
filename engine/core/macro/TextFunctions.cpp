// Text functions (operand kind 100, group 6). Each gives a text, converted to
// the wanted type when another one is asked for; "no text" is an rvText value
// without a text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/Tables.h"
#include "engine/core/macro/BuiltinFunctions.h"
#include "engine/core/macro/ByteCodeReader.h"
#include "engine/core/macro/MacroArgs.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/convert/ValueConvert.h"

using T = TRtValueType;
using Text = std::optional<std::string>;

namespace {

// The arguments of a list: texts, or numbers read as integers where asked.
struct TArgs {
    // Both vectors get one slot per kind, so an argument keeps its position. For "tnt" the number
    // is numbers[1] and the last text is texts[2]; the slots of the other kind stay empty.
    std::vector<Text> texts;
    std::vector<std::optional<int>> numbers;
    // Turns false when a required argument is missing or when a present one can't be read, even an
    // optional one. An optional argument left out keeps it true, so callers must still test that
    // slot.
    bool ok = true;
};

// Reads up to count arguments; kinds holds 't' for a text and 'n' for a
// number per position. Arguments after the first `required` may be missing.
TArgs ReadList(std::string_view kinds, std::size_t required) {
    TArgs args;
    args.texts.resize(kinds.size());
    args.numbers.resize(kinds.size());
    ArgListOpen();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0 && !ArgNext()) {
            if (i < required) args.ok = false;
            break;
        }
        // A failed read clears ok but doesn't end the loop: the arguments after it are still read
        // before the list is closed.
        if (kinds[i] == 't') {
            args.texts[i] = ReadTextArg();
            args.ok = args.ok && args.texts[i].has_value();
        } else {
            const std::optional<TRtValue> n = ReadArg(T::rvInt);
            if (n) args.numbers[i] = n->Int();
            args.ok = args.ok && n.has_value();
        }
    }
    ArgListClose();
    return args;
}

std::string Left(const std::string& text, int n) {
    return n <= 0 ? std::string() : text.substr(0, static_cast<std::size_t>(n));
}

// Comparing the sizes first keeps the subtraction from wrapping below zero. "abcde" with 2 starts
// at 3 and gives "de"; "abc" with 5 gives the whole text.
std::string Right(const std::string& text, int n) {
    if (n <= 0) return {};
    const std::size_t count = static_cast<std::size_t>(n);
    return count >= text.size() ? text : text.substr(text.size() - count);
}

// Positions count from 1, and a start below 1 counts as 1: "abcdef" with start 3 and length 2 is
// cut from index 2 and gives "cd". A length of zero or less gives no text, while a start past the
// end gives an empty text.
Text Mid(const std::string& text, int start, std::optional<int> length) {
    if (length && *length <= 0) return std::nullopt;
    const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
    if (from >= text.size()) return std::string();
    return length ? text.substr(from, static_cast<std::size_t>(*length)) : text.substr(from);
}

// Fields count from 1 and empty ones keep their place. For "a;b;c" and field 2 the first pass
// moves start to 2 and the second returns "b". A field past the last separator gives an empty
// text.
std::string FieldOf(const std::string& text, int n, char separator) {
    if (text.empty() || n < 1) return {};
    std::size_t start = 0;
    for (int field = 1;; ++field) {
        const std::size_t end = text.find(separator, start);
        if (field == n) return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// The result starts right behind the first marker. In "a=1;b=2" the marker "a=" with the end
// marker ";" gives "1". Without an end marker, or when it isn't found, the rest of the text is
// returned.
Text Between(const std::string& text, const std::string& marker, const Text& endMarker) {
    if (marker.empty()) return std::nullopt;
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + marker.size();
    std::size_t end = std::string::npos;
    if (endMarker && !endMarker->empty() && from + 1 <= text.size()) end = text.find(*endMarker, from + 1);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::string Replace(const std::string& text, const std::string& from, const std::string& to) {
    // An empty search text has no place to match, so the text comes back unchanged.
    if (from.empty()) return text;
    return CStrReplaceAll(text, from, to);
}

// Reads the arguments from the byte code as it goes, so the kinds given to ReadList must match
// what the function code carries. An unknown code reads nothing and gives no text.
Text Compute(std::uint8_t code) {
    switch (code) {
    case 2:
    case 3: {
        const TArgs a = ReadList("tn", 2);
        if (!a.ok) return std::nullopt;
        return code == 2 ? Left(*a.texts[0], *a.numbers[1]) : Right(*a.texts[0], *a.numbers[1]);
    }
    case 4: {
        const TArgs a = ReadList("tnn", 2);
        if (!a.ok) return std::nullopt;
        return Mid(*a.texts[0], *a.numbers[1], a.numbers[2]);
    }
    case 5: {
        const TArgs a = ReadList("tnt", 2);
        if (!a.ok) return std::nullopt;
        // Only the first character of the third argument counts; a missing or empty one means ';'.
        const char separator = a.texts[2] && !a.texts[2]->empty() ? (*a.texts[2])[0] : ';';
        return FieldOf(*a.texts[0], *a.numbers[1], separator);
    }
    case 6: {
        const TArgs a = ReadList("ttt", 2);
        if (!a.ok) return std::nullopt;
        return Between(*a.texts[0], *a.texts[1], a.texts[2]);
    }
    case 7:
    case 8: {
        TArgs a = ReadList("t", 1);
        if (!a.ok) return std::nullopt;
        return code == 7 ? CStrUpper(*a.texts[0]) : CStrLower(*a.texts[0]);
    }
    case 16: {
        const TArgs a = ReadList("ttt", 2);
        if (!a.ok) return std::nullopt;
        // Without a third argument each match is replaced by nothing, which deletes it.
        return Replace(*a.texts[0], *a.texts[1], a.texts[2].value_or(std::string()));
    }
    case 32: {
        const TArgs a = ReadList("n", 1);
        if (!a.ok) return std::nullopt;
        return MailResult(*a.numbers[0]);
    }
    case 34:
    case 35: {
        const TRtObject* object = ObjectAt(ReadVarIndexRef());
        if (!object) return std::nullopt;
        return code == 34 ? object->Name : object->Description;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

TRtValue EvalStringFunction(T wanted) {
    const std::uint8_t code = PeekCode();
    // The function code must be passed before Compute runs, since Compute reads the arguments from
    // the reader's current place.
    StepCode();
    TRtValue result = TRtValue::MakeText(Compute(code));
    if (wanted != T::None && wanted != T::rvText) ConvertValue(wanted, result, nullptr);
    return result;
}

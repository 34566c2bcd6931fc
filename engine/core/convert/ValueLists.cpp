/*
 * Looks up list items in a variable's list text and scales between item numbers and levels.
 * VarListText and ItemCount each choose their source by IsObjectValue: the owner object for a
 * value variable, the type table otherwise. Name lookups build on the first, level scaling on the
 * second. Item numbers are 0-based for callers but 1-based in the text entries, hence the offsets
 * of one.
 */
#include "engine/core/convert/ValueLists.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/NumberText.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"

namespace {

// The number in the five characters after "MAX=" of a @TYPES text.
std::optional<int> TypeItemCount(const TRtVariable* var) {
    const TTypeEntry* type = TypeAt(var->TypeIndex);
    if (!type) return std::nullopt;
    const std::string_view attrs = type->Attributes;
    const auto pos = attrs.find("MAX=");
    if (pos == std::string_view::npos) return std::nullopt;
    return CStrLeadingInt(attrs.substr(pos + 4, 5));
}

// The item count m: owner's MA= for a value variable, else the @TYPES "MAX=".
std::optional<int> ItemCount(const TRtVariable* var) {
    if (!var) return std::nullopt;
    if (var->IsObjectValue) {
        if (!var->Owner) return std::nullopt;
        return var->Owner->MaxValue;
    }
    // No type gives a count of 0, not an unknown one; the three callers return the same result for
    // both.
    if (var->TypeIndex < 0) return 0;
    return TypeItemCount(var);
}

// The ':' of the first "<n>Z:<name>;" entry carrying the key ":<name>;".
int FindNamedEntry(std::string_view list, std::string_view key) {
    size_t pos = 0;
    while ((pos = list.find(key, pos)) != std::string_view::npos) {
        // The key may also follow another marker, so the search moves on one character until a hit
        // stands behind a 'Z'.
        if (pos > 0 && list[pos - 1] == 'Z') return static_cast<int>(pos);
        ++pos;
    }
    return -1;
}

} // namespace

std::optional<std::string_view> VarListText(const TRtVariable* var) {
    if (!var) return std::nullopt;
    if (var->IsObjectValue) {
        if (!var->Owner || var->Owner->ViewFields.get().ListText.empty()) return std::nullopt;
        return std::string_view(var->Owner->ViewFields.get().ListText);
    }
    const TTypeEntry* type = TypeAt(var->TypeIndex);
    if (!type || type->Attributes.empty()) return std::nullopt;
    return std::string_view(type->Attributes);
}

TRtValue ListItemIndex(std::string_view name, const TRtVariable* var) {
    const auto list = VarListText(var);
    if (name.empty() || !list) return {};
    std::string key = ":";
    key.append(name);
    key += ';';
    std::string_view text = *list;
    std::string upperList;
    int p = FindNamedEntry(text, key);
    if (p < 0) {
        // The view is redirected into upperList, which must therefore outlive this block, and p
        // then counts in the upper-cased text.
        upperList = StrUpperDe(text);
        CStrUpper(key);
        text = upperList;
        p = FindNamedEntry(text, key);
    }
    if (p >= 0) {
        // The entry's number lies between the previous ';' and the key. In "1Z:AUS;2Z:EIN;" the
        // name "EIN" gives p = 9 and start = 7, so "2Z" is read as 2 and item 1 is returned.
        const auto semicolon = text.rfind(';', static_cast<size_t>(p));
        const size_t start = semicolon == std::string_view::npos ? 0 : semicolon + 1;
        return TRtValue::MakeInt(CStrToInt(text.substr(start, p - start)) - 1, TRtValueType::rvListItem);
    }
    // The number is taken as the 0-based item itself, without the minus one used above and without
    // a check against the item count.
    if (var->IsObjectValue) {
        bool ok = false;
        const int number = CStrToIntOk(name, ok);
        if (ok) return TRtValue::MakeInt(number, TRtValueType::rvListItem);
    }
    return {};
}

std::optional<std::string> ListItemName(int n, const TRtVariable* var) {
    const auto list = VarListText(var);
    // INT_MAX is refused because n + 1 would overflow.
    if (n < 0 || !list || n == INT_MAX) return std::nullopt;
    const int start = FindListEntry(*list, n + 1, "Z:");
    if (start < 0) return std::nullopt;
    const auto end = list->find(';', static_cast<size_t>(start));
    return std::string(
        list->substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

int ListMaxIndex(const TRtVariable* var) {
    const auto count = ItemCount(var);
    if (!count) return 0;
    return std::max(*count - 1, 0);
}

int LevelToListIndex(double level, const TRtVariable* var) {
    const auto count = ItemCount(var);
    if (!count || *count <= 1 || std::isnan(level)) return 0;
    // Adding 0.5 before truncation rounds to the nearest item: with 5 items, level 0.75 gives 1.5
    // and so item 1. Clamping happens while the value is still a double, so an extreme level
    // cannot overflow the cast.
    const double position = (*count - 1) * (1.0 - level) + 0.5;
    return static_cast<int>(std::clamp(std::trunc(position), 0.0, double(*count - 1)));
}

double ListIndexToLevel(int index, const TRtVariable* var) {
    const auto count = ItemCount(var);
    if (!count || *count < 1) return 0.0;
    // A single item would divide by zero below.
    if (*count == 1) return 1.0;
    return 1.0 - static_cast<double>(index) / (*count - 1);
}

int ListItemRunTime(bool first, const TRtObject* object) {
    if (!object) return 0;
    int item = 1;
    if (!first) {
        if (!object->ValueVar) return 0;
        const int current = object->ValueVar->Value.Int();
        if (current < 0 || current == INT_MAX) return 0;
        item = current + 1;
    }
    const std::string_view list = object->ViewFields.get().ListText;
    const int start = FindListEntry(list, item, "V:B");
    if (start < 0) return 0;
    const auto end = list.find(';', static_cast<size_t>(start));
    if (end == std::string_view::npos) return 0;
    return CStrToInt(list.substr(start, end - start));
}

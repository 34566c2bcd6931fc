/*
 * Holds the switching-time tables in memory and turns single text lines into their entries. A
 * table is created with a room, the number of entries it accepts, and filled line by line; the
 * readers return false for a line they do not take. Each reader comes in two forms: one fills a
 * table that the caller may publish when complete, the other adds to the table already published
 * by the matching Begin function. Values are read according to the type of the object's variable,
 * so the objects must exist before their entries are read.
 */
#include "engine/core/schedule/TimeTables.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "engine/core/DateTime.h"
#include "common/NumberText.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"
#include "engine/core/TimeTableRef.h"
#include "engine/core/convert/ValueConvert.h"

TPublishedTable<TPresenceTable> PresenceTable;
TPublishedTable<TMacroTimeTable> MacroTimeTable;

namespace {

// Memory set aside up front; larger tables grow as their lines arrive.
constexpr int kReserveLimit = 1024;

// Room is the limit the line readers check, while reserve is only a head start: a room of 5000
// reserves 1024 entries but accepts 5000. A negative room counts as 0.
template <typename T> std::shared_ptr<T> NewTable(int room) {
    auto table = std::make_shared<T>();
    table->Room = std::max(room, 0);
    table->Entries.reserve(std::min(table->Room, kReserveLimit));
    return table;
}

// Clamps instead of wrapping, so a date too far ahead stays in the future: 4102444800 becomes
// 2147483647.
std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The object named by a marker character and a decimal index ("#12"); null
// when the field holds no index or the index names no object.
TRtObject* MarkedObject(std::string_view field) {
    // An index needs at least one character after the marker, so "" and "#" name nothing.
    if (field.size() < 2) return nullptr;
    bool ok = false;
    const int index = CStrToIntOk(field.substr(1), ok);
    return ok ? ObjectAt(index) : nullptr;
}

// An object without a variable gives None, and its entries then carry no value.
TRtValueType ValueTypeOf(const TRtObject& object) {
    return object.ValueVar ? object.ValueVar->Value.Type : TRtValueType::None;
}

} // namespace

TTimeTableRef::TTimeTableRef(const TTimeTableRef& other) {
    // The snapshot holds the source table while it is copied, even if a writer replaces it
    // meanwhile. Without a source table the new reference stays null.
    if (auto table = other.Load()) Store(std::make_shared<TObjTimeTable>(*table));
}

TTimeTableRef& TTimeTableRef::operator=(const TTimeTableRef& other) {
    if (this != &other) {
        auto table = other.Load();
        // A null source must be stored too, otherwise the target would keep its old entries.
        Store(table ? std::make_shared<TObjTimeTable>(*table) : nullptr);
    }
    return *this;
}

TTimeTableRef::~TTimeTableRef() = default;

int PresenceEntryCount() {
    auto table = PresenceTable.Load();
    return table ? static_cast<int>(table->Entries.size()) : 0;
}

int MacroTimeCount() {
    auto table = MacroTimeTable.Load();
    return table ? static_cast<int>(table->Entries.size()) : 0;
}

// The caller shares ownership of the table, so its entries outlive a replacement for as long as
// the pointer is held.
std::shared_ptr<TObjTimeTable> TimeTableOf(const TRtObject& object) {
    return object.TimeTable.Load();
}

int TimeTableCount(const TRtObject& object) {
    auto table = object.TimeTable.Load();
    return table ? static_cast<int>(table->Entries.size()) : 0;
}

std::shared_ptr<TObjTimeTable> NewObjTimeTable(int room) {
    return NewTable<TObjTimeTable>(room);
}
std::shared_ptr<TPresenceTable> NewPresenceTable(int room) {
    return NewTable<TPresenceTable>(room);
}
std::shared_ptr<TMacroTimeTable> NewMacroTimeTable(int room) {
    return NewTable<TMacroTimeTable>(room);
}

// Publishes an empty table at once, which discards the object's former entries before the first
// new line arrives.
void BeginTimeTable(TRtObject& object, int room) {
    object.TimeTable.Store(NewObjTimeTable(room));
}
void BeginPresenceTable(int room) {
    PresenceTable.Store(NewPresenceTable(room));
}
void BeginMacroTimeTable(int room) {
    MacroTimeTable.Store(NewMacroTimeTable(room));
}

TRtValue ReadEntryValue(std::string_view text, TRtValueType type) {
    TRtValue v;
    v.Type = type;
    switch (type) {
    case TRtValueType::rvBool:
        // Besides the words IsTrueText knows, a leading number other than 0 counts as true; text
        // without one falls back to 0 and gives false.
        v.SetBool(IsTrueText(text) || CStrLeadingInt(text).value_or(0) != 0);
        break;
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
        v.SetInt(StringToInt(text));
        break;
    case TRtValueType::rvDouble:
        v.SetDouble(StringToDouble(text));
        break;
    case TRtValueType::rvText:
        v.Text = std::string(text);
        break;
    case TRtValueType::rvTime:
        // The parsers may return more than 32 bits can hold, so dates and times pass through
        // Saturate before they are stored as int.
        v.SetInt(Saturate(ParseTime(text, ' ')));
        break;
    case TRtValueType::rvDate:
        v.SetInt(Saturate(ParseDate(text, ' ')));
        break;
    case TRtValueType::rvDateTime:
        v.SetInt(Saturate(ParseDateTime(text, ' ')));
        break;
    case TRtValueType::None:
        break;
    }
    return v;
}

std::string EntryValueText(const TRtValue& value) {
    if (value.Type == TRtValueType::None) return {};
    // As the conversion writes them, without copying the value.
    if (value.Type == TRtValueType::rvInt || value.Type == TRtValueType::rvListItem)
        return std::to_string(value.Int());
    // ConvertValue changes its argument in place, so it works on a copy and the entry keeps its
    // type.
    TRtValue text = value;
    // Without a variable, a list item converts to its number.
    if (!ConvertValue(TRtValueType::rvText, text, nullptr) || !text.Text) return {};
    return *text.Text;
}

bool ReadTimeTableEntry(std::string_view line, TRtObject& object, TObjTimeTable& table) {
    if (static_cast<int>(table.Entries.size()) >= table.Room) return false;
    // The first four ';'-fields, each empty when missing.
    std::array<std::string_view, 4> fields;
    std::string_view rest = line;
    // Splits without copying: the views point into line. "1;31;25200" leaves the fourth field
    // empty, and anything after a fourth ';' is ignored.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const auto end = rest.find(';');
        fields[k] = rest.substr(0, end);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    TTimeTableEntry e;
    e.Value = ReadEntryValue(fields[0], ValueTypeOf(object));
    // Only the low eight bits are kept: 31 stays 31, and 287 also becomes 31.
    e.WeekdayBits = static_cast<std::uint8_t>(StringToInt(fields[1]));
    e.Time = StringToInt(fields[2]);
    e.Duration = StringToInt(fields[3]);
    table.Entries.push_back(std::move(e));
    return true;
}

bool ReadTimeTableEntry(std::string_view line, TRtObject& object) {
    // Adds to the published table itself, not to a copy, so nobody else may be walking its entries
    // meanwhile. Without a table the line is refused.
    auto table = object.TimeTable.Load();
    return table && ReadTimeTableEntry(line, object, *table);
}

bool ReadPresenceLine(std::string_view line, TPresenceTable& table) {
    if (static_cast<int>(table.Entries.size()) >= table.Room) return false;
    // The object is looked up first, because the type of its variable decides how field 5 is read.
    // A failed lookup leaves the table unchanged.
    TRtObject* object = MarkedObject(StrField(line, 4, ';'));
    if (!object) return false;
    TPresenceEntry e;
    e.Object = object;
    e.WeekdayBits = static_cast<std::uint8_t>(StringToInt(StrField(line, 1, ';')));
    e.TimeFrom = StringToInt(StrField(line, 2, ';'));
    e.TimeTo = StringToInt(StrField(line, 3, ';'));
    e.Value = ReadEntryValue(StrField(line, 5, ';'), ValueTypeOf(*object));
    e.DurationFrom = StringToInt(StrField(line, 6, ';'));
    e.DurationTo = StringToInt(StrField(line, 7, ';'));
    table.Entries.push_back(std::move(e));
    return true;
}

bool ReadPresenceLine(std::string_view line) {
    auto table = PresenceTable.Load();
    return table && ReadPresenceLine(line, *table);
}

bool ReadMacroTimeLine(std::string_view line, TMacroTimeTable& table) {
    if (static_cast<int>(table.Entries.size()) >= table.Room) return false;
    // Macro lines carry no value, so the object is needed only as the target of the entry.
    TRtObject* object = MarkedObject(StrField(line, 3, ';'));
    if (!object) return false;
    TMacroTimeEntry e;
    e.Object = object;
    e.WeekdayBits = static_cast<std::uint8_t>(StringToInt(StrField(line, 1, ';')));
    e.Time = StringToInt(StrField(line, 2, ';'));
    table.Entries.push_back(e);
    return true;
}

bool ReadMacroTimeLine(std::string_view line) {
    auto table = MacroTimeTable.Load();
    return table && ReadMacroTimeLine(line, *table);
}

// Drops only the two engine-wide tables; the objects keep theirs. A snapshot still in use stays
// valid until its holder lets go.
void FreeTimeTableLists() {
    PresenceTable.Store(nullptr);
    MacroTimeTable.Store(nullptr);
}

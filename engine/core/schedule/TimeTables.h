// Switching times: the objects' time tables (&TT blocks), the presence
// simulation (@PS) and the macro execution times (@MAT), with their line readers.
//
// Weekday bits: Sunday 64, Monday 32 ... Saturday 1; 127 every day; 0 marks a
// disabled entry (kept, never applied, not written to the files). Times are
// seconds of the day or SunriseTime / SunsetTime; durations are seconds.
//
// Tables are published whole: shared pointers swapped under a short lock. A
// reader keeps a snapshot that a reload on another thread cannot free. The
// line readers append in place and are for loading, while no other thread
// reads; a reload or an edit at run time builds a new table and stores it in
// one step.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Records.h"

constexpr int SunriseTime = 90001;
constexpr int SunsetTime = 90002;

// One switch point of an object.
struct TTimeTableEntry {
    std::uint8_t WeekdayBits = 0;
    std::int32_t Time = 0;
    std::int32_t Duration = 0; // seconds until the previous value returns; 0 = no return
    TRtValue Value;            // of the type of the object's value variable
};

// An object's entries in the order read or added. Room bounds what the
// readers take (the &TT header's count or the file's count).
struct TObjTimeTable {
    std::vector<TTimeTableEntry> Entries;
    int Room = 0;
};

// One entry of the presence simulation.
struct TPresenceEntry {
    TRtObject* Object = nullptr;
    std::uint8_t WeekdayBits = 0;
    std::uint8_t Done = 0;         // working flag of the scheduler
    std::int32_t TimeFrom = 0;     // window for the switch-on time
    std::int32_t TimeTo = -1;      // -1 = none
    std::int32_t PlannedTime = 0;  // working field: the time chosen for today
    std::int32_t DurationFrom = 0; // shortest time the value is kept
    std::int32_t DurationTo = -1;  // longest; -1 = none
    TRtValue Value;
};

struct TPresenceTable {
    std::vector<TPresenceEntry> Entries;
    int Room = 0;
};

// One execution time of a macro object's program.
struct TMacroTimeEntry {
    TRtObject* Object = nullptr;
    std::uint8_t WeekdayBits = 0;
    std::int32_t Time = 0;
};

struct TMacroTimeTable {
    std::vector<TMacroTimeEntry> Entries;
    int Room = 0;
};


extern TPublishedTable<TPresenceTable> PresenceTable;
extern TPublishedTable<TMacroTimeTable> MacroTimeTable;

int PresenceEntryCount();
int MacroTimeCount();
// The object's time table; null when it has none.
std::shared_ptr<TObjTimeTable> TimeTableOf(const TRtObject& object);
// Number of entries (disabled ones counted).
int TimeTableCount(const TRtObject& object);

// A new table with room for the given number of entries (header "=n"). A
// count is a limit, not an allocation: negative counts give no room.
std::shared_ptr<TObjTimeTable> NewObjTimeTable(int room);
std::shared_ptr<TPresenceTable> NewPresenceTable(int room);
std::shared_ptr<TMacroTimeTable> NewMacroTimeTable(int room);

// Headers: "&TT=n" of an object block, "@PS=n", "@MAT=n".
void BeginTimeTable(TRtObject& object, int room);
void BeginPresenceTable(int room);
void BeginMacroTimeTable(int room);

// The value of an entry from its text, read by the type of the object's
// value variable: list items and ints decimal, doubles with '.' or ',', texts
// copied, "WAHR" (or a non-zero number) true, times, dates and date-times by
// their parsers with separator detection.
TRtValue ReadEntryValue(std::string_view text, TRtValueType type);
// The text an entry's value is written with: a list item's number, every other
// value its text form without the object (a double with two decimals and '.').
std::string EntryValueText(const TRtValue& value);

// "value;weekday bits;time;duration". Appends to the table while it has room;
// false when the line was not taken.
bool ReadTimeTableEntry(std::string_view line, TRtObject& object, TObjTimeTable& table);
// The same into the object's current table (from BeginTimeTable).
bool ReadTimeTableEntry(std::string_view line, TRtObject& object);

// "weekday bits;time from;time to;#object index;value;duration from;duration to".
// The first character of the object field is a marker and skipped; the index
// must name an object.
bool ReadPresenceLine(std::string_view line, TPresenceTable& table);
bool ReadPresenceLine(std::string_view line);

// "weekday bits;time;#object index".
bool ReadMacroTimeLine(std::string_view line, TMacroTimeTable& table);
bool ReadMacroTimeLine(std::string_view line);

// Empties the presence and macro-time tables: before a load and when the
// engine tables are freed.
void FreeTimeTableLists();

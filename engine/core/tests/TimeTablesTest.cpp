/*
 * Checks how semicolon-separated lines become entries of three kinds of table: the time table an
 * object carries, and the global presence and macro time tables. A table has to be begun with an
 * announced count before its reader accepts lines; that count is the room, and a reader returns
 * false when it is used up. The object an entry belongs to decides how a value field is parsed.
 * Table users work on a loaded snapshot, which the last tests cover by copying an object and by
 * replacing a table while a second thread reads it.
 */
#include "engine/core/schedule/TimeTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/DateTime.h"
#include "testsupport/engine/SmallProject.h"

namespace {

using T = TRtValueType;

class TimeTablesTest : public SmallProject {};

TEST_F(TimeTablesTest, EntryLinesAreReadByTheObjectsValueType) {
    // The three numbers follow the order of the line: weekday bits, time, duration. Times are
    // seconds of the day, so 25200 is 7:00, while 90001 and 90002 lie past the day's 86400 seconds
    // and can therefore stand for sunrise and sunset without hiding a real time.
    struct Case {
        T type;
        const char* line;
        TRtValue value;
        int bits, time, duration;
    };
    // Midnight of that day; the date-time case adds 18 * 3600 + 30 * 60 + 15 = 66615 seconds, so
    // losing either the date or the time would change the payload.
    const std::int64_t christmas = LocalDayStart(24, 12, 2024);
    const Case cases[] = {
        {T::rvListItem, "1;127;25200;0", TRtValue::MakeInt(1, T::rvListItem), 127, 25200, 0},
        {T::rvDouble, "21,5;62;90002;3600", TRtValue::MakeDouble(21.5), 62, SunsetTime, 3600},
        {T::rvDouble, "7.25;1;90001;0", TRtValue::MakeDouble(7.25), 1, SunriseTime, 0},
        {T::rvInt, "-5;300;60;-1", TRtValue::MakeInt(-5), 44, 60, -1}, // low 8 bits of the weekday field
        {T::rvText, "Hallo Welt;127;25200;0", TRtValue::MakeText("Hallo Welt"), 127, 25200, 0},
        {T::rvText, "Offen;127;25200;0", TRtValue::MakeText("Offen"), 127, 25200, 0},
        {T::rvText, ";127;25200;0", TRtValue::MakeText(""), 127, 25200, 0},
        // A ';' in a text ends it; the rest shifts into the number fields.
        {T::rvText, "a;b;25200;0", TRtValue::MakeText("a"), 0, 25200, 0},
        // Booleans read back as written.
        {T::rvBool, "WAHR;127;0;0", TRtValue::MakeBool(true), 127, 0, 0},
        {T::rvBool, "FALSCH;127;0;0", TRtValue::MakeBool(false), 127, 0, 0},
        {T::rvBool, "1;127;0;0", TRtValue::MakeBool(true), 127, 0, 0},
        {T::rvBool, "wahr;127;0;0", TRtValue::MakeBool(false), 127, 0, 0},
        {T::rvTime, "07:30:15;127;0;0", TRtValue::MakeInt(27015, T::rvTime), 127, 0, 0},
        {T::rvTime, "27015;127;0;0", TRtValue::MakeInt(27015, T::rvTime), 127, 0, 0},
        {T::rvDate, "24.12.2024;127;0;0", TRtValue::MakeInt(christmas, T::rvDate), 127, 0, 0},
        // Date-times keep their date.
        {T::rvDateTime, "24.12.2024 18:30:15;127;0;0",
         TRtValue::MakeInt(christmas + 18 * 3600 + 30 * 60 + 15, T::rvDateTime), 127, 0, 0},
        // Missing or broken fields read as 0.
        {T::rvInt, "5", TRtValue::MakeInt(5), 0, 0, 0},
        {T::rvInt, "x;y;z;w", TRtValue::MakeInt(0), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FreeEngineTables();
        TRtObject& o = AddObject("O", c.type);
        BeginTimeTable(o, 1);
        ASSERT_TRUE(ReadTimeTableEntry(c.line, o));
        const auto table = TimeTableOf(o);
        // Stops the test here, since Entries[0] below needs an entry to exist.
        ASSERT_EQ(table->Entries.size(), 1u);
        const TTimeTableEntry& e = table->Entries[0];
        EXPECT_EQ(e.Value.Type, c.value.Type);
        EXPECT_EQ(e.Value.Payload, c.value.Payload);
        EXPECT_EQ(e.Value.Text, c.value.Text);
        EXPECT_EQ(e.WeekdayBits, c.bits);
        EXPECT_EQ(e.Time, c.time);
        EXPECT_EQ(e.Duration, c.duration);
    }
}

TEST_F(TimeTablesTest, ReadersTakeNoMoreThanTheirRoom) {
    TRtObject& o = AddObject("O");
    EXPECT_FALSE(ReadTimeTableEntry("1;127;0;0", o)); // no &TT header
    // Room for two: the third line is as well formed as the others and fails on the count alone.
    BeginTimeTable(o, 2);
    EXPECT_TRUE(ReadTimeTableEntry("1;127;0;0", o));
    EXPECT_TRUE(ReadTimeTableEntry("2;127;0;0", o));
    EXPECT_FALSE(ReadTimeTableEntry("3;127;0;0", o));
    EXPECT_EQ(TimeTableCount(o), 2);
    // A negative count leaves no room, so even the first line is refused.
    BeginTimeTable(o, -5);
    EXPECT_FALSE(ReadTimeTableEntry("1;127;0;0", o));
    // A huge announced count is a limit, not an allocation.
    BeginTimeTable(o, 2000000000);
    EXPECT_TRUE(ReadTimeTableEntry("1;127;0;0", o));

    // The global tables keep the same rule. Each second line repeats the first, so only the
    // used-up room can explain the refusal.
    BeginPresenceTable(1);
    EXPECT_TRUE(ReadPresenceLine("127;25200;-1;#0;1;600;-1"));
    EXPECT_FALSE(ReadPresenceLine("127;25200;-1;#0;1;600;-1"));
    BeginMacroTimeTable(1);
    EXPECT_TRUE(ReadMacroTimeLine("127;25200;#0"));
    EXPECT_FALSE(ReadMacroTimeLine("127;25200;#0"));
    EXPECT_EQ(PresenceEntryCount(), 1);
    EXPECT_EQ(MacroTimeCount(), 1);
    FreeEngineTables();
    EXPECT_EQ(PresenceEntryCount(), 0);
    EXPECT_EQ(MacroTimeCount(), 0);
}

// The index counts from 0 in the order the objects were added, so #1 is Lampe. Its type rvBool
// makes WAHR a Boolean, while the same field for object 0, a list item, reads as the number 2.
TEST_F(TimeTablesTest, PresenceLinesNameTheirObjectByIndex) {
    AddObject("Licht", T::rvListItem);
    TRtObject& lamp = AddObject("Lampe", T::rvBool);
    BeginPresenceTable(20);
    ASSERT_TRUE(ReadPresenceLine("62;90002;79200;#1;WAHR;1800;3600"));
    const auto table = PresenceTable.Load();
    const TPresenceEntry& e = table->Entries[0];
    EXPECT_EQ(e.Object, &lamp);
    EXPECT_EQ(e.WeekdayBits, 62);
    EXPECT_EQ(e.TimeFrom, SunsetTime);
    EXPECT_EQ(e.TimeTo, 79200);
    EXPECT_TRUE(e.Value.Bool());
    EXPECT_EQ(e.DurationFrom, 1800);
    EXPECT_EQ(e.DurationTo, 3600);
    // Done and PlannedTime have no field in the line; a new entry starts with both at 0.
    EXPECT_EQ(e.Done, 0);
    EXPECT_EQ(e.PlannedTime, 0);

    // Any marker character; the index must name an object.
    EXPECT_TRUE(ReadPresenceLine("127;0;-1;X0;2;0;-1"));
    EXPECT_EQ(PresenceTable.Load()->Entries[1].Value.Int(), 2);
    // With two objects the valid indexes are 0 and 1, so #2 is the first one past the end. The
    // other lines have a negative, missing or non-numeric index, or end before it.
    for (const char* bad : {"127;0;-1;#2;1;0;-1", "127;0;-1;#-1;1;0;-1", "127;0;-1;#;1;0;-1",
                            "127;0;-1;;1;0;-1", "127;0;-1;#x;1;0;-1", "127;0;-1", ""})
        EXPECT_FALSE(ReadPresenceLine(bad)) << bad;

    BeginMacroTimeTable(5);
    EXPECT_TRUE(ReadMacroTimeLine("65;90001;#0"));
    EXPECT_EQ(MacroTimeTable.Load()->Entries[0].Object, ObjTable[0].get());
    EXPECT_EQ(MacroTimeTable.Load()->Entries[0].Time, SunriseTime);
    // 99999999999 does not fit into 32 bits; it must be refused, not cut down to an index that
    // happens to exist.
    for (const char* bad : {"65;90001;#2", "65;90001", "65;90001;#99999999999"})
        EXPECT_FALSE(ReadMacroTimeLine(bad)) << bad;
}

TEST_F(TimeTablesTest, CopiedObjectsOwnTheirEntries) {
    TRtObject& o = AddObject("T", T::rvText);
    BeginTimeTable(o, 2);
    ReadTimeTableEntry("eins;127;0;0", o);
    // The copy gets a table of its own. With shared entries, the change to "zwei" would show up in
    // o too.
    TRtObject copy = o;
    TimeTableOf(copy)->Entries[0].Value.Text = "zwei";
    EXPECT_EQ(*TimeTableOf(o)->Entries[0].Value.Text, "eins");
    copy = TRtObject{};
    EXPECT_FALSE(TimeTableOf(copy));
}

// A reader's snapshot stays whole while another thread replaces the table.
TEST_F(TimeTablesTest, ReplacedTablesStayValidForReaders) {
    TRtObject& o = AddObject("T", T::rvText);
    // The first table must be in place before the thread starts, because the reader uses its
    // snapshot without testing for null.
    BeginTimeTable(o, 1);
    ReadTimeTableEntry("start;127;0;0", o);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            // Loaded once per round, so the loop stays on one snapshot, whose entries live on
            // while a new table is stored. "start" and "neu10" to "neu12" all have five
            // characters; any other length means a damaged entry.
            const auto table = TimeTableOf(o);
            for (const auto& e : table->Entries)
                ASSERT_EQ(e.Value.Text->size(), 5u);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto table = NewObjTimeTable(3);
        // The table is filled before Store publishes it, so the reader cannot meet it half built.
        for (int k = 0; k < 3; ++k)
            ReadTimeTableEntry("neu" + std::to_string(10 + k) + ";127;0;0", o, *table);
        o.TimeTable.Store(std::move(table));
    }
    // Must come before join, as the reader loops until the flag is set.
    stop = true;
    reader.join();
}

} // namespace

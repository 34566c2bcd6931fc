// The scheduler's switch points: object time tables, macro times, the
// presence simulation and the expiry of manual thermostat set points.
#include <gtest/gtest.h>

#include "engine/core/DateTime.h"
#include "engine/core/schedule/Holidays.h"
#include "engine/core/schedule/SunTimes.h"
#include "engine/core/schedule/TimeTables.h"
#include "testsupport/engine/CycleTestSupport.h"

namespace {

// The weekday bits run down from Sunday = 64 over Monday = 32 and Tuesday = 16, so all seven
// together are 64 + 32 + 16 + 8 + 4 + 2 + 1 = 127.
constexpr int kEveryDay = 127;
constexpr int kSunday = 64;

class SwitchPointsTest : public CycleProject {
protected:
    // A list object of two items whose time table is switched on by a variable.
    TRtObject& TimedLamp(const std::vector<TTimeTableEntry>& entries, int enable = 1) {
        TRtObject& lamp = AddList("LAMP", 2);
        lamp.ValueVar->Value = ListItem(0);
        // TV takes the index of the enabling variable, not its value; with the variable at 0 no
        // entry fires.
        lamp.TV = IndexOf(AddVar("TT_ON", TRtValue::MakeInt(enable)));
        auto table = NewObjTimeTable(static_cast<int>(entries.size()));
        table->Entries = entries;
        lamp.TimeTable.Store(table);
        return lamp;
    }
    static TTimeTableEntry At(int time, int value = 1, int weekdays = kEveryDay, int duration = 0) {
        return {static_cast<std::uint8_t>(weekdays), time, duration, ListItem(value)};
    }
    // Runs one cycle per second until the condition holds; the time of day
    // of that second, or -1.
    template <typename Condition> int FirstSecond(int from, int to, Condition condition) {
        // Both ends count. The scan stops right after the cycle that met the condition and leaves
        // the clock there, so a caller can still use NowLocal() as the moment of the hit.
        for (int t = from; t <= to; ++t) {
            RunSeconds(t, t, 1);
            if (condition()) return t;
        }
        return -1;
    }
};

TEST_F(SwitchPointsTest, TimeTableEntryFiresAtItsTick) {
    const int seven = Hms(7, 0, 0);
    // An entry need not be met to the second: a cycle that jumps from seven - 2 to seven + 3 still
    // fires it. After the jump from seven - 6 to seven + 6 it fires only in the following cycle,
    // though the clock shows the same time, hence the repeated seven + 6 and index 2.
    const struct {
        const char* name;
        TTimeTableEntry entry;
        int enable;
        std::vector<int> clock; // one cycle at each time of day
        int firedAt;            // index into clock, -1 never
    } cases[] = {
        {"on time", At(seven), 1, {seven - 2, seven - 1, seven, seven + 1}, 2},
        {"second inside a long cycle", At(seven), 1, {seven - 2, seven + 3}, 1},
        {"two grid steps inside a long cycle", At(seven), 1, {seven - 6, seven + 6, seven + 6}, 2},
        {"time table switched off", At(seven), 0, {seven - 1, seven, seven + 1}, -1},
        {"not on this weekday", At(seven, 1, kSunday), 1, {seven - 1, seven, seven + 1}, -1},
        {"disabled entry", At(seven, 1, 0), 1, {seven - 1, seven, seven + 1}, -1},
    };
    for (const auto& c : cases) {
        FreeEngineTables();
        TRtObject& lamp = TimedLamp({c.entry}, c.enable);
        Start(c.clock.front() - 1);
        int fired = -1;
        for (std::size_t i = 0; i < c.clock.size(); ++i) {
            SetTime(c.clock[i]);
            RunSchedulerCycle(NoteRun);
            // Notes the first cycle only; the lamp stays at 1 afterwards and would otherwise
            // overwrite the index.
            if (fired < 0 && IntValue(lamp) == 1) fired = static_cast<int>(i);
        }
        EXPECT_EQ(fired, c.firedAt) << c.name;
        if (fired >= 0) {
            EXPECT_TRUE(InChangedList(lamp, ChangeSource::Program)) << c.name;
        }
    }
}

TEST_F(SwitchPointsTest, HolidayRunsTheSundayEntriesAndSunsetIsATime) {
    HolidaySettings = {"NJ", ""};
    SetDay(2025, 1, 1); // New Year's Day, a Wednesday
    // The first entry is for Sundays only and fires on this Wednesday because of the holiday. The
    // second holds SunsetTime, a marker in place of a second of the day, and switches back to item
    // 0.
    TRtObject& lamp = TimedLamp({At(Hms(8, 0, 0), 1, kSunday), At(SunsetTime, 0)});
    Start(Hms(7, 59, 58));
    RunSeconds(Hms(7, 59, 58), Hms(8, 0, 0), 2);
    EXPECT_EQ(IntValue(lamp), 1);
    // The marker is resolved per day, so the expected second is computed for today. The lamp is
    // still at 1 from 08:00, and its fall to 0 marks the sunset entry.
    const int sunset = SunEventTimeFor(SunEvent::Sunset, TodayStart());
    EXPECT_EQ(FirstSecond(sunset - 10, sunset + 10, [&] { return IntValue(lamp) == 0; }), sunset);
    HolidaySettings = {};
}

TEST_F(SwitchPointsTest, DurationBringsThePreviousValueBack) {
    const int seven = Hms(7, 0, 0);
    // Item 1 at 07:00:00 for 600 s: the lamp's former item 0 is due again at 07:10:00.
    TRtObject& lamp = TimedLamp({At(seven, 1, kEveryDay, 600)});
    Start(seven - 1);
    RunSeconds(seven - 1, seven, 1);
    EXPECT_EQ(IntValue(lamp), 1);
    EXPECT_TRUE(lamp.ResetTimer);
    EXPECT_EQ(FirstSecond(seven + 1, seven + 700, [&] { return IntValue(lamp) == 0; }), seven + 600);
    EXPECT_FALSE(lamp.ResetTimer);
}

TEST_F(SwitchPointsTest, MacroTablesAndMacroTimesQueueThePrograms) {
    TRtObject& fromTable = AddObject("MORNING", TRtValueType::rvBool, 0, 'M');
    fromTable.TV = IndexOf(AddVar("ON", TRtValue::MakeInt(1)));
    auto table = NewObjTimeTable(1);
    table->Entries = {At(Hms(6, 30, 0))};
    fromTable.TimeTable.Store(table);
    TRtObject& timed = AddObject("GOOD_NIGHT", TRtValueType::rvBool, 0, 'M');
    // Shares 22:30 with timed, so just the weekday bits keep it from running; this needs a fixture
    // day that is no Sunday.
    TRtObject& sunday = AddObject("SUNDAY", TRtValueType::rvBool, 0, 'M');
    auto times = NewMacroTimeTable(2);
    times->Entries = {{&timed, kEveryDay, Hms(22, 30, 0)}, {&sunday, kSunday, Hms(22, 30, 0)}};
    MacroTimeTable.Store(times);

    Start(Hms(6, 29, 50));
    RunSeconds(Hms(6, 29, 50), Hms(6, 30, 10), 2);
    // Cycles go on for ten seconds after each switch point, which is what would reveal a program
    // queued twice.
    RunSeconds(Hms(22, 29, 50), Hms(22, 30, 10), 2);
    EXPECT_EQ(RunsOf(fromTable), 1);
    EXPECT_EQ(RunsOf(timed), 1);
    EXPECT_EQ(RunsOf(sunday), 0);
}

class PresenceTest : public SwitchPointsTest {
protected:
    // Builds a project with one presence entry, to be called on empty tables. A window end of -1
    // means none, and so does a longest duration of -1.
    TRtObject& Simulated(int from, int to, int shortest, int longest, int switchValue = 1) {
        TRtObject& presence = AddList("PRESENCE", 2);
        presence.ValueVar->Value = ListItem(switchValue);
        SpecialObjects.Set(SpecialObject::PresenceSwitch, presence.Index);
        TRtObject& lamp = AddList("KITCHEN", 2);
        lamp.ValueVar->Value = ListItem(0);
        TPresenceEntry entry;
        entry.Object = &lamp;
        entry.WeekdayBits = kEveryDay;
        entry.TimeFrom = from;
        entry.TimeTo = to;
        entry.DurationFrom = shortest;
        entry.DurationTo = longest;
        entry.Value = ListItem(1);
        auto table = NewPresenceTable(1);
        table->Entries = {entry};
        PresenceTable.Store(table);
        return lamp;
    }
};

TEST_F(PresenceTest, SwitchesOnWithinTheWindowForADurationWithinTheRange) {
    const int six = Hms(18, 0, 0);
    for (int day = 13; day <= 15; ++day) { // random choices differ from day to day
        FreeEngineTables();
        SetDay(2025, 1, day);
        TRtObject& lamp = Simulated(six, six + 1800, 900, 2700);
        Start(six - 5);
        const int on = FirstSecond(six - 5, six + 1900, [&] { return IntValue(lamp) == 1; });
        // Ends the test on failure, since with -1 the checks below would have no meaning.
        // Switching falls on a 5 s grid, and the earliest hit is one step after the window opens,
        // 18:00:05.
        ASSERT_GE(on, six + 5) << day;
        EXPECT_LE(on, six + 1800) << day;
        EXPECT_EQ(on % 5, 0) << day;
        ASSERT_TRUE(lamp.ResetTimer) << day;
        // Read in the very second of switching on, where FirstSecond left the clock; the hold may
        // come out up to 5 s above the longest duration.
        const std::int64_t kept = lamp.ResetDue - NowLocal();
        EXPECT_GE(kept, 900) << day;
        EXPECT_LE(kept, 2700 + 5) << day;
        const int off = FirstSecond(on + 1, on + 2800, [&] { return IntValue(lamp) == 0; });
        EXPECT_EQ(off - on, kept) << day;
    }
}

TEST_F(PresenceTest, NeverFiresWithoutAWindowOrWhileSwitchedOff) {
    const int six = Hms(18, 0, 0);
    const struct {
        const char* name;
        int to;
        int switchValue;
        bool fires;
    } cases[] = {
        {"window of no length", six, 1, false},
        {"window ending before it starts", six - 600, 1, false},
        {"simulation switched off", six + 600, 0, false},
        {"no window end: 9 s after its start", -1, 1, true},
    };
    for (const auto& c : cases) {
        FreeEngineTables();
        // The duration has a lower bound of 60 s and no upper one, and the hold can be checked
        // exactly: switched on at 18:00:05, due back 65 s later at 18:01:10.
        TRtObject& lamp = Simulated(six, c.to, 60, -1, c.switchValue);
        Start(six - 5);
        const int on = FirstSecond(six - 5, six + 700, [&] { return IntValue(lamp) == 1; });
        EXPECT_EQ(on, c.fires ? six + 5 : -1) << c.name;
        if (c.fires) {
            EXPECT_EQ(lamp.ResetDue - NowLocal(), 65) << c.name;
        }
    }
}

class ManualSetPointTest : public SwitchPointsTest {
protected:
    void SetUp() override {
        SwitchPointsTest::SetUp();
        // These pointers lead into the engine tables and are shared by all cases of the test, so
        // its loop must not free the tables as the loops above do.
        room = &AddValueObject("BATH", TRtValueType::rvDouble, 10011);
        room->ValueVar->Value = TRtValue::MakeDouble(23.0);
        TRtDevice& device = AddDevice(*room);
        device.InterfaceKind = 6000;
        record = &AttachRecord<TRtThermostatData>(device);
        record->SetPointVar = IndexOf(AddVar("BATH.REQUESTED", TRtValue::MakeDouble(19.5)));
        changeTime = &AddVar("BATH.CHANGED", TRtValue::MakeInt(0, TRtValueType::rvDateTime));
        room->ChangeTimeVar = changeTime;
    }
    TRtObject* room = nullptr;
    TRtThermostatData* record = nullptr;
    TRtVariable* changeTime = nullptr;
};

TEST_F(ManualSetPointTest, RequestedSetPointReturnsOnceTheManualOneHasHeld) {
    // Expiry needs an age above the hold time, not equal to it: with 7200 s, 7201 expires while
    // 7200 and 7199 do not. It also needs a LastMode that differs from Mode, and a hold time other
    // than 0.
    const struct {
        const char* name;
        int holdSeconds;
        int age; // seconds since the last change, at the full minute
        std::uint8_t lastMode;
        std::uint8_t mode;
        bool expires;
    } cases[] = {
        {"held longer than CCMANTD=", 7200, 7201, 1, 5, true},
        {"a client request held back", 7200, 7201, 1, 2, true},
        {"CCMANTD= counts seconds", 7200, 7199, 1, 5, false},
        {"exactly CCMANTD=", 7200, 7200, 1, 5, false},
        {"no manual set point", 7200, 7201, 5, 5, false},
        {"no request mode", 7200, 7201, 1, 1, false},
        {"no hold configured", 0, 7201, 1, 5, false},
    };
    const int minute = Hms(12, 1, 0);
    for (const auto& c : cases) {
        CcManTd = c.holdSeconds;
        room->ValueVar->Value = TRtValue::MakeDouble(23.0);
        record->LastMode = c.lastMode;
        record->Mode = c.mode;
        record->ReportedSetPoint = 23.0;
        // Differs from the reported 23.0, so the check below can tell that expiry put the previous
        // report back.
        record->PreviousReportedSetPoint = 21.0;
        Start(minute - 2);
        // The clock must stand at the full minute when the change time is derived from it: an age
        // of 7201 at 12:01:00 gives 10:00:59.
        SetTime(minute);
        changeTime->Value.SetInt(static_cast<std::int32_t>(NowLocal() - c.age));
        RunSeconds(minute - 1, minute + 1, 2);
        EXPECT_DOUBLE_EQ(room->ValueVar->Value.Double(), c.expires ? 19.5 : 23.0) << c.name;
        // Expiry copies Mode to LastMode, for example 5 over 1; the two are then equal, which is a
        // state that does not expire.
        EXPECT_EQ(record->LastMode, c.expires ? c.mode : c.lastMode) << c.name;
        EXPECT_DOUBLE_EQ(record->ReportedSetPoint, c.expires ? 21.0 : 23.0) << c.name;
    }
}

} // namespace

/*
 * Checks the evaluation that puts an object into the state its time table asks for at the current
 * moment. Entries are read from text, EvalTimeTable picks the latest switch point before the
 * fixture's clock, even one of the day before, and sets the value together with the reset fields.
 * The macro statement timetable reaches the same evaluation.
 */
#include <gtest/gtest.h>

#include "engine/core/macro/Statements.h"
#include "engine/core/schedule/TimeTableEval.h"
#include "engine/core/schedule/TimeTables.h"
#include "engine/core/tests/MacroTestSupport.h"

namespace {

using T = TRtValueType;

class TimeTableEvalTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        lamp = AddObject("LAMPE", 'S', TRtValue::MakeInt(0, T::rvListItem)); // o1, v1
        lamp->ViewFields.edit().ListText = "1Z:Aus;2Z:Ein;3Z:Halb;";
        lamp->MaxValue = 3;
    }
    void Entries(std::initializer_list<const char*> lines) {
        // Each line is value;weekday bits;second of the day;duration in seconds, and the table is
        // begun with their number first.
        BeginTimeTable(*lamp, static_cast<int>(lines.size()));
        for (const char* line : lines)
            ASSERT_TRUE(ReadTimeTableEntry(line, *lamp)) << line;
    }
    int Value() const { return lamp->ValueVar->Value.Int(); }

    TRtObject* lamp = nullptr;
    // The fixture's clock: Tuesday 10.03.2020 06:00.
    const std::int64_t tuesday = LocalDayStart(10, 3, 2020);
    const std::int64_t monday = tuesday - 86400;
};

TEST_F(TimeTableEvalTest, YesterdaysSwitchPointWithItsReset) {
    // Monday (bit 32) at 07:00, item 1, for 600 seconds.
    Entries({"1;32;25200;600"});
    EvalTimeTable(*lamp);
    EXPECT_EQ(Value(), 1);
    EXPECT_TRUE(lamp->ResetTimer);
    // Monday 07:10, long past on Tuesday at 06:00: the reset is noted as due but not carried out
    // here, so the value stays 1.
    EXPECT_EQ(lamp->ResetDue, monday + 25200 + 600);
    ASSERT_TRUE(lamp->ResetValue);
    EXPECT_EQ(lamp->ResetValue->Int(), 0);
}

TEST_F(TimeTableEvalTest, LatestPointBeforeNowWins) {
    // Every day at 05:00 (item 2), 05:59:59 (item 1), 06:00 (not before now)
    // and Tuesday 23:00; a duration of 7 s is cut to 5.
    Entries({"2;127;18000;0", "1;127;21599;7", "0;127;21600;0", "0;16;82800;0"});
    lamp->ResetTimer = true;
    EvalTimeTable(*lamp);
    EXPECT_EQ(Value(), 1);
    EXPECT_EQ(lamp->ResetDue, tuesday + 21599 + 5);
    EXPECT_TRUE(lamp->ResetTimer);
}

TEST_F(TimeTableEvalTest, PointWithoutDurationClearsTheReset) {
    Entries({"2;127;3600;0"});
    lamp->ResetTimer = true;
    EvalTimeTable(*lamp);
    EXPECT_EQ(Value(), 2);
    EXPECT_FALSE(lamp->ResetTimer);
}

TEST_F(TimeTableEvalTest, NothingDueChangesNothing) {
    // Tuesday noon is still six hours off, and its last occurrence lies almost a week back, too
    // far to count.
    Entries({"2;0;3600;0", "2;16;43200;0"}); // disabled, and Tuesday noon
    lamp->ResetTimer = true;
    EvalTimeTable(*lamp);
    EXPECT_EQ(Value(), 0);
    EXPECT_TRUE(lamp->ResetTimer);
}

TEST_F(TimeTableEvalTest, StatementTakesAnObjectReference) {
    Entries({"2;127;3600;0"});
    EXPECT_EQ(RunText("timetable o1"), RunResult::GoOn);
    EXPECT_EQ(Value(), 2);
    EXPECT_EQ(RunText("timetable o99"), RunResult::TimeTableNoObject);
    EXPECT_EQ(RunText("timetable none"), RunResult::TimeTableNoObject);
}

} // namespace

// The backlog of records waiting for the history service: its bounds by count
// and by age, and the order of what the sender puts back.

#include "engine/core/logs/HistoryBacklog.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using TClock = THistoryBacklog::TClock;

THistoryRecord Record(const std::string& value) {
    THistoryRecord record;
    record.Name = "Zahl";
    record.Value = value;
    return record;
}

// Takes the entries by value, so a caller can print a list here and still put it back afterwards.
std::string Values(std::vector<THistoryBacklog::TEntry> entries) {
    std::string out;
    for (const auto& entry : entries)
        out += entry.Record.Value + ",";
    return out;
}

TEST(HistoryBacklog, BoundsDropTheOldestAndCountThem) {
    const TClock::time_point t0{};
    // Each case gets a backlog bounded to 3 records and 60 minutes. In the one taken at 61min, the
    // first record is 61 minutes old and goes, while the second is 31 and stays; a record of
    // exactly 60 minutes is kept.
    const struct {
        const char* what;
        std::vector<TClock::duration> added; // offsets from t0
        TClock::duration takenAt;
        std::string kept;
        std::uint64_t dropped;
    } cases[] = {
        {"within the bounds", {0s, 1s, 2s}, 3s, "0,1,2,", 0},
        {"one more than the count", {0s, 1s, 2s, 3s}, 4s, "1,2,3,", 1},
        {"two more than the count", {0s, 1s, 2s, 3s, 4s}, 5s, "2,3,4,", 2},
        {"the first older than the age", {0s, 30min, 40min}, 61min, "1,2,", 1},
        {"all aged", {0s, 1s}, 2h, "", 2},
        {"exactly the age is kept", {0s}, 60min, "0,", 0},
    };
    for (const auto& c : cases) {
        THistoryBacklog backlog(3, 60min);
        for (size_t i = 0; i < c.added.size(); ++i)
            backlog.Add(Record(std::to_string(i)), t0 + c.added[i]);
        EXPECT_EQ(Values(backlog.Take(10, t0 + c.takenAt)), c.kept) << c.what;
        EXPECT_EQ(backlog.TakeDropped(), c.dropped) << c.what;
        // Reading the drop count also sets it back to 0.
        EXPECT_EQ(backlog.TakeDropped(), 0u) << c.what;
        // Dropped records still count as added.
        EXPECT_EQ(backlog.Added(), c.added.size()) << c.what;
    }
}

TEST(HistoryBacklog, WhatIsPutBackGoesOutFirstInItsOrder) {
    const TClock::time_point t0{};
    THistoryBacklog backlog(4, 60min);
    for (int i = 0; i < 3; ++i)
        backlog.Add(Record(std::to_string(i)), t0);
    std::vector<THistoryBacklog::TEntry> taken = backlog.Take(2, t0);
    EXPECT_EQ(Values(taken), "0,1,");
    backlog.Add(Record("3"), t0); // added while the two were out
    // With 2 and 3 waiting, 0 and 1 go back in front of them and fill the four places exactly.
    backlog.PutBack(std::move(taken));
    EXPECT_EQ(backlog.Size(), 4u);
    EXPECT_EQ(Values(backlog.Take(1, t0)), "0,");
    taken = backlog.Take(10, t0);
    EXPECT_EQ(Values(taken), "1,2,3,");

    // Put back beyond the count while new ones came: the oldest go.
    backlog.Add(Record("4"), t0);
    backlog.Add(Record("5"), t0);
    // 1, 2 and 3 return while 4 and 5 wait: five for four places, so 1, the oldest, is dropped and
    // counted before the next Take.
    backlog.PutBack(std::move(taken));
    EXPECT_EQ(backlog.TakeDropped(), 1u);
    EXPECT_EQ(Values(backlog.Take(10, t0)), "2,3,4,5,");
}

} // namespace

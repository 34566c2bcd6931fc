// The table of limits (common/Limits.h) is the one list of the bounds a peer meets:
// engine/MANUAL.md says each row's sentence with the row's value, every other text
// that restates a value says the row's, and the server takes its bounds from the rows.

#include "common/Limits.h"
#include "testsupport/EngineProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Reads from the source tree through HA_SOURCE_DIR, so the result does not depend on the directory
// the test is started in.
std::string SourceFile(const char* path) {
    return EngineTest::ReadFile(std::string(HA_SOURCE_DIR) + "/" + path);
}

// The text with the row's value for "{}".
std::string WithValue(std::string_view text, const TLimit& limit) {
    // Only the first "{}" is replaced, and a text without one comes back unchanged. With a count
    // of 10000, "at most {} addresses" becomes "at most 10,000 addresses".
    std::string said(text);
    if (const std::size_t at = said.find("{}"); at != std::string::npos) said.replace(at, 2, LimitText(limit));
    return said;
}

// A row changed, or added, without the manual saying it fails here.
TEST(LimitsTable, TheManualSaysEveryRowWithItsValue) {
    const std::string manual = SourceFile("engine/MANUAL.md");
    // A heading that must be there stands for the whole file. Without this stop, a manual that was
    // not read would be reported as one missing sentence per row.
    ASSERT_NE(manual.find("## RPC protocol notes"), std::string::npos) << "engine/MANUAL.md not read";
    std::set<std::string_view> names;
    for (const TLimit& limit : kLimits) {
        // Rows are looked up by name, here and in the tests below, so a second row of the same
        // name would make it unclear which value is meant.
        EXPECT_TRUE(names.insert(limit.Name).second) << "two rows named " << limit.Name;
        // A sentence without "{}" would read the same for any value, and a changed value would
        // then go unnoticed in the manual.
        EXPECT_NE(limit.Sentence.find("{}"), std::string_view::npos) << limit.Name;
        EXPECT_NE(manual.find(LimitSentence(limit)), std::string::npos)
            << "engine/MANUAL.md does not say: " << LimitSentence(limit);
    }
}

// The manuals' paragraphs that restate a row's value beside its own sentence: a
// changed value fails here until each says the new one.
TEST(LimitsTable, TheManualsRestateTheRowsValues) {
    const std::string engine = SourceFile("engine/MANUAL.md");
    const std::string history = SourceFile("engine/hist/MANUAL.md");
    const struct {
        // Refers to one of the two strings read above, so the manuals are not copied for each
        // case.
        const std::string& manual;
        std::string_view row;
        std::string_view text; // "{}": the row's value
    } cases[] = {
        {engine, "free wrong proofs", "one whose proofs fail {} times"},
        {engine, "first proof wait", "until a wait has passed ({}, doubling"},
        {engine, "longest proof wait", "with each further wrong proof up to {}); after"},
        {engine, "wrong proofs refused", "after {} wrong proofs it is refused"},
        {engine, "address refused", "it is refused for {}, then starts afresh"},
        {engine, "proved before", "the other users who signed on within the last {} (a right proof"},
        {engine, "proved before", "a user who has not signed on within {} reserves nothing"},
        {engine, "proved before", "the apps' sign-on text) within the last {} has proved it before"},
        {engine, "proved before per name", "at most {} per name (the one proved longest ago makes room)"},
        {engine, "proved before allowance", "the allowance is {} checked wrong proofs per address and"},
        {engine, "guesser", "An address is the name's guesser for {} after a checked wrong proof"},
        {engine, "refused guesser", "or for {} after a third proof the name's pool refused"},
        {engine, "pool checks", "Each pool checks {} at once"},
        {engine, "pool refill", "and one more every {}; a wrong proof that empties it"},
        {engine, "first pool lock", "locks it (no proof from its addresses is checked) for {}, doubling"},
        {engine, "longest pool lock", "doubling with each further lock up to {}, and forgotten"},
        {engine, "pool locks forgotten", "and forgotten {} after the last lock ended (one log line"},
        {engine, "guessers' record", "The record of guessers holds at most {} addresses; when full"},
        {engine, "guessers written", "the latest {} guessers of the names"},
        {engine, "stop counted", "and a stop counts at most {} (a clock set forward"},
        {engine, "strangers' checks", "share at most {} checks a second that come quickly"},
        {engine, "quick proof", "(less than {} after their challenge"},
        {engine, "device token allowance", "in the token's own allowance of {} checked wrong proofs per token"},
        {history, "request size", "larger than the service reads ({})"},
    };
    for (const auto& c : cases) {
        // Stays null when no row has the name, as after a row is renamed. The ASSERT then ends the
        // test before the pointer is used.
        const TLimit* limit = nullptr;
        for (const TLimit& row : kLimits)
            if (row.Name == c.row) limit = &row;
        ASSERT_NE(limit, nullptr) << "no row " << c.row;
        EXPECT_NE(c.manual.find(WithValue(c.text, *limit)), std::string::npos)
            << "the manual does not say: " << WithValue(c.text, *limit);
    }
    // The history manual gives this limit twice: in the unit LimitText picks, checked in the table
    // above, and as a plain number of bytes without separators. A limit of 8 << 20 would have to
    // read "8 MB" there and "8388608 bytes" here.
    EXPECT_NE(history.find("(at most " + std::to_string(LimitOf("request size")) + " bytes)"), std::string::npos)
        << "engine/hist/MANUAL.md does not give the request size in bytes";
}

// Milliseconds turn into seconds from some point between 250 and 1500, but never into minutes:
// 60000 reads "60 s", while 1 in the unit Minutes reads "a minute". Minutes, hours and days say
// "a" or "an" for 1 and use the number otherwise. Counts get a comma between thousands.
TEST(LimitsTable, ValuesReadAsTheManualWritesThem) {
    const struct {
        TLimit limit;
        const char* text;
    } cases[] = {
        {{"", 1500, TLimitUnit::Ms, ""}, "1.5 s"},        {{"", 60000, TLimitUnit::Ms, ""}, "60 s"},
        {{"", 250, TLimitUnit::Ms, ""}, "250 ms"},        {{"", 8 << 20, TLimitUnit::Bytes, ""}, "8 MB"},
        {{"", 64 << 10, TLimitUnit::Bytes, ""}, "64 KB"}, {{"", 300, TLimitUnit::Bytes, ""}, "300 bytes"},
        {{"", 10000, TLimitUnit::Count, ""}, "10,000"},   {{"", 64, TLimitUnit::Count, ""}, "64"},
        {{"", 1, TLimitUnit::Minutes, ""}, "a minute"},   {{"", 64, TLimitUnit::Minutes, ""}, "64 minutes"},
        {{"", 1, TLimitUnit::Hours, ""}, "an hour"},      {{"", 2, TLimitUnit::Hours, ""}, "2 hours"},
        {{"", 1, TLimitUnit::Days, ""}, "a day"},         {{"", 14, TLimitUnit::Days, ""}, "14 days"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimitText(c.limit), c.text);
}

// A row of time reads as the same duration whatever its unit.
static_assert(LimitTime("young sign-on") == std::chrono::milliseconds(LimitOf("young sign-on")));
// LimitOf gives the bare number in the row's own unit, LimitTime a duration. A row moved to
// another unit therefore stops the build here until the unit named in its line is changed too.
static_assert(LimitTime("challenge life") == std::chrono::minutes(LimitOf("challenge life")));
static_assert(LimitTime("refused guesser") == std::chrono::hours(LimitOf("refused guesser")));
// This row counts in days, hence the factor 24: a value of 14 would have to equal 336 hours.
static_assert(LimitTime("proved before") == std::chrono::hours(24 * LimitOf("proved before")));

} // namespace

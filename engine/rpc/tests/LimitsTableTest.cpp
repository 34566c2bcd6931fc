// The table of limits (common/Limits.h) is the one list of the bounds a peer meets:
// engine/MANUAL.md's protocol notes say each row's sentence with the row's value, and
// the server takes its bounds from the rows.

#include "common/Limits.h"
#include "testsupport/EngineProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The manual's "RPC protocol notes", where its limits are.
std::string ManualLimitNotes() {
    const std::string manual = EngineTest::ReadFile(std::string(HA_SOURCE_DIR) + "/engine/MANUAL.md");
    const std::size_t begin = manual.find("## RPC protocol notes");
    if (begin == std::string::npos) return {};
    const std::size_t end = manual.find("\n## ", begin + 1);
    return manual.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// A row changed, or added, without the manual saying it fails here.
TEST(LimitsTable, TheManualSaysEveryRowWithItsValue) {
    const std::string notes = ManualLimitNotes();
    ASSERT_FALSE(notes.empty()) << "no \"## RPC protocol notes\" in engine/MANUAL.md";
    std::set<std::string_view> names;
    for (const TLimit& limit : kLimits) {
        EXPECT_TRUE(names.insert(limit.Name).second) << "two rows named " << limit.Name;
        EXPECT_NE(limit.Sentence.find("{}"), std::string_view::npos) << limit.Name;
        EXPECT_NE(notes.find(LimitSentence(limit)), std::string::npos)
            << "engine/MANUAL.md does not say: " << LimitSentence(limit);
    }
}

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
static_assert(LimitTime("challenge life") == std::chrono::minutes(LimitOf("challenge life")));
static_assert(LimitTime("refused guesser") == std::chrono::hours(LimitOf("refused guesser")));
static_assert(LimitTime("proved before") == std::chrono::hours(24 * LimitOf("proved before")));

} // namespace

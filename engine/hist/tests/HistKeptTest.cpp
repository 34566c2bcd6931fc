// The rows kept beside a database (the held file an end leaves, a copy of
// the main file) are written into it at the next start once each: a file
// taken again, because the one before was not yet removed, adds nothing,
// plain rows (no run) included.

#include "engine/hist/HistKept.h"
#include "engine/hist/HistStore.h"

#include "testsupport/EngineProcess.h"
#include "testsupport/hist/HistProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using histtest::Query;

std::vector<THistRow> Mixed() {
    std::vector<THistRow> rows;
    for (int i = 0; i < 4; ++i) {
        THistRow row(1700000000 + i, "Lampe", "N", std::to_string(i), "Wert", "1");
        if (i % 2 == 0) { // the engine's rows; the others plain "writehist" rows
            row.Run = 9;
            row.Seq = i;
        }
        rows.push_back(row);
    }
    THistRow text(1700000010, "Anzeige", "T", "0", "Guten Tag, \"Welt\"", "2");
    text.Run = 9;
    text.Seq = 10;
    text.NoNumber = true;
    rows.push_back(text);
    return rows;
}

TEST(HistKept, KeptRowsAreWrittenInOnceAndTheFilesGo) {
    EngineTest::TempFolder folder;
    const fs::path data = folder.path();
    const std::vector<THistRow> rows = Mixed();
    std::string error;
    { // the file holds the first two rows already
        THistStore store(data.string(), 0, [](const std::string&) {});
        ASSERT_TRUE(store.Write(data.string(), {rows[0], rows[1]}, error)) << error;
    }
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WriteHeldRows((data / HistHeldName).string(), rows, 0, error)) << error;
        std::vector<std::string> lines;
        {
            THistStore store(data.string(), 0, [&](const std::string& line) { lines.push_back(line); });
            ASSERT_TRUE(store.Open(data.string(), error)) << error;
        }
        std::string told;
        for (const std::string& line : lines)
            told += line + "\n";
        EXPECT_NE(told.find("the 5 rows an end before kept in " + (data / HistHeldName).string() + " (" +
                            (round == 1 ? "3" : "0") + " it lacked) are written into it"),
                  std::string::npos)
            << told;
        EXPECT_FALSE(fs::exists(data / HistHeldName));
        EXPECT_EQ(Query(data, "SELECT count(*), count(DISTINCT local_seconds) FROM history"), "5;5;");
        EXPECT_EQ(Query(data, "SELECT text, number FROM history WHERE name = 'Anzeige'"),
                  "Guten Tag, \"Welt\";NULL;");
    }
    std::vector<THistRow> read;
    fs::copy_file(data / "history.sqlite", data / "copy.sqlite");
    const THistWalk walk = ReadRowsOfFile((data / "copy.sqlite").string(), [&](std::vector<THistRow>& chunk) {
        read.insert(read.end(), chunk.begin(), chunk.end());
        return true;
    });
    EXPECT_EQ(walk.Read, 5);
    ASSERT_EQ(read.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(read[i].Name, rows[i].Name);
        EXPECT_EQ(read[i].Run, rows[i].Run);
        EXPECT_EQ(read[i].Text, rows[i].Text);
        EXPECT_EQ(read[i].NoNumber, rows[i].NoNumber);
    }
}

} // namespace

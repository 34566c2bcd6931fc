// The store while another program deletes a database's files one by one
// (main file, -wal, -shm), as a backup tool or a user's script does: however
// its looks fall between the deletions, the rows the deleted file held are
// told as deleted with it, never as written into the file at the path. A
// file put back by rename gets the rows it lacks by their identity, whatever
// their time.

#include "engine/hist/HistStore.h"

#include "testsupport/EngineProcess.h"
#include "testsupport/hist/HistProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<THistRow> Rows(int count, std::int64_t firstSeq) {
    std::vector<THistRow> rows;
    for (int i = 0; i < count; ++i) {
        THistRow row(1700000000 + firstSeq + i, "A", "N", std::to_string(firstSeq + i), "", "1");
        row.Run = 7;
        row.Seq = firstSeq + i;
        rows.push_back(row);
    }
    return rows;
}

int Count(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const std::string& line : lines)
        n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

TEST(HistStoreFollow, FilesDeletedOneByOneWhileLookedAtAreToldAsDeletedWithTheirRows) {
    EngineTest::TempFolder folder;
    std::vector<std::string> notices;
    THistStore store(folder.path().string(), 0, [&](const std::string& line) { notices.push_back(line); });
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path data = folder.path() / ("d" + std::to_string(round));
        fs::create_directory(data);
        std::string error;
        ASSERT_TRUE(store.Write(data.string(), Rows(3, 1), error)) << error;
        notices.clear();
        std::atomic<bool> done{false};
        std::thread deleter([&] {
            for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
                fs::remove(data / name);
            done = true;
        });
        // Every empty batch looks at the files first.
        while (!done)
            store.Write(data.string(), {}, error);
        deleter.join();
        ASSERT_TRUE(store.Write(data.string(), Rows(2, 4), error)) << error;
        ASSERT_EQ(Count(notices, "history.sqlite was deleted with the 3 rows it held"), 1)
            << "round " << round << ":\n" << ::testing::PrintToString(notices);
    }
}

TEST(HistStoreFollow, AFileRestoredByRenameAfterTheClockWasSetBackGetsEveryRowItLacks) {
    EngineTest::TempFolder folder;
    std::vector<std::string> notices;
    THistStore store(folder.path().string(), 0, [&](const std::string& line) { notices.push_back(line); });
    const fs::path data = folder.path() / "d";
    fs::create_directory(data);
    constexpr std::int64_t kNow = 1800000000;
    // The engine's rows, their utc from its clock.
    const auto rows = [](int count, std::int64_t firstSeq, std::int64_t firstUtc) {
        std::vector<THistRow> made = Rows(count, firstSeq);
        for (int i = 0; i < count; ++i)
            made[i].Utc = firstUtc + i;
        return made;
    };
    std::string error;
    ASSERT_TRUE(store.Write(data.string(), rows(100, 1, kNow), error)) << error;
    { // a backup of the file as it is now
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "history.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        fs::copy_file(data / "history.sqlite", folder.path() / "backup.sqlite");
    }
    ASSERT_TRUE(store.Write(data.string(), rows(100, 101, kNow + 1000), error)) << error;
    // The clock set back an hour (set by the network after a start without
    // a clock battery), then the backup put back by rename.
    ASSERT_TRUE(store.Write(data.string(), rows(100, 201, kNow - 3600), error)) << error;
    fs::rename(folder.path() / "backup.sqlite", data / "history.sqlite");
    std::string news;
    ASSERT_TRUE(store.Write(data.string(), rows(5, 301, kNow - 3500), error, nullptr, &news)) << error;
    EXPECT_NE(news.find("200 rows answered into the file before it that it lacked are copied into it"),
              std::string::npos)
        << news;
    EXPECT_EQ(histtest::Query(data, "SELECT count(*), count(DISTINCT seq), min(seq), max(seq) FROM history"),
              "305;305;1;305;");
}

// Once the folder has been left alone long enough, a look takes its names as
// the last one found them while its times stay: every change of a name still
// shows at the next batch; a header written in place with every row still
// there is nothing to tell.
TEST(HistStoreFollow, AFolderLeftAloneStillShowsEveryChangeAtTheNextBatch) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
        const char* told;
        int times = 1;
    } cases[] = {
        {"renamed away",
         [](const fs::path& data) { fs::rename(data / "history.sqlite", data / "2026.sqlite"); },
         "was renamed away to"},
        {"the -shm deleted", [](const fs::path& data) { fs::remove(data / "history.sqlite-shm"); },
         "history.sqlite-shm was deleted"},
        {"the -wal replaced",
         [](const fs::path& data) {
             fs::copy_file(data / "history.sqlite-wal", data / "copy");
             fs::rename(data / "copy", data / "history.sqlite-wal");
         },
         "history.sqlite-wal was replaced"},
        {"the check asked for",
         [](const fs::path& data) {
             std::ofstream(data / HistCheckMarkName) << "a page could not be read\n";
         },
         "is damaged (a page could not be read)"},
        {"its change counter written in place, every row still there",
         [](const fs::path& data) {
             std::fstream file(data / "history.sqlite", std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(24);
             file.write("\x7F\x7F\x7F\x7F", 4);
         },
         "was written over in place by another program", 0},
    };
    for (const auto& c : cases) {
        EngineTest::TempFolder folder;
        std::vector<std::string> notices;
        THistStore store(folder.path().string(), 0,
                         [&](const std::string& line) { notices.push_back(line); });
        const fs::path data = folder.path() / "d";
        fs::create_directory(data);
        std::string error;
        ASSERT_TRUE(store.Write(data.string(), Rows(3, 1), error)) << error;
        std::this_thread::sleep_for(THistDatabase::kFolderSettled + std::chrono::milliseconds(1100));
        // Two batches into the settled folder: the second looks at it as the first left it.
        ASSERT_TRUE(store.Write(data.string(), Rows(3, 4), error)) << error;
        ASSERT_TRUE(store.Write(data.string(), Rows(3, 7), error)) << error;
        notices.clear();
        c.change(data);
        store.Write(data.string(), Rows(3, 10), error);
        EXPECT_EQ(Count(notices, c.told), c.times) << c.what << ":\n" << ::testing::PrintToString(notices) << error;
    }
}

} // namespace

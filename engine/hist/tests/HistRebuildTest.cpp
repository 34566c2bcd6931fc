// A file rebuilt from what the service kept: a journal emptied under a
// reader that outlives the service (the reader, closing last, writes the
// frames its shared memory still names over the main file), a first page
// zeroed while the service was stopped, a file of two states that only
// SQLite's whole check sees; and one service per folder.

#include "engine/hist/HistExport.h"
#include "engine/hist/tests/HistFixture.h"

#include "testsupport/RpcTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace histtest;
using XmlRpc::XmlRpcValue;

class HistRebuild : public HistBatchTest {
protected:
    // The engine's pace: 256 rows every 50 ms on a thread of its own, a
    // refused batch kept and sent again before newer rows.
    void Send() {
        sender = std::thread([this] {
            XmlRpcValue waiting;
            bool waits = false;
            while (!stopSending) {
                if (!waits) waiting = Batch(256);
                bool fault = true, reached = false;
                hist.call("writehistrows", waiting, &fault, &reached);
                waits = fault || !reached;
                if (!waits) {
                    const std::lock_guard<std::mutex> guard(answeredGuard);
                    for (int i = 0; i < waiting[2].size(); ++i)
                        answered.insert(std::stoll(waiting[2][i]["seq"].getString()));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    void StopSending() {
        stopSending = true;
        if (sender.joinable()) sender.join();
    }
    std::size_t Answered() {
        const std::lock_guard<std::mutex> guard(answeredGuard);
        return answered.size();
    }
    bool OutputSays(const std::string& what, int timeoutMs = 30000) {
        return RpcTest::waitFor([&] { return hist.output().find(what) != std::string::npos; }, timeoutMs);
    }
    // Answered rows not in the file (read through SQLite, journal and all).
    long long Missing() {
        std::set<long long> seqs;
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2((data / "history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT seq FROM history", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                seqs.insert(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
        long long missing = 0;
        for (const long long seq : answered)
            missing += seqs.count(seq) == 0 ? 1 : 0;
        return missing;
    }
    // Names in the folder that begin with prefix.
    std::vector<std::string> Beside(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().starts_with(prefix))
                names.push_back(entry.path().filename().string());
        return names;
    }
    // The file sound, each row once, every answered row in it.
    void ExpectEveryAnsweredRowOnce() {
        EXPECT_EQ(Query(data, "PRAGMA integrity_check"), "ok;");
        EXPECT_EQ(Query(data, "SELECT count(DISTINCT seq) = count(*) FROM history"), "1;");
        EXPECT_EQ(Missing(), 0);
    }

    std::thread sender;
    std::atomic<bool> stopSending{false};
    std::mutex answeredGuard;
    std::set<long long> answered;
};

// A query tool left open, the -wal emptied at the full batch rate, the
// service ended while its repair waits for the tool, then the tool ends (the
// last connection: it writes what its shared memory names from the emptied
// -wal into the main file), then the service starts again: the copy it kept
// of the main file and the rows it held give every answered row back.
TEST_F(HistRebuild, AnEndWhileARepairWaitsAndAReaderClosingLastCostNoAnsweredRow) {
    const fs::path main = data / "history.sqlite";
    WriteMany(250);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(main.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "SELECT count(*) FROM history", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 250; ++i)
        answered.insert(i + 1);
    Send();
    ASSERT_TRUE(RpcTest::waitFor([&] { return Answered() >= 250 + 256 * 40; }, 60000)) << hist.output();
    ASSERT_EQ(::truncate((data / "history.sqlite-wal").c_str(), 0), 0);
    ASSERT_TRUE(OutputSays("so the repair waits")) << hist.output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    StopSending();
    EXPECT_EQ(hist.stop(), 0);
    const std::string first = hist.output();
    EXPECT_NE(first.find("NOT every answered row is in its file"), std::string::npos) << first;
    EXPECT_NE(first.find("kept in " + (data / "history.sqlite.held").string() +
                         ", which the next start writes into it"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("is kept as " + (data / "history.sqlite.kept-").string()), std::string::npos)
        << first;
    EXPECT_EQ(first.find("is damaged"), std::string::npos)
        << "the file was said sound or damaged unchecked:\n"
        << first;
    sqlite3_close(reader);

    Start();
    ASSERT_TRUE(hist.open(data.string())) << hist.output();
    EXPECT_EQ(hist.stop(), 0);
    const std::string second = hist.output();
    EXPECT_NE(second.find("rows an end before kept in " + (data / "history.sqlite.held").string()),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("; every answered row is in its file"), std::string::npos) << second;
    ExpectEveryAnsweredRowOnce();
    EXPECT_TRUE(Beside("history.sqlite.held").empty());
    EXPECT_TRUE(Beside("history.sqlite.kept-").empty());
}

// A reader holding a snapshot and a backup tool copying the file in a loop
// while the -wal is emptied at the full batch rate: the repair waits for
// both, checks the file whole, and every answered row ends in a sound file
// once; the export gives every one of them back.
TEST_F(HistRebuild, AReaderAndABackupLoopWhileTheJournalIsEmptiedCostNoAnsweredRow) {
    const fs::path main = data / "history.sqlite";
    WriteMany(250);
    for (int i = 0; i < 250; ++i)
        answered.insert(i + 1);
    Send();
    std::atomic<bool> stopBackups{false};
    std::thread backups([&] {
        while (!stopBackups) {
            sqlite3 *from = nullptr, *to = nullptr;
            if (sqlite3_open(main.c_str(), &from) == SQLITE_OK &&
                sqlite3_open((folder.path() / "backup.sqlite").c_str(), &to) == SQLITE_OK) {
                if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
                    while (sqlite3_backup_step(backup, 64) == SQLITE_OK)
                        ;
                    sqlite3_backup_finish(backup);
                }
            }
            sqlite3_close(to);
            sqlite3_close(from);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    ASSERT_TRUE(RpcTest::waitFor([&] { return Answered() >= 250 + 256 * 20; }, 60000)) << hist.output();
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(main.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM history;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::size_t atRead = Answered();
    RpcTest::waitFor([&] { return Answered() >= atRead + 256 * 20; }, 5000);
    ASSERT_EQ(::truncate((data / "history.sqlite-wal").c_str(), 0), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stopBackups = true;
    backups.join();
    const std::size_t atRelease = Answered();
    EXPECT_TRUE(RpcTest::waitFor([&] { return Answered() >= atRelease + 256 * 20; }, 30000)) << hist.output();
    StopSending();
    EXPECT_EQ(hist.stop(), 0);
    const std::string output = hist.output();
    EXPECT_NE(output.find("; every answered row is in its file"), std::string::npos) << output;
    ExpectEveryAnsweredRowOnce();
    std::ostringstream csv, err;
    EXPECT_EQ(RunHistExport({data.string()}, csv, err), 0) << err.str();
    const std::string lines = csv.str();
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')), answered.size() + 1);
}

// A first page zeroed while the service was stopped: the next start sets the
// file aside, rebuilds what it can (with a copy kept beside it: every row)
// and says so.
TEST_F(HistRebuild, AFirstPageZeroedWhileStoppedIsSetAsideAndRebuilt) {
    for (const bool withCopy : {false, true}) {
        SCOPED_TRACE(withCopy ? "a copy kept beside it" : "nothing kept");
        const fs::path main = data / "history.sqlite";
        WriteMany(2000);
        EXPECT_EQ(hist.stop(), 0);
        if (withCopy) fs::copy_file(main, data / "history.sqlite.kept-20260101-000000");
        {
            const int fd = ::open(main.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const std::string zeros(4096, '\0');
            EXPECT_EQ(::pwrite(fd, zeros.data(), zeros.size(), 0), 4096);
            ::close(fd);
        }
        Start();
        WriteMany(250);
        EXPECT_EQ(hist.stop(), 0);
        const std::string output = hist.output();
        EXPECT_NE(output.find(main.string() + " is damaged ("), std::string::npos) << output;
        EXPECT_NE(output.find("a new one is started with the 0 rows that could still be read"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("; every answered row is in its file"), std::string::npos) << output;
        EXPECT_EQ(Query(data, "PRAGMA integrity_check"), "ok;");
        EXPECT_EQ(Query(data, "SELECT count(*), count(DISTINCT seq) FROM history"),
                  withCopy ? "2250;2250;" : "250;250;");
        if (withCopy) {
            EXPECT_NE(output.find("the 2000 rows of the copy kept as "), std::string::npos) << output;
        }
        EXPECT_TRUE(Beside("history.sqlite.kept-").empty());
        for (const std::string& name : Beside("history.sqlite"))
            fs::remove(data / name);
        sent = 0;
        Start();
    }
}

// A file of two states (what a write of the journal cut short leaves): rows
// its index on utc does not name, and rows twice beside the unique index.
// SQLite's quick check passes it; the export counts what it leaves out, and
// the service's start sets it aside and rebuilds it with every row once.
TEST_F(HistRebuild, AFileOfTwoStatesIsFoundByTheWholeCheckAndRebuiltWithEveryRowOnce) {
    WriteMany(1000);
    EXPECT_EQ(hist.stop(), 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "history.sqlite").c_str(), &db), SQLITE_OK);
        const char* sql =
            "PRAGMA wal_checkpoint(TRUNCATE);"
            "DROP INDEX history_utc;"
            "CREATE INDEX history_utc ON history(utc) WHERE utc IS NOT NULL AND seq % 10 <> 0;"
            "DROP INDEX history_identity;"
            "CREATE UNIQUE INDEX history_identity ON history(run, seq) WHERE run IS NOT NULL AND seq % 50 <> "
            "0;"
            "INSERT INTO history(local_seconds, utc, name, variable, kind, value, number, text, source, run, "
            "seq)"
            " SELECT local_seconds, utc, name, variable, kind, value, number, text, source, run, seq FROM "
            "history"
            " WHERE seq % 50 = 0;"
            "PRAGMA writable_schema = ON;"
            "UPDATE sqlite_schema SET sql = 'CREATE INDEX history_utc ON history(utc) WHERE utc IS NOT NULL'"
            " WHERE name = 'history_utc';"
            "UPDATE sqlite_schema SET sql = 'CREATE UNIQUE INDEX history_identity ON history(run, seq)"
            " WHERE run IS NOT NULL' WHERE name = 'history_identity';";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    ASSERT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
    ASSERT_NE(Query(data, "PRAGMA integrity_check"), "ok;");
    std::ostringstream out, err;
    EXPECT_EQ(RunHistExport({data.string()}, out, err), HistExportPartial);
    // 100 rows not in the index (the 20 rows twice are in neither index).
    EXPECT_NE(
        err.str().find("the table holds 120 rows of the chosen time that its index on utc does not name"),
        std::string::npos)
        << err.str();
    fs::remove(data / "history.sqlite.check");

    Start();
    WriteMany(250);
    EXPECT_EQ(hist.stop(), 0);
    const std::string output = hist.output();
    EXPECT_NE(output.find("is damaged ("), std::string::npos) << output;
    EXPECT_NE(output.find("a new one is started with the 1000 rows that could still be read"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("; every answered row is in its file"), std::string::npos) << output;
    for (int seq = 1; seq <= sent; ++seq)
        answered.insert(seq);
    ExpectEveryAnsweredRowOnce();
    std::ostringstream again, againErr;
    EXPECT_EQ(RunHistExport({data.string()}, again, againErr), 0) << againErr.str();
}

// A second service on a folder the first serves is refused: it ends with a
// line naming the first, and the first goes on.
TEST_F(HistRebuild, ASecondServiceOnTheFolderEndsNamingTheFirst) {
    WriteMany(10);
    HistProcess second;
    ASSERT_TRUE(second.start(folder.path(), {"--keep-days", "0"}));
    bool fault = false;
    const XmlRpcValue params = Batch(5);
    second.call("writehistrows", params, &fault);
    EXPECT_TRUE(fault);
    ASSERT_TRUE(RpcTest::waitFor([&] { return second.ended(); }, 10000)) << second.output();
    EXPECT_EQ(second.state(), "exited with status 4");
    EXPECT_NE(second.output().find("history.sqlite is served by another DravixHist (DravixHist, process " +
                                   std::to_string(hist.pid()) + ", port " + std::to_string(hist.port()) +
                                   ")"),
              std::string::npos)
        << second.output();
    sent -= 5;
    WriteMany(10);
    EXPECT_EQ(hist.stop(), 0);
    EXPECT_EQ(Query(data, "SELECT count(*) FROM history"), "20;");
}

} // namespace

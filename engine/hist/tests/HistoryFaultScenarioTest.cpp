// The engine with "SQLHIST=1" and DravixHist as real processes on loopback,
// with the service misbehaving: paused past the engine's reply limit, killed
// at random moments, its file read-only or deleted, and shared by two
// engines and a third program. What the service answered is never lost nor
// stored twice, and each engine's changes land in its own folder, in order.

#include "testsupport/hist/HistProcess.h"
#include "engine/hist/tests/HistoryHomeProject.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using XmlRpc::XmlRpcValue;

// One engine on the history project in a folder of its own.
struct TEngineUnderTest {
    fs::path dir;
    int port = EngineTest::FreePort();
    EngineTest::EngineProcess process;
    std::map<std::string, int> counters;
    histtest::HistProcess* service = nullptr; // waits end when it has ended
    std::vector<std::string> expected; // "NAME=value" per change, in order

    void Start(int histPort, std::vector<std::string> environment = {}) {
        fs::create_directories(dir / "hist");
        const fs::path engineFile = dir / "hist.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), histtest::HistoryHome(port), {}, &error))
            << error;
        process.extraEnvironment = {"DRAVIX_PEER_PORTS=2501=" + std::to_string(histPort)};
        process.extraEnvironment.insert(process.extraEnvironment.end(), environment.begin(),
                                        environment.end());
        ASSERT_TRUE(process.start(dir, engineFile, port)) << process.output();
        XmlRpcValue params;
        params[0] = 200;
        for (int waited = 0; waited < 10000; waited += 20) {
            const XmlRpcValue answer = process.call("comdravix", params);
            if (answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                answer.checkedAt(0).type() == XmlRpc::XmlRpcValueType::Int &&
                answer.checkedAt(0).getInt() == 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "execution did not start\n" << process.output();
    }
    void Change() {
        const std::string& name = histtest::kNames[expected.size() % histtest::kNames.size()];
        const std::string assignment = name + "=" + std::to_string(++counters[name]);
        XmlRpcValue params;
        params[0] = assignment;
        const XmlRpcValue answer = process.call("setvarbyname", params);
        ASSERT_TRUE(answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                    answer.checkedAt(0).type() == XmlRpc::XmlRpcValueType::Int &&
                    answer.checkedAt(0).getInt() == 1)
            << assignment << " " << answer.writeXml();
        expected.push_back(assignment);
    }
    // "NAME=value" of every row of the engine's history.sqlite, in order.
    std::vector<std::string> Rows() const { return RowsIn(dir / "hist"); }
    static std::vector<std::string> RowsIn(const fs::path& folder) {
        std::vector<std::string> rows;
        for (const THistRow& row : histtest::ReadRows(folder))
            rows.push_back(row.Name + "=" + row.Value);
        return rows;
    }
    // Waits until the table holds count rows (a bound for a stuck run only:
    // 5 minutes; no longer than the service runs) and a moment longer, so a
    // copy would show.
    std::vector<std::string> RowsOnceThere(size_t count) const {
        for (int waited = 0; waited < 300000 && Rows().size() < count && !(service && service->ended());
             waited += 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Rows();
    }
    std::string SysLog() const { return EngineTest::ReadFile(dir / "hist" / "syslog.txt"); }
};

// What rows lacks of expected and holds beyond it, and where their order
// first differs: empty when they are the same.
std::string Difference(const std::vector<std::string>& expected, const std::vector<std::string>& rows) {
    std::multiset<std::string> missing(expected.begin(), expected.end()), extra;
    for (const std::string& row : rows) {
        auto found = missing.find(row);
        if (found != missing.end())
            missing.erase(found);
        else
            extra.insert(row);
    }
    std::string text;
    for (const std::string& row : missing)
        text += " " + row;
    if (!text.empty()) text = "missing:" + text + "\n";
    std::string beyond;
    for (const std::string& row : extra)
        beyond += " " + row;
    if (!beyond.empty()) text += "beyond (copies or strangers):" + beyond + "\n";
    for (size_t i = 0; i < std::min(expected.size(), rows.size()); ++i)
        if (expected[i] != rows[i]) {
            text += "order differs first at row " + std::to_string(i + 1) + ": " + rows[i] + " for " +
                    expected[i] + "\n";
            break;
        }
    if (text.empty() && expected.size() != rows.size()) text = "counts differ\n";
    return text;
}

// The engine's and the service's logs of a failed run, kept in a folder of
// their own (the test's folder is removed); that folder.
std::string KeepLogs(const std::string& test, const std::vector<std::pair<std::string, std::string>>& logs) {
    std::string kept = (fs::temp_directory_path() / ("dravix-hist-kept-" + test + "-XXXXXX")).string();
    if (!mkdtemp(kept.data())) return "(logs not kept)";
    for (const auto& [name, text] : logs)
        EngineTest::WriteFile(fs::path(kept) / name, text);
    return kept;
}

// Connections to the local port that their peer has closed while this end
// has not (CLOSE_WAIT in /proc/net/tcp).
int ClosedByPeer(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const size_t colon = local.find(':');
        if (colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port &&
            state == "08")
            ++count;
    }
    return count;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class HistoryFaults : public ::testing::Test {
protected:
    void SetUp() override {
        engine.dir = folder.path();
        engine.service = &hist;
    }
    void StartAll(std::vector<std::string> engineEnvironment = {}) {
        ASSERT_TRUE(hist.start(folder.path(), {"--keep-days", "0"})) << hist.output();
        ASSERT_NO_FATAL_FAILURE(engine.Start(hist.port(), engineEnvironment));
    }
    EngineTest::TempFolder folder;
    histtest::HistProcess hist;
    TEngineUnderTest engine;
};

TEST_F(HistoryFaults, AServicePausedPastTheReplyLimitStoresEveryChangeOnceAndInOrder) {
    // Paused past the engine's 8 s reply limit: the engine gives up on the
    // batch it sent and sends it again; the service, going on, finds both in
    // its sockets and stores the batch once.
    ASSERT_NO_FATAL_FAILURE(StartAll());
    for (int i = 0; i < 40; ++i)
        engine.Change();
    ASSERT_EQ(engine.RowsOnceThere(40).size(), 40u);
    hist.signal(SIGSTOP);
    // Changes go on until the engine gave up waiting for the batch it sent
    // (it closed the connection, which the paused service has yet to see),
    // however long a busy machine makes the engine take for it.
    const auto pausedAt = std::chrono::steady_clock::now();
    int closed = 0;
    while ((closed = ClosedByPeer(hist.port())) == 0 && !hist.ended() &&
           std::chrono::steady_clock::now() - pausedAt < std::chrono::minutes(5)) {
        engine.Change();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    hist.signal(SIGCONT);
    EXPECT_GT(closed, 0) << "the engine never gave up waiting";
    for (int i = 0; i < 100; ++i)
        engine.Change();
    const std::vector<std::string> rows = engine.RowsOnceThere(engine.expected.size());
    const std::string difference = Difference(engine.expected, rows);
    EXPECT_EQ(difference, "");
    EXPECT_NE(hist.output().find("stored before (sent again)"), std::string::npos);
    if (HasFailure()) {
        const std::string service = hist.state();
        engine.process.stop();
        ADD_FAILURE() << rows.size() << " rows of " << engine.expected.size() << " changes; the service "
                      << service << "\n"
                      << difference << "engine's and service's logs kept in "
                      << KeepLogs("paused", {{"engine-output.txt", engine.process.output()},
                                             {"engine-syslog.txt", engine.SysLog()},
                                             {"service-output.txt", hist.output()}})
                      << "\nservice:\n"
                      << hist.output();
    }
}

TEST_F(HistoryFaults, AJournalDeletedWhileTheEngineWritesCostsNoAnsweredSetWhenTheServiceIsKilled) {
    // Deleting a "leftover" -wal while the service runs, then a kill: every
    // change the service answered is a row after its restart.
    ASSERT_NO_FATAL_FAILURE(StartAll());
    std::atomic<bool> stop{false};
    std::thread changes([&] {
        while (!stop) {
            engine.Change();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const fs::path wal = folder.path() / "hist" / "history.sqlite-wal";
    for (int waited = 0; waited < 300000 && engine.Rows().size() < 500; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::remove(wal));
    for (int waited = 0;
         waited < 300000 && hist.output().find("was deleted; every row it held") == std::string::npos;
         waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hist.signal(SIGKILL);
    hist.reap();
    const size_t stored = engine.Rows().size();
    ASSERT_TRUE(hist.start(folder.path(), {"--keep-days", "0"}, true)) << hist.output();
    stop = true;
    changes.join();
    EXPECT_GE(stored, 500u);
    EXPECT_EQ(Difference(engine.expected, engine.RowsOnceThere(engine.expected.size())), "");
    EXPECT_EQ(Count(engine.SysLog(), "Historie"), 0u) << engine.SysLog();
}

TEST_F(HistoryFaults, AServiceKilledAtRandomMomentsLosesAndDoublesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartAll());
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::atomic<bool> done{false};
    std::vector<int> offsets;
    std::thread killer([&] {
        for (int round = 0; round < 5; ++round) {
            const int offset = std::uniform_int_distribution<int>(50, 1500)(random);
            offsets.push_back(offset);
            std::this_thread::sleep_for(std::chrono::milliseconds(offset));
            hist.signal(SIGKILL);
            hist.reap();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!hist.start(folder.path(), {"--keep-days", "0"}, true)) break;
        }
        done = true;
    });
    while (!done) {
        engine.Change();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    killer.join();
    ASSERT_EQ(offsets.size(), 5u) << hist.output();
    for (int i = 0; i < 50; ++i)
        engine.Change();
    const std::vector<std::string> rows = engine.RowsOnceThere(engine.expected.size());
    EXPECT_EQ(rows, engine.expected) << "seed " << seed;
    std::printf("[ figures  ] %zu changes, kills after", engine.expected.size());
    for (int offset : offsets)
        std::printf(" %d", offset);
    std::printf(" ms, %zu rows\n", rows.size());
}

TEST_F(HistoryFaults, AFileThatCannotBeWrittenKeepsTheChangesAndIsLoggedOnce) {
    // A service without root's rights, and a file it may only read.
    fs::permissions(folder.path(), fs::perms::all);
    fs::create_directories(folder.path() / "hist");
    fs::permissions(folder.path() / "hist", fs::perms::all);
    const fs::path file = folder.path() / "hist" / "history.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    hist.unprivileged = true;
    ASSERT_NO_FATAL_FAILURE(StartAll());
    for (int i = 0; i < 200; ++i) {
        engine.Change();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(histtest::ReadRows(folder.path() / "hist").size(), 0u);
    const std::string line = "Historie kann nicht geschrieben werden: ";
    EXPECT_EQ(Count(engine.SysLog(), line), 1u) << engine.SysLog();
    // Writable again: every change arrives.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    EXPECT_EQ(engine.RowsOnceThere(engine.expected.size()), engine.expected) << hist.output();
    EXPECT_EQ(Count(engine.SysLog(), line), 1u);
    EXPECT_EQ(Count(engine.SysLog(), "Historie wird wieder geschrieben"), 1u) << engine.SysLog();
}

TEST_F(HistoryFaults, ADeletedFileIsFollowedByANewOneWithTheNextChanges) {
    ASSERT_NO_FATAL_FAILURE(StartAll());
    for (int i = 0; i < 100; ++i)
        engine.Change();
    ASSERT_EQ(engine.RowsOnceThere(100), engine.expected);
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
        fs::remove(folder.path() / "hist" / name);
    for (int i = 0; i < 100; ++i)
        engine.Change();
    const std::vector<std::string> after(engine.expected.begin() + 100, engine.expected.end());
    EXPECT_EQ(engine.RowsOnceThere(100), after) << hist.output();
}

TEST_F(HistoryFaults, DamageInsideTheOpenFileIsNamedOnceInTheEnginesLogAndANewFileTakesTheNextChanges) {
    ASSERT_NO_FATAL_FAILURE(StartAll());
    for (int i = 0; i < 100; ++i)
        engine.Change();
    ASSERT_EQ(engine.RowsOnceThere(100), engine.expected);
    // The journal written into the file, as in a file that has run a while,
    // then random bytes over its first pages.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path() / "hist" / "history.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    {
        std::FILE* file = std::fopen((folder.path() / "hist" / "history.sqlite").c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::mt19937 random(86);
        for (int i = 0; i < 3 * 4096; ++i)
            std::fputc(static_cast<int>(random() & 0xff), file);
        std::fclose(file);
    }
    for (int i = 0; i < 100; ++i)
        engine.Change();
    // A header that cannot be read leaves no row to copy: the new file holds
    // the changes after the damage, stored at once, and the engine's log
    // says so in one line (no fault, no retry).
    const std::vector<std::string> after(engine.expected.begin() + 100, engine.expected.end());
    for (int waited = 0; waited < 300000 && Count(engine.SysLog(), "Historiedienst: ") == 0; waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(engine.RowsOnceThere(100), after) << hist.output();
    size_t aside = 0;
    for (const auto& entry : fs::directory_iterator(folder.path() / "hist"))
        aside += entry.path().filename().string().starts_with("history.sqlite.damaged-") &&
                 !entry.path().filename().string().ends_with("-wal") &&
                 !entry.path().filename().string().ends_with("-shm");
    EXPECT_EQ(aside, 1u);
    EXPECT_EQ(Count(hist.output(), "history.sqlite is damaged (its header is no SQLite database header)"), 1u)
        << hist.output();
    EXPECT_EQ(Count(engine.SysLog(), "Historiedienst: "), 1u) << engine.SysLog();
    EXPECT_EQ(Count(engine.SysLog(), "is damaged (its header is no SQLite database header); kept as "), 1u)
        << engine.SysLog();
    EXPECT_EQ(Count(engine.SysLog(), "Historie kann nicht geschrieben werden"), 0u) << engine.SysLog();
}

TEST_F(HistoryFaults, TwoEnginesAndAThirdCallerKeepTheirOwnFolders) {
    ASSERT_NO_FATAL_FAILURE(StartAll());
    TEngineUnderTest second;
    second.dir = folder.path() / "second";
    ASSERT_NO_FATAL_FAILURE(second.Start(hist.port()));
    const fs::path third = folder.path() / "third";
    fs::create_directory(third);
    for (int i = 0; i < 300; ++i) {
        engine.Change();
        second.Change();
        if (i % 50 == 0) { // a third program opens its folder and writes the plain way
            ASSERT_TRUE(hist.open(third.string()));
            ASSERT_TRUE(hist.write(THistRow(1700000000 + i, "DRITTER", "N", std::to_string(i), "", "1")));
        }
    }
    EXPECT_EQ(engine.RowsOnceThere(300), engine.expected);
    EXPECT_EQ(second.RowsOnceThere(300), second.expected);
    EXPECT_EQ(TEngineUnderTest::RowsIn(third).size(), 6u);
    EXPECT_EQ(Count(engine.SysLog(), "Historie"), 0u) << engine.SysLog();
}

} // namespace

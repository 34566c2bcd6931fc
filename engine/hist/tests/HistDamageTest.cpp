// Every file of a database under DravixHist: a -wal or -shm deleted while it
// runs costs no answered row, even when a kill follows; a page overwritten in
// the middle of the file is found (by the export, or the day's check) and the
// file is set aside with every row that can still be read copied into a new
// one, while the export writes all the rest and names what it skipped.

#include "engine/hist/HistExport.h"
#include "engine/hist/HistSchema.h"
#include "engine/hist/tests/HistFixture.h"

#include "testsupport/RpcTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <sstream>

namespace {

using namespace histtest;
using XmlRpc::XmlRpcValue;

class HistDamage : public HistBatchTest {
protected:
    // The journal written into the main file, as in a file that has run a
    // while, then one page of the named table or index overwritten: one from
    // the middle of its leaves.
    void DamagePageOf(const std::string& tree) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "history.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::string page = Query(data, "SELECT pageno FROM dbstat WHERE name = '" + tree +
                                                 "' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET"
                                                 " (SELECT count(*) / 2 FROM dbstat WHERE name = '" +
                                                 tree + "' AND pagetype = 'leaf')");
        ASSERT_FALSE(page.empty());
        const long number = std::stol(page);
        std::FILE* file = std::fopen((data / "history.sqlite").c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fseek(file, (number - 1) * 4096, SEEK_SET);
        std::mt19937 random(95);
        for (int i = 0; i < 4096; ++i)
            std::fputc(static_cast<int>(random() & 0xff), file);
        std::fclose(file);
    }
    // Bytes [from, to) of page number (1-based) of history.sqlite overwritten
    // with random bytes; page 0: the first bytes of the file.
    void Overwrite(long page, long from, long to) {
        std::FILE* file = std::fopen((data / "history.sqlite").c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fseek(file, (page > 0 ? (page - 1) * 4096 : 0) + from, SEEK_SET);
        std::mt19937 random(static_cast<unsigned>(page * 7 + from));
        for (long i = from; i < to; ++i)
            std::fputc(static_cast<int>(random() & 0xff), file);
        std::fclose(file);
    }
    // The journal written into the main file by a second connection.
    void CheckpointFromOutside() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "history.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Waits (bounded) until the service's output holds what.
    bool OutputSays(const std::string& what) {
        for (int waited = 0; waited < 60000; waited += 20) {
            if (hist.output().find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The export of the folder: its status, the lines after the header, err.
    int Export(std::vector<std::string>& lines, std::string& err, const fs::path& from) {
        std::ostringstream out, errors;
        const int status = RunHistExport({from.string()}, out, errors);
        std::istringstream in(out.str());
        std::string line;
        std::getline(in, line);
        lines.clear();
        while (std::getline(in, line))
            lines.push_back(line);
        err = errors.str();
        return status;
    }
    std::vector<std::string> Aside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().starts_with("history.sqlite.damaged-") &&
                !entry.path().filename().string().ends_with("-wal") &&
                !entry.path().filename().string().ends_with("-shm"))
                names.push_back(entry.path().filename().string());
        return names;
    }
    // The seq of every row of a database file (read only; its -wal read too).
    static std::set<long long> Seqs(const fs::path& file) {
        std::set<long long> seqs;
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT seq FROM history", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                seqs.insert(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
        return seqs;
    }
    // The rows in the main file itself (its journal not read).
    long long InMainFile() const {
        sqlite3* db = nullptr;
        long long count = -1;
        if (sqlite3_open_v2(("file:" + (data / "history.sqlite").string() + "?immutable=1").c_str(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
            count = HistIntOf(db, "SELECT count(*) FROM history");
        sqlite3_close_v2(db);
        return count;
    }
    long long Count(const fs::path& folder) {
        const std::string answer = Query(folder, "SELECT count(*) FROM history");
        return answer.empty() || !std::isdigit(static_cast<unsigned char>(answer[0])) ? -1 : std::stoll(answer);
    }
};

TEST_F(HistDamage, ADeletedJournalOrSharedMemoryCostsNoAnsweredRowWhenAKillFollows) {
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        WriteMany(2048); // within one journal: nothing written into the main file yet
        ASSERT_TRUE(fs::remove(data / (std::string("history.sqlite") + suffix)));
        WriteMany(512);
        hist.signal(SIGKILL);
        hist.reap();
        EXPECT_EQ(Count(data), sent) << hist.output();
        EXPECT_NE(hist.output().find(std::string("history.sqlite") + suffix +
                                     " was deleted; every row it held is written into"),
                  std::string::npos)
            << hist.output();
        Start();
    }
    EXPECT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
}

TEST_F(HistDamage, AnotherProgramThatReadsTheFileLeavesItsJournalAlone) {
    // The service keeps SQLite's locks between batches: a reader that closes
    // does not take itself for the last one and delete the journal.
    WriteMany(500);
    struct stat before {};
    ASSERT_EQ(::stat((data / "history.sqlite-wal").c_str(), &before), 0);
    { // as a user's query opens it: for reading and writing
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "history.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM history", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    struct stat after {};
    ASSERT_EQ(::stat((data / "history.sqlite-wal").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    WriteMany(500);
    hist.signal(SIGKILL);
    hist.reap();
    EXPECT_EQ(Count(data), 1000);
    EXPECT_EQ(hist.output().find("was deleted"), std::string::npos) << hist.output();
}

TEST_F(HistDamage, APageTheExportCannotReadIsNamedAndTheServiceKeepsEveryOtherRowInANewFile) {
    WriteMany(10000);
    DamagePageOf("history");
    std::vector<std::string> lines;
    std::string err;
    EXPECT_EQ(Export(lines, err, data), HistExportPartial) << err;
    // Rows of one page are left out, every other row is written in order.
    const size_t skipped = 10000 - lines.size();
    EXPECT_GT(skipped, 0u);
    EXPECT_LT(skipped, 200u);
    EXPECT_NE(err.find("skipped " + std::to_string(skipped) + " rows that cannot be read (utc "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("partial: " + std::to_string(lines.size()) + " rows written"), std::string::npos)
        << err;
    EXPECT_NE(lines.back().find(",Objekt0,,N,10000,10000,Wert 10000,1"), std::string::npos) << lines.back();

    // The next batch: the file is kept aside, the new one holds every row
    // the export could read and the batch; its answer says so once.
    bool fault = true;
    XmlRpcValue answer = Write(10, &fault);
    ASSERT_FALSE(fault) << answer.writeXml();
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("history.sqlite is damaged (the export met a page it cannot read"),
              std::string::npos)
        << answer.getString();
    EXPECT_NE(answer.getString().find("with the " + std::to_string(lines.size()) +
                                      " rows that could still be read"),
              std::string::npos)
        << answer.getString();
    EXPECT_EQ(Count(data), static_cast<long long>(lines.size()) + 10);
    ASSERT_EQ(Aside().size(), 1u);
    EXPECT_FALSE(fs::exists(data / "history.sqlite.check"));
    answer = Write(10, &fault);
    EXPECT_EQ(answer.type(), XmlRpc::XmlRpcValueType::Int) << answer.writeXml();
    EXPECT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
    ASSERT_EQ(hist.stop(), 0);
    EXPECT_EQ(histtest::CountOf(hist.output(), "is damaged"), 1u) << hist.output();
}

TEST_F(HistDamage, TheChecksFindADamagedIndexPageAndTheExportReadsItsRowsFromTheTable) {
    WriteMany(10000);
    ASSERT_EQ(hist.stop(), 0);
    DamagePageOf("history_utc");
    std::vector<std::string> lines;
    std::string err;
    EXPECT_EQ(Export(lines, err, data), 0) << err;
    EXPECT_EQ(lines.size(), 10000u) << err;
    EXPECT_NE(err.find("the index on utc cannot be read from "), std::string::npos) << err;
    for (size_t i = 1; i < lines.size(); ++i)
        ASSERT_LT(lines[i - 1], lines[i]) << i;
    fs::remove(data / "history.sqlite.check");

    // The check that follows opening finds it without a batch.
    Start();
    ASSERT_TRUE(hist.open(data.string()));
    for (int waited = 0; waited < 60000 && hist.output().find("is damaged") == std::string::npos;
         waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Aside().size(), 1u) << hist.output() << testing::PrintToString(Aside());
    bool fault = true;
    const XmlRpcValue answer = Write(1, &fault);
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("with the 10000 rows that could still be read"), std::string::npos)
        << answer.getString();
    EXPECT_EQ(Count(data), 10001);
    EXPECT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
}

TEST_F(HistDamage, AFileRenamedAwayAndBackUnderLoadKeepsEveryAnsweredRow) {
    // A batch every few milliseconds while the file is away: it is followed
    // where it went, and nothing at the path takes its place.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread writer([&] {
        while (!stop) {
            bool fault = true;
            Write(20, &fault);
            if (!fault) answered += 20;
        }
    });
    for (int waited = 0; waited < 60000 && answered < 500; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const fs::path away = folder.path() / "away.sqlite";
    fs::rename(data / "history.sqlite", away);
    const int before = answered;
    for (int waited = 0; waited < 60000 && answered < before + 500; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(data / "history.sqlite"));
    fs::rename(away, data / "history.sqlite");
    const int back = answered;
    for (int waited = 0; waited < 60000 && answered < back + 500; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    writer.join();
    hist.signal(SIGKILL);
    hist.reap();
    EXPECT_EQ(Count(data), answered.load()) << hist.output();
    EXPECT_EQ(Query(data, "SELECT count(DISTINCT seq) = count(*) FROM history"), "1;");
    EXPECT_EQ(histtest::CountOf(hist.output(), "was renamed away"), 1u) << hist.output();
    EXPECT_EQ(histtest::CountOf(hist.output(), "is back at its path"), 1u) << hist.output();
}

TEST_F(HistDamage, AnotherFileAtThePathIsGivenTheRowsAnsweredMeanwhileAndADeletedOneIsCounted) {
    WriteMany(1000);
    // A copy of older days put back by rename while the file is away.
    CheckpointFromOutside();
    const fs::path copy = folder.path() / "copy.sqlite";
    fs::copy_file(data / "history.sqlite", copy);
    fs::rename(data / "history.sqlite", folder.path() / "away.sqlite");
    WriteMany(500);
    fs::rename(copy, data / "history.sqlite");
    bool fault = true;
    XmlRpcValue answer = Write(10, &fault);
    ASSERT_FALSE(fault) << answer.writeXml();
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("was replaced by another file; 500 rows answered into the file before"
                                      " it that it lacked are copied into it"),
              std::string::npos)
        << answer.getString();
    EXPECT_EQ(Count(data), sent);
    // Replaced outright (a restore by rename): the rows it lacks go in too.
    WriteMany(300);
    CheckpointFromOutside();
    const fs::path older = folder.path() / "older.sqlite";
    fs::copy_file(data / "history.sqlite", older);
    WriteMany(200);
    fs::rename(older, data / "history.sqlite");
    WriteMany(10);
    EXPECT_EQ(Count(data), sent) << hist.output();
    EXPECT_EQ(Query(data, "SELECT count(DISTINCT seq) = count(*) FROM history"), "1;");
    // Deleted: the user's choice, told with what it held.
    fs::remove(data / "history.sqlite");
    answer = Write(5, &fault);
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("history.sqlite was deleted with the " + std::to_string(sent - 5) +
                                      " rows it held; a new file is started"),
              std::string::npos)
        << answer.getString();
    EXPECT_EQ(Count(data), 5);
}

TEST_F(HistDamage, AJournalEmptiedOrWrittenOverInPlaceCostsNoAnsweredRow) {
    const fs::path wal = data / "history.sqlite-wal";
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older journal copied over it" : "emptied");
        WriteMany(1000);
        std::string copy;
        if (older) {
            copy = EngineTest::ReadFile(wal);
            WriteMany(1000);
        }
        struct stat before {};
        ASSERT_EQ(::stat(wal.c_str(), &before), 0);
        { // in place, as truncate and cp do: the same file
            const int fd = ::open(wal.c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            struct stat same {};
            ASSERT_EQ(::fstat(fd, &same), 0);
            EXPECT_EQ(same.st_ino, before.st_ino);
            EXPECT_EQ(::write(fd, copy.data(), copy.size()), static_cast<ssize_t>(copy.size()));
            ::close(fd);
        }
        WriteMany(500);
        hist.signal(SIGKILL);
        hist.reap();
        EXPECT_EQ(Count(data), sent) << hist.output();
        EXPECT_EQ(Query(data, "SELECT count(DISTINCT seq) = count(*) FROM history"), "1;");
        EXPECT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
        Start();
    }
}

TEST_F(HistDamage, AnOverwrittenHeaderIsWrittenBackAndNoRowIsSetAside) {
    WriteMany(3000);
    // While the service runs (the page in the main file), and at opening.
    CheckpointFromOutside();
    Overwrite(0, 0, 16);
    bool fault = true;
    XmlRpcValue answer = Write(10, &fault);
    ASSERT_FALSE(fault) << answer.writeXml();
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("its constant part is written back"), std::string::npos)
        << answer.getString();
    EXPECT_EQ(Count(data), sent);
    ASSERT_EQ(hist.stop(), 0);
    Overwrite(0, 0, 16);
    Start();
    answer = Write(10, &fault);
    ASSERT_FALSE(fault) << answer.writeXml();
    EXPECT_EQ(Count(data), sent) << hist.output();
    EXPECT_TRUE(Aside().empty()) << hist.output();
    EXPECT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
}

TEST_F(HistDamage, AHalfTruncatedFileGivesOnlyRowsTheServiceWouldTake) {
    WriteMany(10000);
    ASSERT_EQ(hist.stop(), 0);
    { // a row the door would refuse, as a damaged page may give one
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "history.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "DELETE FROM history WHERE rowid = 1;"
                               " INSERT INTO history(rowid, local_seconds, utc, name, kind, value, text, source,"
                               " run, seq) VALUES (1, 0, 0, 'x', 'N', '0', CAST(x'0000' AS TEXT), '1', 0, 0)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    fs::resize_file(data / "history.sqlite", fs::file_size(data / "history.sqlite") / 2);
    Start();
    bool fault = true;
    const XmlRpcValue answer = Write(10, &fault);
    ASSERT_FALSE(fault) << answer.writeXml();
    ASSERT_EQ(Aside().size(), 1u) << hist.output();
    EXPECT_NE(hist.output().find("; 1 rows that cannot be read as rows (a NUL in a text, run 0) left out"),
              std::string::npos)
        << hist.output();
    const long long kept = Count(data);
    EXPECT_GT(kept, 10) << hist.output();
    EXPECT_EQ(Query(data, "SELECT count(*) FROM history WHERE run = 0 OR instr(CAST(name AS BLOB), x'00') > 0"
                          " OR instr(CAST(text AS BLOB), x'00') > 0 OR typeof(local_seconds) != 'integer'"),
              "0;");
    EXPECT_EQ(Query(data, "SELECT count(DISTINCT seq) = count(*) FROM history"), "1;");
    EXPECT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
}

TEST_F(HistDamage, AnExportCountsRowsTheIndexNamesAndAPartlyOverwrittenPageNoLongerGives) {
    WriteMany(10000);
    ASSERT_EQ(hist.stop(), 0);
    const std::string page = Query(data, "SELECT pageno FROM dbstat WHERE name = 'history' AND pagetype ="
                                         " 'leaf' ORDER BY pageno LIMIT 1 OFFSET 20");
    ASSERT_FALSE(page.empty());
    Overwrite(std::stol(page), 100, 3100);
    std::vector<std::string> lines;
    std::string err;
    EXPECT_EQ(Export(lines, err, data), HistExportPartial) << err;
    const size_t missing = 10000 - lines.size();
    EXPECT_GT(missing, 0u);
    EXPECT_NE(err.find("partial: " + std::to_string(lines.size()) + " rows written, " +
                       std::to_string(missing) + " rows that cannot be read left out"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(data / "history.sqlite.check"));
}

TEST_F(HistDamage, TheDamageLineWaitsForACallerThatIsStillThere) {
    // The engine gives up on a batch after 8 s; a salvage can take longer.
    // The answer to a caller that has gone does not take the line along.
    WriteMany(1000);
    hist.signal(SIGSTOP);
    EngineTest::WriteFile(data / "history.sqlite.check", "a reader met a page it cannot read\n");
    {
        const XmlRpcValue params = Batch(10);
        std::string xml = "<params>";
        for (int i = 0; i < params.size(); ++i)
            xml += "<param>" + params.checkedAt(i).writeXml() + "</param>";
        RpcTest::Socket gaveUp = RpcTest::Socket::connectTo(hist.port());
        ASSERT_TRUE(gaveUp.valid());
        ASSERT_TRUE(gaveUp.sendAll(RpcTest::httpPost(RpcTest::methodCall("writehistrows", xml + "</params>"))));
    } // closed before the service goes on
    hist.signal(SIGCONT);
    ASSERT_TRUE(RpcTest::waitFor([&] { return !Aside().empty() && Count(data) == 1010; }, 60000))
        << hist.output();
    bool fault = true;
    XmlRpcValue answer = Write(10, &fault);
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("history.sqlite is damaged (a reader met a page it cannot read)"),
              std::string::npos)
        << answer.getString();
    answer = Write(10, &fault);
    EXPECT_EQ(answer.type(), XmlRpc::XmlRpcValueType::Int) << answer.writeXml();
    EXPECT_EQ(Count(data), sent);
}

TEST_F(HistDamage, SighupAndSigquitEndTheServiceInOrder) {
    for (const int signal : {SIGHUP, SIGQUIT}) {
        WriteMany(500);
        hist.signal(signal);
        ASSERT_TRUE(RpcTest::waitFor([&] { return hist.ended(); }, 60000));
        EXPECT_EQ(hist.stop(), 0) << hist.output();
        EXPECT_NE(hist.output().find(signal == SIGHUP ? "ends on SIGHUP" : "ends on SIGQUIT"),
                  std::string::npos)
            << hist.output();
        // Closed in order: its journal is written into the file and gone.
        EXPECT_FALSE(fs::exists(data / "history.sqlite-wal"));
        EXPECT_EQ(Count(data), sent);
        Start();
    }
}

TEST_F(HistDamage, AFileArchivedByRenameKeepsEveryAnsweredRowAtAnyEnd) {
    // mv history.sqlite history-2026.sqlite while batches come, then an end
    // in order or a kill, a restart and more batches: every answered row is
    // in the archive or in the new file, and the output says where.
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "kill -9" : "SIGTERM");
        const fs::path archive = data / (kill ? "history-2025.sqlite" : "history-2026.sqlite");
        const int first = sent;
        WriteMany(600);
        fs::rename(data / "history.sqlite", archive);
        for (int i = 0; i < 30; ++i) {
            bool fault = true;
            Write(7, &fault);
            ASSERT_FALSE(fault);
        }
        if (kill) {
            hist.signal(SIGKILL);
            hist.reap();
        } else {
            EXPECT_EQ(hist.stop(), 0);
            EXPECT_NE(hist.output().find("every answered row is in its file: " + (data / "history.sqlite").string() +
                                         " was renamed away: its rows are in " + archive.string()),
                      std::string::npos)
                << hist.output();
        }
        const std::set<long long> archived = Seqs(archive);
        Start();
        bool fault = true;
        const XmlRpcValue answer = Write(10, &fault);
        ASSERT_FALSE(fault);
        ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
        EXPECT_NE(answer.getString().find(archive.string()), std::string::npos) << answer.getString();
        WriteMany(100);
        std::set<long long> all = Seqs(archive);
        EXPECT_EQ(static_cast<long long>(all.size()), sent - first - 110) << hist.output();
        EXPECT_EQ(archived, all); // in it at the end already
        for (const long long seq : Seqs(data / "history.sqlite"))
            EXPECT_TRUE(all.insert(seq).second) << seq;
        EXPECT_EQ(static_cast<long long>(all.size()), sent - first) << hist.output();
        EXPECT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
        fs::remove(data / "history.sqlite");
        for (const char* companion : {"history.sqlite-wal", "history.sqlite-shm"})
            fs::remove(data / companion);
        hist.stop();
        Start();
    }
}

TEST_F(HistDamage, AJournalLeftByAKilledServiceIsWrittenIntoTheFileRenamedAway) {
    // The -wal a kill leaves at the path, with rows the file renamed away
    // lacks: written into that file at the next start, never dropped.
    WriteMany(500);
    const fs::path archive = data / "history-2026.sqlite";
    fs::rename(data / "history.sqlite", archive);
    WriteMany(100); // followed: answered into the archive
    // The archive as it was before the last batch, put back after the kill:
    // what a kill between that batch's commit and its checkpoint leaves.
    const std::string before = EngineTest::ReadFile(archive);
    bool fault = true;
    Write(10, &fault);
    hist.signal(SIGSTOP);
    ASSERT_FALSE(fault);
    hist.signal(SIGKILL);
    hist.reap();
    const std::string wal = EngineTest::ReadFile(data / "history.sqlite-wal");
    ASSERT_FALSE(wal.empty());
    {
        const int fd = ::open(archive.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, before.data(), before.size()), static_cast<ssize_t>(before.size()));
        ::close(fd);
    }
    ASSERT_EQ(Seqs(archive).size(), 600u);
    Start();
    XmlRpcValue answer = Write(10, &fault);
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("history.sqlite-wal was left by the file renamed away to " +
                                      archive.string()),
              std::string::npos)
        << answer.getString();
    EXPECT_NE(answer.getString().find("written into it: 10 rows it lacked, 610 rows in it now"), std::string::npos)
        << answer.getString();
    EXPECT_EQ(Seqs(archive).size(), 610u);
    EXPECT_EQ(Seqs(data / "history.sqlite").size(), 10u);
    // Without a file to write it into: kept aside, never dropped.
    hist.signal(SIGKILL);
    hist.reap();
    EngineTest::WriteFile(data / "history.sqlite-wal", wal);
    fs::remove(data / "history.sqlite");
    Start();
    answer = Write(10, &fault);
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("history.sqlite-wal was left without its file at the path"),
              std::string::npos)
        << answer.getString();
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(data))
        kept = kept || (entry.path().filename().string().starts_with("history.sqlite.journal-") &&
                        EngineTest::ReadFile(entry.path()) == wal);
    EXPECT_TRUE(kept);
}

TEST_F(HistDamage, ALineToldWhileNoBatchComesReachesTheNextRunsFirstAnswer) {
    WriteMany(100);
    fs::rename(data / "history.sqlite", data / "history-2026.sqlite");
    ASSERT_TRUE(OutputSays("was renamed away"));
    EXPECT_EQ(hist.stop(), 0);
    Start();
    bool fault = true;
    const XmlRpcValue answer = Write(10, &fault);
    ASSERT_EQ(answer.type(), XmlRpc::XmlRpcValueType::String) << answer.writeXml();
    EXPECT_NE(answer.getString().find("was renamed away to " + (data / "history-2026.sqlite").string()),
              std::string::npos)
        << answer.getString();
    EXPECT_NE(answer.getString().find("is started anew"), std::string::npos) << answer.getString();
    EXPECT_FALSE(fs::exists(data / "history.sqlite.news"));
}

TEST_F(HistDamage, ABackupCopiedOverTheLiveFileWhileBatchesComeCostsOnlyWhatItLacksAndSaysSo) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WriteMany(1000);
        CheckpointFromOutside();
        const std::string backup = EngineTest::ReadFile(data / "history.sqlite");
        const int inBackup = sent;
        // The copy put back is older than the main file: rows after it went
        // into the file by the service's checkpoint of a quiet second.
        WriteMany(500);
        ASSERT_TRUE(RpcTest::waitFor([&] { return InMainFile() >= sent; }, 30000));
        std::atomic<bool> stop{false};
        std::atomic<bool> restored{false};
        std::atomic<int> answered{0};
        std::atomic<int> firstAfter{0};
        std::vector<int> answeredSeqs; // the writer's until it is joined
        for (int seq = inBackup + 1; seq <= sent; ++seq)
            answeredSeqs.push_back(seq);
        std::thread writer([&] {
            while (!stop) {
                const bool after = restored;
                const int from = sent + 1;
                // A batch refused while the copy is written waits with the
                // engine: its rows are not answered.
                bool fault = true;
                Write(20, &fault);
                if (fault) continue;
                for (int seq = from; seq <= sent; ++seq)
                    answeredSeqs.push_back(seq);
                if (after && firstAfter == 0) firstAfter = from;
                answered += 20;
            }
        });
        ASSERT_TRUE(RpcTest::waitFor([&] { return answered >= 600; }, 60000));
        { // in place, as cp does: the same file truncated and written
            const int fd = ::open((data / "history.sqlite").c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::write(fd, backup.data(), backup.size()), static_cast<ssize_t>(backup.size()));
            ::close(fd);
        }
        restored = true;
        const int atRestore = answered;
        ASSERT_TRUE(RpcTest::waitFor([&] { return firstAfter > 0 && answered >= atRestore + 600; }, 60000));
        stop = true;
        writer.join();
        EXPECT_EQ(hist.stop(), 0);
        const std::string output = hist.output();
        const std::set<long long> seqs = Seqs(data / "history.sqlite");
        EXPECT_EQ(Query(data, "PRAGMA quick_check"), "ok;");
        long long missing = 0;
        for (int seq = 1; seq <= inBackup; ++seq)
            missing += seqs.count(seq) == 0 ? 1 : 0;
        EXPECT_EQ(missing, 0);
        for (const int seq : answeredSeqs) {
            missing += seqs.count(seq) == 0 ? 1 : 0;
            if (seq >= firstAfter) {
                EXPECT_EQ(seqs.count(seq), 1u) << seq;
            }
        }
        ASSERT_NE(output.find("written over in place by another program"), std::string::npos) << output;
        const std::string lostLine = " rows answered before them are not in the file put in its place";
        long long counted = 0;
        for (size_t at = output.find(lostLine); at != std::string::npos; at = output.find(lostLine, at + 1)) {
            const size_t number = output.rfind("; ", at) + 2;
            counted += std::stoll(output.substr(number, at - number));
        }
        EXPECT_EQ(counted, missing) << output;
        if (missing > 0)
            EXPECT_NE(output.find("NOT every answered row is in its file: " + std::to_string(missing) +
                                  " rows answered in this run were lost"),
                      std::string::npos)
                << output;
        else
            EXPECT_NE(output.find("; every answered row is in its file"), std::string::npos) << output;
        // Rows of this round only from here on.
        fs::remove(data / "history.sqlite");
        Start();
        sent = 0;
    }
}

// A reader in another program holds a snapshot (a query tool left in a
// transaction) while the file is changed under the service at its full
// batch rate: the service touches no journal while the reader holds the
// database, every answered row ends in a sound file or is counted, and a
// file that was only touched is nothing to tell.
TEST_F(HistDamage, AReaderHoldingASnapshotWhileTheFileIsChangedCostsNoAnsweredRowUntold) {
    const fs::path main = data / "history.sqlite";
    const struct {
        const char* what;
        std::function<void()> change;
        const char* told; // null: nothing to tell
    } cases[] = {
        {"touched", [&] { EXPECT_EQ(::utimensat(AT_FDCWD, main.c_str(), nullptr, 0), 0); }, nullptr},
        {"its -wal emptied", [&] { EXPECT_EQ(::truncate((data / "history.sqlite-wal").c_str(), 0), 0); },
         // or, emptied while a batch was being committed, found written over
         "history.sqlite-wal was "},
        {"an older copy put over it in place",
         [&] {
             const std::string backup = EngineTest::ReadFile(folder.path() / "backup.sqlite");
             const int fd = ::open(main.c_str(), O_WRONLY | O_TRUNC);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::write(fd, backup.data(), backup.size()), static_cast<ssize_t>(backup.size()));
             ::close(fd);
         },
         "was written over in place by another program"},
        {"an older copy restored through SQLite's backup",
         [&] {
             sqlite3 *from = nullptr, *to = nullptr;
             ASSERT_EQ(sqlite3_open((folder.path() / "backup.sqlite").c_str(), &from), SQLITE_OK);
             ASSERT_EQ(sqlite3_open(main.c_str(), &to), SQLITE_OK);
             sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
             ASSERT_NE(backup, nullptr);
             int rc = SQLITE_OK;
             while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
             EXPECT_EQ(rc, SQLITE_DONE);
             sqlite3_backup_finish(backup);
             sqlite3_close(to);
             sqlite3_close(from);
         },
         "was written by another program through SQLite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMany(1000);
        CheckpointFromOutside();
        fs::copy_file(main, folder.path() / "backup.sqlite", fs::copy_options::overwrite_existing);
        // Rows after the copy reach the main file (a quiet second's checkpoint).
        WriteMany(500);
        ASSERT_TRUE(RpcTest::waitFor([&] { return InMainFile() >= sent; }, 30000));
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(main.c_str(), &reader), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM history;", nullptr, nullptr, nullptr), SQLITE_OK);
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        std::vector<int> answeredSeqs; // the writer's until it is joined
        std::thread writer([&] {
            while (!stop) {
                const int from = sent + 1;
                bool fault = true;
                Write(20, &fault);
                if (fault) { // waits with the engine: not answered
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                for (int seq = from; seq <= sent; ++seq)
                    answeredSeqs.push_back(seq);
                answered += 20;
            }
        });
        ASSERT_TRUE(RpcTest::waitFor([&] { return answered >= 400; }, 60000));
        c.change();
        const int atChange = answered;
        RpcTest::waitFor([&] { return answered >= atChange + 400; }, 3000);
        sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        const int atRelease = answered;
        ASSERT_TRUE(RpcTest::waitFor([&] { return answered >= atRelease + 400; }, 60000)) << hist.output();
        stop = true;
        writer.join();
        EXPECT_EQ(hist.stop(), 0);
        const std::string output = hist.output();
        EXPECT_EQ(Query(data, "PRAGMA integrity_check"), "ok;") << output;
        EXPECT_EQ(Query(data, "SELECT count(DISTINCT seq) = count(*) FROM history"), "1;");
        const std::set<long long> seqs = Seqs(main);
        long long missing = 0;
        for (const int seq : answeredSeqs)
            missing += seqs.count(seq) == 0 ? 1 : 0;
        const std::string lostLine = " rows answered before them are not in the file";
        long long counted = 0;
        for (size_t at = output.find(lostLine); at != std::string::npos; at = output.find(lostLine, at + 1)) {
            const size_t number = output.rfind("; ", at) + 2;
            counted += std::stoll(output.substr(number, at - number));
        }
        EXPECT_EQ(counted, missing) << output;
        EXPECT_NE(output.find(missing > 0 ? "NOT every answered row is in its file"
                                          : "; every answered row is in its file"),
                  std::string::npos)
            << output;
        if (c.told)
            EXPECT_NE(output.find(c.told), std::string::npos) << output;
        else
            EXPECT_EQ(output.find("written over"), std::string::npos) << output;
        fs::remove(main);
        fs::remove(data / "history.sqlite-wal");
        fs::remove(data / "history.sqlite-shm");
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().starts_with("history.sqlite.damaged-"))
                ADD_FAILURE() << entry.path() << " left beside the file:\n" << output;
        Start();
        sent = 0;
    }
}

// The last line says every answered row is in its file only after it looked:
// a file that fails SQLite's check is named.
TEST_F(HistDamage, TheLastLineOverADamagedFileSaysWhatItFound) {
    WriteMany(3000);
    DamagePageOf("history_utc");
    hist.signal(SIGTERM);
    hist.reap();
    const std::string output = hist.output();
    EXPECT_EQ(output.find("; every answered row is in its file"), std::string::npos) << output;
    EXPECT_NE(output.find("NOT every answered row is in its file: " + (data / "history.sqlite").string() +
                          ": it fails SQLite's integrity check"),
              std::string::npos)
        << output;
}

// A file system that filled up and was freed while batches come: the
// backlog goes through the journal into the file batch by batch, so the
// service writes again soon after the freeing and keeps writing while the
// rows fit. Needs a small file system of its own (mounted as root).
TEST_F(HistDamage, AFullFileSystemOnceFreedStaysBehind) {
    WriteMany(10); // the file made before the folder fills
    hist.stop();
    fs::remove(data / "history.sqlite");
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{data};
    Start();
    sent = 0;
    WriteMany(2000);
    { // the rest of the file system taken
        std::ofstream filler(data / "filler", std::ios::binary);
        const std::string block(64 * 1024, '\0');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    // 500 changes a second as the engine sends them: a batch every 100 ms,
    // one refused kept and sent again before the newer ones.
    std::deque<XmlRpcValue> waiting;
    std::vector<int> answeredSeqs;
    int refusedAfterFreed = 0;
    const auto turn = [&](bool freed, int rows) {
        waiting.push_back(Batch(rows));
        while (!waiting.empty()) {
            bool fault = true;
            hist.call("writehistrows", waiting.front(), &fault);
            if (fault) {
                refusedAfterFreed += freed ? 1 : 0;
                break;
            }
            XmlRpcValue& rows = waiting.front()[2];
            for (int i = 0; i < rows.size(); ++i)
                answeredSeqs.push_back(std::stoi(rows[i]["seq"].getString()));
            waiting.pop_front();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    // A backlog that fits the freed room in the main file (about 1.3 MB)
    // but not beside a journal that grows to its usual bound (4 MB).
    for (int i = 0; i < 40; ++i)
        turn(false, 256);
    EXPECT_FALSE(waiting.empty()) << "the file system did not fill:\n" << hist.output();
    fs::remove(data / "filler");
    const auto freed = std::chrono::steady_clock::now();
    while (!waiting.empty() && std::chrono::steady_clock::now() - freed < std::chrono::seconds(5))
        turn(false, 50);
    EXPECT_TRUE(waiting.empty()) << "not written within 5 s of the freeing:\n" << hist.output();
    const std::size_t outputAtWritten = hist.output().size();
    for (int i = 0; i < 50; ++i)
        turn(true, 50);
    EXPECT_EQ(refusedAfterFreed, 0) << hist.output();
    EXPECT_EQ(hist.output().find("full", outputAtWritten), std::string::npos) << hist.output();
    EXPECT_EQ(hist.stop(), 0);
    EXPECT_EQ(Query(data, "PRAGMA integrity_check"), "ok;");
    const std::set<long long> seqs = Seqs(data / "history.sqlite");
    long long missing = 0;
    for (const int seq : answeredSeqs)
        missing += seqs.count(seq) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0);
}

// The same while a reader holds the journal: the -wal never takes the room
// its writing back needs, so once the read ends the service writes again
// within seconds, and the lines name the reader, then the full disk.
TEST_F(HistDamage, AFullFileSystemUnderAReaderIsWrittenAgainOnceTheReadEnds) {
    WriteMany(10);
    hist.stop();
    fs::remove(data / "history.sqlite");
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{data};
    Start();
    sent = 0;
    WriteMany(2000);
    std::vector<int> answeredSeqs;
    for (int seq = 1; seq <= sent; ++seq)
        answeredSeqs.push_back(seq);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open((data / "history.sqlite").c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM history;", nullptr, nullptr, nullptr), SQLITE_OK);
    // 256 changes every 50 ms as the engine sends them, a refused batch kept.
    std::deque<XmlRpcValue> waiting;
    const auto turn = [&] {
        if (waiting.size() < 40) waiting.push_back(Batch(256));
        while (!waiting.empty()) {
            bool fault = true;
            hist.call("writehistrows", waiting.front(), &fault);
            if (fault) break;
            XmlRpcValue& rows = waiting.front()[2];
            for (int i = 0; i < rows.size(); ++i)
                answeredSeqs.push_back(std::stoi(rows[i]["seq"].getString()));
            waiting.pop_front();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    { // the rest of the file system taken, then freed
        std::ofstream filler(data / "filler", std::ios::binary);
        const std::string block(64 * 1024, '\0');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    for (int i = 0; i < 10; ++i)
        turn();
    fs::remove(data / "filler");
    for (int i = 0; i < 160; ++i)
        turn();
    EXPECT_FALSE(waiting.empty()) << "the journal did not reach the room kept:\n" << hist.output();
    EXPECT_NE(hist.output().find("the room left is kept for writing it back once that read ends"),
              std::string::npos)
        << hist.output();
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    const auto ended = std::chrono::steady_clock::now();
    while (!waiting.empty() && std::chrono::steady_clock::now() - ended < std::chrono::seconds(10))
        turn();
    EXPECT_TRUE(waiting.empty()) << "not written within 10 s of the read's end:\n" << hist.output();
    EXPECT_EQ(hist.stop(), 0);
    EXPECT_NE(hist.output().find("; every answered row is in its file"), std::string::npos) << hist.output();
    EXPECT_EQ(Query(data, "PRAGMA integrity_check"), "ok;");
    const std::set<long long> seqs = Seqs(data / "history.sqlite");
    long long missing = 0;
    for (const int seq : answeredSeqs)
        missing += seqs.count(seq) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0);
}

TEST_F(HistDamage, UnderASteadyLoadTheJournalStaysSmallAndTheFileGrows) {
    hist.stop();
    HistFolderTest::Start({"--keep-days", "0", "--checkpoint-every", "300"}, true);
    // A home's few sets a second, a batch each, never a quiet second.
    WriteMany(10);
    std::uintmax_t largest = 0;
    for (int batch = 0; batch < 60; ++batch) {
        bool fault = true;
        Write(1, &fault);
        ASSERT_FALSE(fault);
        std::error_code ignored;
        largest = std::max(largest, fs::file_size(data / "history.sqlite-wal", ignored));
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    EXPECT_LT(largest, 200u * 1024u);
    EXPECT_GE(InMainFile(), 40);
    EXPECT_EQ(Count(data), sent);
}

} // namespace

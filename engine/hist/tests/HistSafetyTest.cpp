// DravixHist keeps what it answered: rows are committed before the answer,
// a batch sent again is stored once, a malformed batch writes nothing, a file
// that cannot be written or is deleted is noticed, folders stay under the
// root, a file of the first schema is migrated, and web pages are refused.

#include "engine/hist/tests/HistFixture.h"

#include "testsupport/RpcTestSupport.h"

#include <signal.h>
#include <sys/stat.h>

namespace {

using namespace histtest;
using XmlRpc::XmlRpcValue;

// Rows of one object counting up, numbered from firstSeq.
std::vector<THistRow> Counting(const std::string& name, int count, std::int64_t firstSeq,
                               std::int64_t time = 1700000000) {
    // Counting("A", 3, 11) gives sequence numbers 11, 12, 13 with the values "11", "12", "13" at
    // times 1700000000 to 1700000002. Value and sequence number are the same figure, so a query on
    // either column shows order, gaps and copies. A count of 0 gives an empty list.
    std::vector<THistRow> rows;
    for (int i = 0; i < count; ++i) {
        THistRow row(time + i, name, "N", std::to_string(firstSeq + i), "", "1");
        row.Seq = firstSeq + i;
        // Times are local wall clock seconds, and UTC is put one hour behind, which is the winter
        // offset of the default time.
        row.Utc = time - 3600 + i;
        rows.push_back(row);
    }
    return rows;
}

// Its Start hides the one of HistFolderTest, so each test here gets a retention setting. The fixed
// times in these tests lie in 2023 and 2024, and rows that old would be pruned under a limit of,
// say, 365 days before a query could count them.
class HistSafety : public HistFolderTest {
protected:
    // Rows of 2023 and 2024 are kept (--keep-days 0 unless extra names days).
    void Start(std::vector<std::string> extra = {}) {
        // The option is looked for as an argument of its own. {"--root", X} becomes {"--root", X,
        // "--keep-days", "0"}, while {"--keep-days", "30"} goes through unchanged.
        if (std::find(extra.begin(), extra.end(), "--keep-days") == extra.end())
            extra.insert(extra.end(), {"--keep-days", "0"});
        // The qualified name is needed: a plain Start would call this method again without end.
        HistFolderTest::Start(std::move(extra));
    }
};

// Once a batch has been answered as stored, its rows must be in the file even if the process gets
// no chance to finish anything.
TEST_F(HistSafety, AnsweredBatchesSurviveAKill) {
    Start();
    ASSERT_TRUE(hist.open(data.string()));
    for (int b = 0; b < 20; ++b) {
        // Batch b starts at 1 + b * 50, so the batches join without gap or overlap: the first
        // holds 1 to 50, the last (b = 19) 951 to 1000.
        XmlRpcValue answers = hist.batch(data.string(), 77, Counting("O", 50, 1 + b * 50));
        ASSERT_TRUE(HistProcess::AllStored(answers)) << answers.writeXml();
    }
    // SIGKILL cannot be caught, so no exit handler can flush or commit rows still held in memory.
    // What the query finds was written before the kill.
    hist.signal(SIGKILL);
    hist.reap();
    EXPECT_EQ(Query(data, "SELECT count(*), min(seq), max(seq) FROM history"), "1000;1;1000;");
}

// A row of a batch is known by its run and its sequence number together. The test sends the same
// pairs twice, then the same numbers under another run, then rows with no run at all.
TEST_F(HistSafety, ABatchSentAgainIsStoredOnceAndOrderHolds) {
    Start();
    const std::vector<THistRow> first = Counting("A", 10, 1);
    XmlRpcValue answers = hist.batch(data.string(), 5, first);
    ASSERT_TRUE(HistProcess::AllStored(answers)) << answers.writeXml() << hist.output();
    // The engine gave up waiting and sends it again, with the next rows.
    std::vector<THistRow> again = first;
    // Times go on at 1700000010, where the first ten rows ended, so the second batch looks like
    // one unbroken series: ten known rows followed by 11 to 15.
    for (const THistRow& row : Counting("A", 5, 11, 1700000010))
        again.push_back(row);
    // The repeated rows must be answered as stored too, not as faults, or a sender would go on
    // repeating them.
    answers = hist.batch(data.string(), 5, again);
    ASSERT_TRUE(HistProcess::AllStored(answers)) << answers.writeXml();
    // Another engine run with the same numbers is another change.
    answers = hist.batch(data.string(), 6, Counting("B", 3, 1));
    ASSERT_TRUE(HistProcess::AllStored(answers)) << answers.writeXml();
    // Run 5 leaves 15 rows and run 6 adds 3. If the sequence number alone decided, the rows of run
    // 6 would pass for copies of 1 to 3 and the count would stay at 15.
    EXPECT_EQ(Query(data, "SELECT count(*) FROM history"), "18;");
    // The inner SELECT sorts by rowid, so the list shows the order in which rows were inserted,
    // not the order of their times.
    EXPECT_EQ(Query(data, "SELECT group_concat(value, ',') FROM (SELECT value FROM history WHERE name = 'A' "
                          "ORDER BY rowid)"),
              "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15;");
    // Rows without identity (a plain caller) are never taken for copies.
    ASSERT_TRUE(hist.open(data.string()));
    ASSERT_TRUE(hist.write(first[0]));
    // The very same row is written twice and both must stay. The count of 2 under "run IS NULL"
    // also shows that the 18 batch rows do carry a run.
    ASSERT_TRUE(hist.write(first[0]));
    EXPECT_EQ(Query(data, "SELECT count(*) FROM history WHERE run IS NULL"), "2;");
}

// Two kinds of damage are tried: one bad call between two good ones, and a header that does not
// fit the calls after it. In both cases the good rows must be left out as well.
TEST_F(HistSafety, AMalformedBatchWritesNothing) {
    Start();
    // Opening first creates the table, so the count at the end reads an empty table rather than
    // failing on a missing one.
    ASSERT_TRUE(hist.open(data.string()));
    XmlRpcValue params, calls;
    calls[0]["methodName"] = "writehist";
    calls[0]["params"] = HistProcess::WriteParams(THistRow(1700000000, "A", "N", "1", "", "1"));
    calls[1]["methodName"] = "writehist";
    // The parameters are one bare string here, where the calls beside it carry what WriteParams
    // builds.
    calls[1]["params"] = XmlRpcValue("1700000001;B");
    calls[2]["methodName"] = "writehist";
    calls[2]["params"] = HistProcess::WriteParams(THistRow(1700000002, "C", "N", "1", "", "1"));
    params[0] = calls;
    XmlRpcValue answers = hist.call("system.multicall", params);
    ASSERT_EQ(answers.type(), XmlRpc::XmlRpcValueType::Array) << answers.writeXml();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(answers[i].type(), XmlRpc::XmlRpcValueType::Struct) << i << answers.writeXml();
        // The good calls 0 and 2 get the fault as well. The code is -2, different from the -1 that
        // a batch gets when it should be sent again later, as repeating a malformed batch cannot
        // help.
        EXPECT_EQ(answers[i]["faultCode"].getInt(), -2);
    }
    // A header naming more rows than the batch holds.
    XmlRpcValue header;
    header[0] = data.string();
    header[1] = "9";
    header[2][0][0] = "1";
    header[2][0][1] = "0";
    header[2][0][2] = "";
    // The entry is copied out first, because adding element 1 makes the array grow, which may move
    // element 0 while it is being read.
    const XmlRpcValue row = header[2][0];
    header[2][1] = row;
    XmlRpcValue short_;
    short_[0]["methodName"] = "histbatch";
    short_[0]["params"] = header;
    // The header now lists two rows, but one writehist call follows it.
    short_[1] = calls[0];
    params[0] = short_;
    answers = hist.call("system.multicall", params);
    EXPECT_EQ(answers[1]["faultCode"].getInt(), -2) << answers.writeXml();
    // calls[0] was well formed and was sent in both batches, so a count of 0 shows that neither
    // let it through.
    EXPECT_EQ(Query(data, "SELECT count(*) FROM history"), "0;");
}

// The service is stopped, its file made read-only, and the service started again. It must refuse
// rows with a fault that means "later", then take the same batch once the file can be written,
// without a restart in between.
TEST_F(HistSafety, AFileThatCannotBeWrittenIsAFaultUntilItCanAndNothingIsLost) {
    // The service runs as another user in this test and must be able to enter the folders and
    // create files in them.
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(data, fs::perms::all);
    // Root may write to a file whatever its mode bits say, so with a privileged service the chmod
    // below would have no effect.
    hist.unprivileged = true;
    Start();
    ASSERT_TRUE(hist.open(data.string())) << hist.output();
    ASSERT_TRUE(HistProcess::AllStored((hist.batch(data.string(), 3, Counting("A", 2, 1)))));
    ASSERT_EQ(hist.stop(), 0);
    const fs::path file = data / "history.sqlite";
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    Start();
    bool fault = false;
    XmlRpcValue params;
    params[0] = data.string();
    const XmlRpcValue opened = hist.call("opendb", params, &fault);
    EXPECT_TRUE(fault) << "a read-only file is no open database";
    XmlRpcValue answers = hist.batch(data.string(), 3, Counting("A", 2, 3));
    // Answer 0 belongs to the batch header, so the first row's answer is at index 1.
    ASSERT_EQ(answers[1].type(), XmlRpc::XmlRpcValueType::Struct) << answers.writeXml();
    EXPECT_EQ(answers[1]["faultCode"].getInt(), -1) << "send it again later";
    EXPECT_NE(answers[1]["faultString"].getString().find("read-only"), std::string::npos)
        << answers.writeXml();
    // Writable again: the same batch is stored.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // Run and sequence numbers are the same as in the refused attempt. Had that attempt stored a
    // part, the rows would count as known; the final list 1,2,3,4 shows neither loss nor copy.
    answers = hist.batch(data.string(), 3, Counting("A", 2, 3));
    EXPECT_TRUE(HistProcess::AllStored(answers)) << answers.writeXml();
    ASSERT_EQ(hist.stop(), 0);
    EXPECT_EQ(Query(data, "SELECT group_concat(seq, ',') FROM (SELECT seq FROM history ORDER BY rowid)"),
              "1,2,3,4;");
    const std::string output = hist.output();
    EXPECT_NE(output.find("read-only"), std::string::npos) << output;
    EXPECT_NE(output.find("written again"), std::string::npos) << output;
}

// SQLite in WAL mode needs its -shm and -wal files beside the database. If these were left behind
// read-only, the service has to repair their mode at the start, or opening and writing would fail.
TEST_F(HistSafety, ALeftoverShmOrWalThatCannotBeWrittenIsMadeWritable) {
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(data, fs::perms::all);
    hist.unprivileged = true;
    Start();
    ASSERT_TRUE(hist.open(data.string())) << hist.output();
    ASSERT_TRUE(hist.write(THistRow(1700000000, "A", "N", "1", "", "1")));
    ASSERT_EQ(hist.stop(), 0);
    for (const char* suffix : {"-shm", "-wal"}) {
        const fs::path leftover = data / (std::string("history.sqlite") + suffix);
        EngineTest::WriteFile(leftover, "");
        // A process without privileges can change the mode of its own files only. When the test
        // runs as root, the files it makes belong to root, so they are handed over; otherwise they
        // already have the right owner and chown would be refused.
        if (geteuid() == 0) {
            ASSERT_EQ(::chown(leftover.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(leftover.c_str(), 0400), 0);
    }
    Start();
    ASSERT_TRUE(hist.open(data.string())) << hist.output();
    ASSERT_TRUE(hist.write(THistRow(1700000001, "B", "N", "1", "", "1"))) << hist.output();
    ASSERT_EQ(hist.stop(), 0);
    // One row from before the leftovers and one from after: the repair must not cost the rows
    // already stored.
    EXPECT_EQ(ReadRows(data).size(), 2u);
    EXPECT_NE(hist.output().find("made owner-writable"), std::string::npos) << hist.output();
}

// Two events under a running service: first its files are removed, then another database is moved
// into their place. Both must be noticed at the next batch, with no opendb in between.
TEST_F(HistSafety, ADeletedFileIsNoticedAndANewOneStarted) {
    Start();
    ASSERT_TRUE(HistProcess::AllStored((hist.batch(data.string(), 3, Counting("A", 3, 1)))));
    // On Unix a removed file lives on while a process has it open. Without a check of the path,
    // inserts would go on succeeding in a file that nobody can find any more.
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
        fs::remove(data / name);
    XmlRpcValue answers = hist.batch(data.string(), 3, Counting("A", 2, 4));
    ASSERT_TRUE(HistProcess::AllStored(answers)) << answers.writeXml();
    // Rows 1 to 3 went with the deleted file and are not brought back; the new file starts with 4
    // and 5.
    EXPECT_EQ(Query(data, "SELECT group_concat(seq, ',') FROM (SELECT seq FROM history ORDER BY rowid)"),
              "4,5;");
    EXPECT_NE(hist.output().find("history.sqlite was deleted with the 3 rows it held"), std::string::npos)
        << hist.output();
    // Replaced by another file (of the first schema): the rows answered into
    // the file before it that it lacks are copied into it.
    const fs::path other = folder.path() / "other.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE history (time INTEGER NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL,"
                     " value TEXT NOT NULL, text TEXT NOT NULL, source TEXT NOT NULL);"
                     "INSERT INTO history VALUES (1700000000, 'X', 'N', '1', '', '1');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    // The rename swaps the file in one step, so the service sees either the old file or the
    // complete new one.
    fs::rename(other, data / "history.sqlite");
    answers = hist.batch(data.string(), 3, Counting("A", 1, 6));
    ASSERT_TRUE(HistProcess::AllStored(answers)) << answers.writeXml();
    // X was in the replacement already, rows 4 and 5 are copied from the file before it, and row 6
    // comes from the batch just sent.
    EXPECT_EQ(Query(data, "SELECT group_concat(name, ',') FROM (SELECT name FROM history ORDER BY rowid)"),
              "X,A,A,A;")
        << hist.output();
    // X has no sequence number, and group_concat skips NULL, so four rows give three numbers.
    EXPECT_EQ(Query(data, "SELECT group_concat(seq, ',') FROM (SELECT seq FROM history ORDER BY rowid)"),
              "4,5,6;");
}

// The root is the data folder. Both ways of naming a folder are tried, opendb and the batch
// header, since a batch does not need an opendb before it.
TEST_F(HistSafety, FoldersOutsideTheRootAreRefused) {
    Start({"--root", data.string()});
    const fs::path outside = folder.path() / "outside";
    fs::create_directory(outside);
    fs::create_directory_symlink(outside, data / "link");
    fs::create_directory(data / "inner");
    // The link and the ".." path both begin with the text of the root yet lead out of it, so
    // comparing the text of the paths would let them pass. They have to be resolved first.
    for (const fs::path& bad :
         {folder.path(), outside, data / "link", data / ".." / "outside", fs::path("/tmp")}) {
        EXPECT_FALSE(hist.open(bad.string())) << bad;
        bool fault = false;
        XmlRpcValue answers = hist.batch(bad.string(), 1, Counting("A", 1, 1), &fault);
        EXPECT_FALSE(HistProcess::AllStored(answers)) << bad;
    }
    // Being refused is not enough: no database may have been created on the way, neither through
    // the link nor directly.
    EXPECT_FALSE(fs::exists(outside / "history.sqlite"));
    EXPECT_FALSE(fs::exists(folder.path() / "history.sqlite"));
    EXPECT_TRUE(hist.open(data.string()));
    // A folder below the root is accepted, also with a slash at its end.
    EXPECT_TRUE(hist.open((data / "inner").string() + "/"));
}

// A plain write names no folder and goes to the one opened last, while a batch carries its own
// folder. Mixing three folders shows that the one does not disturb the other.
TEST_F(HistSafety, EachBatchGoesIntoItsOwnFolderWhateverOthersOpen) {
    Start();
    const fs::path a = data / "a", b = data / "b", c = data / "c";
    for (const fs::path& f : {a, b, c})
        fs::create_directory(f);
    ASSERT_TRUE(hist.open(a.string()));
    ASSERT_TRUE(HistProcess::AllStored((hist.batch(a.string(), 1, Counting("A", 2, 1)))));
    ASSERT_TRUE(hist.open(b.string()));
    ASSERT_TRUE(HistProcess::AllStored((hist.batch(b.string(), 2, Counting("B", 2, 1)))));
    // A third program opens its own folder and writes the plain way.
    ASSERT_TRUE(hist.open(c.string()));
    ASSERT_TRUE(hist.write(THistRow(1700000000, "C", "N", "1", "", "1")));
    // Folder c is the one opened last at this point. If batches followed the open folder, A3 and
    // A4 would land in c.
    ASSERT_TRUE(HistProcess::AllStored((hist.batch(a.string(), 1, Counting("A", 2, 3)))));
    ASSERT_TRUE(HistProcess::AllStored((hist.batch(b.string(), 2, Counting("B", 2, 3)))));
    EXPECT_EQ(
        Query(a, "SELECT group_concat(name || seq, ',') FROM (SELECT name, seq FROM history ORDER BY rowid)"),
        "A1,A2,A3,A4;");
    EXPECT_EQ(
        Query(b, "SELECT group_concat(name || seq, ',') FROM (SELECT name, seq FROM history ORDER BY rowid)"),
        "B1,B2,B3,B4;");
    EXPECT_EQ(Query(c, "SELECT group_concat(name, ',') FROM history"), "C;");
}

// The number column makes values fit for arithmetic, and the history_local view shows times in
// readable form. Each query checks a case where plain text would give another result.
TEST_F(HistSafety, TheTableSaysWhatItHolds) {
    Start();
    std::vector<THistRow> rows;
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the C would become part of the escape.
    rows.emplace_back(1700000000, "Temp", "N", "21,50",
                      "21,50 \xB0"
                      "C",
                      "2");
    rows.emplace_back(1700000001, "Zaehler", "N", "3751", "3751", "2");
    rows.emplace_back(1700000002, "Zaehler", "N", "999", "999", "2");
    rows.emplace_back(1700000003, "Temp", "5", "0", "offen", "1");
    // The variable sets this row apart from the other Temp row, so the query with "variable IS
    // NULL" below finds the first one alone.
    rows.back().Variable = "Notiz";
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Seq = static_cast<std::int64_t>(i) + 1;
        rows[i].Utc = rows[i].Time - 3600;
    }
    XmlRpcValue answers = hist.batch(data.string(), 4, rows);
    ASSERT_TRUE(HistProcess::AllStored(answers)) << answers.writeXml();
    // As text "999" is greater than "3751", since 9 comes after 3; as numbers 3751 is the greater.
    // Asking for both shows that the number column really compares by amount.
    EXPECT_EQ(Query(data, "SELECT max(number), max(value) FROM history WHERE name = 'Zaehler'"),
              "3751.0;999;");
    // The decimal comma is understood: "21,50" is stored as the real number 21.5.
    EXPECT_EQ(
        Query(data, "SELECT number, typeof(number) FROM history WHERE name = 'Temp' AND variable IS NULL"),
        "21.5;real;");
    // Row 4 has local time 1700000003, which reads 22:13:23, and its UTC is 3600 seconds less. Its
    // number is NULL although its value is "0", because the row is not of kind N.
    EXPECT_EQ(
        Query(data, "SELECT local_time, utc_time, name, variable, number FROM history_local WHERE id = 4"),
        "2023-11-14 22:13:23;2023-11-14 21:13:23;Temp;Notiz;NULL;");
    // A plain caller's row gets its UTC time from the service's zone.
    ASSERT_TRUE(hist.open(data.string()));
    ASSERT_TRUE(hist.write(THistRow(1700000000, "Plain", "N", "1", "", "1")));
    EXPECT_EQ(Query(data, "SELECT utc FROM history WHERE name = 'Plain'"),
              "1699996400;"); // Europe/Berlin, winter
}

// The old file is built by hand before the service starts. It lacks the columns for UTC, number
// and identity; new rows must be accepted at once while the old ones are completed in the
// background.
TEST_F(HistSafety, AFileOfTheFirstSchemaIsMigrated) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "history.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL;"
                     "CREATE TABLE history (time INTEGER NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL,"
                     " value TEXT NOT NULL, text TEXT NOT NULL, source TEXT NOT NULL);"
                     "CREATE INDEX history_name_time ON history(name, time);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                     " INSERT INTO history SELECT 1719792000 + i, 'Z', 'N', i || ',5', '', '1' FROM n;",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    Start();
    ASSERT_TRUE(hist.open(data.string())) << hist.output();
    ASSERT_TRUE(hist.write(THistRow(1719800000, "New", "N", "7", "", "1")));
    EXPECT_EQ(Query(data, "PRAGMA user_version"), "2;");
    // Old rows are filled in between batches, a few thousand at a time.
    std::string filled;
    // The query is repeated every 50 ms and the loop ends as soon as nothing is left to fill, or
    // after at least 20 seconds of waiting. An empty start value makes it run at least once.
    for (int waited = 0; waited < 20000 && filled != "0;"; waited += 50) {
        filled = Query(data, "SELECT count(*) FROM history WHERE utc IS NULL OR number IS NULL");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(filled, "0;");
    // Summer: two hours ahead.
    EXPECT_EQ(Query(data, "SELECT local_seconds - utc, number FROM history WHERE rowid = 1"), "7200;1.5;");
    // 5000 old rows and the new one: migration neither drops nor doubles any.
    EXPECT_EQ(Query(data, "SELECT count(*) FROM history"), "5001;");
}

// A first run without a limit stores 20000 rows that are 90 days old, then a second run with 30
// days has to remove them while it goes on answering batches, and give the space back to the file
// system.
TEST_F(HistSafety, OldRowsGoInStepsBetweenBatchesAndTheFileShrinks) {
    Start();
    const std::int64_t now = LocalSecondsNow();
    std::vector<THistRow> old = Counting("Alt", 20000, 1, now - 90 * 86400);
    for (THistRow& row : old)
        row.Text = std::string(100, 'x');
    for (size_t at = 0; at < old.size(); at += 2000) {
        // 20000 is a multiple of 2000, so the last part ends exactly at the end of the list.
        const std::vector<THistRow> part(old.begin() + at, old.begin() + at + 2000);
        ASSERT_TRUE(HistProcess::AllStored(hist.batch(data.string(), 8, part)));
    }
    ASSERT_TRUE(HistProcess::AllStored(hist.batch(data.string(), 8, Counting("Neu", 10, 20001, now))));
    ASSERT_EQ(hist.stop(), 0);
    // The size is asked for anew at each call. Both times the service has been stopped before, so
    // the file is at rest.
    const auto size = [&] { return fs::file_size(data / "history.sqlite"); };
    const auto before = size();
    Start({"--keep-days", "30"});
    ASSERT_TRUE(hist.open(data.string()));
    // Batches are answered while the old rows go, a few thousand at a time.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(HistProcess::AllStored(hist.batch(data.string(), 8, Counting("Neu", 1, 20011 + i, now))));
    std::string left;
    for (int waited = 0; waited < 20000 && left != "0;"; waited += 50) {
        left = Query(data, "SELECT count(*) FROM history WHERE name = 'Alt'");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(left, "0;");
    // The 10 new rows of the first run and the 5 single ones of the second remain.
    EXPECT_EQ(Query(data, "SELECT count(*) FROM history"), "15;");
    // Then the free pages go back, a few hundred at a time.
    std::string free;
    // Deleting rows in SQLite puts their pages on a free list and leaves the file as long as it
    // was. The file becomes shorter once these pages are released, so the list must reach 0 before
    // the size is compared.
    for (int waited = 0; waited < 20000 && free != "0;"; waited += 50) {
        free = Query(data, "PRAGMA freelist_count");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(free, "0;") << hist.output();
    ASSERT_EQ(hist.stop(), 0);
    EXPECT_LT(size(), before / 4) << before;
}

// Pruning cannot rely on insertion order. Rows 400 days old are stored behind 2001 fresh ones, so
// a search that starts at the oldest rowid and gives up at rows still young enough would not reach
// them.
TEST_F(HistSafety, OldRowsThatCameLateAreFoundByTheirTime) {
    Start();
    const std::int64_t now = LocalSecondsNow();
    // More new rows than one pruning step looks at, then old ones.
    std::vector<THistRow> rows = Counting("Neu", 2001, 1, now - 60);
    const std::vector<THistRow> late = Counting("Alt", 10, 3001, now - 400 * 86400);
    // Appending keeps the late rows last in the batch, so they get the highest rowids in spite of
    // their old times.
    rows.insert(rows.end(), late.begin(), late.end());
    ASSERT_TRUE(HistProcess::AllStored(hist.batch(data.string(), 9, rows)));
    ASSERT_EQ(hist.stop(), 0);
    Start({"--keep-days", "365"});
    ASSERT_TRUE(hist.open(data.string()));
    std::string left;
    for (int waited = 0; waited < 20000 && left != "0;"; waited += 50) {
        left = Query(data, "SELECT count(*) FROM history WHERE name = 'Alt'");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(left, "0;");
    // The rows within the limit are untouched, though they stand before the deleted ones.
    EXPECT_EQ(Query(data, "SELECT count(*) FROM history"), "2001;");
}

// The requests are written to the socket by hand to control each header. The body is a valid
// opendb call, so it is the headers alone that must cause the refusal.
TEST_F(HistSafety, WebPagesAreRefused) {
    Start();
    const std::string body =
        "<?xml version=\"1.0\"?><methodCall><methodName>opendb</methodName><params><param>"
        "<value>" +
        data.string() + "</value></param></params></methodCall>";
    const std::string port = std::to_string(hist.port());
    // Each head has one trait of a request sent by a web page: an Origin of another site, a
    // content type that browsers send across sites without asking first, or a Host name that is
    // not the address of this service.
    for (const std::string& head :
         {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://evil.example\r\nContent-Type: text/xml\r\n",
          "Host: 127.0.0.1:" + port + "\r\nContent-Type: text/plain\r\n",
          "Host: rebind.attacker.example:" + port + "\r\nContent-Type: text/xml\r\n"}) {
        RpcTest::Socket s = RpcTest::Socket::connectTo(hist.port());
        s.sendAll("POST /RPC2 HTTP/1.1\r\n" + head + "Content-Length: " + std::to_string(body.size()) +
                  "\r\n\r\n" + body);
        // rfind with position 0 tests for a prefix: the result is 0 only if the answer begins with
        // this status line.
        EXPECT_EQ(s.receiveMessage().rfind("HTTP/1.1 403 Forbidden", 0), 0u) << head;
    }
    // An opendb that had been carried out would have created the file, so its absence shows that
    // the call was refused before it ran, not merely answered with 403.
    EXPECT_FALSE(fs::exists(data / "history.sqlite"));
}

// These are checks of the command line, so the program must end by itself: with 2 when the options
// are refused, with 0 for the help text.
TEST_F(HistSafety, ListeningBeyondLoopbackNeedsTheCallersNamed) {
    const fs::path out = folder.path() / "out.txt";
    EXPECT_EQ(RunProgramToEnd({EngineTest::ProgramPath("DravixHist"), "--listen", "0.0.0.0"}, out.string()),
              2);
    EXPECT_NE(EngineTest::ReadFile(out).find("--allow"), std::string::npos) << EngineTest::ReadFile(out);
    EXPECT_EQ(RunProgramToEnd({EngineTest::ProgramPath("DravixHist"), "--allow", "not-a-net"}, out.string()),
              2);
    EXPECT_EQ(RunProgramToEnd({EngineTest::ProgramPath("DravixHist"), "--help"}, out.string()), 0);
    EXPECT_NE(EngineTest::ReadFile(out).find("--root FOLDER"), std::string::npos);
}

} // namespace

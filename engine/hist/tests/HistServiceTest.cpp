// DravixHist as a process: "opendb" and "writehist" over XML-RPC into
// history.sqlite, refused input, damaged files and the kept days.

#include "common/SchedulerSlice.h"
#include "engine/hist/tests/HistFixture.h"
#include "testsupport/SchedulerSlices.h"

#include <sys/stat.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace histtest;
using XmlRpc::XmlRpcValue;

// Tests on this fixture begin with a running service that has no folder open yet, so each opens
// its own. A test that has to set the environment before the process exists builds on
// HistFolderTest and calls Start() itself.
class HistService : public HistFolderTest {
protected:
    void SetUp() override {
        HistFolderTest::SetUp();
        Start();
    }
};

TEST_F(HistService, RowsLandInAnOwnerOnlyWalTableWithTheirIndex) {
    // Opened here with a trailing slash and in the next test without one; both spellings have to
    // work.
    ASSERT_TRUE(hist.open(data.string() + "/"));
    // \xB0 and \xFC are single Latin-1 bytes. Each literal is split after its escape because C and
    // c are hex digits too: written in one piece, "\xB0C" would be read as one longer escape.
    const std::vector<THistRow> rows = {
        {1700000000, "Lampe", "N", "1", "Ein", "3"},
        {1700000001, "Temp", "N", "21.50", "21,50 \xB0" "C", "1"},
        {1700000002, "K\xFC" "che", "T", "0", "Text, mit \"Zeichen\"\nund Zeile", "0"},
    };
    for (const THistRow& row : rows)
        ASSERT_TRUE(hist.write(row));
    ASSERT_EQ(hist.stop(), 0) << hist.output();

    std::vector<THistRow> expected = rows;
    // 0xB0 becomes the two bytes C2 B0, and 0xFC below becomes C3 BC; the other fields must come
    // back byte for byte.
    expected[1].Text = "21,50 \xC2\xB0" "C"; // kept as UTF-8
    expected[2].Name = "K\xC3\xBC" "che";
    EXPECT_EQ(ReadRows(data), expected);
    struct stat st{};
    ASSERT_EQ(stat((data / "history.sqlite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // WAL mode is stored in the database file itself, so it can still be read after the service
    // has ended.
    EXPECT_EQ(Query(data, "PRAGMA journal_mode"), "wal;");
    EXPECT_EQ(Query(data, "SELECT name FROM sqlite_schema WHERE type = 'index'"),
              "history_name_time;history_utc;history_identity;");
    // Query ends every column with ";". The answer is two rows of position, table column and name:
    // 0;2;name, then 1;0;local_seconds. So the index sorts by name first and by time within a
    // name.
    EXPECT_EQ(Query(data, "PRAGMA index_info(history_name_time)"), "0;2;name;1;0;local_seconds;");
    EXPECT_EQ(Query(data, "PRAGMA user_version"), "2;");
    // 2 is SQLite's incremental mode.
    EXPECT_EQ(Query(data, "PRAGMA auto_vacuum"), "2;");
}

TEST_F(HistService, AMulticallBatchAndTheSameFolderAgain) {
    ASSERT_TRUE(hist.open(data.string()));
    ASSERT_TRUE(hist.open(data.string()));
    XmlRpcValue calls;
    // Seven names take turns (O0 to O6) while the value counts up, so the value alone tells a
    // row's place in the batch.
    for (int i = 0; i < 500; ++i)
        calls[i] = HistProcess::WriteCall({1700000000 + i, "O" + std::to_string(i % 7), "N", std::to_string(i), "", "1"});
    XmlRpcValue params;
    params[0] = calls;
    bool fault = true;
    const XmlRpcValue answer = hist.call("system.multicall", params, &fault);
    ASSERT_FALSE(fault);
    // One answer per call. A call refused inside a multicall shows up in its own answer and not in
    // the fault flag, so the row count below is what proves that all 500 were stored.
    ASSERT_EQ(answer.size(), 500);
    ASSERT_EQ(hist.stop(), 0);
    const std::vector<THistRow> rows = ReadRows(data);
    ASSERT_EQ(rows.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(rows[i].Value, std::to_string(i));
}

// "opendb" of openFolder in a multicall, as the engine opens its folder:
// behind a "histbatch" header of headerFolder with no rows (none when empty).
XmlRpcValue OpenInBatch(HistProcess& hist, const std::string& headerFolder, const std::string& openFolder) {
    XmlRpcValue calls, params;
    int at = 0;
    if (!headerFolder.empty()) {
        calls[at]["methodName"] = "histbatch";
        calls[at]["params"][0] = headerFolder;
        calls[at]["params"][1] = "7";
        // ensureArraySize(0) turns the value into an empty array; left alone it would have no
        // type. The at++ moves on, so "opendb" is call 1 behind a header and call 0 without one.
        calls[at++]["params"][2].ensureArraySize(0);
    }
    calls[at]["methodName"] = "opendb";
    calls[at]["params"][0] = openFolder;
    params[0] = calls;
    return hist.call("system.multicall", params);
}

TEST_F(HistService, AnEngineOpenInABatchLeavesThePlainCallersFolderAlone) {
    const fs::path engine = folder.path() / "engine";
    fs::create_directory(engine);
    ASSERT_TRUE(hist.open(data.string()));
    XmlRpcValue answers = OpenInBatch(hist, engine.string(), engine.string());
    ASSERT_EQ(answers.size(), 2) << answers.writeXml();
    // In a multicall answer a call that worked is an array around its result, and a fault is a
    // struct with a faultCode.
    EXPECT_EQ(answers[0].type(), XmlRpc::XmlRpcValueType::Array) << answers.writeXml();
    EXPECT_EQ(answers[1].type(), XmlRpc::XmlRpcValueType::Array) << answers.writeXml();
    EXPECT_TRUE(fs::exists(engine / "history.sqlite"));
    // A plain write names no folder. It must still go to the folder of the plain open, although
    // the batch opened another one in between.
    ASSERT_TRUE(hist.write({1700000000, "DRITTER", "N", "1", "", "1"}));
    EXPECT_EQ(ReadRows(data).size(), 1u);
    EXPECT_EQ(ReadRows(engine).size(), 0u);

    // Without the header, of another folder, or of one that cannot be opened.
    const fs::path other = folder.path() / "other";
    fs::create_directory(other);
    const std::string missing = (folder.path() / "missing").string();
    // The code tells the two refusals apart: -2 when the batch has no header for the folder it
    // opens, -1 when the header fits but the folder cannot be opened.
    const struct {
        const char* what;
        std::string header, open;
        int code;
    } cases[] = {
        {"no header", "", other.string(), -2},
        {"another folder", engine.string(), other.string(), -2},
        {"a missing folder", missing, missing, -1},
    };
    for (const auto& c : cases) {
        answers = OpenInBatch(hist, c.header, c.open);
        // The answer to "opendb" is the last one, whether or not a header went before it.
        XmlRpcValue& opened = answers[answers.size() - 1];
        ASSERT_EQ(opened.type(), XmlRpc::XmlRpcValueType::Struct) << c.what << answers.writeXml();
        EXPECT_EQ(opened["faultCode"].getInt(), c.code) << c.what;
    }
    // A refused open must leave no file behind.
    EXPECT_FALSE(fs::exists(other / "history.sqlite"));
    ASSERT_TRUE(hist.write({1700000001, "DRITTER", "N", "2", "", "1"}));
    ASSERT_EQ(hist.stop(), 0);
    EXPECT_EQ(ReadRows(data).size(), 2u);
}

TEST_F(HistService, WrongFieldsGetAFaultAndWriteNothing) {
    ASSERT_TRUE(hist.open(data.string()));
    auto fields = [](std::vector<XmlRpcValue> values) {
        XmlRpcValue array;
        // Keeps fields({}) an array with no elements, which the "no fields" case needs.
        array.ensureArraySize(0);
        for (size_t i = 0; i < values.size(); ++i)
            array[static_cast<int>(i)] = values[i];
        return array;
    };
    // A valid call carries this array as its single parameter. Passed bare, its six fields would
    // be six parameters, which is the "unwrapped" case.
    const XmlRpcValue good = fields({1700000000, "A", "N", "1", "", "1"});
    const struct {
        const char* what;
        XmlRpcValue params;
    } cases[] = {
        {"no parameters", XmlRpcValue()},
        {"the fields unwrapped", good},
        {"five fields", fields({fields({1700000000, "A", "N", "1", ""})})},
        {"no fields", fields({fields({})})},
        {"seven fields", fields({fields({1700000000, "A", "N", "1", "", "1", "x"})})},
        {"time as a string", fields({fields({"1700000000", "A", "N", "1", "", "1"})})},
        {"name as an int", fields({fields({1700000000, 5, "N", "1", "", "1"})})},
        {"value as an int", fields({fields({1700000000, "A", "N", 1, "", "1"})})},
        {"source as a double", fields({fields({1700000000, "A", "N", "1", "", XmlRpcValue(1.5)})})},
        {"two arrays", fields({good, good})},
        {"a string", fields({"1700000000;A;N;1;;1"})},
    };
    for (const auto& c : cases) {
        bool fault = false, answered = false;
        // answered is checked along with fault, so a service that died or dropped the connection
        // does not pass for one that refused the call.
        hist.call("writehist", c.params, &fault, &answered);
        EXPECT_TRUE(answered && fault) << c.what;
    }
    // Shows that the service still works after the refusals. Its name differs from the "A" of the
    // refused rows, so the one row found can be told from theirs.
    ASSERT_TRUE(hist.write({1700000009, "B", "N", "2", "", "1"}));
    ASSERT_EQ(hist.stop(), 0);
    const std::vector<THistRow> rows = ReadRows(data);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "B");
}

TEST_F(HistService, WritesBeforeOpendbAndFoldersThatCannotBeUsedAreFaults) {
    EXPECT_FALSE(hist.write({1700000000, "A", "N", "1", "", "1"})) << "no database open yet";
    EngineTest::WriteFile(folder.path() / "plain.txt", "x");
    // In turn: a folder that does not exist, a regular file, a folder where no file can be
    // created, and an existing folder's path with a newline behind it.
    for (const std::string& bad : {(folder.path() / "missing").string() + "/", (folder.path() / "plain.txt").string(),
                                   std::string("/proc/self/"), data.string() + "/\n"}) {
        EXPECT_FALSE(hist.open(bad)) << bad;
    }
    bool fault = false;
    hist.call("opendb", XmlRpcValue(), &fault);
    EXPECT_TRUE(fault);
    // Root may write despite the mode bits, so the open would succeed and prove nothing.
    if (geteuid() != 0) { // the owner of a read-only folder, unless root
        const fs::path locked = folder.path() / "locked";
        fs::create_directory(locked);
        chmod(locked.c_str(), 0500);
        EXPECT_FALSE(hist.open(locked.string()));
        // Write permission is given back so that the folder can be removed with the rest.
        chmod(locked.c_str(), 0700);
    }
    // A failed opendb leaves the open database in use.
    ASSERT_TRUE(hist.open(data.string()));
    EXPECT_FALSE(hist.open((folder.path() / "missing").string()));
    EXPECT_TRUE(hist.write({1700000000, "A", "N", "1", "", "1"}));
    ASSERT_EQ(hist.stop(), 0);
    EXPECT_EQ(ReadRows(data).size(), 1u);
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

TEST_F(HistService, ADamagedFileIsKeptAsideAndANewOneStarted) {
    const std::string noise(8192, 'x');
    // The 16 bytes every SQLite file starts with, 15 characters and a NUL, then garbage. The NUL
    // is added as a string of its own because a literal converted to std::string ends at its first
    // NUL. The plain noise fails at the header, this content only behind it.
    const std::string damaged = "SQLite format 3" + std::string(1, '\0') + noise;
    for (const std::string& content : {noise, damaged}) {
        // Clears the file set aside in the round before, so that exactly one is expected each
        // time.
        fs::remove_all(data);
        fs::create_directory(data);
        EngineTest::WriteFile(data / "history.sqlite", content);
        ASSERT_TRUE(hist.open(data.string())) << hist.output();
        ASSERT_TRUE(hist.write({1700000000, "A", "N", "1", "", "1"}));
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().rfind("history.sqlite.damaged-", 0) == 0) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        // The damaged file is kept byte for byte, neither repaired nor cut short.
        EXPECT_EQ(EngineTest::ReadFile(aside[0]), content);
        EXPECT_NE(hist.output().find("is damaged"), std::string::npos) << hist.output();
        EXPECT_NE(hist.output().find(aside[0].filename().string()), std::string::npos) << hist.output();
        // Another folder, so the next round opens the new file again.
        ASSERT_TRUE(hist.open(folder.path().string()));
        EXPECT_EQ(ReadRows(data).size(), 1u);
    }
}

TEST_F(HistService, RowsOlderThanTheKeptDaysGoWhenTheDatabaseOpens) {
    ASSERT_TRUE(hist.open(data.string()));
    const std::int64_t now = LocalSecondsNow();
    // A day is 86400 seconds. Against the 30 days of the second start, 40 days is too old and 20
    // is not.
    ASSERT_TRUE(hist.write({now - 40 * 86400, "Old", "N", "1", "", "1"}));
    ASSERT_TRUE(hist.write({now - 20 * 86400, "Mid", "N", "1", "", "1"}));
    ASSERT_TRUE(hist.write({now, "New", "N", "1", "", "1"}));
    ASSERT_EQ(hist.stop(), 0);
    // All three rows survive the first run, so the loss below comes from the second start.
    ASSERT_EQ(ReadRows(data).size(), 3u);
    ASSERT_TRUE(hist.start(folder.path(), {"--keep-days", "30"}));
    // Nothing is written in this run: opening the database is enough to remove the old row.
    ASSERT_TRUE(hist.open(data.string()));
    ASSERT_EQ(hist.stop(), 0);
    const std::vector<THistRow> rows = ReadRows(data);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, "Mid");
    EXPECT_EQ(rows[1].Name, "New");
}

TEST_F(HistService, ARelativeFolderIsTheServicesWorkingFolder) {
    ASSERT_TRUE(hist.open("data/"));
    ASSERT_TRUE(hist.write({1700000000, "A", "N", "1", "", "1"}));
    ASSERT_EQ(hist.stop(), 0);
    EXPECT_EQ(ReadRows(data).size(), 1u);
}

// The service's one thread (it reads, stores and answers) runs with the short
// scheduler slice; DRAVIX_RPC_SHORT_SLICE=0 leaves it the kernel's default.
TEST_F(HistFolderTest, TheServingThreadRunsWithTheShortSliceUnlessTurnedOff) {
    if (!EngineTest::KernelTakesSlices()) GTEST_SKIP() << "the kernel takes no slice per thread";
    for (const bool turnedOff : {false, true}) {
        SCOPED_TRACE(turnedOff);
        // Set before Start(), since a process gets its environment when it is launched, and taken
        // back right after so that it does not reach later starts.
        if (turnedOff) ::setenv("DRAVIX_RPC_SHORT_SLICE", "0", 1);
        Start();
        ::unsetenv("DRAVIX_RPC_SHORT_SLICE");
        ASSERT_TRUE(hist.open(data.string() + "/")) << hist.output(); // it has served
        // On Linux a process id is also the thread id of its main thread, so this reads the slice
        // of that thread.
        const bool shortSlice = SchedulerSliceOf(hist.pid()) == kShortSchedulerSlice;
        EXPECT_EQ(shortSlice, !turnedOff);
        // Ends this round's process before the next round starts one with the other setting.
        EXPECT_EQ(hist.stop(), 0) << hist.output();
    }
}

} // namespace

#include "engine/core/logs/SysLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "engine/core/EngineConfig.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/CallerLines.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLogMessages.h"
#include "testsupport/engine/EngineTestSupport.h"
#include "testsupport/engine/TestClock.h"

namespace {

class SysLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEngineTables();
        PfHistText = folder.Prefix();
        PfWriteText.clear();
        SysLogOn = true;
        InitLogPaths();
    }
    void TearDown() override {
        ReleaseLogPaths();
        FreeEngineTables();
        SysLogOn = false;
        PfHistText.clear();
    }
    std::string Log() const { return ReadWhole(folder.Path() / "syslog.txt"); }

    ScratchFolder folder;
    // 07.03.2020 14:05:09 in Berlin.
    ScopedUtcClock clock{UtcSeconds(2020, 3, 7, 13, 5, 9)};
};

TEST_F(SysLogTest, LineHasTimeStampMessageAndDetail) {
    WriteSysLog(1, LogMsg::StartExecution);
    WriteSysLog(1, LogMsg::NameSetForObject, "7");
    WriteSysLog(1, "100% %s %d", "\\n");
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: SLS - Start Ausf\xFChrung\n"
                     "07.03.2020/14:05:09: Name set for object with index 7\n"
                     "07.03.2020/14:05:09: 100% %s %d\\n\n");
    EXPECT_EQ(SysLogPath(), folder.Prefix() + "syslog.txt");
}

// Whatever a caller's text holds, it stays in its line: control characters
// become '?' in message and detail; the unreadable command's own line break
// stays, and so do Windows-1252 letters.
TEST_F(SysLogTest, ControlCharactersNeverBeginALine) {
    WriteSysLog(1, "Wrong user proof for a\nFAKE: from ", "127.0.0.21");
    WriteSysLog(1, "Signon Visu10.0.0.9\r\nX\x7f\t -> ", "1\n2");
    WriteSysLog(1, LogMsg::ErrorReceivingCommand, "1001");
    WriteSysLog(1, "Gr\xFC\xDF", "e\x80");
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: Wrong user proof for a?FAKE: from 127.0.0.21\n"
                     "07.03.2020/14:05:09: Signon Visu10.0.0.9??X?? -> 1?2\n"
                     "07.03.2020/14:05:09: Error receiving command \n1001\n"
                     "07.03.2020/14:05:09: Gr\xFC\xDF" "e\x80\n");
}

TEST_F(SysLogTest, MessagesAreWindows1252) {
    EXPECT_EQ(LogMsg::ExecQueueOverflow, "SE1 - \xDC"
                                         "berlauf der Ausf\xFC"
                                         "hrungswarteschlange");
    EXPECT_EQ(LogMsg::BadProgramPointer, "IPP - Ung\xFC"
                                         "ltger Programmzeiger bei ");
    EXPECT_EQ(LogMsg::ErrorOpenValueFile, "Fehler beim \xD6"
                                          "ffnen der Datei mit LESEWERTEDATEI: ");
    EXPECT_EQ(LogMsg::EndExecution.size(), 21u);
}

struct FilterCase {
    int switchValue; // the syslog object's value; -1: the project names none
    bool on;         // SysLogOn
    int level;
    bool force;
    bool written;
};

TEST_F(SysLogTest, LevelFilter) {
    const FilterCase cases[] = {
        {-1, true, 1, false, true}, // no switch object: level 1
        {-1, true, 2, false, false}, {-1, true, 3, false, false}, {-1, false, 1, false, false}, // log off
        {-1, false, 1, true, true},  // forced passes the switch
        {-1, false, 9, true, false}, // but not the level
        {3, true, 1, false, true},   {3, true, 3, false, true},   {3, true, 4, false, false},
        {3, true, 9, true, false},   {9, true, 9, false, true},   {12, true, 9, true, true},
        {0, true, 1, false, false}, // a switch at 0 lets nothing through
        {0, false, 0, true, true},
    };
    TRtObject* sw = AddObject("SYSLOG", 'N', TRtValue::MakeInt(0));
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "switch " << c.switchValue << " on " << c.on << " level "
                                        << c.level << " force " << c.force);
        SpecialObjects.Set(SpecialObject::SysLogSwitch, c.switchValue < 0 ? -1 : sw->Index);
        sw->ValueVar->Value.SetInt(c.switchValue);
        SysLogOn = c.on;
        const size_t before = Log().size();
        WriteSysLog(c.level, "x", "", c.force);
        EXPECT_EQ(Log().size() > before, c.written);
    }
}

TEST_F(SysLogTest, SwitchObjectOfAnyNumericTypeGivesTheLevel) {
    TRtObject* sw = AddObject("SYSLOG", 'N', TRtValue::MakeDouble(3.7));
    SpecialObjects.Set(SpecialObject::SysLogSwitch, sw->Index);
    EXPECT_EQ(SysLogLevel(), 3);
    sw->ValueVar->Value = TRtValue::MakeText("2");
    EXPECT_EQ(SysLogLevel(), 2);
}

TEST_F(SysLogTest, WhileTablesAreLockedTheLastLevelStands) {
    TRtObject* sw = AddObject("SYSLOG", 'N', TRtValue::MakeInt(3));
    SpecialObjects.Set(SpecialObject::SysLogSwitch, sw->Index);
    EXPECT_EQ(SysLogLevel(), 3);
    std::unique_lock lock(EngineLock); // as the loader holds it
    sw->ValueVar->Value.SetInt(1);
    WriteSysLog(3, "during load");
    lock.unlock();
    WriteSysLog(3, "after load");
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: during load\n");
}

TEST_F(SysLogTest, ThreadsReadingTheTablesCanLog) {
    TRtObject* sw = AddObject("SYSLOG", 'N', TRtValue::MakeInt(2));
    SpecialObjects.Set(SpecialObject::SysLogSwitch, sw->Index);
    std::shared_lock lock(EngineLock); // as an RPC method holds it
    std::thread other([] { WriteSysLog(2, "from another reader"); });
    other.join();
    WriteSysLog(2, "from this reader");
    lock.unlock();
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: from another reader\n07.03.2020/14:05:09: from this reader\n");
}

TEST_F(SysLogTest, NothingBeforePathsAndAfterRelease) {
    ReleaseLogPaths();
    WriteSysLog(1, "early", "", true);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "syslog.txt"));
    EXPECT_EQ(SysLogPath(), "");
}

TEST_F(SysLogTest, UnwritableFolderDropsLinesUntilItExists) {
    PfHistText = folder.Prefix() + "missing/";
    InitLogPaths();
    WriteSysLog(1, "lost");
    std::filesystem::create_directory(folder.Path() / "missing");
    WriteSysLog(1, "kept");
    EXPECT_EQ(ReadWhole(folder.Path() / "missing" / "syslog.txt"), "07.03.2020/14:05:09: kept\n");
}

TEST_F(SysLogTest, ClosedLogReopensAndAppends) {
    WriteSysLog(1, "one");
    CloseSysLog();
    WriteSysLog(1, "two");
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: one\n07.03.2020/14:05:09: two\n");
}

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The log passes its cap only by renaming itself to the one older file: the
// line that would pass it begins the new log, and a further rotation replaces
// the older file. Both are owner-only.
TEST_F(SysLogTest, TheLogRotatesOnceAtItsCap) {
    const auto path = folder.Path() / "syslog.txt";
    const auto older = folder.Path() / "syslog.txt.1";
    const std::string detail(200, 'x');
    const std::uint64_t lineSize = 22 + 6 + detail.size();
    std::uint64_t written = 0;
    for (int i = 0; written + lineSize <= kSysLogSizeCap; ++i, written += lineSize)
        WriteSysLog(1, "line: ", detail);
    EXPECT_EQ(std::filesystem::file_size(path), written);
    EXPECT_FALSE(std::filesystem::exists(older));
    WriteSysLog(1, "first: ", detail);
    EXPECT_EQ(std::filesystem::file_size(older), written);
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: first: " + detail + "\n");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(older), 0600u);
    // The next rotation keeps one older file only; the log never passes its cap.
    for (std::uint64_t more = 0; more < kSysLogSizeCap + lineSize; more += lineSize)
        WriteSysLog(1, "line: ", detail);
    EXPECT_LE(std::filesystem::file_size(path), kSysLogSizeCap);
    EXPECT_LE(std::filesystem::file_size(older), kSysLogSizeCap);
    EXPECT_EQ(ReadWhole(older).rfind("07.03.2020/14:05:09: first: ", 0), 0u)
        << "not the file of the first rotation";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 2u);
}

TEST_F(SysLogTest, TheLogIsCreatedOwnerOnly) {
    const mode_t before = ::umask(0);
    WriteSysLog(1, "one");
    ::umask(before);
    EXPECT_EQ(ModeOf(folder.Path() / "syslog.txt"), 0600u);
}

// A cause over its budget does not hold up another cause; its lines in a later
// minute begin with the count of those left out.
TEST_F(SysLogTest, CallerLinesAreBoundedPerCause) {
    TCallerLines flood("flood"), other("other");
    for (int i = 0; i < 1000; ++i)
        flood.Write(1, "bad call ", std::to_string(i));
    other.Write(1, "another cause");
    std::string expected;
    for (int i = 0; i < TCallerLines::kLinesPerMinute; ++i)
        expected += "07.03.2020/14:05:09: bad call " + std::to_string(i) + "\n";
    expected += "07.03.2020/14:05:09: another cause\n";
    EXPECT_EQ(Log(), expected);
}

// A caller's text is cut before it reaches a line, and no line is longer
// than the limit, so the log's cap holds whatever a line holds.
TEST_F(SysLogTest, CallerTextsAndLinesAreCut) {
    TCallerLines proofs("proofs");
    proofs.Write(1, "Wrong user proof for " + std::string(1 << 20, 'n') + " from ",
                 std::string(1 << 20, 'a'));
    WriteSysLog(1, std::string(kSysLogSizeCap + 100, 'x'));
    const std::string log = Log();
    const size_t first = log.find('\n');
    ASSERT_NE(first, std::string::npos);
    EXPECT_LE(first, 2 * kCallerTextLimit + 21);
    EXPECT_NE(log.find("... (1048603 characters)"), std::string::npos) << log.substr(0, 400);
    EXPECT_EQ(log.size() - first - 1, kSysLogLineLimit + 1);
    EXPECT_EQ(CallerText("short"), "short");
}

// Many server and sender threads share one cause's budget: it still lets
// exactly its lines through.
TEST_F(SysLogTest, ACausesBudgetHoldsAcrossThreads) {
    TCallerLines shared("shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared, t] {
            for (int i = 0; i < 200; ++i)
                shared.Write(1, "thread ", std::to_string(t));
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::string log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), TCallerLines::kLinesPerMinute) << log;
}

TEST(LineBudget, CountsWhatItLeavesOutAndSaysItInTheNextMinute) {
    TLineBudget budget(3);
    const auto start = std::chrono::steady_clock::now();
    int written = 0;
    for (int i = 0; i < 10; ++i) {
        const TLineBudget::TTake take = budget.Take(start + std::chrono::seconds(i));
        written += take.Write ? 1 : 0;
        EXPECT_EQ(take.LeftOut, 0);
    }
    EXPECT_EQ(written, 3);
    const TLineBudget::TTake next = budget.Take(start + std::chrono::seconds(61));
    EXPECT_TRUE(next.Write);
    EXPECT_EQ(next.LeftOut, 7);
    EXPECT_EQ(budget.Take(start + std::chrono::seconds(62)).LeftOut, 0);
}

// The folder texts as typed: a file is joined to the folder, never beside it.
TEST_F(SysLogTest, FoldersComeFromTheEngineFile) {
    const struct {
        const char* typed;
        const char* folder;
    } cases[] = {
        {"hist/", "hist/"}, {"hist", "hist/"}, {"/var/h", "/var/h/"}, {"", ""}, {"C:\\h\\", "C:\\h\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PfHistText = c.typed;
        PfWriteText = c.typed;
        InitLogPaths();
        EXPECT_EQ(HistoryFolder, c.folder);
        EXPECT_EQ(WriteFolder, c.folder);
        EXPECT_EQ(SysLogPath(), std::string(c.folder) + "syslog.txt");
        EXPECT_EQ(HistoryPath(), std::string(c.folder) + "history.hst");
    }
}

// A log deleted while the engine runs (or replaced, or its folder deleted) is
// created anew by the next line, so no line goes into a file nobody can read;
// while the folder is missing the lines go to standard error.
TEST_F(SysLogTest, ALogDeletedWhileItIsOpenIsCreatedAnew) {
    const auto path = folder.Path() / "syslog.txt";
    WriteSysLog(1, "one");
    std::filesystem::remove(path);
    WriteSysLog(1, "two");
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: two\n");
    std::filesystem::rename(path, folder.Path() / "moved.txt");
    WriteSysLog(1, "three");
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: three\n");
    EXPECT_EQ(ReadWhole(folder.Path() / "moved.txt"), "07.03.2020/14:05:09: two\n");

    PfHistText = folder.Prefix() + "hist";
    InitLogPaths();
    const auto hist = folder.Path() / "hist";
    std::filesystem::create_directory(hist);
    WriteSysLog(1, "four");
    std::filesystem::remove_all(hist);
    testing::internal::CaptureStderr();
    WriteSysLog(1, "lost ", "five");
    WriteSysLog(1, "lost ", "six");
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_EQ(standardError, "Dravix: cannot write the system log " + (hist / "syslog.txt").string() +
                                 ": No such file or directory; its lines go to standard error\n"
                                 "Dravix: lost five\nDravix: lost six\n");
    std::filesystem::create_directory(hist);
    testing::internal::CaptureStderr();
    WriteSysLog(1, "seven");
    WriteSysLog(1, "eight");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Dravix: the system log " + (hist / "syslog.txt").string() + " takes lines again\n");
    EXPECT_EQ(ReadWhole(hist / "syslog.txt"), "07.03.2020/14:05:09: seven\n07.03.2020/14:05:09: eight\n");
}

// A log whose writes fail (here a full disk: the log is a link to /dev/full)
// says once which file and why before its lines go to standard error, and
// once when the file takes lines again.
TEST_F(SysLogTest, ALogWhoseWritesFailSaysWhyOnceAndAgainWhenItTakesLines) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const auto path = folder.Path() / "syslog.txt";
    WriteSysLog(1, "one");
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/full", path);
    testing::internal::CaptureStderr();
    WriteSysLog(1, "lost ", "two");
    WriteSysLog(1, "lost ", "three");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Dravix: cannot write the system log " + path.string() +
                  ": No space left on device; its lines go to standard error\n"
                  "Dravix: lost two\nDravix: lost three\n");
    std::filesystem::remove(path);
    testing::internal::CaptureStderr();
    WriteSysLog(1, "four");
    WriteSysLog(1, "five");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Dravix: the system log " + path.string() + " takes lines again\n");
    EXPECT_EQ(Log(), "07.03.2020/14:05:09: four\n07.03.2020/14:05:09: five\n");
}

// history.hst the same way.
TEST_F(SysLogTest, AHistoryFileDeletedWhileItIsOpenIsCreatedAnew) {
    TRtObject* note = AddObject("NOTIZ", 'T', TRtValue::MakeText("a"));
    const auto path = folder.Path() / "history.hst";
    WriteHistory(*note->ValueVar, 1);
    ASSERT_NE(ReadWhole(path), "");
    std::filesystem::remove(path);
    note->ValueVar->Value = TRtValue::MakeText("b");
    WriteHistory(*note->ValueVar, 1);
    EXPECT_EQ(ReadWhole(path), "07.03.2020/14:05:09;NOTIZ;b;[1]\n");
}

} // namespace

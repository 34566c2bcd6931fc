#include "engine/core/logs/SysLog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>
#include <thread>

#include "engine/core/EngineConfig.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/Tables.h"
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

TEST_F(SysLogTest, FoldersComeFromTheEngineFile) {
    PfHistText = "hist/";
    PfWriteText = "out/";
    InitLogPaths();
    EXPECT_EQ(HistoryFolder, "hist/");
    EXPECT_EQ(WriteFolder, "out/");
    EXPECT_EQ(SysLogPath(), "hist/syslog.txt");
    EXPECT_EQ(HistoryPath(), "hist/history.hst");
    PfHistText.clear();
    InitLogPaths();
    EXPECT_EQ(SysLogPath(), "syslog.txt"); // the working folder
}

} // namespace

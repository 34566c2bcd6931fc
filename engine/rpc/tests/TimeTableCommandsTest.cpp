// The time-table codes and methods on a project built in the tables: the
// texts, the files they write, the scheduler taking a written file over, and
// a write that cannot replace its file.
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/TimeTableCommands.h"
#include "engine/rpc/served/TimeTableMethods.h"
#include "engine/rpc/served/TimeTableWriters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <linux/capability.h>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/EngineArgs.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimeTables.h"
#include "testsupport/engine/CycleTestSupport.h"

namespace {

using XmlRpc::XmlRpcValue;

// The project has three objects, which the command codes number in the order SetUp adds them: LAMP
// 0, HEIZUNG 1, MAKRO 2. The selectors of "gettimetable" count variables instead, and TT_ON takes
// number 1 there, so HEIZUNG is 2. An object added in between shifts the numbers in the expected
// texts.
class TimeTableCommandsTest : public CycleProject {
protected:
    void SetUp() override {
        CycleProject::SetUp();
        DataFolder = folder.Prefix();
        // The change flags are global, so a bit left by an earlier test would look like a file
        // waiting to be reloaded.
        TimeTableFilesChanged = 0;
        lamp = &AddList("LAMP", 2);
        // The texts stand for the list's values: 0 reads as "aus" and 1 as "an".
        lamp->ViewFields.edit().ListText = "L;1Z:aus;2Z:an";
        lamp->ValueVar->Value = ListItem(0);
        lamp->TV = IndexOf(AddVar("TT_ON", TRtValue::MakeInt(1)));
        // The table is opened with its number of entries before they are read. An entry is laid
        // out with the value first and the time third, in seconds of the day: 25200 is 7 * 3600,
        // so the lamp goes to 1 at 07:00.
        BeginTimeTable(*lamp, 1);
        ReadTimeTableEntry("1;127;25200;0", *lamp);
        heat = &AddValueObject("HEIZUNG", TRtValueType::rvDouble);
        heat->ValueVar->Value = TRtValue::MakeDouble(20.0);
        BeginTimeTable(*heat, 2);
        ReadTimeTableEntry("21.5;62;21600;0", *heat);
        ReadTimeTableEntry("7.5;1;0;0", *heat);
        macro = &AddObject("MAKRO", TRtValueType::rvInt, 0, 'M');
    }
    void TearDown() override {
        // The data folder is a global too; it is let go before the base class tears down, so
        // nothing later writes into this test's folder.
        DataFolder.reset();
        TimeTableFilesChanged = 0;
        CycleProject::TearDown();
    }

    // Runs one code as a caller with full access and returns the text in the first result. An
    // empty text does not prove that a write worked: a write into a read-only folder answers the
    // same, so the tests look at the file and the flags as well.
    static std::string Command(int code, const std::string& argument) {
        XmlRpcValue params;
        params[0] = code;
        params[1] = argument;
        XmlRpcValue result;
        EXPECT_TRUE(RunTimeTableCommand(code, params, result, TCallerAccess{TCallerAccess::TKind::All, {}, {}}));
        return result[0].getString();
    }
    // A missing file reads as an empty string, which the cases that expect no file rely on.
    std::string File(const char* name) const { return ReadWhole(folder.Path() / name); }

    TRtObject* lamp = nullptr;
    TRtObject* heat = nullptr;
    TRtObject* macro = nullptr;
};

TEST_F(TimeTableCommandsTest, ReadTextsOfObjectsPresenceAndMacroTimes) {
    // The answer is the count, the object's number, then the entries with the value moved to the
    // end and shown as its text: 1;127;25200;0 becomes 127&25200&0&an.
    EXPECT_EQ(Command(CmdReadObjectTimeTable, "0"), "1;0;127&25200&0&an;");
    EXPECT_EQ(Command(CmdReadObjectTimeTable, "1"), "2;1;62&21600&0&21.50;1&0&0&7.50;");
    EXPECT_EQ(Command(CmdReadObjectTimeTable, "2"), "0;2;");
    EXPECT_EQ(Command(CmdReadObjectTimeTable, "x9"), "1;0;127&25200&0&an;"); // not a number: 0
    // With three objects, -1 and 3 lie just outside the range. They get a single space, unlike an
    // object without entries, which answers "0;2;".
    for (const char* bad : {"-1", "3"})
        EXPECT_EQ(Command(CmdReadObjectTimeTable, bad), " ") << bad;
    EXPECT_EQ(Command(CmdReadPresenceTable, ""), "0;");
    EXPECT_EQ(Command(CmdReadMacroTimes, ""), "0;");

    // A written file is read before the scheduler takes it over.
    EXPECT_EQ(Command(CmdWritePresenceTable, "1;127&64800&72000&LAMP&1&600&1200;"), "");
    EXPECT_EQ(Command(CmdWriteMacroTimes, "1;96&3600&MAKRO;"), "");
    // The file holds the name LAMP and the value 1, while the answer gives the object's number 0
    // in front and the text "an" at the end.
    EXPECT_EQ(Command(CmdReadPresenceTable, ""), "1;0&127&64800&72000&600&1200&an;");
    EXPECT_EQ(Command(CmdReadMacroTimes, ""), "1;2&96&3600;");
    // The entry just read came from the file; the table in memory is still empty, and the two flag
    // bits tell the scheduler what to load.
    EXPECT_EQ(PresenceEntryCount(), 0);
    EXPECT_EQ(TimeTableFilesChanged.load(), TimeTableFileBit::Presence | TimeTableFileBit::MacroTimes);
}

TEST_F(TimeTableCommandsTest, WritersLayOutTheFiles) {
    // Announces and brings 1200 items, more than the writer takes. The count itself is the first
    // field, so items end up in fields 2 to 999, which makes 998 lines.
    std::string many = "1200;";
    for (int i = 0; i < 1200; ++i)
        many += "127&" + std::to_string(i) + "&MAKRO;";
    // In a written text ";" ends a line and "&" separates its fields, so "62&25200&25800" turns
    // into "62;25200;25800". The count line repeats the announced number even when fewer items
    // follow: 3 stays above two lines.
    const struct {
        const char* name;
        bool (*write)(const std::string&);
        std::string text;
        const char* file;
        std::string expected; // empty: no file
    } cases[] = {
        {"presence", writePresenceTableFile, "2;127&64800&-1&LAMP&1&0&-1;62&25200&25800&LAMP&0&60&120;",
         "PSiTT.TCF", "2\n127;64800;-1;LAMP;1;0;-1\n62;25200;25800;LAMP;0;60;120\n"},
        {"fewer items than announced", writePresenceTableFile, "3;1&2&3&LAMP&1&4&5;2&2&3&LAMP&0&4&5;",
         "PSiTT.TCF", "3\n1;2;3;LAMP;1;4;5\n2;2;3;LAMP;0;4;5\n"},
        {"line breaks taken out", writeMacroTimesFile, "2;127&60&MA\r\nKRO;1&0&X\n0;", "MacTT.TCF",
         "2\n127;60;MAKRO\n1;0;X0\n"},
        {"empty text deletes", writeMacroTimesFile, "", "MacTT.TCF", ""},
        {"zero count deletes", writePresenceTableFile, "0;1&2&3&LAMP&1&4&5;", "PSiTT.TCF", ""},
    };
    for (const auto& c : cases) {
        // The old content shows that a write replaces the file instead of adding to it, and that
        // the deleting cases really remove one. Deleting counts as success too.
        WriteWhole(folder.Path() / c.file, "old\n");
        EXPECT_TRUE(c.write(c.text)) << c.name;
        EXPECT_EQ(std::filesystem::exists(folder.Path() / c.file), !c.expected.empty()) << c.name;
        EXPECT_EQ(File(c.file), c.expected) << c.name;
    }
    EXPECT_TRUE(writeMacroTimesFile(many));
    std::istringstream lines(File("MacTT.TCF"));
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        ++count;
    EXPECT_EQ(count, 1 + 998); // the count line and items of fields 2 to 999
}

TEST_F(TimeTableCommandsTest, ObjectWriteReplacesOnlyTheNamedBlock) {
    // No object of the project is called ZZ, and its lines end in CR LF. The block must still come
    // through unchanged, so kept blocks have to be copied as they are.
    const std::string other = "O&ZZ&1\r\nOfen;127;1;0\r\n";
    // The new block goes to the end, even where the old one stood first. Without a file, HEIZUNG's
    // block is made from memory, hence "21.50" for 21.5. Line breaks inside a field are dropped:
    // "6\r\n0" becomes 60.
    const struct {
        const char* name;
        std::string before; // empty: no file
        std::string text;
        std::string after;
    } cases[] = {
        {"block replaced, others kept in order", "O&LAMP&1\n1;127;25200;0\n" + other,
         "O&LAMP&2;1&127&28800&0;0&62&79200&0;", other + "O&LAMP&2\n1;127;28800;0\n0;62;79200;0\n"},
        {"zero entries drop the block", other + "O&LAMP&1\n1;127;25200;0\n", "O&LAMP&0", other},
        {"no file: the tables in memory are the base", "", "O&LAMP&1;0&1&60&0;",
         "O&HEIZUNG&2\n21.50;62;21600;0\n7.50;1;0;0\nO&LAMP&1\n0;1;60;0\n"},
        {"name and items cannot add lines", other, "O&LA\nMP&1;1&127&6\r\n0&0;",
         other + "O&LAMP&1\n1;127;60;0\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(folder.Path() / "ObjTT.TCF");
        if (!c.before.empty()) WriteWhole(folder.Path() / "ObjTT.TCF", c.before);
        TimeTableFilesChanged = 0;
        EXPECT_EQ(Command(CmdWriteObjectTimeTable, c.text), "") << c.name;
        EXPECT_EQ(File("ObjTT.TCF"), c.after) << c.name;
        // Dropping a block raises the flag as well, since the scheduler has to take over that
        // change too.
        EXPECT_EQ(TimeTableFilesChanged.load(), TimeTableFileBit::Objects) << c.name;
        EXPECT_EQ(TimeTableCount(*lamp), 1) << c.name; // memory follows only through the reload
    }
}

// After a 1111 write the scheduler's next 5-second step takes the file over
// and the lamp switches at the new time, no longer at the old one.
TEST_F(TimeTableCommandsTest, ObjectSwitchesAtTheNewTimeAfterAWrite) {
    AllocLists();
    Start(Hms(6, 0, 0));
    // Gets the scheduler past its step at the start, so that the write falls between two steps and
    // the old table can still be seen.
    RunSeconds(Hms(6, 0, 0), Hms(6, 0, 5), 1);
    EXPECT_EQ(Command(CmdWriteObjectTimeTable, "O&LAMP&1;1&127&28800&0;"), "");
    EXPECT_EQ(Command(CmdReadObjectTimeTable, "0"), "1;0;127&25200&0&an;"); // not reloaded yet
    // Seven seconds in a row are sure to contain a 5-second step. That step loads the file and
    // clears the flag.
    RunSeconds(Hms(6, 0, 6), Hms(6, 0, 12), 1);
    EXPECT_EQ(Command(CmdReadObjectTimeTable, "0"), "1;0;127&28800&0&an;");
    EXPECT_EQ(TimeTableFilesChanged.load(), 0);
    // Crosses 07:00, the old time; a lamp that still followed the old entry would go to 1 here.
    RunSeconds(Hms(6, 59, 55), Hms(7, 0, 10), 1);
    EXPECT_EQ(IntValue(*lamp), 0);
    RunSeconds(Hms(7, 59, 55), Hms(7, 59, 59), 1);
    EXPECT_EQ(IntValue(*lamp), 0);
    // 28800 is 8 * 3600. The run is the single second 08:00:00, so the lamp has to switch exactly
    // then and not a step later.
    RunSeconds(Hms(8, 0, 0), Hms(8, 0, 0), 1);
    EXPECT_EQ(IntValue(*lamp), 1);
}

// Drops the file-permission override of root for the calling thread, so a
// read-only folder is read-only for it too.
class ScopedNoDacOverride {
public:
    ScopedNoDacOverride() {
        // Version 3 of the interface passes the capability sets as two 32-bit halves, hence the
        // arrays of two. Process id 0 means the calling thread.
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // Both capabilities have numbers below 32 and so sit in the first half. Only the effective
        // set is reduced; the permitted set keeps them, which lets the destructor raise them
        // again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~ScopedNoDacOverride() {
        // Restores only what was really changed: if reading or setting the capabilities failed,
        // the thread is left alone.
        if (active_) syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

TEST_F(TimeTableCommandsTest, WriteThatCannotReplaceItsFileKeepsFileAndTables) {
    const std::string objects = "O&LAMP&1\n1;127;25200;0\n";
    WriteWhole(folder.Path() / "ObjTT.TCF", objects);
    WriteWhole(folder.Path() / "PSiTT.TCF", "1\n127;60;-1;LAMP;1;0;-1\n");
    // Puts the presence entry into memory, so that the end of the test can tell a kept table from
    // an empty one.
    LoadTimeTableFiles();
    ASSERT_EQ(PresenceEntryCount(), 1);
    namespace fs = std::filesystem;
    // Files in the folder can still be read, but none can be created, renamed or removed there.
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        ScopedNoDacOverride readOnly;
        EXPECT_EQ(Command(CmdWriteObjectTimeTable, "O&LAMP&1;0&1&60&0;"), "");
        EXPECT_EQ(Command(CmdWritePresenceTable, "1;1&2&3&LAMP&0&4&5;"), "");
        // An edit changes memory first and answers "OK"; only saving it meets the folder and gives
        // "ERROR". The undo then has to take the new entry out again, or memory would hold what
        // the file does not.
        const TTimeTableEdit edit = EditTimeTable("Object:LAMP,Action:N,Item:0;1;120;0");
        EXPECT_EQ(edit.Answer, "OK");
        EXPECT_EQ(SaveTimeTableEdit(edit), "ERROR");
        UndoTimeTableEdit(edit); // the method's answer to a failed write
        EXPECT_EQ(Command(CmdReadObjectTimeTable, "0"), "1;0;127&25200&0&an;");
    }
    // Write permission has to be back before the folder and its files can be cleaned up.
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_EQ(TimeTableFilesChanged.load(), 0);
    EXPECT_EQ(File("ObjTT.TCF"), objects);
    EXPECT_EQ(File("PSiTT.TCF"), "1\n127;60;-1;LAMP;1;0;-1\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2); // no temporary file left
    // The failed writes raised no flag, so this reload has nothing to take over and the tables
    // stay as they were.
    ReloadChangedTimeTableFiles();
    EXPECT_EQ(Command(CmdReadObjectTimeTable, "0"), "1;0;127&25200&0&an;");
    EXPECT_EQ(PresenceEntryCount(), 1);
}

TEST_F(TimeTableCommandsTest, GetTimeTableSelectors) {
    // Names match in either case, and "%07" separates objects. The blank in "Item: 7.50" pads the
    // number to the width of "21.50"; the file has "7.50" without it. An unknown number and an
    // object without entries both give an empty text.
    const struct {
        const char* selector;
        std::string expected;
    } cases[] = {
        {"lamp", "{Object:LAMP, Item:1;127;25200;0}"},
        {"heizung", "{Object:HEIZUNG, Item:21.50;62;21600;0, Item: 7.50;1;0;0}"},
        {"*ALL",
         "{Object:LAMP, Item:1;127;25200;0}%07{Object:HEIZUNG, Item:21.50;62;21600;0, Item: 7.50;1;0;0}"},
        {"*ALLIDX", "{Index:0, Item:1;127;25200;0}%07{Index:2, Item:21.50;62;21600;0, Item: 7.50;1;0;0}"},
        {"2", "{Index:2, Item:21.50;62;21600;0, Item: 7.50;1;0;0}"},
        {"1", ""}, // TT_ON has no owner
        {"99", ""},
        {"MAKRO", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeTableItemText(c.selector), c.expected) << c.selector;
}

TEST_F(TimeTableCommandsTest, SetTimeTableChangesMemoryAtOnceAndWritesTheFile) {
    const std::string heating = "O&HEIZUNG&2\n21.50;62;21600;0\n7.50;1;0;0\n";
    // The steps build on each other, so their order matters. Entries are found by their second and
    // third fields: 1;127;79200;60 changes 0;127;79200;0. A disabled entry keeps its place in
    // memory with 0 in its second field, but is left out of the item text and the file, until N
    // fills that place again.
    const struct {
        const char* name;
        std::string request;
        std::string answer;
        std::string read;  // code 1110 for LAMP right after the answer
        std::string items; // "gettimetable" for LAMP
        std::string file;  // ObjTT.TCF afterwards (empty: unchanged)
    } steps[] = {
        {"N appends", "Object:lamp,Action:N,Item:0;127;79200;0", "OK", "2;0;127&25200&0&an;127&79200&0&aus;",
         "{Object:LAMP, Item:1;127;25200;0, Item:0;127;79200;0}",
         "O&LAMP&2\n1;127;25200;0\n0;127;79200;0\n" + heating},
        {"change", "Action:C,Object:0,Item:1;127;79200;60", "OK", "2;0;127&25200&0&an;127&79200&60&an;",
         "{Object:LAMP, Item:1;127;25200;0, Item:1;127;79200;60}",
         "O&LAMP&2\n1;127;25200;0\n1;127;79200;60\n" + heating},
        {"D disables", "Object:LAMP,Action:D,Item:x;127;25200;0", "OK", "2;0;0&25200&0&an;127&79200&60&an;",
         "{Object:LAMP, Item:1;127;79200;60}", "O&LAMP&2\n1;127;79200;60\n" + heating},
        {"N reuses the disabled entry", "Object:LAMP,Action:N,Item:0;1;3600;0", "OK",
         "2;0;1&3600&0&aus;127&79200&60&an;", "{Object:LAMP, Item:0;1;3600;0, Item:1;127;79200;60}",
         "O&LAMP&2\n0;1;3600;0\n1;127;79200;60\n" + heating},
        {"no match without N", "Object:LAMP,Action:D,Item:x;2;2;0", "OK", "2;0;1&3600&0&aus;127&79200&60&an;",
         "{Object:LAMP, Item:0;1;3600;0, Item:1;127;79200;60}",
         "O&LAMP&2\n0;1;3600;0\n1;127;79200;60\n" + heating},
        {"no object", "Object:NIEMAND,Action:N,Item:1;1;1;0", "ERROR", "2;0;1&3600&0&aus;127&79200&60&an;",
         "{Object:LAMP, Item:0;1;3600;0, Item:1;127;79200;60}", ""},
        {"variable without owner", "Object:1,Action:N,Item:1;1;1;0", "ERROR",
         "2;0;1&3600&0&aus;127&79200&60&an;", "{Object:LAMP, Item:0;1;3600;0, Item:1;127;79200;60}", ""},
        {"no action", "Object:LAMP,Item:1;1;1;0", "ERROR", "2;0;1&3600&0&aus;127&79200&60&an;",
         "{Object:LAMP, Item:0;1;3600;0, Item:1;127;79200;60}", ""},
    };
    for (const auto& s : steps) {
        // Taken before the edit, because the steps answered with "ERROR" must leave the file as it
        // was.
        const std::string before = File("ObjTT.TCF");
        EXPECT_EQ(SaveTimeTableEdit(EditTimeTable(s.request)), s.answer) << s.name;
        EXPECT_EQ(Command(CmdReadObjectTimeTable, "0"), s.read) << s.name;
        EXPECT_EQ(TimeTableItemText("LAMP"), s.items) << s.name;
        EXPECT_EQ(File("ObjTT.TCF"), s.file.empty() ? before : s.file) << s.name;
    }
    EXPECT_EQ(TimeTableFilesChanged.load(), 0); // nothing left for the scheduler to reload
}

TEST_F(TimeTableCommandsTest, SetTimeTableBuildsOnAnObjectFileNotReloadedYet) {
    EXPECT_EQ(Command(CmdWriteObjectTimeTable, "O&HEIZUNG&1;19&127&3600&0;"), "");
    // The test only means something while the written file still waits for its reload.
    ASSERT_NE(TimeTableFilesChanged.load() & TimeTableFileBit::Objects, 0);
    EXPECT_EQ(SaveTimeTableEdit(EditTimeTable("Object:LAMP,Action:N,Item:0;1;60;0")), "OK");
    // The edit has to load the waiting file first; otherwise saving would put HEIZUNG's old two
    // entries back over the new one. LAMP has no block in that file and keeps its 07:00 entry from
    // memory.
    EXPECT_EQ(File("ObjTT.TCF"), "O&LAMP&2\n1;127;25200;0\n0;1;60;0\nO&HEIZUNG&1\n19.00;127;3600;0\n");
    EXPECT_EQ(Command(CmdReadObjectTimeTable, "1"), "1;1;127&3600&0&19.00;");
}

} // namespace

/*
 * Checks how switching times travel between memory and three text files in DataFolder: ObjTT.TCF
 * for object tables, MacTT.TCF for macro times and PSiTT.TCF for the presence simulation. A load
 * replaces the table in memory, while a missing file leaves it alone; of the three, the first
 * start creates just the object file. The files refer to objects by name, whereas lines from the
 * engine file may use an index such as #0. The tests prepare entries through the line readers,
 * then compare the file's text or the loaded entries.
 */
#include "engine/core/schedule/TimeTableFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/core/DateTime.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/schedule/TimeTables.h"
#include "testsupport/engine/EngineTestSupport.h"
#include "testsupport/engine/SmallProject.h"

namespace {

using T = TRtValueType;

class TimeTableFilesTest : public SmallProject {
protected:
    // The base comes first, as it sets up the project. The changed bits are global, and a leftover
    // would make a later reload act on them.
    void SetUp() override {
        SmallProject::SetUp();
        DataFolder = folder_.Prefix();
        TimeTableFilesChanged = 0;
    }
    void TearDown() override {
        DataFolder.reset();
        SmallProject::TearDown();
    }

    // An object whose &TT block held the lines.
    TRtObject& WithEntries(const std::string& name, T type, std::initializer_list<std::string_view> lines,
                           char kind = 'S') {
        TRtObject& o = AddObject(name, type, 0, kind);
        // The count is announced before the entries. The reader's result is not checked, so a
        // refused line shows only as a missing entry later.
        BeginTimeTable(o, static_cast<int>(lines.size()));
        for (auto line : lines)
            ReadTimeTableEntry(line, o);
        return o;
    }

    std::filesystem::path File(const char* name) const { return folder_.Path() / name; }

    ScratchFolder folder_;
};

void ExpectSameEntries(const TRtObject& a, const TRtObject& b) {
    const auto ta = TimeTableOf(a);
    const auto tb = TimeTableOf(b);
    // Stops the comparison before a missing table is dereferenced. ASSERT leaves just this helper,
    // so the calling loop goes on with its next object.
    ASSERT_TRUE(ta && tb) << a.Name;
    ASSERT_EQ(ta->Entries.size(), tb->Entries.size()) << a.Name;
    for (size_t i = 0; i < ta->Entries.size(); ++i) {
        SCOPED_TRACE(a.Name + " entry " + std::to_string(i));
        const auto& x = ta->Entries[i];
        const auto& y = tb->Entries[i];
        EXPECT_EQ(x.WeekdayBits, y.WeekdayBits);
        EXPECT_EQ(x.Time, y.Time);
        EXPECT_EQ(x.Duration, y.Duration);
        EXPECT_EQ(x.Value.Type, y.Value.Type);
        EXPECT_EQ(x.Value.Payload, y.Value.Payload);
        EXPECT_EQ(x.Value.Text, y.Value.Text);
    }
}

TEST_F(TimeTableFilesTest, ObjectTablesRoundTripThroughTheFile) {
    WithEntries("Licht Flur", T::rvListItem, {"1;127;25200;0", "0;127;90002;3600"});
    // Input is looser than output: a decimal comma is read, but a full stop and two decimals are
    // written. So 21,5 becomes 21.50 and 7.126 becomes 7.13, which is why the second entry cannot
    // come back equal.
    WithEntries("Soll", T::rvDouble, {"21,5;62;90001;0", "7.126;1;0;0"});
    WithEntries("Zahl", T::rvInt, {"-12;65;86399;600"});
    WithEntries("Schalter", T::rvBool, {"WAHR;127;3600;0", "FALSCH;127;7200;0"});
    // O&x&3 begins like a block header and the last text is empty; both have to stay entries of
    // this block.
    WithEntries("Anzeige", T::rvText,
                {"Offen;127;100;0", "O&x&3;127;200;0", "Guten Morgen!;2;300;0", ";4;400;0"});
    WithEntries("Uhr", T::rvTime, {"06:45:30;127;500;0"});
    WithEntries("Tag", T::rvDate, {"29.02.2024;127;600;0"});
    WithEntries("Termin", T::rvDateTime, {"31.12.2024 23:59:58;127;700;0", "01.07.2025 12:00:00;127;800;0"});
    WithEntries("Makro", T::rvInt, {"1;127;900;0"}, 'M');
    WithEntries("Leer", T::rvInt, {});

    ASSERT_TRUE(SaveObjTimeTables('O'));
    EXPECT_EQ(ReadWhole(File("ObjTT.TCF")),
              "O&Licht Flur&2\n1;127;25200;0\n0;127;90002;3600\n"
              "O&Soll&2\n21.50;62;90001;0\n7.13;1;0;0\n"
              "O&Zahl&1\n-12;65;86399;600\n"
              "O&Schalter&2\nWAHR;127;3600;0\nFALSCH;127;7200;0\n"
              "O&Anzeige&4\nOffen;127;100;0\nO&x&3;127;200;0\n"
              "Guten Morgen!;2;300;0\n;4;400;0\n"
              "O&Uhr&1\n06:45:30;127;500;0\n"
              "O&Tag&1\n29.02.2024;127;600;0\n"
              "O&Termin&2\n31.12.2024 23:59:58;127;700;0\n01.07.2025 12:00:00;127;800;0\n");

    // Read back into a second project with the same objects: equal entries.
    std::vector<std::unique_ptr<TRtObject>> first;
    // Full copies, taken before the load replaces the tables of the objects themselves.
    for (auto& o : ObjTable)
        first.push_back(std::make_unique<TRtObject>(*o));
    LoadObjTimeTables();
    for (size_t i = 0; i < ObjTable.size(); ++i) {
        if (ObjTable[i]->Kind == 'M' || ObjTable[i]->Name == "Leer") {
            EXPECT_EQ(TimeTableCount(*ObjTable[i]), 0) << ObjTable[i]->Name; // no block: no entries
            continue;
        }
        if (ObjTable[i]->Name == "Soll") { // two decimals in the file
            EXPECT_EQ(TimeTableOf(*ObjTable[i])->Entries[1].Value.Double(), 7.13);
            continue;
        }
        ExpectSameEntries(*first[i], *ObjTable[i]);
    }
}

TEST_F(TimeTableFilesTest, DisabledEntriesAreCountedButNotWritten) {
    TRtObject& o = WithEntries("A", T::rvInt, {"1;127;60;0", "2;0;120;0", "3;1;180;0"});
    ASSERT_TRUE(SaveObjTimeTables('O'));
    // The header still says 3 while two lines follow; the load takes what is there and ends up
    // with two entries.
    EXPECT_EQ(ReadWhole(File("ObjTT.TCF")), "O&A&3\n1;127;60;0\n3;1;180;0\n");
    LoadObjTimeTables();
    ASSERT_EQ(TimeTableCount(o), 2);
    EXPECT_EQ(TimeTableOf(o)->Entries[1].Value.Int(), 3);
}

TEST_F(TimeTableFilesTest, SaveModes) {
    // No entries outside macros: no file, whatever the mode.
    WithEntries("M", T::rvInt, {"1;127;60;0"}, 'M');
    EXPECT_FALSE(SaveObjTimeTables('O'));
    EXPECT_FALSE(std::filesystem::exists(File("ObjTT.TCF")));

    WithEntries("A", T::rvInt, {"1;127;60;0"});
    EXPECT_TRUE(SaveObjTimeTables(' '));
    const std::string written = ReadWhole(File("ObjTT.TCF"));
    // A different value in the file tells a kept file from a rewritten one: mode ' ' writes only
    // if there is no file yet, mode 'O' replaces it.
    WriteWhole(File("ObjTT.TCF"), "O&A&1\n5;127;60;0\n");
    EXPECT_FALSE(SaveObjTimeTables(' ')); // an existing file stays
    EXPECT_EQ(ReadWhole(File("ObjTT.TCF")), "O&A&1\n5;127;60;0\n");
    EXPECT_TRUE(SaveObjTimeTables('O'));
    EXPECT_EQ(ReadWhole(File("ObjTT.TCF")), written);
    // Nothing but the file is left in the folder (the temporary file is gone).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1);
}

TEST_F(TimeTableFilesTest, FailedWriteKeepsTheOldFile) {
    WithEntries("A", T::rvInt, {"1;127;60;0"});
    // Two ways to fail: first the folder is missing, then a directory occupies the file's name, so
    // the new file cannot take its place.
    DataFolder = folder_.Prefix() + "missing/";
    EXPECT_FALSE(SaveObjTimeTables('O'));
    DataFolder = folder_.Prefix();
    std::filesystem::create_directory(File("ObjTT.TCF")); // cannot be replaced
    EXPECT_FALSE(SaveObjTimeTables('O'));
    EXPECT_TRUE(std::filesystem::is_directory(File("ObjTT.TCF")));
}

TEST_F(TimeTableFilesTest, ObjectFileReplacesEveryObjectsTable) {
    TRtObject& a = WithEntries("A", T::rvInt, {"1;127;60;0"});
    TRtObject& b = WithEntries("B", T::rvInt, {"2;127;60;0"});
    TRtObject& m = WithEntries("Makro", T::rvInt, {"3;127;60;0"}, 'M');
    TRtObject& t = WithEntries("Text", T::rvText, {});
    // Line ends may be CRLF or LF. Nobody is unknown, so its entry is dropped, and A's header
    // starts a new block although Nobody's count of 2 is not used up. The empty line does not
    // count as an entry of A: 4 and 5 are taken, 6 is one too many.
    WriteWhole(File("ObjTT.TCF"), "O&Nobody&2\r\n"
                                  "9;127;1;0\r\n"
                                  "O&A&2\r\n"
                                  "4;127;10;0\r\n"
                                  "\r\n"
                                  "5;127;20;0\r\n"
                                  "6;127;30;0\r\n" // beyond the count of 2
                                  "O&Text&2\n"
                                  "Ofen an;127;40;0\n"
                                  "O&A;127;50;0\n");
    LoadObjTimeTables();
    ASSERT_EQ(TimeTableCount(a), 2);
    EXPECT_EQ(TimeTableOf(a)->Entries[0].Value.Int(), 4);
    EXPECT_EQ(TimeTableOf(a)->Entries[1].Time, 20);
    // Not named in the file, so its earlier entry is gone: a load replaces the tables of all
    // objects and does not merge.
    EXPECT_EQ(TimeTableCount(b), 0);
    EXPECT_EQ(TimeTableCount(m), 0);
    // Text values that begin with 'O' (even "O&") stay entries of their block.
    ASSERT_EQ(TimeTableCount(t), 2);
    EXPECT_EQ(*TimeTableOf(t)->Entries[0].Value.Text, "Ofen an");
    EXPECT_EQ(*TimeTableOf(t)->Entries[1].Value.Text, "O&A");

    // A missing file changes nothing.
    std::filesystem::remove(File("ObjTT.TCF"));
    LoadObjTimeTables();
    EXPECT_EQ(TimeTableCount(a), 2);
}

TEST_F(TimeTableFilesTest, ObjectLines) {
    struct Case {
        const char* line;
        bool object;
    };
    // A header is a capital O&, a name and, after the last &, just a number. The name may hold &
    // itself or be empty. In O&x&1;127;0;0 more than a number follows the last &, which makes it
    // an entry.
    const Case cases[] = {
        {"O&Licht&3", true},     {"O&Licht & Ton&1", true}, {"O&&0", true},       {"O&Licht", false},
        {"Ofen;127;0;0", false}, {"O&x&1;127;0;0", false},  {"o&Licht&1", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsObjectLine(c.line), c.object) << c.line;
    AddObject("Licht & Ton");
    WriteWhole(File("ObjTT.TCF"), "O&Licht & Ton&1\n7;127;0;0\n");
    LoadObjTimeTables();
    EXPECT_EQ(TimeTableCount(*ObjTable[0]), 1);
}

TEST_F(TimeTableFilesTest, PresenceFile) {
    AddObject("Licht", T::rvListItem);
    AddObject("Lampe", T::rvBool);
    AddObject("Termin", T::rvDateTime);
    // Fields are weekday bits, window start, window end, object, value, shortest and longest
    // duration, split by ; or &. The count of 5 is only an upper limit: four entries follow, and
    // the one for the unknown Fremd is passed over, leaving three.
    WriteWhole(File("PSiTT.TCF"), "5\r\n"
                                  "62;90002;79200;Licht;1;1800;3600\r\n"
                                  "127;64800;-1;Fremd;1;60;-1\r\n"
                                  "1&72000&-1&Lampe&WAHR&600&-1\r\n"
                                  "\r\n"
                                  "2;0;-1;Termin;24.12.2024 18:00:00;10;20\r\n");
    LoadPresenceTimeTable();
    const auto table = PresenceTable.Load();
    ASSERT_EQ(PresenceEntryCount(), 3);
    const TPresenceEntry& e = table->Entries[0];
    EXPECT_EQ(e.Object, ObjTable[0].get());
    EXPECT_EQ(
        (std::array{int(e.WeekdayBits), e.TimeFrom, e.TimeTo, e.Value.Int(), e.DurationFrom, e.DurationTo}),
        (std::array{62, SunsetTime, 79200, 1, 1800, 3600}));
    EXPECT_EQ(table->Entries[1].Object, ObjTable[1].get());
    EXPECT_TRUE(table->Entries[1].Value.Bool());
    // A date value is held in local seconds: the start of the day plus 18 * 3600 = 64800 for
    // 18:00.
    EXPECT_EQ(table->Entries[2].Value.Int(), LocalDayStart(24, 12, 2024) + 18 * 3600);

    // The count line bounds the entries taken; a missing file keeps the table.
    WriteWhole(File("PSiTT.TCF"), "1\n1;0;-1;Licht;0;0;-1\n2;0;-1;Licht;0;0;-1\n");
    LoadPresenceTimeTable();
    EXPECT_EQ(PresenceEntryCount(), 1);
    std::filesystem::remove(File("PSiTT.TCF"));
    LoadPresenceTimeTable();
    EXPECT_EQ(PresenceEntryCount(), 1);
    // A count that cannot be read empties the table, unlike a missing file, which keeps it.
    WriteWhole(File("PSiTT.TCF"), "viele\n1;0;-1;Licht;0;0;-1\n");
    LoadPresenceTimeTable();
    EXPECT_EQ(PresenceEntryCount(), 0);
}

TEST_F(TimeTableFilesTest, MacroTimeFile) {
    AddObject("Morgens", T::rvInt, 0, 'M');
    AddObject("Abends", T::rvInt, 0, 'M');
    BeginMacroTimeTable(2);
    // An entry that gives its object by index, as the engine file does. The load replaces it, so
    // it does not add to the two taken from the file.
    ReadMacroTimeLine("127;25200;#0");
    WriteWhole(File("MacTT.TCF"), "3\n127;25200;Morgens\n65&90002&Abends\n1;0;Keiner\n");
    LoadMacroTimeTable();
    ASSERT_EQ(MacroTimeCount(), 2);
    const auto table = MacroTimeTable.Load();
    EXPECT_EQ(table->Entries[1].Object, ObjTable[1].get());
    EXPECT_EQ(table->Entries[1].WeekdayBits, 65);
    EXPECT_EQ(table->Entries[1].Time, SunsetTime);

    // A count of 0 and an empty file both clear the table. One entry is loaded before each, or the
    // second pass would start from an empty table and prove nothing.
    for (const char* emptying : {"0\n", ""}) {
        WriteWhole(File("MacTT.TCF"), "1\n1;0;Morgens\n");
        LoadMacroTimeTable();
        ASSERT_EQ(MacroTimeCount(), 1);
        WriteWhole(File("MacTT.TCF"), emptying);
        LoadMacroTimeTable();
        EXPECT_EQ(MacroTimeCount(), 0) << emptying;
    }
}

// The files name objects; of objects with equal names the first is meant, in
// every file, and a name no object has is passed over.
TEST_F(TimeTableFilesTest, EqualNamesMeanTheFirstObject) {
    // Slots 0 and 2 share a name, so a match on the later one would show as entries in slot 2.
    AddObject("Doppel", T::rvInt, 0, 'M');
    AddObject("Andere", T::rvInt, 0, 'M');
    AddObject("Doppel", T::rvInt, 0, 'M');
    WriteWhole(File("ObjTT.TCF"), "O&Keiner&1\n9;127;60;0\nO&Doppel&1\n4;127;60;0\nO&Andere&1\n5;127;60;0\n");
    LoadObjTimeTables();
    ASSERT_EQ(TimeTableCount(*ObjTable[0]), 1);
    EXPECT_EQ(TimeTableOf(*ObjTable[0])->Entries[0].Value.Int(), 4);
    ASSERT_EQ(TimeTableCount(*ObjTable[1]), 1);
    EXPECT_EQ(TimeTableOf(*ObjTable[1])->Entries[0].Value.Int(), 5);
    EXPECT_EQ(TimeTableCount(*ObjTable[2]), 0);

    WriteWhole(File("MacTT.TCF"), "3\n127;60;Doppel\n1;0;Keiner\n2;0;Andere\n");
    LoadMacroTimeTable();
    ASSERT_EQ(MacroTimeCount(), 2);
    EXPECT_EQ(MacroTimeTable.Load()->Entries[0].Object, ObjTable[0].get());
    EXPECT_EQ(MacroTimeTable.Load()->Entries[1].Object, ObjTable[1].get());

    WriteWhole(File("PSiTT.TCF"), "2\n1;0;-1;Doppel;1;0;-1\n1;0;-1;Keiner;1;0;-1\n");
    LoadPresenceTimeTable();
    ASSERT_EQ(PresenceEntryCount(), 1);
    EXPECT_EQ(PresenceTable.Load()->Entries[0].Object, ObjTable[0].get());
}

TEST_F(TimeTableFilesTest, FirstStartCreatesTheObjectFileAndLaterStartsReadIt) {
    TRtObject& a = WithEntries("A", T::rvInt, {"1;127;60;0"});
    BeginPresenceTable(1);
    ReadPresenceLine("127;60;-1;#0;1;0;-1");
    // With no file present, the object file is written from the entries in memory; the other two
    // are not created.
    LoadTimeTableFiles();
    EXPECT_EQ(ReadWhole(File("ObjTT.TCF")), "O&A&1\n1;127;60;0\n");
    EXPECT_FALSE(std::filesystem::exists(File("PSiTT.TCF")));
    EXPECT_FALSE(std::filesystem::exists(File("MacTT.TCF")));
    EXPECT_EQ(PresenceEntryCount(), 1); // the engine file's entries stay in force

    // A client changed the file: the next load takes its entries.
    WriteWhole(File("ObjTT.TCF"), "O&A&1\n8;1;90001;0\n");
    // Puts the earlier entry back, as reading the engine file again would, so that the value 8
    // must come from the file.
    BeginTimeTable(a, 1);
    ReadTimeTableEntry("1;127;60;0", a);
    LoadTimeTableFiles();
    EXPECT_EQ(TimeTableOf(a)->Entries[0].Value.Int(), 8);
    EXPECT_EQ(ReadWhole(File("ObjTT.TCF")), "O&A&1\n8;1;90001;0\n");
}

TEST_F(TimeTableFilesTest, ReloadFollowsTheChangedBits) {
    TRtObject& a = WithEntries("A", T::rvInt, {"1;127;60;0"});
    WriteWhole(File("ObjTT.TCF"), "O&A&1\n2;127;60;0\n");
    WriteWhole(File("MacTT.TCF"), "1\n127;60;A\n");
    // ObjTT.TCF differs from memory too, but only the bit for macro times is set, so the object's
    // value has to stay 1. The reload clears the bits it has handled. The macro line names an
    // object of kind 'S', which the load accepts.
    TimeTableFilesChanged = TimeTableFileBit::MacroTimes;
    ReloadChangedTimeTableFiles();
    EXPECT_EQ(TimeTableFilesChanged.load(), 0);
    EXPECT_EQ(MacroTimeCount(), 1);
    EXPECT_EQ(TimeTableOf(a)->Entries[0].Value.Int(), 1);
    TimeTableFilesChanged = TimeTableFileBit::Objects;
    ReloadChangedTimeTableFiles();
    EXPECT_EQ(TimeTableOf(a)->Entries[0].Value.Int(), 2);
}

TEST_F(TimeTableFilesTest, FilesWithoutDataFolderLiveInTheWorkingFolder) {
    DataFolder.reset();
    EXPECT_EQ(TimeTableFilePath("ObjTT.TCF"), "ObjTT.TCF");
    WithEntries("A", T::rvInt, {"1;127;60;0"});
    EXPECT_TRUE(SaveObjTimeTables('O'));
    EXPECT_TRUE(std::filesystem::exists(File("ObjTT.TCF"))); // the scratch folder is the working folder
}

} // namespace

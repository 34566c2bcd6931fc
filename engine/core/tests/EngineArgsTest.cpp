/*
 * Checks how the engine settles on its project file from the command line or DRAVIX.CFG, and how
 * its input and output queues are set up and released. The choice is returned as a plain value
 * with a path, an optional data folder, the hardware switch and a note, so these tests need no
 * running engine. The queues are global objects, so their test allocates them first and frees them
 * at the end.
 */
#include "engine/core/EngineArgs.h"

#include <gtest/gtest.h>

#include "engine/core/Queues.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

// The folder is everything up to and including the last separator, be it a slash or a backslash. A
// separator at position 0 or 1 does not count, while one at position 2 does, as in "ab/name.QVP"
// or "C:\name.QVP".
TEST(EngineArgs, DataFolderOfAPath) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\p\\name.QVP", "C:\\p\\"},
        {"\\name.QVP", ""},
        {"name.QVP", ""},
        {"C:\\name.QVP", "C:\\"},
        {"/home/u/proj/name.QVP", "/home/u/proj/"},
        {"/name.QVP", ""},  // separator at position 0
        {"./name.QVP", ""}, // at position 1
        {"ab/name.QVP", "ab/"},
        {"a\\b/c\\d.QVP", "a\\b/c\\"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataFolderOf(c.path), c.folder) << c.path;
}

// NOHDW counts only in capitals. A bare file name gives an empty data folder, not an unset one.
TEST(EngineArgs, ArgumentsNameTheFileAndHardware) {
    TEngineFileChoice c = ChooseEngineFile({"/data/home.QVP", "NOHDW"});
    EXPECT_EQ(c.Path, "/data/home.QVP");
    EXPECT_EQ(c.DataFolder, "/data/");
    EXPECT_TRUE(c.NoHardware);
    EXPECT_FALSE(ChooseEngineFile({"/data/home.QVP", "nohdw"}).NoHardware);
    EXPECT_FALSE(ChooseEngineFile({"/data/home.QVP"}).NoHardware);
    EXPECT_EQ(ChooseEngineFile({"home.QVP"}).DataFolder, "");
}

// AF= is a key only at the start of a line or after a semicolon, and the last one with a value
// decides. Without the file the default name is used; a file that names nothing gives an empty
// path and a note instead.
TEST(EngineArgs, ConfigFileChoosesTheEngineFile) {
    const struct {
        const char* name;
        std::optional<std::string> cfg; // none: no DRAVIX.CFG
        std::string path;
        bool noted;
    } cases[] = {
        {"no file", std::nullopt, "STDQVE.QVE", false},
        {"one line", "AF=/srv/a.QVP\n", "/srv/a.QVP", false},
        {"last wins", "AF=a.QVP\r\nAF=b.QVP\r\n", "b.QVP", false},
        {"after a separator", "X=1;AF=c.QVP;Y=2\n", "c.QVP", false},
        {"empty value keeps the earlier", "AF=d.QVP\nAF=\n", "d.QVP", false},
        {"no line feed at the end", "AF=e.QVP", "e.QVP", false},
        {"one CR stripped", "AF=f.QVP\r\r\n", "f.QVP\r", false},
        {"not a key inside a word", "XAF=g.QVP\n", "", true},
        {"no AF= line", "HELLO\n", "", true},
        {"long line", "X=" + std::string(3000, 'x') + ";AF=h.QVP\n", "h.QVP", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        if (c.cfg) WriteWhole("DRAVIX.CFG", *c.cfg);
        TEngineFileChoice choice = ChooseEngineFile({});
        EXPECT_EQ(choice.Path, c.path);
        // Without arguments the data folder stays unset, which a caller can tell apart from the
        // empty one of a bare file name.
        EXPECT_FALSE(choice.DataFolder);
        EXPECT_FALSE(choice.NoHardware);
        EXPECT_EQ(!choice.Note.empty(), c.noted);
    }
}

// An unreadable file leads to the default name plus a note, unlike a readable one without AF=,
// which leaves the path empty.
TEST(EngineArgs, UnreadableConfigFileFallsBackToTheDefault) {
    ScratchFolder folder;
    std::filesystem::create_directory("DRAVIX.CFG");
    TEngineFileChoice choice = ChooseEngineFile({});
    EXPECT_EQ(choice.Path, "STDQVE.QVE");
    EXPECT_NE(choice.Note.find("DRAVIX.CFG cannot be read"), std::string::npos);
}

TEST(Queues, AllocationAndBusyFlag) {
    AllocInputQueue(1024);
    AllocOutputQueue(1024);
    EXPECT_EQ(InputQueue.Capacity(), 1024);
    EXPECT_TRUE(InputQueue.Empty());
    EXPECT_FALSE(InputQueue.Entries[5].Value.Text);
    // Looks at the last of the 1024 entries, so that the initial values are known to reach the end
    // of the table.
    EXPECT_EQ(OutputQueue.Entries[1023].InterfaceIndex, -1);
    EXPECT_TRUE(OutputQueue.Entries[0].Address.empty() && OutputQueue.Entries[0].Datapoint.empty());

    EXPECT_FALSE(InputQueue.IsBusy());
    // TakeBusy does not wait: it returns true to the one who gets the flag and false while it is
    // held.
    EXPECT_TRUE(InputQueue.TakeBusy());
    EXPECT_FALSE(InputQueue.TakeBusy()); // held
    EXPECT_FALSE(OutputQueue.IsBusy());  // each queue has its own
    InputQueue.ReleaseBusy();
    EXPECT_TRUE(InputQueue.TakeBusy());

    // LastIndex is the position of the last pending entry, so 3 stands for four entries. With the
    // flag also still held from above, FreeQueues has both to reset.
    InputQueue.LastIndex = 3;
    FreeQueues();
    EXPECT_EQ(InputQueue.Capacity(), 0);
    EXPECT_TRUE(InputQueue.Empty());
    EXPECT_FALSE(InputQueue.IsBusy());
}

} // namespace

// The state file: what is written, how lines are applied, its age.
#include <gtest/gtest.h>

#include <string>

#include "common/NumberText.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/file/StateFile.h"
#include "engine/core/tests/MacroTestSupport.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Adds objects of several types to the macro test's project. EngineFilePath points into the
// scratch folder, so the state file is written there as Home.###, and it is cleared again because
// it is global.
class StateFile : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        lamp = AddObject("LAMP", 'S', TRtValue::MakeInt(0));
        level = AddVariable("LAMP.LEVEL", lamp, TRtValue::MakeInt(0));
        note = AddObject("NOTE", 'T', TRtValue::MakeText("leer"));
        x = AddObject("X", 'T', TRtValue::MakeText("alt"));
        // The one name in small letters, used to show how names are matched.
        lower = AddObject("klein", 'N', TRtValue::MakeInt(0));
        EngineFilePath = (folder.Path() / "Home.QVP").string();
    }
    void TearDown() override {
        EngineFilePath.clear();
        MacroTest::TearDown();
    }
    // Gives the value as text, or "-" if it has none, so a failed conversion shows up in the
    // comparison.
    static std::string Text(const TRtObject* o) {
        return ValueToText(*o->ValueVar, 2, true).Text.value_or("-");
    }

    TRtObject* lamp = nullptr;
    TRtVariable* level = nullptr;
    TRtObject* note = nullptr;
    TRtObject* x = nullptr;
    TRtObject* lower = nullptr;
};

// The result tells whether the line was well formed, not whether a name was found: NIEMAND=3 gives
// 1 though no such object exists. Names in the line are turned to capitals and then compared with
// the stored ones, so Lamp finds LAMP but nothing finds klein. Spaces around the equals sign and
// quotes around the value are dropped.
TEST_F(StateFile, LinesSetVariablesAndObjectsByName) {
    struct Case {
        const char* line;
        int applied;
    };
    const Case cases[] = {
        {"LAMP.LEVEL = 25", 1},
        {"Lamp=1", 1},
        {"NOTE=\"Hello World\"", 1},
        {"X=ab", 1},
        {"X=(null)", 0},
        {"X=", 0},
        {"=5", 0},
        {"kein Gleich", 0},
        {"KLEIN=4", 1},
        {"NIEMAND=3", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyStateLine(c.line, ChangeSource::Silent, 99), c.applied) << c.line;
    EXPECT_EQ(level->Value.Int(), 25);
    EXPECT_EQ(lamp->ValueVar->Value.Int(), 1);
    EXPECT_EQ(Text(note), "Hello World");
    // The lines X=(null) and X= came after X=ab and left the value alone.
    EXPECT_EQ(Text(x), "ab");
    EXPECT_EQ(lower->ValueVar->Value.Int(), 0); // stored names are compared as written
}

TEST_F(StateFile, WritesOwnedValuesButNotButtonsAndRestoresThemWithTheirAge) {
    TRtObject* button = AddObject("KNOPF", 'B', TRtValue::MakeInt(1));
    AddVariable("KNOPF.EXTRA", button, TRtValue::MakeInt(2));
    AddVariable("FREI", nullptr, TRtValue::MakeInt(3));
    // The line break in this text would put LAMP=9 on a line of its own, and reading it back would
    // switch the lamp. Each of the two break characters is written as a space, which gives the two
    // spaces expected below.
    note->ValueVar->Value = TRtValue::MakeText("zwei\r\nLAMP=9");
    level->Value.SetInt(25);

    const std::string written = BuildStateFile(1000);
    EXPECT_EQ(written.rfind("1000\n", 0), 0u) << written;
    for (const char* line : {"\nLAMP.LEVEL=25\n", "\nNOTE=zwei  LAMP=9\n", "\nKNOPF.EXTRA=2\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << " in " << written;
    // A button's own value is left out, but other variables it owns are written. Variables without
    // an owner are not.
    for (const char* line : {"\nKNOPF=", "\nFREI="})
        EXPECT_EQ(written.find(line), std::string::npos) << line << " in " << written;

    SaveStateFile();
    const auto path = folder.Path() / "Home.###";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write); // values may be codes
    // Changes the values after saving, so that finding the old ones again proves the restore.
    level->Value.SetInt(0);
    note->ValueVar->Value = TRtValue::MakeText("leer");
    // The result is the age of the file in seconds, taken from the time in its first line.
    EXPECT_EQ(RestoreStateFile(), 0);
    EXPECT_EQ(level->Value.Int(), 25);
    EXPECT_EQ(Text(note), "zwei  LAMP=9");
    EXPECT_EQ(lamp->ValueVar->Value.Int(), 0);

    WriteWhole(path, IntToCStr(static_cast<int>(NowLocal() - 600)) + "\nLAMP.LEVEL=7\n");
    EXPECT_EQ(RestoreStateFile(), 600);
    EXPECT_EQ(level->Value.Int(), 7);
    WriteWhole(path, "keine Zahl\n");
    // A first line that is no number counts as time 0, so the age is the whole current time.
    EXPECT_EQ(RestoreStateFile(), NowLocal());
    std::filesystem::remove(path);
    // Without a file the result is the fixed value 9002, not an age worked out from a time.
    EXPECT_EQ(RestoreStateFile(), 9002);
}

// Texts the reader would unquote or trim go out in quotes and come back as they were.
TEST_F(StateFile, TextsWithQuotesOrEdgeSpacesComeBackUnchanged) {
    // Covers a quote at the start, at the end and alone, a pair of quotes with nothing between,
    // and spaces at the edges. The value is overwritten between saving and restoring, so a line
    // that failed to apply would show as "leer".
    for (const char* value : {"'Zitat", "\"Zitat\"", "'", "''", "  Mitte  ", " ", "a'", "Hallo Welt"}) {
        note->ValueVar->Value = TRtValue::MakeText(value);
        SaveStateFile();
        note->ValueVar->Value = TRtValue::MakeText("leer");
        EXPECT_EQ(RestoreStateFile(), 0);
        EXPECT_EQ(Text(note), value);
    }
    note->ValueVar->Value = TRtValue::MakeText("Hallo Welt");
    EXPECT_NE(BuildStateFile(1000).find("\nNOTE=Hallo Welt\n"), std::string::npos) << "plain texts stay unquoted";
}

// Whatever the extension, it becomes .###, with or without a folder in front.
TEST(StateFilePath, ReplacesTheExtension) {
    EXPECT_EQ(StateFilePath("/p/Home.QVP"), "/p/Home.###");
    EXPECT_EQ(StateFilePath("Home.QVE"), "Home.###");
}

} // namespace

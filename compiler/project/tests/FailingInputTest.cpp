// Work files the compiler refuses: the exact listing, the exit status, and no engine file.
#include "compiler/project/tests/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace ProjectCompilerTest;

// Changes the first occurrence and leaves the text as it is when from is absent. A case whose
// search text no longer stands in the golden file therefore compiles the unedited project and
// fails on the status.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The folder does not exist yet when the table is built, so a case holds a function that the loop
// calls with the fresh folder. Status 2 goes with a file that cannot be read or written, status 1
// with a project that was read but whose content is refused.
struct FailingCase {
    const char* name;
    // Prepares the folder; returns the listing's error line (folder path put in by the case).
    std::function<std::string(const fs::path& folder)> prepare;
    int status;
};

TEST(FailingInput, GivesTheExactErrorLineAndNoEngineFile) {
    if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
    const std::string golden = Golden();
    const FailingCase cases[] = {
        {"missing work file",
         [](const fs::path& f) {
             return "ERROR 901;TEXT:Datei " + (f / kWorkName).string() + " nicht gefunden;";
         },
         2},
        {"wrong header",
         [&](const fs::path& f) {
             WriteFile(f / kWorkName, "@QVX318 - x]y\r\n" + golden);
             return std::string("ERROR 901;TEXT:Falsche Programmversion, Datei kann nicht ge\xF6"
                                "ffnet werden;");
         },
         2},
        {"wrong checksum",
         [&](const fs::path& f) {
             // The same golden text scrambled with the default second argument compiles with
             // status 0 in the golden project's tests, so the false alone is what makes the reader
             // refuse this one.
             WriteFile(f / kWorkName, Scrambled(golden, false));
             return std::string("ERROR 902;TEXT:Fehler beim Lesen der Datei, die gelesenen Daten sind nicht ok. "
                                "Sie sollten diese keinesfalls speichern. Die letzte Datei-Version steht in "
                                "der SPB-Datei.;");
         },
         2},
        {"a refused line names its key only",
         [&](const fs::path& f) {
             WriteFile(f / kWorkName, Replaced(golden, "@Config\n", "@Config\n@XTCA=geheim7\n"));
             return std::string("ERROR 901;TEXT:Fehler beim Dateiladen in Zeile 4: @XTCA=;");
         },
         2},
        {"engine file not writable",
         [&](const fs::path& f) {
             WriteFile(f / kWorkName, golden);
             // The loop has already put a regular file under this name, and create_directory
             // cannot make a folder while that file stands there.
             fs::remove(f / "Act_File.QVE");
             fs::create_directory(f / "Act_File.QVE");
             // With a file inside, the directory cannot be cleared away by a plain remove, so the
             // name stays blocked for the engine file.
             WriteFile(f / "Act_File.QVE" / "inside", "x");
             return "ERROR 903;TEXT:" + (f / "Act_File.QVE").string() + ": Is a directory;";
         },
         2},
        {"a text the engine file cannot carry",
         [&](const fs::path& f) {
             WriteFile(f / kWorkName, Replaced(golden, "User=admin;x7Yq;Wohnen", "User=]geheim;x7Yq;Wohnen"));
             return std::string("ERROR 915;TEXT:User=;");
         },
         1},
        {"a statement the macro compiler refuses",
         [&](const fs::path& f) {
             WriteFile(f / kWorkName, Replaced(golden, "*P=endewenn\n", "*P=endewenn\n*P=Licht blinken\n"));
             return std::string("SYNTAX ERROR 240;OBJECT:TASTER;ROW:4;TEXT:Licht blinken;EXP:blinken;");
         },
         1},
    };
    for (const FailingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // A leftover engine file from an earlier run goes at the start.
        WriteFile(folder.path() / "Act_File.QVE", "old");
        // Runs after the leftover file is written, because a case may take that file away again,
        // and before the program starts, which needs the prepared work file.
        const std::string expected = c.prepare(folder.path());
        const Outcome out = RunProgram(folder.path());
        EXPECT_EQ(out.status, c.status);
        // Warnings of a project that was read stay in the listing.
        const std::vector<std::string> lines = Lines(out.listing);
        // Stops the test before front() could be called on an empty listing.
        ASSERT_GE(lines.size(), 2u) << out.listing;
        EXPECT_EQ(lines.front(), "FEHLER: 1 Fehler");
        // The error line may stand anywhere below the first line, but exactly once.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << out.listing;
        EXPECT_FALSE(out.engineFileExists);
        // The golden project has a password of this text and two cases add the word themselves, so
        // the search covers old and new values.
        EXPECT_EQ(out.listing.find("geheim"), std::string::npos);
        EXPECT_EQ(out.errorOutput.find("geheim"), std::string::npos);
    }
}

TEST(FailingInput, WithoutItsArgumentsTheProgramEndsWithStatusTwo) {
    if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
    TempFolder folder;
    // X is the single argument given, one too few for a run, so the program prints its usage text
    // into the file out. That file is read after Wait, once the child has finished writing.
    ChildProcess child({EngineTest::ProgramPath("ZephCompile"), "X"}, (folder.path() / "out").string());
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 2);
    EXPECT_NE(ReadFile(folder.path() / "out").find("usage: ZephCompile"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder.path() / "Act_File.LST"));
}

} // namespace
